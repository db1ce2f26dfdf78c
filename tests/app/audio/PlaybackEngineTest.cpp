// The transport driven by a test thread standing in for the device, and the wall clock driven
// by an injected clock: loops, seeks, ends, meters, mono folding, grains and retired mixes;
// then the real ALSA path, routed to a file that numpy judges.
#include "app/audio/PlaybackEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "effects/Effects.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "tests/app/audio/MixTestSupport.h"
#include "tests/framework/audio/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::mix;

// A hand-driven clock for the engine's timer.
struct FakeClock {
    std::shared_ptr<double> now = std::make_shared<double>(100.0);
    PlaybackEngine::Clock clock() const {
        return [now = now] { return *now; };
    }
};

// A description of `tracks` tracks, each a ten-second tone clip.
std::shared_ptr<MixSnapshot> toneMix(const Media& media, int tracks) {
    Sequence s = sequence(tracks);
    for (int t = 0; t < tracks; ++t)
        s.audio[std::size_t(t)].clips.push_back(audioClip(t + 1, 1, 0, 250));
    return buildMix(s, media.sources(), nullptr);
}

Media toneMedia() {
    Media media;
    media.items[1] = tone(48000 * 12);
    return media;
}

struct Buffers {
    explicit Buffers(int frames, int channels = 2) : data(std::size_t(channels), Samples(std::size_t(frames), 9.0f)) {
        for (auto& c : data)
            pointers.push_back(c.data());
    }
    void run(PlaybackEngine& engine) {
        engine.audioDeviceIOCallback(nullptr, 0, pointers.data(), int(pointers.size()), int(data[0].size()));
    }
    std::vector<Samples> data;
    std::vector<float*> pointers;
};

TEST(PlaybackEngine, LoopWrapsInsideOneBuffer) {
    const Media media = toneMedia();
    auto mix = toneMix(media, 1);
    PlaybackEngine engine(FakeClock().clock());
    engine.setMix(mix);
    engine.setLoop(2.0, 4.0);
    engine.setPosition(3.9921875);
    engine.play(1.0);
    Buffers out(512);
    out.run(engine);
    EXPECT_DOUBLE_EQ(engine.position(), 2.0 + 137.0 / 48000.0);
    EXPECT_TRUE(engine.isPlaying());

    const Output head = render(*mix, 3.9921875, 1.0, 375);
    const Output tail = render(*mix, 2.0, 1.0, 137);
    for (int i = 0; i < 512; ++i) {
        const float want = i < 375 ? head.left[std::size_t(i)] : tail.left[std::size_t(i - 375)];
        ASSERT_FLOAT_EQ(out.data[0][std::size_t(i)], want) << i;
    }

    // Outside the loop the next buffer starts from its beginning.
    engine.setPosition(7.0);
    out.run(engine);
    EXPECT_DOUBLE_EQ(engine.position(), 2.0 + 512.0 / 48000.0);
}

TEST(PlaybackEngine, EndsStopAndClamp) {
    struct Case {
        double from, speed, end, stopsAt;
    };
    for (const Case c : {Case{0.005, -1.0, 10.0, 0.0}, Case{9.995, 1.0, 10.0, 10.0}, Case{1.0, 2.0, 1.01, 1.01}}) {
        PlaybackEngine engine(FakeClock().clock());
        engine.setEnd(c.end);
        engine.setPosition(c.from);
        engine.play(c.speed);
        Buffers out(512);
        out.run(engine);
        EXPECT_FALSE(engine.isPlaying()) << c.from;
        EXPECT_DOUBLE_EQ(engine.position(), c.stopsAt) << c.from;
        // No description: silence, every channel written.
        EXPECT_EQ(out.data[1], Samples(512, 0.0f));
    }
}

// An effect device that runs a hook in every block it processes, to hold the device thread
// inside a render.
class HookDevice : public ravelo::EffectBase {
public:
    explicit HookDevice(std::function<void()> hook) : hook_(std::move(hook)) {}
    morvel::String getName() const override { return "Hook"; }
    void prepareToPlay(double sampleRate, int) override { storeRate(sampleRate); }
    using morvel::AudioProcessor::processBlock;
    void processBlock(morvel::AudioBuffer<float>&, morvel::MidiBuffer&) override { hook_(); }
    std::vector<morvel::AudioProcessorParameter*> getPanelParameters() override { return {}; }

private:
    std::function<void()> hook_;
};

// Holds the device thread in its next render until released.
struct Gate {
    std::atomic<bool> armed{false}, inside{false}, open{false};
    void pass() {
        if (!armed.exchange(false))
            return;
        inside.store(true);
        while (!open.load())
            std::this_thread::yield();
    }
    void waitInside() const {
        while (!inside.load())
            std::this_thread::yield();
    }
};

// The tone mix with the gate's device on its clip.
std::shared_ptr<MixSnapshot> gatedMix(const Media& media, Gate& gate) {
    auto mix = toneMix(media, 1);
    MixClip::Fx fx;
    fx.type = EffectType::hardLimiter;
    fx.device =
        std::make_shared<RaveloFx>(EffectType::hardLimiter, std::make_unique<HookDevice>([&gate] { gate.pass(); }));
    mix->clips[0].fx.push_back(fx);
    return mix;
}

TEST(PlaybackEngine, ASeekDuringACallbackWins) {
    const Media media = toneMedia();
    Gate gate;
    PlaybackEngine engine(FakeClock().clock());
    engine.setMix(gatedMix(media, gate));
    engine.setPosition(1.0);
    engine.play(1.0);
    Buffers out(480);
    gate.armed.store(true);
    std::thread device([&] { out.run(engine); });
    gate.waitInside();
    engine.setPosition(5.0);
    gate.open.store(true);
    device.join();
    EXPECT_DOUBLE_EQ(engine.position(), 5.0);  // not 1.01, where the held buffer ended
    out.run(engine);
    EXPECT_DOUBLE_EQ(engine.position(), 5.01);
}

TEST(PlaybackEngine, ASeekWaitingForTheDeviceWinsOverTheAdvance) {
    PlaybackEngine engine(FakeClock().clock());
    engine.play(1.0);
    Buffers out(480);
    out.run(engine);
    EXPECT_DOUBLE_EQ(engine.position(), 0.01);
    engine.setPosition(5.0);
    EXPECT_DOUBLE_EQ(engine.position(), 5.0);
    out.run(engine);
    EXPECT_DOUBLE_EQ(engine.position(), 5.01);
    engine.setPosition(-3.0);
    EXPECT_DOUBLE_EQ(engine.position(), 0.0);
}

TEST(PlaybackEngine, MonoDeviceHearsTheFoldAndMetersStayApart) {
    const Media media = toneMedia();
    auto mix = toneMix(media, 1);
    const Output want = render(*mix, 1.0, 1.0, 5000);
    PlaybackEngine engine(FakeClock().clock());
    engine.setMix(mix);
    engine.setPosition(1.0);
    engine.play(1.0);
    Buffers out(5000, 1);
    out.run(engine);
    float peakL = 0, peakR = 0;
    for (int i = 0; i < 5000; ++i) {
        const auto k = std::size_t(i);
        peakL = std::max(peakL, std::fabs(want.left[k]));
        if (i < 4096) {
            peakR = std::max(peakR, std::fabs(want.right[k]));
            ASSERT_FLOAT_EQ(out.data[0][k], 0.5f * want.left[k] + 0.5f * want.right[k]) << i;
        } else {
            ASSERT_EQ(out.data[0][k], 0.0f) << i;  // past the scratch buffer nothing sounds
        }
    }
    EXPECT_FLOAT_EQ(engine.masterPeak(0), peakL);
    EXPECT_FLOAT_EQ(engine.masterPeak(1), peakR);
    EXPECT_NE(peakL, peakR);
    EXPECT_DOUBLE_EQ(engine.position(), 1.0 + 5000.0 / 48000.0);

    engine.decayMeters(0.5f);
    EXPECT_FLOAT_EQ(engine.masterPeak(0), 0.5f * peakL);
}

TEST(PlaybackEngine, TrackMetersOnlyUpToThirtyTwoTracks) {
    const Media media = toneMedia();
    for (const int tracks : {32, 33}) {
        PlaybackEngine engine(FakeClock().clock());
        engine.setMix(toneMix(media, tracks));
        engine.setPosition(1.0);
        engine.play(1.0);
        Buffers out(256);
        out.run(engine);
        EXPECT_EQ(engine.trackPeak(31, 0) > 0.0f, tracks == 32) << tracks;
        EXPECT_EQ(engine.trackPeak(0, 1) > 0.0f, tracks == 32) << tracks;
        EXPECT_GT(engine.masterPeak(0), 0.0f);
    }
}

TEST(PlaybackEngine, ScrubPlaysOneHannWindowedGrainOnce) {
    const Media media = toneMedia();
    auto mix = toneMix(media, 1);
    PlaybackEngine engine(FakeClock().clock());
    engine.setMix(mix);
    engine.scrub(2.0, 0.001);  // 48 frames, raised to the least grain
    const Output want = render(*mix, 2.0, 1.0, 64);
    Buffers out(40);
    out.run(engine);
    Buffers rest(40);
    rest.run(engine);
    for (int i = 0; i < 64; ++i) {
        const float w = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / 64.0));
        const float got = i < 40 ? out.data[1][std::size_t(i)] : rest.data[1][std::size_t(i - 40)];
        ASSERT_NEAR(got, w * want.right[std::size_t(i)], 1e-6f) << i;
    }
    for (int i = 24; i < 40; ++i)
        ASSERT_EQ(rest.data[0][std::size_t(i)], 0.0f);
    Buffers after(64);
    after.run(engine);
    EXPECT_EQ(after.data[0], Samples(64, 0.0f));
    EXPECT_DOUBLE_EQ(engine.position(), 0.0);
}

TEST(PlaybackEngine, WallClockRunsTheTransportWithoutADevice) {
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    EXPECT_EQ(engine.deviceDescription(), "No audio device");
    engine.play(2.0);
    *clock.now += 1.0;
    engine.timerCallback();
    EXPECT_DOUBLE_EQ(engine.position(), 2.0);

    engine.setLoop(2.5, 3.0);
    *clock.now += 0.5;  // 3.0: wraps to the loop's start
    engine.timerCallback();
    EXPECT_DOUBLE_EQ(engine.position(), 2.5);

    engine.setLoop(0, 0);
    engine.play(-1.0);
    *clock.now += 4.0;
    engine.timerCallback();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.position(), 0.0);
}

// A tick that finds no time passed since the start (the next tick came first, or a coarse
// clock) leaves forward play from 0 running; the engine once took it for backwards play
// reaching the start and stopped there.
TEST(PlaybackEngine, ATickWithNoTimePassedKeepsForwardPlayFromTheStart) {
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    engine.setPosition(0.0);
    engine.play(1.0);
    engine.timerCallback();
    EXPECT_TRUE(engine.isPlaying());
    *clock.now += 0.5;
    engine.timerCallback();
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.position(), 0.5);

    engine.setPosition(0.0);
    engine.play(-1.0);  // backwards at the start: ends there
    engine.timerCallback();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.position(), 0.0);
}

// At rest the engine needs no timer: it runs for the wall clock while playing without a device,
// and while replaced descriptions wait out their grace time, after which they go.
TEST(PlaybackEngine, TheTimerRunsOnlyForTheWallClockAndTheRetired) {
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    EXPECT_FALSE(engine.isTimerRunning());
    engine.setMix(std::make_shared<MixSnapshot>());
    EXPECT_FALSE(engine.isTimerRunning()) << "nothing was replaced";
    engine.setMix(std::make_shared<MixSnapshot>());
    EXPECT_EQ(engine.getTimerInterval(), 3001);
    *clock.now += 3.5;
    engine.timerCallback();
    EXPECT_EQ(engine.retiredCount(), 0u);
    EXPECT_FALSE(engine.isTimerRunning());
    engine.play(1.0);
    EXPECT_EQ(engine.getTimerInterval(), 16);
    engine.stop();
    engine.timerCallback();
    EXPECT_FALSE(engine.isTimerRunning());
}

// On the null device the stream idles after some blocks without play, grain or recording: no
// callback comes while a stream of the test's own plays on. Play and a scrub wake it; after
// them it idles again, and the meters that playback raised decay to exactly 0.
TEST(PlaybackEngine, TheDeviceIdlesAtRestAndPlayAndAScrubWakeIt) {
    morvel::nullaudio::reset();
    const Media media = toneMedia();
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    ASSERT_TRUE(engine.deviceManager().setCurrentAudioDeviceType("Null", false));
    ASSERT_EQ(engine.openAudioDevice(false), "");
    ardel::test::audio::ReferenceStream reference;
    ASSERT_EQ(reference.error, "");
    const auto idles = [&] {
        if (!ardel::test::audio::waitUntil([&] { return engine.isDeviceIdle(); }))
            return false;
        const std::uint64_t count = engine.callbackCount();
        return reference.play(30) && engine.callbackCount() == count && engine.isSettled();
    };
    EXPECT_TRUE(idles());

    engine.setMix(toneMix(media, 1));
    engine.setEnd(9.0);
    const std::uint64_t before = engine.callbackCount();
    engine.play(1.0);
    EXPECT_FALSE(engine.isSettled());
    ASSERT_TRUE(ardel::test::audio::waitUntil([&] { return engine.callbackCount() > before + 10; }));
    engine.stop();
    EXPECT_TRUE(idles());
    EXPECT_FALSE(engine.metersAtRest());
    for (int tick = 0; tick < 100 && !engine.metersAtRest(); ++tick)
        engine.decayMeters(0.85f);
    EXPECT_TRUE(engine.metersAtRest());

    const std::uint64_t quiet = engine.callbackCount();
    engine.scrub(1.0, 0.07);
    ASSERT_TRUE(ardel::test::audio::waitUntil([&] { return engine.callbackCount() > quiet; }));
    EXPECT_TRUE(idles());
    engine.deviceManager().closeAudioDevice();
    morvel::nullaudio::reset();
}

// The null device's thread renders while the message thread replaces the description and the
// injected clock leaps past the grace time on every tick. A description freed while its
// buffer renders would be a use after free under ASan and a race under ThreadSanitizer.
TEST(PlaybackEngine, ReplacedMixesOutliveTheBuffersThatRenderThem) {
    morvel::nullaudio::reset();
    const Media media = toneMedia();
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    ASSERT_TRUE(engine.deviceManager().setCurrentAudioDeviceType("Null", false));
    ASSERT_EQ(engine.openAudioDevice(false), "");
    ASSERT_TRUE(engine.isDeviceOpen());
    EXPECT_EQ(engine.deviceDescription(), "Null Device @ 48000 Hz");
    engine.setEnd(9.0);
    engine.play(1.0);
    auto a = toneMix(media, 2);
    for (int i = 0; i < 10000; ++i) {
        engine.setMix(i % 2 ? a : toneMix(media, 1 + i % 3));
        engine.setPosition(double(i % 9));
        *clock.now += 4.0;
        engine.timerCallback();
    }
    // The device has moved on (or idles, holding nothing): everything retired goes at the next tick.
    const std::uint64_t seen = engine.callbackCount();
    while (engine.callbackCount() < seen + 2 && !engine.isDeviceIdle())
        std::this_thread::yield();
    *clock.now += 4.0;
    engine.timerCallback();
    EXPECT_EQ(engine.retiredCount(), 0u);
    morvel::nullaudio::reset();
}

// Lets the held device thread go; once it has started two more buffers (or idles), the next
// tick frees everything retired. Then closes the null device.
void letGoAndDrain(PlaybackEngine& engine, const std::function<void()>& letGo) {
    const std::uint64_t seen = engine.callbackCount();
    letGo();
    while (engine.callbackCount() < seen + 2 && !engine.isDeviceIdle())
        std::this_thread::yield();
    engine.timerCallback();
    EXPECT_EQ(engine.retiredCount(), 0u);
    engine.deviceManager().closeAudioDevice();
    morvel::nullaudio::reset();
}

// The device thread held up for longer than the grace time (here in the null device's output
// tap, which runs on it after each callback) keeps the description it may still hold.
TEST(PlaybackEngine, AHeldUpDeviceKeepsItsDescription) {
    morvel::nullaudio::reset();
    std::atomic<bool> hold{false}, held{false};
    morvel::nullaudio::setOutputTap([&](const float* const*, int, int) {
        while (hold.load()) {
            held.store(true);
            std::this_thread::yield();
        }
    });
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    ASSERT_TRUE(engine.deviceManager().setCurrentAudioDeviceType("Null", false));
    ASSERT_EQ(engine.openAudioDevice(false), "");
    hold.store(true);
    while (!held.load())
        std::this_thread::yield();
    engine.setMix(std::make_shared<MixSnapshot>());
    engine.setMix(std::make_shared<MixSnapshot>());
    *clock.now += 10.0;
    engine.timerCallback();
    EXPECT_EQ(engine.retiredCount(), 1u);

    letGoAndDrain(engine, [&] { hold.store(false); });
}

// The same, held inside the render of the very description that is replaced: freed on time
// alone, ASan would see the device thread go on in freed memory once released.
TEST(PlaybackEngine, ADescriptionHeldMidRenderOutlivesTheGraceTime) {
    morvel::nullaudio::reset();
    const Media media = toneMedia();
    Gate gate;
    FakeClock clock;
    PlaybackEngine engine(clock.clock());
    ASSERT_TRUE(engine.deviceManager().setCurrentAudioDeviceType("Null", false));
    engine.setMix(gatedMix(media, gate));
    engine.setEnd(9.0);
    engine.setPosition(1.0);
    engine.play(1.0);
    ASSERT_EQ(engine.openAudioDevice(false), "");
    gate.armed.store(true);
    gate.waitInside();
    engine.setMix(toneMix(media, 1));  // the held description is now owned by the retired list only
    engine.setMix(toneMix(media, 2));
    *clock.now += 10.0;
    engine.timerCallback();
    EXPECT_EQ(engine.retiredCount(), 2u);

    letGoAndDrain(engine, [&] { gate.open.store(true); });
}

// The default ALSA device routed to a file: a 440 Hz clip at -6 dB, one second long, played
// from the start to the sequence's end.
TEST(PlaybackEngine, TheDefaultAlsaDevicePlaysTheClip) {
    if (!ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy is missing";
    ardel::test::TempDir dir;
    ardel::test::writeFile(dir / "asound.conf", fmt::format(R"(
pcm.!default {{
    type file
    slave.pcm {{ type null }}
    file "{}/out.raw"
    format "raw"
    hint {{ show on description "Test device" }}
}}
)",
                                                            dir.path().string()));
    setenv("ALSA_CONFIG_PATH", (dir / "asound.conf").c_str(), 1);

    Samples wave(48000 * 2);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = float(0.5 * std::cos(2 * M_PI * 440 * double(i) / 48000));
    Media media;
    media.items[1] = audio(wave, wave);
    Sequence s = sequence(1);
    Clip clip = audioClip(1, 1, 0, 25);
    clip.effects = {effect(EffectType::volume, {-6.0, 0.0})};
    s.audio[0].clips.push_back(clip);
    {
        PlaybackEngine engine(FakeClock().clock());
        engine.setMix(buildMix(s, media.sources(), nullptr));
        engine.setEnd(1.0);
        engine.play(1.0);
        ASSERT_EQ(engine.openAudioDevice(false), "");
        EXPECT_EQ(engine.deviceDescription(), "Test device @ 48000 Hz");
        const auto limit = std::chrono::steady_clock::now() + ardel::test::kPatience;
        while (engine.isPlaying() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_DOUBLE_EQ(engine.position(), 1.0);
        // Closing drops what the device still holds: let silence push the last tone block out
        // (idling comes only after more blocks of silence than the device queues).
        const std::uint64_t stopped = engine.callbackCount();
        while (engine.callbackCount() < stopped + 8 && !engine.isDeviceIdle() &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    unsetenv("ALSA_CONFIG_PATH");

    const auto result =
        ardel::test::runPythonScript("app/audio/playback_check.py", {(dir / "out.raw").string(), "48000"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream values(result.output);
    long span = 0, hertz = 0, same = 0;
    double peak = 0, rms = 0;
    values >> span >> peak >> hertz >> rms >> same;
    const double level = 0.5 * std::pow(10.0, -6.0 / 20.0);
    EXPECT_EQ(span, 48000);
    EXPECT_NEAR(peak, level, 1e-4);
    EXPECT_EQ(hertz, 440);
    EXPECT_NEAR(rms, level / std::sqrt(2.0), 1e-3);
    EXPECT_EQ(same, 1);
}

}  // namespace
