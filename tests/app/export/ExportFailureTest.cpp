// Exports that end early: each cancel, writer failure, missing folder and failing write ends
// with one done call carrying the right text after `running` clears, leaves a previous file at
// the path byte for byte as it was, and leaves no hidden sibling or temporary mix behind. The
// temporary mix is private while it lives, and a job destroyed mid-movie frees nothing that
// the writer's thread still uses (AddressSanitizer watches).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <regex>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/export/ExportJob.h"
#include "app/model/values/EffectParams.h"
#include "tests/app/export/ExportTestSupport.h"

namespace ardel {
namespace {

using test::exporting::exportAndWait;
using test::exporting::importMedia;
using test::exporting::makeMovie;
using test::exporting::makeTone;
using test::exporting::sequenceWith;

// The temporary folder of the process, for the test's life.
class TemporaryFolder {
public:
    TemporaryFolder() { ::setenv("TMPDIR", dir_.path().c_str(), 1); }
    ~TemporaryFolder() { ::unsetenv("TMPDIR"); }
    const test::TempDir& dir() const { return dir_; }

private:
    test::TempDir dir_;
};

struct Fixture {
    test::TempDir media;
    test::TempDir out;
    MediaPool pool;
    std::int32_t movie = importMedia(pool, makeMovie(media, "src.mp4", 2.0, 64, 36, 25));
    std::int32_t tone = importMedia(pool, makeTone(media, "long.wav", 60.0, 0.25));
};

enum class Stop { none, atMixing, atFirstReport };

TEST(ExportFailures, NothingIsLeftButThePreviousFile) {
    Fixture f;
    const std::string cancelled = tr("Cancelled");
    struct Case {
        const char* name;
        int format;
        bool audio;
        std::int64_t in, out;
        Stop stop;
        std::uint64_t fileLimit;  // 0: none
        bool missingFolder;
        const char* text;  // the done text, or its beginning when it ends with "*"
    };
    // clang-format off
    const Case cases[] = {
        {"cancel in the mix",        ExportSettings::h264Mp4,     true,  0, 1500, Stop::atMixing,      0, false, "Cancelled"},
        {"cancel mid-movie",         ExportSettings::h264Mp4,     false, 0, 50,   Stop::atFirstReport, 0, false, "Cancelled"},
        {"cancel mid-GIF",           ExportSettings::animatedGif, false, 0, 50,   Stop::atFirstReport, 0, false, "Cancelled"},
        {"cancel mid-WAV",           ExportSettings::audioWav,    true,  0, 1500, Stop::atFirstReport, 0, false, "Cancelled"},
        {"writer refuses",           ExportSettings::proRes422,   false, 9, 9,    Stop::none,          0, false, "Nothing to write"},
        {"missing folder, movie",    ExportSettings::hevcMp4,     true,  0, 10,   Stop::none,          0, true,  "Could not create the movie: *"},
        {"missing folder, GIF",      ExportSettings::animatedGif, false, 0, 10,   Stop::none,          0, true,  "Could not open GIF: *"},
        {"missing folder, WAV",      ExportSettings::audioWav,    true,  0, 10,   Stop::none,          0, true,  "Could not write WAV: *"},
        {"write error, WAV",         ExportSettings::audioWav,    true,  0, 1500, Stop::none,     100000, false, "WAV write error"},
        {"write error, GIF",         ExportSettings::animatedGif, false, 0, 50,   Stop::none,       2000, false, "Could not write GIF"},
        {"write error, movie",       ExportSettings::proRes4444,  false, 0, 50,   Stop::none,      20000, false, "*"},
    };
    // clang-format on
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto own = f.out / fmt::format("case{}", n++);
        const TemporaryFolder temporary;
        ExportJob job(f.pool);
        Sequence s = sequenceWith(64, 36, 25, f.tone, f.movie, 1500);
        s.captions = {{0, 10, "Hi"}};
        const std::filesystem::path folder = c.missingFolder ? own / "missing" : own;
        std::filesystem::create_directories(own);
        const auto target = folder / fmt::format("out.{}", exportFormatExtension(c.format));
        const auto sidecar = folder / "out.srt";
        if (!c.missingFolder) {
            test::writeFile(target, "previous output");
            test::writeFile(sidecar, "previous sidecar");
        }
        ExportSettings settings;
        settings.path = morvel::String(target.string());
        settings.format = c.format;
        settings.audio = c.audio;
        settings.in = c.in;
        settings.out = c.out;
        settings.width = 64;
        settings.height = 36;
        settings.captions = 1;
        settings.lufs = c.stop == Stop::atMixing ? -14 : 0;  // two passes over the sound
        settings.useGpu = false;

        std::optional<test::exporting::FileSizeLimit> limit;
        if (c.fileLimit > 0)
            limit.emplace(c.fileLimit);
        bool stopped = false;
        const auto outcome = exportAndWait(job, s, settings, {}, [&](double) {
            if (stopped || c.stop == Stop::none)
                return;
            stopped = true;
            job.cancel->store(true);
        });
        limit.reset();

        const std::string expected = c.text;
        if (expected.ends_with('*'))
            EXPECT_TRUE(outcome.text.starts_with(expected.substr(0, expected.size() - 1)) &&
                        outcome.text != cancelled && !outcome.text.empty())
                << outcome.text;
        else
            EXPECT_EQ(outcome.text, expected);
        EXPECT_EQ(outcome.doneCalls, 1);
        EXPECT_FALSE(outcome.runningAtDone);
        if (c.stop == Stop::atMixing) {  // the writer never started
            for (const auto& report : outcome.progress)
                EXPECT_EQ(report.second, "Mixing audio...");
        }
        EXPECT_FALSE(job.running->load());
        if (c.missingFolder) {
            EXPECT_FALSE(std::filesystem::exists(folder));
        } else {
            EXPECT_EQ(test::readFile(target), "previous output");
            EXPECT_EQ(test::readFile(sidecar), "previous sidecar");
            EXPECT_EQ(test::filesIn(folder).size(), 2u);  // no hidden sibling left
        }
        EXPECT_TRUE(test::filesIn(temporary.dir().path()).empty());
    }
}

TEST(ExportFailures, TheTemporaryMixIsPrivateWhileItLives) {
    Fixture f;
    const TemporaryFolder temporary;
    ExportJob job(f.pool);
    const Sequence s = sequenceWith(64, 36, 25, f.tone, f.movie, 50);
    ExportSettings settings;
    settings.path = morvel::String((f.out / "m.mp4").string());
    settings.in = 0;
    settings.out = 50;
    settings.width = 64;
    settings.height = 36;
    settings.useGpu = false;
    std::vector<std::filesystem::path> seen;
    mode_t mode = 0;
    const auto outcome = exportAndWait(job, s, settings, {}, [&](double fraction) {
        if (fraction <= 0 || !seen.empty())
            return;
        // The pictures are being written: the mix is complete and still in use.
        seen = test::filesIn(temporary.dir().path());
        struct stat status {};
        if (seen.size() == 1 && ::lstat(seen[0].c_str(), &status) == 0 && S_ISREG(status.st_mode))
            mode = status.st_mode & 0777;
    });
    EXPECT_EQ(outcome.text, "");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(std::regex_match(seen[0].filename().string(), std::regex("ardel-mix-[0-9]+-[0-9a-f]{16}\\.wav")))
        << seen[0];
    EXPECT_EQ(mode, 0600u);
    EXPECT_TRUE(test::filesIn(temporary.dir().path()).empty());
}

TEST(ExportFailures, DestroyingTheJobMidMovieWaitsForTheWriter) {
    Fixture f;
    auto pool = std::make_unique<MediaPool>();
    const std::int32_t movie = importMedia(*pool, (f.media / "src.mp4").string());
    auto job = std::make_unique<ExportJob>(*pool);
    // Layers of blurred video: a frame takes long enough to render that the job goes while
    // one is being made, with layers still to read from the pool.
    Sequence s = sequenceWith(64, 36, 25, 0, movie, 1500);
    Clip blurred = s.video[0].clips[0];
    Effect blur = Effect::make(EffectType::gaussianBlur);
    blur.params[GaussianBlurParam::blurriness].value = 40;
    blurred.effects.push_back(blur);
    s.video.resize(8);
    for (std::size_t i = 0; i < s.video.size(); ++i) {
        s.video[i].id = 100 + std::int32_t(i);
        s.video[i].clips = {blurred};
        s.video[i].clips[0].id = 10 + std::int32_t(i);
    }
    ExportSettings settings;
    settings.path = morvel::String((f.out / "m.mov").string());
    settings.format = ExportSettings::proRes422;
    settings.audio = false;
    settings.in = 0;
    settings.out = 1500;
    settings.width = 1280;
    settings.height = 720;
    settings.useGpu = false;
    int dones = 0;
    ExportOutcome outcome;
    // Held at its second report until the job's end cancels it.
    const auto reached = std::make_shared<std::atomic<int>>(0);
    job->afterReportForTests = [reached, cancel = job->cancel] {
        if (++*reached == 2)
            test::waitUntil([&] { return cancel->load(); });
    };
    job->start(
        s, {}, settings, [](double, const morvel::String&) {},
        [&](const ExportOutcome& done) {
            outcome = done;
            ++dones;
        });
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return reached->load() >= 2; }));
    job.reset();
    pool.reset();  // at shutdown the pool goes right after
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return dones == 1; }));
    EXPECT_EQ(outcome.kind, ExportOutcome::Kind::cancelled);
    EXPECT_TRUE(test::filesIn(f.out.path()).empty());
}

// A client that leaves mid-export takes the job with it: the earlier file stays whole.
TEST(ExportFailures, DestroyingTheJobMidWavKeepsTheEarlierFile) {
    Fixture f;
    const auto target = f.out / "mix.wav";
    test::writeFile(target, "earlier mix");
    auto job = std::make_unique<ExportJob>(f.pool);
    ExportSettings settings;
    settings.path = morvel::String(target.string());
    settings.format = ExportSettings::audioWav;
    settings.in = 0;
    settings.out = 1500;
    int reports = 0;
    job->start(
        sequenceWith(64, 36, 25, f.tone, 0, 1500), {}, settings, [&](double, const morvel::String&) { ++reports; },
        [](const ExportOutcome&) {});
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return reports > 1; }));
    job.reset();
    EXPECT_EQ(test::readFile(target), "earlier mix");
    EXPECT_EQ(test::filesIn(f.out.path()).size(), 1u);
}

// Reports still queued when the job goes reach no one (their receiver may be gone with it); the
// one done call still comes.
TEST(ExportFailures, ReportsQueuedWhenTheJobGoesAreDropped) {
    Fixture f;
    auto job = std::make_unique<ExportJob>(f.pool);
    ExportSettings settings;
    settings.path = morvel::String((f.out / "mix.wav").string());
    settings.format = ExportSettings::audioWav;
    settings.in = 0;
    settings.out = 1500;
    // Held at its second report, both still in the message queue, until the job's end cancels it.
    const auto reached = std::make_shared<std::atomic<int>>(0);
    job->afterReportForTests = [reached, cancel = job->cancel] {
        if (++*reached == 2)
            test::waitUntil([&] { return cancel->load(); });
    };
    int reports = 0, dones = 0;
    job->start(
        sequenceWith(64, 36, 25, f.tone, 0, 1500), {}, settings, [&](double, const morvel::String&) { ++reports; },
        [&](const ExportOutcome&) { ++dones; });
    ASSERT_TRUE(test::waitUntil([&] { return reached->load() >= 2; }));
    job.reset();
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return dones == 1; }));
    EXPECT_EQ(reports, 0);
}

// Each frame of a PNG sequence replaces the earlier one only once it is written whole.
TEST(ExportFailures, APngFrameThatCannotBeWrittenLeavesTheEarlierFrame) {
    Fixture f;
    ExportJob job(f.pool);
    const auto first = f.out / "clip_00001.png";
    const std::string earlier(4000, 'e');
    test::writeFile(first, earlier);
    ExportSettings settings;
    settings.path = morvel::String((f.out / "clip.png").string());
    settings.format = ExportSettings::pngSequence;
    settings.in = 0;
    settings.out = 3;
    settings.width = 640;
    settings.height = 360;
    settings.useGpu = false;
    std::optional<test::exporting::FileSizeLimit> limit(std::in_place, 64);
    const auto outcome = exportAndWait(job, sequenceWith(64, 36, 25, 0, f.movie, 3), settings);
    limit.reset();
    EXPECT_TRUE(outcome.text.starts_with("Could not write PNG: ")) << outcome.text;
    EXPECT_EQ(test::readFile(first), earlier);
    EXPECT_EQ(test::filesIn(f.out.path()).size(), 1u);
}

}  // namespace
}  // namespace ardel
