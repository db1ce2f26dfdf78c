// The device manager over the "Null" devices, which need no hardware and can be unplugged,
// moved and made to fail: opening and its retry, the fan-out through a running stream,
// notices to clients, rescans, disconnection, a followed default that moves, failed starts,
// what a device does with the setup it is given, and an output that idles while its clients
// allow it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "framework/audio/devices/AudioDeviceManager.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "tests/framework/audio/DeviceTestSupport.h"

namespace {

using namespace morvel;
using ardel::test::audio::ChangeCounter;
using ardel::test::audio::deliverChangeMessages;
using ardel::test::audio::RecordingClient;
using ardel::test::audio::ReferenceStream;
using ardel::test::audio::waitUntil;
using nullaudio::VirtualDevice;

VirtualDevice device(const char* identifier, const char* name, double rate = 48000.0) {
    VirtualDevice d;
    d.identifier = identifier;
    d.name = name;
    d.nominalRate = rate;
    return d;
}

AudioDeviceSetup setup(const char* output, const char* input, int outputs, int inputs) {
    AudioDeviceSetup s;
    s.outputDevice = output;
    s.inputDevice = input;
    s.outputChannels = outputs;
    s.inputChannels = inputs;
    return s;
}

TEST(AudioDeviceManager, TypesComeOnFirstUseAndTheEnvironmentMayChooseOne) {
    {
        AudioDeviceManager manager;
        EXPECT_EQ(manager.getCurrentAudioDeviceType(), "");
        ASSERT_EQ(manager.getAvailableDeviceTypes().size(), 2u);
        EXPECT_EQ(manager.getAvailableDeviceTypes()[1]->getTypeName(), "Null");
        EXPECT_EQ(manager.getCurrentAudioDeviceType(), "CoreAudio");
    }
    for (const auto& [wanted, current] : {std::pair{"Null", "Null"}, std::pair{"Bogus", "CoreAudio"}}) {
        setenv("MORVEL_AUDIO_TYPE", wanted, 1);
        AudioDeviceManager manager;
        EXPECT_EQ(manager.findType("CoreAudio") != nullptr, true);
        EXPECT_EQ(manager.getCurrentAudioDeviceType(), current);
    }
    unsetenv("MORVEL_AUDIO_TYPE");
}

class NullDevices : public ::testing::Test {
protected:
    void SetUp() override {
        nullaudio::reset();
        ASSERT_TRUE(manager.setCurrentAudioDeviceType("Null", false));
        deliverChangeMessages();
        manager.addChangeListener(&changes);
    }
    void TearDown() override {
        manager.closeAudioDevice();
        nullaudio::reset();
    }

    AudioDeviceManager manager;
    ChangeCounter changes;
};

TEST_F(NullDevices, InitialiseOpensTheDefaultOutput) {
    EXPECT_EQ(manager.initialise(0, 2, nullptr, true), "");
    const auto info = manager.getCurrentStreamInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->typeName, "Null");
    EXPECT_EQ(info->outputDeviceId, "null");
    EXPECT_EQ(info->outputDeviceName, "Null Device");
    EXPECT_EQ(info->outputChannels, 2);
    EXPECT_EQ(info->inputChannels, 0);
    EXPECT_EQ(info->inputDeviceId, "");
    EXPECT_EQ(info->sampleRate, 48000.0);
    EXPECT_EQ(info->bufferSize, 512);
    EXPECT_FALSE(info->requestedBufferSizeMet);
    ASSERT_NE(manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE(manager.getCurrentAudioDevice()->isRunning());
    EXPECT_EQ(manager.getLastError(), "");
    deliverChangeMessages();
    EXPECT_EQ(changes.count, 1);
}

TEST_F(NullDevices, TwoClientsWritingATenthEachGiveAFifth) {
    std::mutex mutex;
    std::vector<float> played;
    nullaudio::setOutputTap([&](const float* const* channels, int numChannels, int numFrames) {
        std::lock_guard lock(mutex);
        for (int c = 0; c < numChannels; ++c)
            played.insert(played.end(), channels[c], channels[c] + numFrames);
    });
    RecordingClient first(0.1f), second(0.1f);
    manager.addAudioCallback(&first);
    manager.addAudioCallback(&second);
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    ASSERT_TRUE(waitUntil([&] { return second.blocks >= 4; }));
    manager.closeAudioDevice();
    std::lock_guard lock(mutex);
    ASSERT_GE(played.size(), 3u * 2u * 512u);  // the last block rendered may not have played
    for (const float sample : played)
        ASSERT_FLOAT_EQ(sample, 0.2f);
    manager.removeAudioCallback(&first);
    manager.removeAudioCallback(&second);
}

TEST_F(NullDevices, ClientsAreToldOnceOfStartAndStop) {
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    RecordingClient client;
    manager.addAudioCallback(&client);
    EXPECT_EQ(client.starts, 1);
    ASSERT_TRUE(waitUntil([&] { return client.blocks > 0; }));
    manager.removeAudioCallback(&client);
    manager.removeAudioCallback(&client);
    EXPECT_EQ(client.stops, 1);
    EXPECT_EQ(client.starts, 1);

    // Registered across a reopen: one stop for the close, one start for the open.
    manager.addAudioCallback(&client);
    EXPECT_EQ(manager.restartLastAudioDevice(), "");
    EXPECT_EQ(client.starts, 3);
    EXPECT_EQ(client.stops, 2);
    manager.closeAudioDevice();
    EXPECT_EQ(client.stops, 3);
    manager.removeAudioCallback(&client);
    EXPECT_EQ(client.stops, 3);
}

TEST_F(NullDevices, AFailedParticularRequestIsRetriedWithTheDefaults) {
    const AudioDeviceSetup preferred = setup("missing", "", 2, 0);
    EXPECT_EQ(manager.initialise(0, 2, nullptr, false, &preferred), "audio output device not found");
    EXPECT_EQ(manager.getLastError(), "audio output device not found");
    EXPECT_FALSE(manager.getCurrentStreamInfo().has_value());

    EXPECT_EQ(manager.initialise(0, 2, nullptr, true, &preferred), "");
    EXPECT_EQ(manager.getAudioDeviceSetup(), setup("", "", 2, 0));
    EXPECT_EQ(manager.getCurrentStreamInfo()->outputDeviceId, "null");
    deliverChangeMessages();
    EXPECT_EQ(changes.count, 1);
}

TEST_F(NullDevices, WithoutADefaultNothingIsRetried) {
    nullaudio::setDevices({}, "", "");
    EXPECT_EQ(manager.initialise(0, 2, nullptr, true), "no audio output device found");
    EXPECT_EQ(manager.getCurrentAudioDevice(), nullptr);
    deliverChangeMessages();
    EXPECT_EQ(changes.count, 1);
}

TEST_F(NullDevices, SavedStateDecidesTheChannelsWhenItIsAnObject) {
    const Var notAnObject("x");
    ASSERT_EQ(manager.initialise(0, 1, &notAnObject, true), "");
    EXPECT_EQ(manager.getCurrentStreamInfo()->outputChannels, 1);

    Var onlyADevice = Var::object();
    onlyADevice.setProperty("outputDevice", "null");
    ASSERT_EQ(manager.initialise(2, 1, &onlyADevice, true), "");
    EXPECT_EQ(manager.getAudioDeviceSetup(), setup("null", "", 2, 0));
    EXPECT_EQ(manager.getCurrentStreamInfo()->outputChannels, 2);
    EXPECT_EQ(manager.getCurrentStreamInfo()->inputChannels, 0);
}

TEST_F(NullDevices, ChoosingTheCurrentTypeChangesNothing) {
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    AudioIODevice* device = manager.getCurrentAudioDevice();
    EXPECT_TRUE(manager.setCurrentAudioDeviceType("Null", true));
    EXPECT_EQ(manager.getCurrentAudioDevice(), device);
    EXPECT_TRUE(device->isRunning());
    EXPECT_FALSE(manager.setCurrentAudioDeviceType("NoSuchType", true));
    EXPECT_EQ(manager.getCurrentAudioDevice(), device);
    EXPECT_EQ(manager.getCurrentAudioDeviceType(), "Null");
}

TEST_F(NullDevices, RescanPostsOnlyWhenAListChanged) {
    nullaudio::setDevices({device("a", "A"), device("b", "B")}, "a", "a");
    manager.rescanDevices();
    deliverChangeMessages();
    changes.count = 0;
    manager.rescanDevices();
    deliverChangeMessages();
    EXPECT_EQ(changes.count, 0);

    nullaudio::setDefaultDevices("b", "a");
    manager.rescanDevices();
    deliverChangeMessages();
    EXPECT_EQ(changes.count, 1);
    const auto outputs = manager.getOutputDevices();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_FALSE(outputs[0].isDefaultOutput);
    EXPECT_TRUE(outputs[1].isDefaultOutput);
    EXPECT_TRUE(manager.getInputDevices()[0].isDefaultInput);
}

TEST_F(NullDevices, RatesAndBufferSizesOfTheChosenOutput) {
    VirtualDevice narrow = device("n", "Narrow");
    narrow.rateRanges = {{44100.0, 44100.0}, {48000.0, 48000.0}};
    narrow.minBufferSize = 64;
    narrow.maxBufferSize = 1024;
    nullaudio::setDevices({device("wide", "Wide"), narrow}, "wide", "wide");
    EXPECT_EQ(manager.getAvailableSampleRates(),
              (std::vector<double>{22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000}));
    ASSERT_EQ(manager.setAudioDeviceSetup(setup("n", "", 2, 0)), "");
    EXPECT_EQ(manager.getAvailableSampleRates(), (std::vector<double>{44100, 48000}));
    EXPECT_EQ(manager.getAvailableBufferSizes(), (std::vector<int>{64, 128, 256, 512, 1024}));
}

TEST_F(NullDevices, ANamedDeviceThatGoesAwayIsReportedDisconnected) {
    nullaudio::setDevices({device("x", "X")}, "x", "x");
    RecordingClient client;
    manager.addAudioCallback(&client);
    ASSERT_EQ(manager.setAudioDeviceSetup(setup("x", "", 2, 0)), "");
    ASSERT_TRUE(waitUntil([&] { return client.blocks > 0; }));
    deliverChangeMessages();
    changes.count = 0;

    nullaudio::removeDevice("x");
    ASSERT_TRUE(waitUntil([&] { return !client.errors().empty(); }));
    const String message = "audio device \"X\" was disconnected";
    EXPECT_EQ(client.errors(), std::vector<String>{message});
    EXPECT_EQ(client.stops, 1);
    EXPECT_EQ(manager.getLastError(), message);
    EXPECT_FALSE(manager.getCurrentStreamInfo().has_value());
    ASSERT_NE(manager.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE(manager.getCurrentAudioDevice()->isRunning());
    EXPECT_TRUE(waitUntil([&] { return changes.count == 1; }));

    // The stream has stopped already: closing says nothing more, twice.
    manager.getCurrentAudioDevice()->close();
    manager.closeAudioDevice();
    EXPECT_EQ(client.stops, 1);
    manager.removeAudioCallback(&client);
}

TEST_F(NullDevices, ClosingTwiceTellsTheCallbackOnce) {
    auto type = manager.getCurrentDeviceTypeObject();
    auto device = type->createDevice();
    RecordingClient client;
    String error;
    ASSERT_TRUE(device->open(setup("", "", 2, 0), &client, error)) << error.toStdString();
    device->close();
    device->close();
    EXPECT_EQ(client.starts, 1);
    EXPECT_EQ(client.stops, 1);
}

TEST_F(NullDevices, AFollowedDefaultThatMovesIsRebuilt) {
    nullaudio::setDevices({device("a", "A"), device("b", "B")}, "a", "a");
    RecordingClient client;
    manager.addAudioCallback(&client);
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    deliverChangeMessages();
    changes.count = 0;

    nullaudio::setDefaultDevices("b", "b");
    ASSERT_TRUE(waitUntil([&] { return client.starts == 2; }));
    EXPECT_EQ(client.stops, 1);
    EXPECT_EQ(client.lastInfo()->outputDeviceId, "b");
    ASSERT_TRUE(waitUntil([&] { return changes.count >= 1; }));
    EXPECT_EQ(manager.getCurrentStreamInfo()->outputDeviceName, "B");
    EXPECT_TRUE(client.errors().empty());
    manager.removeAudioCallback(&client);
}

// A start that fails after the callback heard the stream was about to start tells it that the
// stream stopped, so that the fan-out does not go on reporting a running stream.
TEST_F(NullDevices, AStartThatFailsEndsWithAStopNotice) {
    VirtualDevice failing = device("f", "Failing");
    failing.startError = -EIO;
    nullaudio::setDevices({failing, device("ok", "OK")}, "f", "f");
    RecordingClient client;
    manager.addAudioCallback(&client);
    EXPECT_EQ(manager.initialise(0, 2, nullptr, true), "starting audio failed (-5)");
    EXPECT_EQ(client.starts, 1);
    EXPECT_EQ(client.stops, 1);
    RecordingClient later;
    manager.addAudioCallback(&later);
    EXPECT_EQ(later.starts, 0);
    manager.removeAudioCallback(&later);

    // The same when a followed default moves to a device that fails to start.
    nullaudio::setDefaultDevices("ok", "ok");
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    nullaudio::setDefaultDevices("f", "f");
    ASSERT_TRUE(waitUntil([&] { return client.errors().size() == 1; }));
    EXPECT_EQ(client.errors()[0], "starting audio failed (-5)");
    EXPECT_EQ(client.starts, 3);
    EXPECT_EQ(client.stops, 3);
    EXPECT_EQ(manager.getLastError(), "starting audio failed (-5)");
    manager.addAudioCallback(&later);
    EXPECT_EQ(later.starts, 0);
    manager.removeAudioCallback(&later);
    manager.removeAudioCallback(&client);
}

TEST_F(NullDevices, WhatTheDeviceMakesOfTheSetup) {
    VirtualDevice noInput = device("out", "Out only");
    noInput.inputChannels = 0;
    noInput.minBufferSize = 15;
    noInput.maxBufferSize = 4096;
    noInput.outputLatency = 32;
    nullaudio::setDevices({noInput, device("slow", "Slow", 44100.0), device("fast", "Fast", 48000.0)}, "out", "out");
    struct Case {
        AudioDeviceSetup setup;
        const char* error;
    };
    const Case failures[] = {
        {setup("", "", 0, 0), "no channels requested"},
        {setup("missing", "", 2, 0), "audio output device not found"},
        {setup("", "missing", 2, 2), "audio input device not found"},
        {setup("", "", 2, 2), "no audio input device found"},
        {setup("", "out", 0, 2), "the input device has no input channels"},
        {setup("slow", "fast", 2, 2), "the input and output devices run at different sample rates (48000 vs 44100 Hz)"},
    };
    for (const auto& c : failures)
        EXPECT_EQ(manager.setAudioDeviceSetup(c.setup), c.error);

    AudioDeviceSetup sized = setup("out", "", 2, 0);
    sized.bufferSize = 100;
    ASSERT_EQ(manager.setAudioDeviceSetup(sized), "");
    auto info = *manager.getCurrentStreamInfo();
    EXPECT_EQ(info.bufferSize, 100);
    EXPECT_TRUE(info.requestedBufferSizeMet);
    EXPECT_EQ(info.outputLatency, 132);
    sized.bufferSize = 10000;
    ASSERT_EQ(manager.setAudioDeviceSetup(sized), "");
    info = *manager.getCurrentStreamInfo();
    EXPECT_EQ(info.bufferSize, 100);  // what the device kept
    EXPECT_FALSE(info.requestedBufferSizeMet);

    // A standard rate is set on the device and stays; any other leaves it.
    AudioDeviceSetup rated = setup("fast", "", 2, 0);
    rated.sampleRate = 11025;
    ASSERT_EQ(manager.setAudioDeviceSetup(rated), "");
    EXPECT_EQ(manager.getCurrentStreamInfo()->sampleRate, 48000.0);
    rated.sampleRate = 96000;
    ASSERT_EQ(manager.setAudioDeviceSetup(rated), "");
    EXPECT_EQ(manager.getCurrentStreamInfo()->sampleRate, 96000.0);
    rated.sampleRate = 0;
    ASSERT_EQ(manager.setAudioDeviceSetup(rated), "");
    EXPECT_EQ(manager.getCurrentStreamInfo()->sampleRate, 96000.0);
    // Asked for both, the two devices now agree.
    rated = setup("slow", "fast", 2, 2);
    rated.sampleRate = 96000;
    EXPECT_EQ(manager.setAudioDeviceSetup(rated), "");
}

// Input through the output's own device and through a second device (the FIFO), and a stream
// with no output at all.
TEST_F(NullDevices, InputArrivesOnEveryPath) {
    nullaudio::setInputSource([](float* const* channels, int numChannels, int numFrames) {
        for (int c = 0; c < numChannels; ++c)
            std::fill(channels[c], channels[c] + numFrames, 0.5f + float(c));
    });
    nullaudio::setDevices({device("a", "A"), device("b", "B")}, "a", "a");
    for (const auto& s : {setup("a", "a", 2, 2), setup("a", "b", 2, 2), setup("", "b", 0, 2)}) {
        RecordingClient client;
        std::atomic<int> goodBlocks{0};
        client.onBlock = [&](const float* const* inputs, int numInputs, int numFrames) {
            if (numInputs == 2 && inputs[0][0] == 0.5f && inputs[1][numFrames - 1] == 1.5f)
                goodBlocks.fetch_add(1);
        };
        manager.addAudioCallback(&client);
        ASSERT_EQ(manager.setAudioDeviceSetup(s), "");
        EXPECT_TRUE(waitUntil([&] { return goodBlocks >= 3; }))
            << s.outputDevice.toStdString() << " " << s.inputDevice.toStdString();
        manager.closeAudioDevice();
        manager.removeAudioCallback(&client);
    }
}

// Idle: the client allowed it after its last block, and no block comes while a stream of the
// test's own plays thirty.
bool idles(RecordingClient& client, ReferenceStream& reference) {
    if (!waitUntil([&] { return client.idledAfter.load() == client.blocks.load(); }))
        return false;
    const int blocks = client.blocks.load();
    return reference.play(30) && client.blocks.load() == blocks;
}

TEST_F(NullDevices, AnOutputIdlesWhileItsClientsAllowAndStartsAgainWhenWoken) {
    RecordingClient client, other;
    client.mayIdle = true;
    other.mayIdle = true;
    manager.addAudioCallback(&client);
    ASSERT_EQ(manager.initialise(0, 2, nullptr, true), "");
    ReferenceStream reference;
    ASSERT_EQ(reference.error, "");
    EXPECT_TRUE(idles(client, reference));
    EXPECT_TRUE(manager.getCurrentAudioDevice()->isRunning()) << "idle is still open";

    // Each starts it again; it idles once the clients allow it, the tone after it has sounded
    // (a second: some ninety blocks of 512 frames).
    const struct {
        const char* name;
        std::function<void()> wake;
        int atLeast;
    } wakes[] = {
        {"wake", [&] { manager.wakeFromIdle(); }, 1},
        {"a new client", [&] { manager.addAudioCallback(&other); }, 1},
        {"the test tone", [&] { manager.playTestSound(); }, 90},
    };
    for (const auto& w : wakes) {
        SCOPED_TRACE(w.name);
        const int before = client.blocks.load();
        w.wake();
        EXPECT_TRUE(waitUntil([&] { return client.blocks.load() > before; }));
        EXPECT_TRUE(idles(client, reference));
        EXPECT_GE(client.blocks.load() - before, w.atLeast);
    }

    // A client that does not allow it keeps the stream going.
    other.mayIdle = false;
    manager.wakeFromIdle();
    const int from = client.blocks.load();
    ASSERT_TRUE(reference.play(30));
    EXPECT_GT(client.blocks.load(), from + 10);
    manager.closeAudioDevice();
    manager.removeAudioCallback(&client);
    manager.removeAudioCallback(&other);
}

TEST_F(NullDevices, AStreamWithAnInputNeverIdles) {
    RecordingClient client;
    client.mayIdle = true;
    manager.addAudioCallback(&client);
    ASSERT_EQ(manager.initialise(2, 2, nullptr, true), "");
    ReferenceStream reference;
    ASSERT_TRUE(reference.play(5));
    const int from = client.blocks.load();
    ASSERT_TRUE(reference.play(30));
    EXPECT_GT(client.blocks.load(), from + 10);
    EXPECT_EQ(client.idledAfter.load(), -1) << "never asked";
    manager.closeAudioDevice();
    manager.removeAudioCallback(&client);
}

}  // namespace
