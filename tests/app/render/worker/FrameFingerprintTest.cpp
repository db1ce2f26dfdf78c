// Frame keys against a Python FNV-1a, which edits change them and which do not, heavy frames,
// and the render cache: its files (read by djpeg and ImageMagick), a hostile folder, and
// three threads at once.
#include "app/render/worker/FrameFingerprint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "app/model/io/ProjectFile.h"
#include "app/render/cpu/LayerPlan.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/analysis/AnalysisTestSupport.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using morvel::Image;
using test::clipOf;

// Opening truncates, so a second call on one path is a rewrite. The temporary stream closes at the
// end of the statement, so the new contents are written out before a later key looks at the file.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Moves the file's modification time on, as an editor saving it again would.
void touch(const fs::path& path) {
    // Steps from the file's own time, not the clock, so the stamp differs even when the file was
    // written a moment ago. Two whole seconds also show where file times are coarse.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
}

// V1 a movie with a LUT; V2 muted, a shape mattes V3's colour clip; A1 a sound. Frames 0-29.
struct Scene {
    // Stays first: members are initialised in declaration order, and the paths below are built
    // from it.
    test::TempDir dir;
    fs::path movie = dir / "movie.mp4", lut = dir / "look.cube";
    test::FakeMedia media;
    Sequence sequence = test::sequenceOf(64, 36, 3);

    Scene() {
        // Text will do because no test here decodes the movie, but the file must exist: touch()
        // reads its time before moving it on.
        writeFile(movie, "not decoded here");
        writeFile(lut, "LUT_3D_SIZE 2\n");
        media.addVideo(1, morvel::String(movie.string()), 64, 36);
        // The sound file is never created. Only the audio clip refers to it, and audio is expected
        // to leave the keys alone.
        media.addVideo(4, morvel::String((dir / "sound.wav").string()), 0, 0);
        Clip video = clipOf(1, ClipKind::video, 0, 30, 1);
        Effect look = Effect::make(EffectType::lut);
        look.text = morvel::String(lut.string());
        video.effects.push_back(look);
        sequence.video[0].clips = {video};
        Clip matte = clipOf(2, ClipKind::shape, 0, 30);
        matte.shape.w = 20;
        sequence.video[1].clips = {matte};
        // Muting takes the shape out of the picture but not out of its role as a matte, so edits
        // on this track must still change the keys.
        sequence.video[1].muted = true;
        Clip keyed = clipOf(3, ClipKind::colour, 0, 30);
        Effect key = Effect::make(EffectType::trackMatteKey);
        // Tracks count from 1 here: 2 means video[1], the muted track.
        key.params[TrackMatteKeyParam::matteVideoTrack].value = 2;
        keyed.effects.push_back(key);
        sequence.video[2].clips = {keyed};
        sequence.audio.resize(1);
        sequence.audio[0].clips = {clipOf(4, ClipKind::audio, 0, 30, 4)};
    }

    // Makes a new fingerprint on each call, so edits to clips and files since the last call are
    // seen. Element f is the key of frame f.
    std::vector<std::uint64_t> keys() {
        const FrameFingerprint fingerprint(sequence, media);
        std::vector<std::uint64_t> out;
        for (std::int64_t f = 0; f < 30; ++f)
            out.push_back(fingerprint.key(f));
        return out;
    }
};

TEST(FrameFingerprint, KeyMatchesAPlainFnv1a) {
    Scene scene;
    scene.sequence.video[2].clips[0].effects.pop_back();  // no matte: the model below has none
    // Frames 0 and 4 fall within these ten frames and 29 after them, so the dip fields are
    // compared both during and after the transition.
    scene.sequence.video[2].clips[0].tin = {TransitionType::dipToBlack, 10};
    const FrameFingerprint fingerprint(scene.sequence, scene.media);
    for (const std::int64_t frame : {0, 4, 29}) {
        // Builds the text by hand, apart from the class. Field order, separators and number
        // formats all count, so a change to what the class hashes needs the same change here.
        std::string input = "64x36|30|0|false|v1";
        // The plan is taken at the middle of the frame, 4.5 for frame 4.
        const std::vector<LayerPlan> plan = planLayers(scene.sequence, double(frame) + 0.5, 64, 36);
        // The two layers are V1 and V3, as the muted V2 gives none. Stopping here keeps a wrong
        // plan from showing up as a puzzling hash mismatch.
        ASSERT_EQ(plan.size(), 2u);
        for (const LayerPlan& layer : plan) {
            const Clip& clip = *layer.clip;
            input +=
                fmt::format("\n{}\n{} {} {} {} {} {} {} {} {} {}", clipFingerprint(clip).toStdString(),
                            clip.media != 0 ? 1 : 0, frame - clip.start, layer.opacity, layer.offsetX, layer.wipe.x,
                            layer.wipe.y, layer.wipe.width, layer.wipe.height, layer.dipAmount, layer.dipColour);
            // One test covers both paths because the only clip with media, on V1, is also the one
            // with the LUT.
            if (clip.media != 0)
                input += fmt::format(" {} {}", scene.movie.string(), scene.lut.string());
        }
        const auto model = test::runPythonScript("app/render/worker/frame_key.py", {}, input);
        ASSERT_EQ(model.exitCode, 0) << model.output;
        EXPECT_EQ(fmt::format("{}\n", fingerprint.key(frame)), model.output) << "frame " << frame;
    }
    // The clips start at 0 and last 30 frames, so 30 is the first frame past them. Key 0 is kept
    // for an empty frame, and RenderCache refuses to store it.
    EXPECT_EQ(fingerprint.key(30), 0u);  // nothing on the timeline there
}

TEST(FrameFingerprint, WhatChangesAKey) {
    const struct {
        const char* edit;
        std::function<void(Scene&)> apply;
        // Holds for all thirty frames: an edit must change every key or none.
        bool changes;
        std::function<void(Scene&)> prepare = nullptr;  // before the first keys
    } cases[] = {
        {"an Opacity keyframe",
         [](Scene& s) {
             auto& opacity =
                 s.sequence.video[0].clips[0].findEffect(EffectType::opacity)->params[OpacityParam::opacity];
             // A key at frame 12 is expected to change frames 0 to 11 as well, since the clip's
             // whole fingerprint goes into each frame's key.
             opacity.keys = {{12, 80}};
         },
         true},
        {"an unrelated audio clip moved", [](Scene& s) { s.sequence.audio[0].clips[0].start += 5; }, false},
        {"the media file touched", [](Scene& s) { touch(s.movie); }, true},
        {"the media file rewritten", [](Scene& s) { writeFile(s.movie, "another movie"); }, true},
        {"the LUT file touched", [](Scene& s) { touch(s.lut); }, true},
        {"the LUT file touched while the LUT is off", [](Scene& s) { touch(s.lut); }, false,
         [](Scene& s) { s.sequence.video[0].clips[0].effects.back().on = false; }},
        {"an edit on the muted matte track", [](Scene& s) { s.sequence.video[1].clips[0].shape.w = 30; }, true},
        {"the matte track's clip moved away", [](Scene& s) { s.sequence.video[1].clips[0].start = 40; }, true},
    };
    // Each case gets its own scene and files, so one edit cannot carry over into the next.
    for (const auto& c : cases) {
        Scene scene;
        if (c.prepare)
            c.prepare(scene);
        const std::vector<std::uint64_t> before = scene.keys();
        c.apply(scene);
        const std::vector<std::uint64_t> after = scene.keys();
        for (std::size_t f = 0; f < before.size(); ++f) {
            // Without this, a case that expects no change could pass on 0 equal to 0, with no
            // picture behind either key.
            ASSERT_NE(before[f], 0u);
            if (c.changes)
                EXPECT_NE(after[f], before[f]) << c.edit << ", frame " << f;
            else
                EXPECT_EQ(after[f], before[f]) << c.edit << ", frame " << f;
        }
    }
}

TEST(FrameFingerprint, NestedSequencesCount) {
    Scene scene;
    Sequence inner = test::sequenceOf(64, 36);
    inner.id = 9;
    inner.video[0].clips = {clipOf(7, ClipKind::video, 0, 30, 1)};
    Clip nest = clipOf(8, ClipKind::nest, 0, 30);
    nest.sequence = 9;
    scene.sequence.video[2].clips = {nest};
    // The map holds a copy of the inner sequence, so the edit below has to go through library;
    // changing inner would do nothing.
    SequenceMap library{{9, inner}};
    const std::uint64_t before = FrameFingerprint(scene.sequence, scene.media, &library).key(3);
    library[9].video[0].clips[0].findEffect(EffectType::motion)->params[MotionParam::scale].value = 50;
    const std::uint64_t edited = FrameFingerprint(scene.sequence, scene.media, &library).key(3);
    EXPECT_NE(edited, before);
    scene.sequence.video[0].clips.clear();  // the movie is now only inside the nest
    // A new baseline, taken after V1 is emptied. The touched movie can now reach the key only
    // through the nest.
    const std::uint64_t nestedOnly = FrameFingerprint(scene.sequence, scene.media, &library).key(3);
    touch(scene.movie);
    EXPECT_NE(FrameFingerprint(scene.sequence, scene.media, &library).key(3), nestedOnly);
}

// Media looked up by id, each look-up counted.
class CountingMedia final : public test::FakeMedia {
public:
    std::optional<MediaInfo> info(std::int32_t id) override {
        ++lookUps[id];
        return FakeMedia::info(id);
    }
    // An id that was never asked for has no entry, so comparing the whole map also proves that no
    // other media was looked up.
    std::map<std::int32_t, int> lookUps;
};

// A fingerprint is made again after every edit: it reads the clips of the frames asked for, not
// every clip of the sequence, and each of them once.
TEST(FrameFingerprint, ReadsOnlyTheClipsOfTheFramesAsked) {
    Scene scene;
    CountingMedia media;
    Sequence& s = scene.sequence;
    s.video[0].clips.clear();
    // The clips lie end to end: clip i covers frames 10i to 10i + 9 and uses media 100 + i. Frames
    // 15 and 16 are both in clip 1, hence the single look-up of 101.
    for (std::int32_t i = 0; i < 200; ++i) {
        media.addVideo(100 + i, morvel::String(scene.movie.string()), 64, 36);
        s.video[0].clips.push_back(clipOf(100 + i, ClipKind::video, 10 * i, 10, 100 + i));
    }
    const FrameFingerprint fingerprint(s, media);
    // Construction alone must read no media; the work waits for the first key.
    EXPECT_TRUE(media.lookUps.empty());
    const std::uint64_t first = fingerprint.key(15);
    EXPECT_EQ(fingerprint.key(15), first);
    fingerprint.key(16);
    EXPECT_EQ(media.lookUps, (std::map<std::int32_t, int>{{101, 1}}));
    // Comes after the counts are compared, because a new fingerprint has to look 101 up again.
    EXPECT_EQ(FrameFingerprint(s, media).key(15), first);  // the same key as ever
}

TEST(FrameFingerprint, HeavyFrames) {
    const auto blurred = [](bool on) {
        Clip c = clipOf(1, ClipKind::colour, 0, 10);
        Effect blur = Effect::make(EffectType::gaussianBlur);
        blur.on = on;
        c.effects.push_back(blur);
        return c;
    };
    const struct {
        const char* scene;
        // Layer i goes on video track i, and frame 3, the one asked about, lies inside all of
        // these clips.
        std::vector<Clip> layers;  // one track each
        bool heavy;
    } cases[] = {
        {"nothing", {}, false},
        {"two plain layers", {clipOf(1, ClipKind::colour, 0, 10), clipOf(2, ClipKind::colour, 0, 10)}, false},
        {"three plain layers",
         {clipOf(1, ClipKind::colour, 0, 10), clipOf(2, ClipKind::colour, 0, 10), clipOf(3, ClipKind::colour, 0, 10)},
         true},
        {"a Gaussian Blur", {blurred(true)}, true},
        {"a Gaussian Blur switched off", {blurred(false)}, false},
        {"an adjustment layer", {clipOf(1, ClipKind::adjustment, 0, 10)}, true},
        {"a nest", {clipOf(1, ClipKind::nest, 0, 10)}, true},
    };
    // Stays empty, as no clip in the table has media. No library is passed either, so the nest
    // must count as heavy without its sequence being found.
    test::FakeMedia media;
    for (const auto& c : cases) {
        Sequence s = test::sequenceOf(64, 36, int(c.layers.size()));
        for (std::size_t i = 0; i < c.layers.size(); ++i)
            s.video[i].clips = {c.layers[i]};
        EXPECT_EQ(FrameFingerprint(s, media).heavy(3), c.heavy) << c.scene;
    }
}

Image photo() {
    return test::photo(96, 54);
}

TEST(RenderCache, StoresJpegFilesNamedByKey) {
    ASSERT_TRUE(test::haveProgram("djpeg") && test::haveProgram("identify"));
    const test::TempDir dir;
    RenderCache cache(morvel::File((dir / "cache").string()));
    EXPECT_FALSE(cache.has(0));
    EXPECT_FALSE(cache.store(0, photo()));
    EXPECT_FALSE(cache.store(5, Image()));
    // Neither making the cache nor a refused store may create the folder.
    EXPECT_FALSE(fs::exists(dir / "cache"));

    ASSERT_TRUE(cache.store(255, photo()));
    // 255 is ff in hexadecimal, padded with zeros to sixteen lower-case digits.
    const fs::path file = dir / "cache" / "00000000000000ff.jpg";
    EXPECT_EQ(cache.fileFor(255).getPath(), file);
    EXPECT_TRUE(cache.has(255));
    const auto decoded = test::run({"djpeg", "-pnm", file.string()});
    ASSERT_EQ(decoded.exitCode, 0);
    // P6 is the colour form of PNM, so this checks that an outside decoder finds a colour picture
    // of the right size.
    EXPECT_TRUE(decoded.output.starts_with("P6\n96 54\n255\n"));
    const auto quality = test::run({"identify", "-format", "%Q", file.string()});
    EXPECT_NEAR(std::atoi(quality.output.c_str()), 90, 2);
    const Image loaded = cache.load(255);
    ASSERT_FALSE(loaded.isNull());
    // JPEG is lossy, so the pictures are compared by PSNR, after conversion to one pixel format.
    EXPECT_GE(test::psnr(loaded.convertedToFormat(Image::ARGB), photo()), 30);

    ASSERT_TRUE(cache.store(255, test::filledImage(96, 54, 0xFF2080C0)));  // rewritten, one key
    EXPECT_EQ(cache.count(), 1u);
    // A flat colour survives JPEG almost exactly, so a small limit is enough to show that the
    // second picture replaced the first.
    EXPECT_LE(
        test::maxByteDifference(cache.load(255).convertedToFormat(Image::ARGB), test::filledImage(96, 54, 0xFF2080C0)),
        4);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cache"), fs::directory_iterator()), 1);

    fs::remove(file);  // behind the cache's back
    // has() answers from the keys the cache remembers, not from the disk. A caller must therefore
    // expect a null image from load() even after has() said true.
    EXPECT_TRUE(cache.has(255));
    EXPECT_TRUE(cache.load(255).isNull());
    EXPECT_TRUE(cache.load(256).isNull());

    // A folder that cannot be made: nothing stored, nothing claimed.
    writeFile(dir / "plain", "a file");
    RenderCache blocked(morvel::File((dir / "plain" / "cache").string()));
    EXPECT_FALSE(blocked.store(7, photo()));
    EXPECT_FALSE(blocked.has(7));
}

TEST(RenderCache, TakesInOnlyItsOwnFiles) {
    const test::TempDir dir;
    const fs::path folder = dir / "cache";
    fs::create_directories(folder / "0000000000000010.jpg");  // a folder named like a frame
    const std::string jpeg = (dir / "frame.jpg").string();
    ASSERT_TRUE(morvel::ImageFileFormat::saveTo(photo(), morvel::File(jpeg)));
    // Every copy is a valid JPEG, so the name alone decides. Only the first fits: sixteen
    // lower-case hexadecimal digits, not all zero, then .jpg. The others break this by a .part,
    // extra digits, a wrong letter, capitals, key 0 or another ending.
    for (const char* name :
         {"00000000000000ff.jpg", "00000000000000ff.part.jpg", "00000000000000fe.part.jpg", "000000000000000fff.jpg",
          "0000000000000000ff.jpg", "zz000000000000ff.jpg", "00000000000000FF.jpg", "0000000000000000.jpg",
          "000000000000000x.jpg", "00000000000000aa.jpeg", "notes.txt", ".jpg"})
        fs::copy_file(jpeg, folder / name);
    // The name is right and the target is a real JPEG, but the count of 1 below shows that links
    // are not taken in.
    fs::create_symlink(jpeg, folder / "0000000000000011.jpg");
    RenderCache cache(morvel::File(folder.string()));
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_TRUE(cache.has(255));
    EXPECT_FALSE(cache.load(255).isNull());

    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_FALSE(fs::exists(folder / "00000000000000ff.jpg"));
    EXPECT_TRUE(fs::exists(folder / "00000000000000ff.part.jpg"));  // what is not the cache's stays
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(jpeg));

    RenderCache missing(morvel::File((dir / "absent").string()));
    EXPECT_EQ(missing.count(), 0u);
}

TEST(RenderCache, ThreeThreadsAtOnce) {
    const test::TempDir dir;
    RenderCache cache(morvel::File((dir / "cache").string()));
    const Image picture = photo();
    // The threads only count failures; the main thread checks the total after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (std::uint64_t k = 1; k <= 12; ++k) {
                // Each thread stores every key, so writes of one key overlap too.
                if (!cache.store(k, picture))
                    ++failures;
                // Stays within 1 to 12 and differs by thread: at k = 12, thread 0 reads key 1 and
                // thread 2 reads key 3. Reads therefore often meet keys that another thread is
                // storing.
                const std::uint64_t other = (k + std::uint64_t(t)) % 12 + 1;
                // A key not stored yet is fine, but once has() says true the file must load whole,
                // even while another thread rewrites it.
                if (cache.has(other) && cache.load(other).isNull())
                    ++failures;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(cache.count(), 12u);
    // A second cache over the same folder must find the same twelve keys from the files alone.
    EXPECT_EQ(RenderCache(morvel::File((dir / "cache").string())).count(), 12u);
    // Exactly twelve entries also means that the overlapping writes left no partial files behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cache"), fs::directory_iterator()), 12);
}

}  // namespace
}  // namespace ardel
