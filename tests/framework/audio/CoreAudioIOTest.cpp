// The device's real-time paths on their own: renderOutput with buffer lists of every shape,
// input through the output's device, through the FIFO with its drift control, and
// captureInput; and the helpers' tables (failed calls' texts, standard rates, rate changes).
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "framework/audio/linux/internal/CoreAudioHelpers.h"
#include "framework/audio/linux/internal/CoreAudioIO.h"
#include "tests/framework/audio/DeviceTestSupport.h"

namespace {

using namespace morvel;
using namespace morvel::coreaudio;
using ardel::test::audio::RecordingClient;

// An input that delivers a constant, or fails.
class FakeInput final : public PcmStream {
public:
    float value = 0.25f;
    int status = 0;
    int reads = 0;

    int setFormat(int, double, int) override { return 0; }
    int installCallback() override { return 0; }
    bool linkTo(PcmStream&) noexcept override { return false; }
    int prepare() noexcept override { return 0; }
    int start() noexcept override { return 0; }
    int pause() noexcept override { return 0; }
    int channels() const noexcept override { return 2; }
    int latency() const noexcept override { return 0; }
    int write(const float* const*, int) noexcept override { return 0; }
    int read(float* const* destinations, int numDestinations, int numFrames) noexcept override {
        ++reads;
        if (status != 0)
            return status;
        for (int c = 0; c < numDestinations; ++c)
            std::fill(destinations[c], destinations[c] + numFrames, value);
        return 0;
    }
};

struct Faults final : FaultSink {
    std::vector<std::pair<bool, int>> seen;
    void reportFault(bool output, int error) noexcept override { seen.emplace_back(output, error); }
};

struct DeviceBuffers {
    std::vector<std::vector<float>> storage;
    std::vector<IoBuffer> list;
    DeviceBuffers(int count, int frames) : storage(std::size_t(count), std::vector<float>(std::size_t(frames), 9.0f)) {
        for (auto& buffer : storage)
            list.push_back({buffer.data(), frames});
    }
};

TEST(RenderOutput, ExtraBuffersAndUnrenderedFramesComeOutSilent) {
    RecordingClient client(0.5f);
    IoState state;
    state.prepare(0, 2, 4096);
    state.callback = &client;
    DeviceBuffers buffers(3, 5000);  // more buffers than channels, more frames than scratch
    renderOutput(state, buffers.list, 5000);
    EXPECT_EQ(client.frames, 4096);  // only the scratch length is rendered
    for (int c = 0; c < 3; ++c)
        for (int f = 0; f < 5000; ++f)
            ASSERT_EQ(buffers.storage[std::size_t(c)][std::size_t(f)], c < 2 && f < 4096 ? 0.5f : 0.0f)
                << c << " " << f;
}

TEST(RenderOutput, FewerBuffersThanChannelsAreAllTheCallbackGets) {
    int outputsSeen = -1;
    struct Counting final : RecordingClient {
        int* seen;
        explicit Counting(int* s) : seen(s) {}
        void audioDeviceIOCallback(const float* const* in, int numIn, float* const* out, int numOut, int n) override {
            *seen = numOut;
            RecordingClient::audioDeviceIOCallback(in, numIn, out, numOut, n);
        }
    } counting(&outputsSeen);
    IoState state;
    state.prepare(0, 4, 4096);
    state.callback = &counting;
    DeviceBuffers buffers(2, 256);
    renderOutput(state, buffers.list, 256);
    EXPECT_EQ(outputsSeen, 2);
    renderOutput(state, {}, 256);  // no buffer list: nothing runs
    EXPECT_EQ(counting.blocks, 1);
}

TEST(RenderOutput, InputThroughTheOutputsDeviceAndItsFailure) {
    std::vector<float> firstInput;
    RecordingClient client;
    client.onBlock = [&](const float* const* inputs, int numInputs, int numFrames) {
        ASSERT_EQ(numInputs, 2);
        firstInput.assign(inputs[1], inputs[1] + numFrames);
    };
    FakeInput input;
    Faults faults;
    IoState state;
    state.prepare(2, 2, 4096);
    state.callback = &client;
    state.faults = &faults;
    state.sameDeviceInput = &input;
    DeviceBuffers buffers(2, 128);
    renderOutput(state, buffers.list, 128);
    EXPECT_EQ(firstInput, std::vector<float>(128, 0.25f));

    input.status = -ENODEV;  // the input's silence, and a fault for the listener
    renderOutput(state, buffers.list, 128);
    EXPECT_EQ(firstInput, std::vector<float>(128, 0.0f));
    ASSERT_EQ(faults.seen.size(), 1u);
    EXPECT_EQ(faults.seen[0], std::make_pair(false, -ENODEV));
}

TEST(RenderOutput, TheFifoKeepsAtMostThreeBlocksQueued) {
    struct Case {
        int blocksQueued;
        int remaining;
    };
    const Case cases[] = {{4, 768}, {5, 768}, {2, 256}, {0, 0}};
    for (const auto& c : cases) {
        RecordingClient client;
        IoState state;
        state.prepare(1, 1, 4096);
        state.callback = &client;
        FakeInput separate;
        state.separateInput = &separate;
        state.fifo.prepare(1, 16384);
        std::vector<float> block(256, 0.75f);
        const float* source[] = {block.data()};
        for (int b = 0; b < c.blocksQueued; ++b)
            state.fifo.writePlanar(source, 256);
        DeviceBuffers buffers(1, 256);
        renderOutput(state, buffers.list, 256);
        EXPECT_EQ(state.fifo.getNumReady(), c.remaining) << c.blocksQueued;
    }
}

TEST(CaptureInput, QueuesForTheOutputOrCallsTheCallbackItself) {
    RecordingClient client;
    IoState state;
    state.prepare(2, 0, 4096);
    state.callback = &client;
    FakeInput input;
    state.separateInput = &input;
    state.fifo.prepare(2, 16384);

    EXPECT_EQ(captureInput(state, 300), 0);  // input-only: the callback runs here
    EXPECT_EQ(client.frames, 300);

    FakeInput output;
    state.output = &output;
    EXPECT_EQ(captureInput(state, 9000), 0);  // cut to the scratch length, queued
    EXPECT_EQ(state.fifo.getNumReady(), 4096);
    EXPECT_EQ(client.frames, 300);

    input.status = -EIO;
    EXPECT_EQ(captureInput(state, 300), -EIO);
    EXPECT_EQ(state.fifo.getNumReady(), 4096);
}

TEST(CoreAudioHelpers, OsErrorTexts) {
    const int dev = int(('!' << 24) | ('d' << 16) | ('e' << 8) | 'v');
    struct Case {
        const char* phrase;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"starting audio", dev, "starting audio failed ('!dev')"},
        {"AudioUnitInitialize", -50, "AudioUnitInitialize failed (-50)"},
        {"selecting the output device", -ENOENT, "selecting the output device failed (-2)"},
        {"setting the output format", 0x41424300, "setting the output format failed (1094861568)"},
        {"enabling audio input", 0x20207E7E, "enabling audio input failed ('  ~~')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osError(c.phrase, c.status), c.text);
}

TEST(CoreAudioHelpers, AvailableRates) {
    struct Case {
        std::vector<RateRange> ranges;
        std::vector<double> rates;
    };
    const Case cases[] = {
        {{{8000, 192000}}, {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000}},
        {{{44100, 44100}, {48000, 48000}}, {44100, 48000}},
        {{{44099.6, 44099.6}}, {44100}},
        {{{11025, 16000}}, {}},
        {{{96000, 96000}, {22050, 22050}}, {22050, 96000}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(availableRates(c.ranges), c.rates);
}

// A device whose rate changes only when written, counting the writes.
class RateBackend final : public PcmBackend {
public:
    double rate = 44100.0;
    int writes = 0;

    String typeName() const override { return "Test"; }
    std::vector<DeviceId> allDevices() override { return {"d"}; }
    DeviceId defaultDevice(bool) override { return "d"; }
    String defaultIdentity(bool) override { return "d"; }
    DeviceId findDevice(const String& identifier) override { return identifier; }
    String deviceString(const DeviceId& device, Selector) override { return device; }
    int channelCount(const DeviceId&, bool) override { return 2; }
    std::vector<RateRange> nominalRateRanges(const DeviceId&) override { return {{44100, 48000}}; }
    BufferRange bufferRange(const DeviceId&) override { return {16, 4096}; }
    double nominalRate(const DeviceId&) override { return rate; }
    bool writeNominalRate(const DeviceId&, double value) override {
        ++writes;
        rate = value;
        return true;
    }
    int currentBufferFrames(const DeviceId&) override { return 512; }
    bool writeBufferFrames(const DeviceId&, int) override { return true; }
    AudioWorkgroup deviceWorkgroup(const DeviceId&) override { return {}; }
    std::unique_ptr<PcmStream> openStream(const DeviceId&, bool, const IoWake&, int& error) override {
        error = -ENODEV;
        return nullptr;
    }
};

TEST(CoreAudioHelpers, SetNominalRateWritesOnlyAnOfferedNewRate) {
    struct Case {
        double requested;
        int writes;
        double after;
    };
    const Case cases[] = {
        {44100.4, 0, 44100}, {11025, 0, 44100}, {96000, 0, 44100}, {48000, 1, 48000}, {47999.8, 1, 47999.8}};
    for (const auto& c : cases) {
        RateBackend backend;
        setNominalRate(backend, "d", c.requested);
        EXPECT_EQ(backend.writes, c.writes) << c.requested;
        EXPECT_EQ(backend.rate, c.after) << c.requested;
    }
}

TEST(CoreAudioHelpers, DescribeMarksDefaultsOnlyWithChannels) {
    RateBackend backend;
    const AudioDeviceInfo info = describe(backend, "d", "d", "other");
    EXPECT_EQ(info.identifier, "d");
    EXPECT_TRUE(info.isDefaultOutput);
    EXPECT_FALSE(info.isDefaultInput);
    EXPECT_EQ(info.sampleRates, (std::vector<double>{44100, 48000}));
    EXPECT_EQ(info.currentSampleRate, 44100.0);
    EXPECT_EQ(info.minBufferSize, 16);
    EXPECT_EQ(info.maxBufferSize, 4096);
}

}  // namespace
