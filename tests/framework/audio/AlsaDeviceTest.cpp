// The "CoreAudio" type on real ALSA, without a sound card: ALSA_CONFIG_PATH names a
// configuration whose default PCM is a file plugin over a null slave, writing what plays into
// this test's folder and reading what it records from a file there. numpy judges the test
// tone, also from a stream that idled and was started again for it; input must arrive whole
// through the FIFO and through the output's own device.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "framework/audio/devices/AudioDeviceManager.h"
#include "tests/framework/audio/DeviceTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace morvel;
using ardel::test::audio::ChangeCounter;
using ardel::test::audio::deliverChangeMessages;
using ardel::test::audio::RecordingClient;
using ardel::test::audio::waitUntil;

// Recorded frame k holds k / 2^20 on the left and its negation on the right.
constexpr int kInputFrames = 1 << 20;
constexpr double kStep = 1.0 / double(1 << 20);

// numpy's reading of the file the device wrote: one second of a 440 Hz tone at 0.25, whole.
void expectWholeTone(const std::filesystem::path& played) {
    const auto result = ardel::test::runPython(R"(
import sys
import numpy as np
samples = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2)
assert np.array_equal(samples[:, 0], samples[:, 1]), 'channels differ'
tone = np.nonzero(samples[:, 0])[0]
first, last = tone[0], tone[-1]
assert samples[first - 1, 0] == 0.0
one = samples[first - 1:first - 1 + 48000, 0].astype(np.float64)
spectrum = np.abs(np.fft.rfft(one))
print(last - first + 1, np.max(np.abs(one)), np.argmax(spectrum), np.sqrt(np.mean(one[4800:43200] ** 2)))
)",
                                               {played.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream values(result.output);
    int span = 0, bin = 0;
    double peak = 0, rms = 0;
    values >> span >> peak >> bin >> rms;
    EXPECT_EQ(span, 47999);  // 48000 samples, the first of them sin(0)
    EXPECT_NEAR(peak, 0.25, 1e-4);
    EXPECT_EQ(bin, 440);  // 1 Hz bins
    EXPECT_NEAR(rms, 0.25 / std::sqrt(2.0), 1e-3);
}

class AlsaDevices : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = dir.path().string();
        writeConfig(dir / "asound.conf", fmt::format(R"(
pcm.!default {{
    type file
    slave.pcm {{ type null }}
    file "{0}/out.raw"
    infile "{0}/in.raw"
    format "raw"
    hint {{ show on description "Test device" }}
}}
pcm.testin {{
    type file
    slave.pcm {{ type null }}
    file "/dev/null"
    infile "{0}/in.raw"
    format "raw"
    hint {{ show on description "Test input" }}
}}
)",
                                                     folder));
        std::vector<float> ramp;
        ramp.reserve(2 * kInputFrames);
        for (int k = 0; k < kInputFrames; ++k) {
            ramp.push_back(float(k * kStep));
            ramp.push_back(float(-k * kStep));
        }
        ardel::test::writeFile(dir / "in.raw",
                               std::string(reinterpret_cast<const char*>(ramp.data()), ramp.size() * sizeof(float)));
        use(dir / "asound.conf");
    }
    void TearDown() override {
        manager.closeAudioDevice();
        unsetenv("ALSA_CONFIG_PATH");
    }

    void writeConfig(const std::filesystem::path& path, const std::string& text) { ardel::test::writeFile(path, text); }
    void use(const std::filesystem::path& config) { setenv("ALSA_CONFIG_PATH", config.c_str(), 1); }

    // The null slave takes samples as fast as they come; a client that rests a little in each
    // block keeps the test from spinning a core.
    static void pace(RecordingClient& client) {
        client.onBlock = [](const float* const*, int, int) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        };
    }

    ardel::test::TempDir dir;
    AudioDeviceManager manager;
};

TEST_F(AlsaDevices, ListsTheConfiguredPcms) {
    ASSERT_EQ(manager.getCurrentAudioDeviceType(), "");
    const auto outputs = manager.getOutputDevices();
    EXPECT_EQ(manager.getCurrentAudioDeviceType(), "CoreAudio");
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].identifier, "default");
    EXPECT_EQ(outputs[0].name, "Test device");
    EXPECT_TRUE(outputs[0].isDefaultOutput);
    EXPECT_EQ(outputs[1].identifier, "testin");
    EXPECT_FALSE(outputs[1].isDefaultOutput);
    EXPECT_EQ(outputs[0].sampleRates.size(), 10u);
    EXPECT_EQ(outputs[0].currentSampleRate, 48000.0);
    EXPECT_EQ(outputs[0].outputChannels, 64);
    const auto inputs = manager.getInputDevices();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[0].isDefaultInput);

    ChangeCounter changes;
    manager.addChangeListener(&changes);
    manager.rescanDevices();
    manager.rescanDevices();
    deliverChangeMessages();
    EXPECT_EQ(changes.count, 0);
}

TEST_F(AlsaDevices, TheTestToneComesOutAt440HzForOneSecond) {
    if (!ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy is missing";
    RecordingClient client;
    pace(client);
    manager.addAudioCallback(&client);
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    const auto info = manager.getCurrentStreamInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->typeName, "CoreAudio");
    EXPECT_EQ(info->outputDeviceId, "default");
    EXPECT_EQ(info->outputDeviceName, "Test device");
    EXPECT_EQ(info->sampleRate, 48000.0);
    EXPECT_EQ(info->bufferSize, 512);
    EXPECT_EQ(info->outputLatency, 3 * 512);

    ASSERT_TRUE(waitUntil([&] { return client.blocks >= 3; }));
    const long long requested = client.frames;
    manager.playTestSound();
    ASSERT_TRUE(waitUntil([&] { return client.frames >= requested + 48000 + 8 * 512; }));
    manager.closeAudioDevice();
    manager.removeAudioCallback(&client);

    expectWholeTone(dir / "out.raw");
}

TEST_F(AlsaDevices, AStreamThatIdledStartsAgainForTheWholeTestTone) {
    if (!ardel::test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy is missing";
    RecordingClient client;
    pace(client);
    client.mayIdle = true;
    manager.addAudioCallback(&client);
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    const auto idle = [&] { return client.idledAfter.load() == client.blocks.load(); };
    ASSERT_TRUE(waitUntil(idle));
    const int before = client.blocks.load();
    manager.playTestSound();
    ASSERT_TRUE(waitUntil([&] { return client.blocks.load() > before + 90 && idle(); }));
    manager.closeAudioDevice();
    manager.removeAudioCallback(&client);
    expectWholeTone(dir / "out.raw");
}

// The first blocks of input that arrive hold recorded frames, whole and in order: consecutive
// through the output's own device; through the FIFO, which drops what does not fit of a block
// when the input runs ahead (as this unclocked one does), with gaps.
TEST_F(AlsaDevices, InputArrivesThroughTheFifoAndThroughTheOutputsDevice) {
    struct Case {
        const char* input;
    };
    for (const auto& c : {Case{"testin"}, Case{"default"}}) {
        std::mutex mutex;
        std::vector<std::vector<float>> blocks;  // left, right interleaved per block
        RecordingClient client;
        client.onBlock = [&](const float* const* inputs, int numInputs, int numFrames) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (numInputs != 2 || inputs[0][numFrames - 1] == 0.0f)
                return;
            std::lock_guard lock(mutex);
            if (blocks.size() < 3) {
                std::vector<float> block;
                for (int f = 0; f < numFrames; ++f) {
                    block.push_back(inputs[0][f]);
                    block.push_back(inputs[1][f]);
                }
                blocks.push_back(std::move(block));
            }
        };
        manager.addAudioCallback(&client);
        AudioDeviceSetup setup;
        setup.inputDevice = c.input;
        setup.inputChannels = 2;
        ASSERT_EQ(manager.setAudioDeviceSetup(setup), "") << c.input;
        EXPECT_EQ(manager.getCurrentStreamInfo()->inputDeviceName,
                  String(c.input) == "testin" ? "Test input" : "Test device");
        EXPECT_TRUE(waitUntil([&] {
            std::lock_guard lock(mutex);
            return blocks.size() >= 3;
        })) << c.input;
        manager.closeAudioDevice();
        manager.removeAudioCallback(&client);
        const bool consecutive = String(c.input) == "default";
        for (const auto& block : blocks) {
            for (std::size_t f = 0; f < block.size() / 2; ++f) {
                const double frame = double(block[2 * f]) / kStep;
                ASSERT_EQ(frame, std::floor(frame)) << c.input << " frame " << f;
                ASSERT_EQ(block[2 * f + 1], -block[2 * f]) << c.input << " frame " << f;
                if (f == 0)
                    continue;
                const double previous = double(block[2 * f - 2]) / kStep;
                if (consecutive)
                    ASSERT_EQ(frame, previous + 1.0) << c.input << " frame " << f;
                else
                    ASSERT_GT(frame, previous) << c.input << " frame " << f;
            }
        }
    }
}

TEST_F(AlsaDevices, NamedDevicesThatDoNotExistAndAMissingDefault) {
    AudioDeviceSetup named;
    named.outputDevice = "nonexistent";
    EXPECT_EQ(manager.setAudioDeviceSetup(named), "audio output device not found");
    named.outputDevice = "";
    named.inputDevice = "nonexistent";
    named.inputChannels = 1;
    EXPECT_EQ(manager.setAudioDeviceSetup(named), "audio input device not found");
    // Any PCM that ALSA opens may be named, listed or not.
    named.inputDevice = "";
    named.inputChannels = 0;
    named.outputDevice = "null";
    writeConfig(dir / "withnull.conf", "pcm.null { type null }\n");
    use(dir / "withnull.conf");
    EXPECT_EQ(manager.setAudioDeviceSetup(named), "");
    manager.closeAudioDevice();

    use(dir / "withnull.conf");
    EXPECT_EQ(manager.initialise(0, 2, nullptr, true), "no audio output device found");
}

}  // namespace
