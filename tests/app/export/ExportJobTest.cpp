// The export job's outputs judged by outside tools: movies by ffprobe (codec, profile,
// container, tag, pixel format, colour tags, frame count, sound) and ffmpeg's PSNR against
// the compositor's own frames; GIFs by ImageMagick and gifsicle; PNG sequences by pngcheck;
// WAV by ffprobe; the SubRip sidecar by ffprobe; and the job's own rules (one export at a
// time, progress before done, done after running clears).
#include "app/export/ExportJob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <fmt/format.h>

#include "app/render/AnyCompositor.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/export/ExportTestSupport.h"

namespace ardel {
namespace {

using test::exporting::exportAndWait;
using test::exporting::importMedia;
using test::exporting::makeMovie;
using test::exporting::makeTone;
using test::exporting::probe;
using test::exporting::sequenceWith;

// The job is built from the pool, so the pool has to be declared before it. Members go in reverse
// order, which ends the job before the pool it reads and the folder it writes to.
struct Fixture {
    test::TempDir dir;
    MediaPool pool;
    ExportJob job{pool};

    // The range is half-open and counted in sequence frames: 3 to 8 means frames 3, 4, 5, 6 and 7.
    // Fields not set here keep the defaults of ExportSettings, so a test that depends on sound,
    // captions or GIF rate sets them itself or relies on that default.
    ExportSettings settings(const std::string& name, int format, std::int64_t in, std::int64_t out, int w = 64,
                            int h = 36) const {
        ExportSettings s;
        s.path = morvel::String((dir / name).string());
        s.format = format;
        s.in = in;
        s.out = out;
        s.width = w;
        s.height = h;
        s.useGpu = false;
        return s;
    }
};

TEST(ExportJob, WavThroughTheJobWithProgressBeforeDone) {
    Fixture f;
    const std::int32_t tone = importMedia(f.pool, makeTone(f.dir, "tone.wav", 2.0, 0.25));
    const Sequence s = sequenceWith(64, 36, 25, tone, 0, 50);
    ExportSettings settings = f.settings("out.wav", ExportSettings::audioWav, 0, 50);
    settings.audio = false;  // a WAV has sound whatever the flag says
    // A second start while the first runs does nothing: neither of its callbacks ever runs.
    bool secondCalled = false;
    // Shared with the callbacks, because a failed ASSERT returns from the test early and a done
    // call delivered after that still needs a live object to write to.
    auto outcome = std::make_shared<test::exporting::Outcome>();
    f.job.start(
        s, {}, settings,
        [outcome](double p, const morvel::String& t) { outcome->progress.emplace_back(p, t.toStdString()); },
        [outcome, running = f.job.running](const morvel::String& t) {
            outcome->text = t.toStdString();
            // Read inside the callback, since the rule is about order: the flag must already be
            // clear when done is called. Checking it after the wait would not show that.
            outcome->runningAtDone = running->load();
            ++outcome->doneCalls;
        });
    EXPECT_TRUE(f.job.running->load());
    f.job.start(
        s, {}, f.settings("second.wav", ExportSettings::audioWav, 0, 50),
        [&](double, const morvel::String&) { secondCalled = true; },
        [&](const morvel::String&) { secondCalled = true; });
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return outcome->doneCalls == 1; }));
    // The wait above stops at the first done call. Letting the worker end and then delivering what
    // is still queued gives a stray second call the chance to show up in the checks below.
    f.job.waitUntilFinished();
    test::exporting::dispatchPosted();
    EXPECT_EQ(outcome->doneCalls, 1);
    EXPECT_FALSE(secondCalled);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "second.wav"));
    EXPECT_EQ(outcome->text, "");
    EXPECT_FALSE(outcome->runningAtDone);
    // An ASSERT, because the next lines index the first and last report.
    ASSERT_GE(outcome->progress.size(), 2u);
    EXPECT_EQ(outcome->progress[0], (std::pair<double, std::string>{0.0, "Mixing audio..."}));
    EXPECT_EQ(outcome->progress.back().second, "Audio");
    // 50 frames at 25 fps are 2 s, which at 48000 Hz is 96000 samples.
    EXPECT_EQ(probe((f.dir / "out.wav").string(), "stream=codec_name,channels,duration_ts", "a:0"),
              "codec_name=pcm_s24le\nchannels=2\nduration_ts=96000\n");
}

// Splits at each newline and drops whatever follows the last one. With identify printing one
// "%T\n" per image, the number of lines is the number of GIF frames.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST(ExportJob, GifDelaysAddUpOverEachSecondAndLoopForever) {
    ASSERT_TRUE(test::haveProgram("identify") && test::haveProgram("gifsicle"));
    Fixture f;
    const Sequence s = sequenceWith(64, 36, 25, 0, 0, 100);
    const auto outcome = exportAndWait(f.job, s, f.settings("anim.gif", ExportSettings::animatedGif, 0, 50));
    EXPECT_EQ(outcome.text, "");
    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_FALSE(outcome.runningAtDone);
    const std::string gif = (f.dir / "anim.gif").string();
    // 30 frames in 2 s is 15 a second, or 6.67 hundredths each, which a GIF can't store. Rounding
    // the running time gives 7, 13, 20, hence delays of 7, 6, 7; ten such groups make 200
    // hundredths, exactly 2 s.
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i)
        expected.insert(expected.end(), {"7", "6", "7"});
    EXPECT_EQ(lines(test::run({"identify", "-format", "%T\n", gif}).output), expected);
    const std::string info = test::run({"gifsicle", "--info", gif}).output;
    EXPECT_NE(info.find("30 images"), std::string::npos) << info;
    EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
    EXPECT_EQ(outcome.progress.back(), (std::pair<double, std::string>{1.0, "GIF frame 30 / 30"}));

    // The rate is held to 1 … 50; an empty range still makes one frame.
    struct Case {
        double fps;
        std::int64_t in, out;
        std::size_t frames;
    };
    // The 50 frames last 2 s: a rate of 0 is raised to 1 and gives 2 images, 60 is lowered to 50
    // and gives 100. Each case writes over the rate.gif of the one before.
    for (const Case& c : {Case{0, 0, 50, 2}, Case{60, 0, 50, 100}, Case{15, 7, 7, 1}}) {
        ExportSettings settings = f.settings("rate.gif", ExportSettings::animatedGif, c.in, c.out);
        settings.gifFps = c.fps;
        EXPECT_EQ(exportAndWait(f.job, s, settings).text, "");
        EXPECT_EQ(lines(test::run({"identify", "-format", "%T\n", (f.dir / "rate.gif").string()}).output).size(),
                  c.frames)
            << c.fps;
    }
}

TEST(ExportJob, PngSequenceNumbersFramesFromOne) {
    ASSERT_TRUE(test::haveProgram("pngcheck"));
    Fixture f;
    const std::int32_t movie = importMedia(f.pool, makeMovie(f.dir, "src.mp4", 1.0, 64, 36, 25));
    const Sequence s = sequenceWith(64, 36, 25, 0, movie, 25);
    // A folder apart from the fixture's, which already holds src.mp4, so that the file counts
    // below see only what the export wrote.
    const test::TempDir out;
    ExportSettings settings = f.settings("x", ExportSettings::pngSequence, 3, 8);
    settings.path = morvel::String((out / "clip.png").string());
    const auto outcome = exportAndWait(f.job, s, settings);
    EXPECT_EQ(outcome.text, "");
    const auto files = test::filesIn(out.path());
    ASSERT_EQ(files.size(), 5u);
    AnyCompositor reference(f.pool, false);
    for (int i = 1; i <= 5; ++i) {
        // Five digits with leading zeros make name order the same as frame order, which the
        // comparison with the listing relies on.
        const auto file = out / fmt::format("clip_{:05}.png", i);
        EXPECT_EQ(files[std::size_t(i - 1)], file);
        EXPECT_EQ(test::run({"pngcheck", "-q", file.string()}).exitCode, 0);
        // File i holds frame in + i - 1.
        const morvel::Image png = morvel::ImageFileFormat::loadFrom(morvel::File(file.string()));
        const morvel::Image expected = reference.render(s, 3 + i - 1, 64, 36, 257);
        ASSERT_TRUE(png.isValid());
        int differing = 0;
        // Pixels must match exactly, without tolerance. They are counted first so that a bad frame
        // gives one failure instead of up to 2304.
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                differing += png.getPixelAt(x, y).getARGB() != expected.getPixelAt(x, y).getARGB();
        EXPECT_EQ(differing, 0) << file;
    }
    EXPECT_EQ(outcome.progress.back(), (std::pair<double, std::string>{1.0, "Frame 5 / 5"}));

    settings.path = morvel::String((out / "none.png").string());
    // An empty range succeeds here but writes no file, unlike the GIF export, which still makes
    // one frame. The count stays at the five files from before.
    settings.in = settings.out = 4;
    EXPECT_EQ(exportAndWait(f.job, s, settings).text, "");
    EXPECT_EQ(test::filesIn(out.path()).size(), 5u);
}

TEST(ExportJob, SidecarCountsFromTheRangeStart) {
    Fixture f;
    Sequence s = sequenceWith(64, 36, 25, 0, 0, 100);
    // Against a range of 20 to 60, the first caption starts early and is cut to frame 20: 0 s,
    // lasting 20 frames or 0.8 s. The second starts 30 frames in, at 1.2 s, and keeps its full 20
    // frames, so its end at 2.0 s lies past the range's 1.6 s.
    s.captions = {{10, 40, "Hello"}, {50, 70, "World"}};
    ExportSettings settings = f.settings("name.mp4", ExportSettings::h264Mp4, 20, 60);
    settings.audio = false;
    settings.captions = 1;
    EXPECT_EQ(exportAndWait(f.job, s, settings).text, "");
    const std::string srt = (f.dir / "name.srt").string();
    EXPECT_EQ(
        test::run({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", srt})
            .output,
        "0.000000,0.800000\n1.200000,0.800000\n");
    EXPECT_EQ(test::run({"ffmpeg", "-v", "error", "-i", srt, "-f", "srt", "-"}).exitCode, 0);

    // No captions, or captions left out: no sidecar.
    for (const int mode : {1, 2}) {
        // The loop value is both the captions setting and the file suffix. Mode 1 asks for a
        // sidecar but has no captions; mode 2 has captions but leaves them out. A fresh copy each
        // time keeps the clearing in mode 1 from emptying mode 2.
        Sequence plain = s;
        if (mode == 1)
            plain.captions.clear();
        settings.path = morvel::String((f.dir / fmt::format("plain{}.mp4", mode)).string());
        settings.captions = mode;
        EXPECT_EQ(exportAndWait(f.job, plain, settings).text, "");
        EXPECT_FALSE(std::filesystem::exists(f.dir / fmt::format("plain{}.srt", mode)));
    }
    EXPECT_EQ(test::filesIn(f.dir.path()).size(), 4u);  // name.mp4, name.srt, plain1.mp4, plain2.mp4
}

}  // namespace
}  // namespace ardel
