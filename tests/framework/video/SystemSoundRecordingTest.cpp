// The system's sound of screen recordings: the default output's monitor of a sound server of
// the test's own, a 1 kHz tone played into it, judged by ffprobe and a spectrum in Python
// (sound_peak.py); and
// the track that mixes the sound sources, placed by their stamps.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/system/ChildProcess.h"
#include "framework/video/ScreenRecorder.h"
#include "framework/video/internal/SoundMix.h"
#include "framework/video/internal/SystemSound.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;

std::optional<String> await(const std::function<void(std::function<void(String)>)>& call) {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<String> answer;
    call([&](String value) {
        std::lock_guard<std::mutex> lock(mutex);
        answer = std::move(value);
        ready.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait_for(lock, ardel::test::kPatience, [&] { return answer.has_value(); });
    return answer;
}

TEST(SystemSound, ADisplayRecordedWithTheToneOfTheDefaultOutput) {
    for (const char* program : {"Xvfb", "pulseaudio", "paplay", "sox", "ffprobe"})
        if (!ardel::test::haveProgram(program))
            GTEST_SKIP() << program << " is missing";
    if (!ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy is missing";
    x11test::XServer screen{{}, "320x240x24"};
    ASSERT_TRUE(screen.ok());
    ardel::test::SoundServer sound;
    ASSERT_TRUE(sound.running()) << sound.log();
    EXPECT_EQ(ScreenRecorder::systemSoundUnavailable(), "");

    ardel::test::TempDir dir;
    const std::string tone = (dir / "tone.wav").string();
    ASSERT_EQ(
        ardel::test::run({"sox", "-n", "-r", "48000", "-c", "2", tone, "synth", "120", "sine", "1000", "vol", "0.5"})
            .exitCode,
        0);
    ChildProcess player;
    player.stdinFromDevNull = true;
    ASSERT_TRUE(player.start({"paplay", String(tone)}));
    ASSERT_TRUE(ardel::test::waitUntil([] {
        return !ardel::test::run({"pactl", "list", "short", "sink-inputs"}).output.empty();
    }));

    ScreenRecorder recorder;
    ScreenRecorder::Options options;
    std::mutex listed;
    std::vector<ScreenCaptureSource> displays;
    ScreenRecorder::listSources([&](std::vector<ScreenCaptureSource> list, String) {
        std::lock_guard<std::mutex> lock(listed);
        displays = std::move(list);
    });
    ASSERT_TRUE(ardel::test::waitUntil([&] {
        std::lock_guard<std::mutex> lock(listed);
        return !displays.empty();
    }));
    options.source = displays[0];
    options.captureAudio = true;
    options.outputFile = String((dir / "screen.mov").string());
    String error;
    ASSERT_TRUE(recorder.start(options, error)) << error.toStdString();
    ASSERT_TRUE(ardel::test::waitUntil([&] { return recorder.recordedSeconds() > 3; }));
    EXPECT_EQ(await([&](auto done) { recorder.stop(done); }), std::optional<String>(""));
    player.kill();

    const std::string movie = (dir / "screen.mov").string();
    EXPECT_EQ(ardel::test::run({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                                "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", movie})
                  .output,
              "aac,48000,2\n");
    const std::string judged = ardel::test::runPythonScript("framework/video/sound_peak.py", {movie}).output;
    double peak = 0, level = 0;
    ASSERT_EQ(std::sscanf(judged.c_str(), "%lf %lf", &peak, &level), 2) << judged;
    EXPECT_NEAR(peak, 1000, 5) << judged;
    EXPECT_GT(level, 0.1) << judged;  // the tone itself, not noise around 1 kHz
}

TEST(SystemSound, NoServerSaysSo) {
    ardel::test::TempDir dir;
    setenv("PULSE_SERVER", ("unix:" + (dir / "nobody").string()).c_str(), 1);
    EXPECT_EQ(ScreenRecorder::systemSoundUnavailable(), platform::kNoSoundServer);
    EXPECT_EQ(platform::SystemSound::open(48000, 2, [](const float*, int, double) {}), nullptr);
    unsetenv("PULSE_SERVER");
}

// Two lanes of one-channel blocks at 10 frames a second (a gap is more than 1 frame), the picture
// starting at 100 s.
TEST(SoundMix, PlacesSumsAndHoldsBackTheLanes) {
    struct Block {
        int lane;
        std::vector<float> samples;
        double time;
    };
    struct Case {
        const char* what;
        int lanes;
        std::vector<Block> blocks;
        std::vector<float> taken;    // take() after the last block
        std::vector<float> drained;  // drain() after that
    };
    const std::vector<Case> cases = {
        {"a lane starting late is padded with silence", 1, {{0, {1, 1}, 100.2}}, {0, 0, 1, 1}, {}},
        {"what sounded before the picture is left out", 1, {{0, {0.25f, 0.5f, 0.75f}, 99.8}}, {0.75f}, {}},
        {"later blocks follow without gaps, their stamps a little late or early",
         1,
         {{0, {0.5f}, 100.0}, {0, {0.25f}, 100.2}, {0, {0.75f}, 100.0}},
         {0.5f, 0.25f, 0.75f},
         {}},
        {"a block after dropped ones is placed by its stamp",
         1,
         {{0, {0.5f}, 100.0}, {0, {0.25f}, 100.3}},
         {0.5f, 0, 0, 0.25f},
         {}},
        {"two lanes are summed and limited", 2, {{0, {0.5f, 0.75f}, 100.0}, {1, {0.25f, 0.5f}, 100.0}}, {0.75f, 1}, {}},
        {"the slower lane holds the track back", 2, {{0, {1, 1, 1}, 100.0}, {1, {1}, 100.0}}, {1}, {1, 1}},
        {"a silent lane holds it back by the lag alone",
         2,
         {{0, {1, 1, 1, 1, 1, 1, 1}, 100.0}},
         {1, 1},
         {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        video_detail::SoundMix mix(10, 1, c.lanes, 0.5);
        for (const Block& block : c.blocks)
            mix.add(block.lane, block.samples.data(), int(block.samples.size()), block.time, 100.0);
        EXPECT_EQ(mix.take(), c.taken) << c.what;
        EXPECT_EQ(mix.drain(), c.drained) << c.what;
    }
}

}  // namespace
}  // namespace morvel
