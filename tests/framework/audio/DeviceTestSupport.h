#pragma once
// Clients and helpers shared by the device tests.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "framework/audio/devices/AudioDeviceManager.h"
#include "framework/audio/devices/AudioIODevice.h"
#include "framework/audio/devices/ChangeBroadcaster.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/core/StringPrinting.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::audio {

// Writes one value to every output sample and counts what it is told.
class RecordingClient : public morvel::AudioIODeviceCallback {
public:
    explicit RecordingClient(float value = 0.0f) : value_(value) {}

    void audioDeviceIOCallback(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                               int numFrames) override {
        for (int c = 0; c < numOutputs; ++c)
            std::fill(outputs[c], outputs[c] + numFrames, value_);
        if (onBlock)
            onBlock(inputs, numInputs, numFrames);
        frames += numFrames;
        blocks.fetch_add(1);
    }
    void audioDeviceAboutToStart(const morvel::AudioStreamInfo& info) override {
        std::lock_guard lock(mutex_);
        lastInfo_ = info;
        starts.fetch_add(1);
    }
    void audioDeviceStopped() override { stops.fetch_add(1); }
    bool audioDeviceMayIdle() override {
        if (!mayIdle.load())
            return false;
        idledAfter.store(blocks.load());
        return true;
    }
    void audioDeviceError(const morvel::String& error) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(error);
    }

    std::optional<morvel::AudioStreamInfo> lastInfo() const {
        std::lock_guard lock(mutex_);
        return lastInfo_;
    }
    std::vector<morvel::String> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }

    // Runs on the I/O thread after each block; set before the stream starts.
    std::function<void(const float* const*, int, int)> onBlock;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> blocks{0};
    std::atomic<long long> frames{0};
    // Whether the client lets the stream idle, and the block count when it last did (-1: never).
    std::atomic<bool> mayIdle{false};
    std::atomic<int> idledAfter{-1};

private:
    const float value_;
    mutable std::mutex mutex_;
    std::optional<morvel::AudioStreamInfo> lastInfo_;
    std::vector<morvel::String> errors_;
};

// Counts change messages as the message loop delivers them.
struct ChangeCounter : morvel::ChangeListener {
    int count = 0;
    void changed(morvel::ChangeBroadcaster&) override { ++count; }
};

// Runs the message loop until the condition holds or the patience has run out.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        morvel::MessageLoop::getInstance().dispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    morvel::MessageLoop::getInstance().dispatchPending();
    return true;
}

inline void deliverChangeMessages() {
    morvel::MessageLoop::getInstance().dispatchPending();
}

// Blocks of a null stream of the test's own (the null type's default device on a manager of its
// own): a clock at the pace of a device, for the spans in which a device at rest must not call
// back.
class ReferenceStream {
public:
    ReferenceStream() {
        manager_.setCurrentAudioDeviceType("Null", false);
        error = manager_.initialise(0, 2, nullptr, true);
        manager_.addAudioCallback(&client_);
    }
    ~ReferenceStream() {
        manager_.removeAudioCallback(&client_);
        manager_.closeAudioDevice();
    }
    // Runs the message loop while the stream plays n more blocks; false when it did not in time.
    bool play(int n) {
        const int until = client_.blocks.load() + n;
        return waitUntil([&] { return client_.blocks.load() >= until; });
    }

    morvel::String error;

private:
    morvel::AudioDeviceManager manager_;
    RecordingClient client_;
};

}  // namespace ardel::test::audio
