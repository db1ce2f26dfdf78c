// The pool's rules, one row each: duplicates, requested ids, the kinds of import and their
// failures, removal, clear, relinks, proxies, picture sequences, offline records and missing ids.
#include <gtest/gtest.h>

#include <functional>

#include "app/base/Log.h"
#include "app/media/MediaPool.h"
#include "framework/system/File.h"
#include "tests/app/media/MediaTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test::media;
using ardel::MediaInfo;
using ardel::MediaKind;
using ardel::MediaPool;
using morvel::String;
using Ids = std::vector<std::int32_t>;

std::filesystem::path copyOf(const std::string& name, const std::string& as) {
    const auto copy = scratch() / as;
    std::filesystem::copy_file(fixture(name), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::filesystem::path written(const std::string& as, const std::string& bytes) {
    ardel::test::writeFile(scratch() / as, bytes);
    return scratch() / as;
}

std::int32_t import(MediaPool& pool, const std::filesystem::path& path, std::int32_t id = 0) {
    String error;
    const std::int32_t got = pool.importFile(text(path), error, id);
    EXPECT_NE(got, 0) << error.toStdString();
    return got;
}

struct PoolRule {
    const char* name;
    std::function<void(MediaPool&, Recorder&)> check;
};

// clang-format off
const PoolRule kRules[] = {
    {"DuplicatePathGivesTheFirstIdOnce", [](MediaPool& pool, Recorder& heard) {
        const auto movie = fixture("silent");
        EXPECT_EQ(import(pool, movie), 1);
        String error = "untouched";
        EXPECT_EQ(pool.importFile(text(movie), error), 1);
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(pool.all().size(), 1u);
        pumpBriefly();
        EXPECT_EQ(heard.changed, Ids{1});
    }},
    {"RequestedIdAboveNextIdRaisesIt", [](MediaPool& pool, Recorder&) {
        EXPECT_EQ(import(pool, fixture("silent"), 10), 10);
        EXPECT_EQ(import(pool, fixture("picture")), 11);
        EXPECT_EQ(pool.addOffline(MediaInfo{}), 12);
    }},
    {"ImportFailuresSayWhyAndChangeNothing", [](MediaPool& pool, Recorder& heard) {
        struct Failure { std::filesystem::path path; const char* message; };
        const Failure failures[] = {
            {written("notes.txt", "plain words"), "Could not open video: Unsupported or unreadable file"},
            {scratch() / "nowhere.wav", nullptr},
            {written("broken.png", "not a picture"), "Could not read image: unknown image format"},
            {written("broken.wav", "not a sound"), "Could not read audio file: "},
        };
        for (const Failure& f : failures) {
            String error;
            EXPECT_EQ(pool.importFile(text(f.path), error), 0) << f.path;
            const std::string expected = f.message ? f.message : "File not found: " + f.path.string();
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
        }
        String error;
        EXPECT_EQ(pool.importImageSequence(text(fixture("picture")), 24, error), 0);
        EXPECT_EQ(error, "Could not read image sequence: Not a numbered image");
        EXPECT_EQ(pool.importImageSequence(text(fixture("sequence")), 0, error), 0);
        EXPECT_EQ(error, "Could not read image sequence: Invalid frame rate");
        EXPECT_FALSE(pool.relink(5, text(fixture("silent")), error));
        EXPECT_EQ(error, "media not found");
        EXPECT_TRUE(pool.all().empty());
        pumpBriefly();
        EXPECT_TRUE(heard.changed.empty());
    }},
    {"SoundItemIsMeasuredNowAndDecodedLater", [](MediaPool& pool, Recorder& heard) {
        Synthetic spec;
        spec.seed = 30;
        spec.latch = 30;
        spec.frames = 44100;
        spec.rate = 44100;
        const LatchOpener opener{30};
        const std::int32_t held = import(pool, writeSynthetic(scratch() / "held.wav", spec));
        EXPECT_TRUE(pool.audioPending(held));
        EXPECT_FALSE(pool.audio(held));
        openLatch(30);
        ASSERT_TRUE(waitForDecode(pool, held));
        EXPECT_TRUE(pool.audio(held));

        const std::int32_t id = import(pool, fixture("tensec"));
        auto record = pool.info(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->kind, MediaKind::audio);
        EXPECT_EQ(record->name, "tensec.wav");
        EXPECT_EQ(record->duration, 10.0);
        EXPECT_TRUE(record->hasAudio);
        EXPECT_FALSE(record->hasVideo);
        EXPECT_EQ(record->fps, 0.0);
        ASSERT_TRUE(waitForDecode(pool, id));
        ASSERT_TRUE(pool.audio(id));
        EXPECT_EQ(pool.audio(id)->frames(), 441000u);
        EXPECT_EQ(pool.info(id)->duration, 10.0);
        pumpBriefly();
        EXPECT_EQ(heard.changed, (Ids{held, held, id, id}));  // the import's, then the decode's
    }},
    {"MovieWithoutSoundQueuesNoDecode", [](MediaPool& pool, Recorder&) {
        const std::int32_t id = import(pool, fixture("silent"));
        const auto record = pool.info(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->kind, MediaKind::video);
        EXPECT_TRUE(record->hasVideo);
        EXPECT_FALSE(record->hasAudio);
        EXPECT_FALSE(pool.audioPending(id));
        EXPECT_EQ(record->fps, 10.0);
        EXPECT_EQ(record->width, 64);
        EXPECT_EQ(record->height, 48);
        EXPECT_EQ(record->codec, "avc1");
        EXPECT_EQ(record->bitDepth, 8);
        EXPECT_EQ(record->transfer, "");
        EXPECT_NEAR(record->duration, 2.0, 0.01);
        EXPECT_FALSE(pool.image(id));
    }},
    {"PictureIsDecodedAtImport", [](MediaPool& pool, Recorder&) {
        const std::int32_t id = import(pool, fixture("picture"));
        const auto record = pool.info(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->kind, MediaKind::image);
        EXPECT_TRUE(record->hasVideo);
        EXPECT_EQ(record->duration, 0.0);
        EXPECT_EQ(record->fps, 0.0);
        EXPECT_EQ(record->width, 400);
        EXPECT_EQ(record->height, 300);
        const auto picture = pool.image(id);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->isARGB());
        EXPECT_EQ(picture->getWidth(), 400);
        EXPECT_FALSE(pool.audioPending(id));
    }},
    {"RemoveNotifiesEvenForAMissingId", [](MediaPool& pool, Recorder& heard) {
        const std::int32_t id = import(pool, fixture("picture"));
        pool.remove(id);
        pool.remove(42);
        EXPECT_FALSE(pool.info(id));
        pumpBriefly();
        EXPECT_EQ(heard.changed, (Ids{id, id, 42}));
        EXPECT_EQ(import(pool, fixture("silent")), 2);  // ids are not reused
    }},
    {"ClearNotifiesEveryItemAndRestartsIds", [](MediaPool& pool, Recorder& heard) {
        String error;
        import(pool, fixture("silent"));
        import(pool, fixture("picture"));
        EXPECT_EQ(pool.importImageSequence(text(fixture("sequence")), 24, error), 3);
        pumpBriefly();
        heard.changed.clear();
        pool.clear();
        EXPECT_TRUE(pool.all().empty());
        pumpBriefly();
        EXPECT_EQ(heard.changed, (Ids{1, 2, 3}));
        EXPECT_EQ(import(pool, fixture("picture")), 1);
    }},
    {"RelinkToAMissingFileKeepsTheOldRecordOffline", [](MediaPool& pool, Recorder&) {
        const std::int32_t id = import(pool, fixture("silent"));
        pool.setProxy(id, text(fixture("movie")));
        MediaInfo before = *pool.info(id);
        String error;
        const auto missing = scratch() / "gone.mp4";
        EXPECT_FALSE(pool.relink(id, text(missing), error));
        EXPECT_EQ(error, "File not found: " + missing.string());
        const auto after = pool.info(id);
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->offline);
        before.offline = true;
        EXPECT_EQ(*after, before);
        EXPECT_EQ(pool.videoPath(id, true), "");
        EXPECT_FALSE(pool.openVideo(id, false));
    }},
    {"RelinkDescribesTheNewFileAndKeepsTheProxy", [](MediaPool& pool, Recorder&) {
        const std::int32_t id = import(pool, fixture("silent"));
        pool.setProxy(id, text(fixture("movie")));
        String error;
        EXPECT_TRUE(pool.relink(id, text(fixture("hue")), error));
        const auto record = pool.info(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->path, text(fixture("hue")));
        EXPECT_EQ(record->width, 192);
        EXPECT_EQ(record->proxy, text(fixture("movie")));
        EXPECT_FALSE(record->offline);
    }},
    {"ProxiesAndTheVideoPathFallback", [](MediaPool& pool, Recorder& heard) {
        const std::int32_t id = import(pool, fixture("silent"));
        const auto proxy = copyOf("movie", "proxy.mp4");
        pool.setProxy(id, text(proxy));
        EXPECT_EQ(pool.videoPath(id, true), text(proxy));
        EXPECT_EQ(pool.videoPath(id, false), text(fixture("silent")));
        EXPECT_TRUE(pool.openVideo(id, true)->info.hasAudio);  // the proxy's reader
        std::filesystem::remove(proxy);
        EXPECT_EQ(pool.videoPath(id, true), text(fixture("silent")));
        pool.setProxy(id, "");
        EXPECT_EQ(pool.info(id)->proxy, "");
        pool.setProxy(99, text(proxy));
        pumpBriefly();
        EXPECT_EQ(heard.changed, (Ids{id, id, id}));
    }},
    {"SequenceIsOneItemReopenedAtItsRate", [](MediaPool& pool, Recorder&) {
        String error;
        const auto first = fixture("sequence");
        const std::int32_t id = pool.importImageSequence(text(first.parent_path() / "shot_0002.png"), 24, error);
        ASSERT_EQ(id, 1) << error.toStdString();
        const auto record = pool.info(id);
        EXPECT_EQ(record->path, text(first));
        EXPECT_EQ(record->name, "shot_0001.png (sequence)");
        EXPECT_TRUE(record->imageSequence);
        EXPECT_EQ(record->fps, 24.0);
        EXPECT_EQ(record->codec, "imgseq");
        EXPECT_DOUBLE_EQ(record->duration, 3.0 / 24.0);
        EXPECT_EQ(record->width, 32);
        EXPECT_FALSE(record->hasAudio);
        EXPECT_FALSE(pool.audioPending(id));
        const auto reader = pool.openVideo(id, false);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info.fps, 24.0);
        EXPECT_EQ(reader->info.codec, "imgseq");
        EXPECT_EQ(pool.importImageSequence(text(first), 12, error), id);  // the same sequence
        EXPECT_EQ(pool.all().size(), 1u);
    }},
    {"SequenceRestoredWithoutARateOpensAt30", [](MediaPool& pool, Recorder&) {
        MediaInfo restored;
        restored.id = 4;
        restored.path = text(fixture("sequence"));
        restored.imageSequence = true;
        restored.hasVideo = true;
        EXPECT_EQ(pool.addOffline(restored), 4);
        String error;
        ASSERT_TRUE(pool.relink(4, restored.path, error)) << error.toStdString();
        const auto reader = pool.openVideo(4, false);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->info.fps, 30.0);
    }},
    {"OfflineRecordsAndMissingIdsGiveNothing", [](MediaPool& pool, Recorder&) {
        MediaInfo record;
        record.path = text(fixture("silent"));
        record.hasVideo = true;
        record.width = 64;
        record.height = 48;
        EXPECT_EQ(pool.addOffline(record), 1);
        record.id = 7;
        EXPECT_EQ(pool.addOffline(record), 7);
        EXPECT_EQ(import(pool, fixture("picture")), 8);
        EXPECT_TRUE(pool.info(7)->offline);
        EXPECT_EQ(pool.videoPath(7, false), "");
        EXPECT_FALSE(pool.openVideo(7, false));
        EXPECT_FALSE(pool.thumbnail(7, 0, 40));
        EXPECT_FALSE(pool.audio(7));
        for (const std::int32_t missing : {0, 99, -1}) {
            EXPECT_FALSE(pool.info(missing));
            EXPECT_FALSE(pool.audio(missing));
            EXPECT_FALSE(pool.audioPending(missing));
            EXPECT_FALSE(pool.image(missing));
            EXPECT_EQ(pool.videoPath(missing, true), "");
            EXPECT_FALSE(pool.openVideo(missing, false));
            EXPECT_FALSE(pool.thumbnail(missing, 0, 40));
        }
    }},
    {"FileVanishedBeforeItsDecode", [](MediaPool& pool, Recorder&) {
        // Both decode workers are held first, so the files go before their jobs start.
        Synthetic spec;
        spec.latch = 31;
        const LatchOpener opener{31};
        for (int seed : {31, 32}) {
            spec.seed = seed;
            import(pool, writeSynthetic(scratch() / ("holder" + std::to_string(seed) + ".wav"), spec));
        }
        ASSERT_TRUE(waitUntilHeld(31, 2));
        const auto sound = copyOf("wav16", "vanishing.wav");
        const auto movie = copyOf("movie", "vanishing.mp4");
        const std::int32_t soundId = import(pool, sound), movieId = import(pool, movie);
        EXPECT_TRUE(pool.info(movieId)->hasAudio);
        std::filesystem::remove(sound);
        std::filesystem::remove(movie);
        openLatch(31);
        ASSERT_TRUE(waitForDecode(pool, soundId));
        ASSERT_TRUE(waitForDecode(pool, movieId));
        EXPECT_FALSE(pool.audio(soundId));
        EXPECT_TRUE(pool.info(soundId)->hasAudio);  // a sound item stays one, silent
        EXPECT_FALSE(pool.audio(movieId));
        EXPECT_FALSE(pool.info(movieId)->hasAudio);
    }},
    {"RevisionMovesWithEveryRecordChangeAndOnlyThen", [](MediaPool& pool, Recorder&) {
        std::uint64_t seen = pool.revision();
        const auto moved = [&](const char* step) {
            const bool did = pool.revision() > seen;
            seen = pool.revision();
            EXPECT_TRUE(did) << step;
        };
        // Offline records only: no decode worker may move it between the steps.
        const std::int32_t id = pool.addOffline(MediaInfo{});
        moved("addOffline");
        const std::int32_t other = pool.addOffline(MediaInfo{});
        moved("another");
        pool.setProxy(id, "/nowhere/proxy.mov");
        moved("setProxy");
        (void)pool.all();
        (void)pool.info(id);
        pool.setProxy(999, "/nowhere/other.mov");  // no such item
        EXPECT_EQ(pool.revision(), seen);
        String error;
        EXPECT_FALSE(pool.relink(other, "/nowhere/gone.mp4", error));
        moved("failed relink");
        EXPECT_TRUE(pool.info(other)->offline);
        pool.remove(id);
        moved("remove");
        pool.remove(id);
        EXPECT_EQ(pool.revision(), seen);
        pool.clear();
        moved("clear");
    }},
};
// clang-format on

void PrintTo(const PoolRule& c, std::ostream* out) {
    *out << c.name;
}

class PoolRules : public testing::TestWithParam<PoolRule> {};

TEST_P(PoolRules, Hold) {
    MediaPool pool;
    Recorder heard;
    pool.addListener(&heard);
    GetParam().check(pool, heard);
    pool.removeListener(&heard);
}

INSTANTIATE_TEST_SUITE_P(Pool, PoolRules, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<PoolRule>& info) { return std::string(info.param.name); });

TEST(PoolNotifications, APostJustBeforeDestructionReachesNobody) {
    Recorder heard;
    {
        MediaPool pool;
        pool.addListener(&heard);
        pool.remove(3);
    }
    pumpBriefly();
    EXPECT_TRUE(heard.changed.empty());
}

TEST(PoolNotifications, AListenerMayRemoveItselfFromItsCallback) {
    struct Leaver : MediaPool::Listener {
        MediaPool* pool = nullptr;
        int calls = 0;
        void mediaChanged(std::int32_t) override {
            ++calls;
            pool->removeListener(this);
        }
    };
    MediaPool pool;
    Leaver leaver;
    leaver.pool = &pool;
    Recorder heard;
    pool.addListener(&leaver);
    pool.addListener(&heard);
    pool.remove(1);
    pool.remove(2);
    pumpBriefly();
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(heard.changed, (Ids{1, 2}));
}

TEST(PoolExtensions, SupportedFilesAndExtensions) {
    const auto extensions = MediaPool::supportedExtensions();
    ASSERT_EQ(extensions.size(), 20);
    EXPECT_EQ(extensions[0], "mp4");
    EXPECT_EQ(extensions[6], "wav");
    EXPECT_EQ(extensions[19], "gif");
    // clang-format off
    const std::pair<const char*, bool> files[] = {
        {"/a/Take 1.WAV", true}, {"clip.MkV", true}, {"still.JPeG", true}, {"song.m4a", true},
        {"notes.txt", false}, {"noextension", false}, {"archive.mp4.zip", false}, {"/a.b/c", false},
    };
    // clang-format on
    for (const auto& [file, supported] : files)
        EXPECT_EQ(MediaPool::isSupportedFile(file), supported) << file;
    EXPECT_EQ(MediaPool::lowerExt("/x/Y.TaR.GZ"), ".gz");
}

}  // namespace

namespace {

TEST(PoolLog, LinesSayWhatWasImportedDecodedAndRefused) {
    const auto logFile = scratch() / "pool.log";
    ardel::log::start(morvel::File(text(logFile)));
    {
        MediaPool pool;
        pool.streamThreshold = 1.0;
        import(pool, fixture("wav16"));
        import(pool, fixture("silent"));
        String error;
        pool.importFile(text(scratch() / "absent.wav"), error);
        pool.importFile(text(written("words.wav", "no sound here")), error);
        Synthetic spec;
        spec.seed = 33;
        spec.frames = std::uint64_t(1) << 40;
        pool.importFile(text(writeSynthetic(scratch() / "endless.wav", spec)), error);
        ASSERT_TRUE(waitForDecode(pool, 1));
    }
    ardel::log::stop();
    const std::string logged = ardel::test::readFile(logFile);
    // clang-format off
    const std::string lines[] = {
        "Import audio 'noise16.wav': 44100 Hz, 2 ch, 1.50 s",
        "Import video 'silent.mp4': codec avc1 64x48 10.000 fps 2.00 s, audio false, 8-bit SDR",
        "Import FAILED: file not found '" + (scratch() / "absent.wav").string() + "'",
        "Import FAILED '" + (scratch() / "words.wav").string() + "': ",
        "Audio decoded 'noise16.wav': 44100 Hz, 1.50 s (streamed)",
        "Import FAILED '" + (scratch() / "endless.wav").string() + "': 1099511627776 frames claimed",
    };
    // clang-format on
    for (const std::string& line : lines)
        EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
}

}  // namespace
