#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/audio/devices/AudioDeviceManager.h"

namespace morvel {

namespace {

constexpr double kToneFrequency = 440.0;
constexpr double kToneLevel = 0.25;
constexpr double kToneSeconds = 1.0;
constexpr double kToneFadeSeconds = 0.02;

}  // namespace

AudioDeviceManager::StreamCallback::StreamCallback(AudioDeviceManager& owner) : owner_(owner) {
    clients_.reserve(kReservedClients);
}

void AudioDeviceManager::StreamCallback::add(AudioIODeviceCallback* client) {
    std::optional<AudioStreamInfo> info;
    {
        std::lock_guard lock(mutex_);
        if (std::find(clients_.begin(), clients_.end(), client) != clients_.end())
            return;
        info = streamInfo_;
    }
    // Told of the running stream before its first block; blocks until it is appended go
    // without it.
    if (info.has_value())
        client->audioDeviceAboutToStart(*info);
    std::lock_guard lock(mutex_);
    clients_.push_back(client);
}

void AudioDeviceManager::StreamCallback::remove(AudioIODeviceCallback* client) {
    bool wasRunning = false;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find(clients_.begin(), clients_.end(), client);
        if (found == clients_.end())
            return;
        clients_.erase(found);
        wasRunning = streamInfo_.has_value();
    }
    if (wasRunning)
        client->audioDeviceStopped();
}

bool AudioDeviceManager::StreamCallback::isStreamRunning() const {
    std::lock_guard lock(mutex_);
    return streamInfo_.has_value();
}

std::vector<AudioIODeviceCallback*> AudioDeviceManager::StreamCallback::copyClients() const {
    std::lock_guard lock(mutex_);
    return clients_;
}

void AudioDeviceManager::StreamCallback::audioDeviceIOCallback(const float* const* inputs, int numInputs,
                                                               float* const* outputs, int numOutputs, int numFrames) {
    const CpuLoadMeter::Scope scope(owner_.loadMeter_, numFrames);
    std::lock_guard lock(mutex_);
    if (clients_.empty()) {
        for (int c = 0; c < numOutputs; ++c)
            std::fill(outputs[c], outputs[c] + std::max(numFrames, 0), 0.0f);
    } else {
        clients_.front()->audioDeviceIOCallback(inputs, numInputs, outputs, numOutputs, numFrames);
        // Later clients render into scratch, added into the outputs; a block that does not fit
        // the scratch set is left to the first client alone.
        if (scratchLength_ >= numFrames && clients_.size() >= 2 && int(scratchPointers_.size()) >= numOutputs) {
            for (std::size_t i = 1; i < clients_.size(); ++i) {
                clients_[i]->audioDeviceIOCallback(inputs, numInputs, scratchPointers_.data(), numOutputs, numFrames);
                for (int c = 0; c < numOutputs; ++c) {
                    const float* scratch = scratchPointers_[std::size_t(c)];
                    float* out = outputs[c];
                    for (int f = 0; f < numFrames; ++f)
                        out[f] += scratch[f];
                }
            }
        }
    }
    owner_.testTone_.mixInto(outputs, numOutputs, numFrames);
}

bool AudioDeviceManager::StreamCallback::audioDeviceMayIdle() {
    // The tone's count is the I/O thread's own, as this question is.
    if (owner_.testTone_.requested.load(std::memory_order_relaxed) || owner_.testTone_.remaining > 0)
        return false;
    std::lock_guard lock(mutex_);
    return std::all_of(clients_.begin(), clients_.end(),
                       [](AudioIODeviceCallback* c) { return c->audioDeviceMayIdle(); });
}

void AudioDeviceManager::StreamCallback::audioDeviceAboutToStart(const AudioStreamInfo& info) {
    const int length = std::max(kMinScratchFrames, 2 * info.bufferSize);
    std::vector<std::vector<float>> scratch(std::size_t(std::max(info.outputChannels, 0)),
                                            std::vector<float>(std::size_t(length), 0.0f));
    std::vector<float*> pointers;
    pointers.reserve(scratch.size());
    for (auto& channel : scratch)
        pointers.push_back(channel.data());

    const double rate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    owner_.loadMeter_.reset(rate);
    owner_.testTone_.sampleRate = rate;

    std::vector<AudioIODeviceCallback*> clients;
    {
        std::lock_guard lock(mutex_);
        scratch_.swap(scratch);
        scratchPointers_.swap(pointers);
        scratchLength_ = length;
        streamInfo_ = info;
        clients = clients_;
    }
    for (auto* client : clients)
        client->audioDeviceAboutToStart(info);
}

void AudioDeviceManager::StreamCallback::audioDeviceStopped() {
    std::vector<AudioIODeviceCallback*> clients;
    {
        std::lock_guard lock(mutex_);
        streamInfo_.reset();
        clients = clients_;
    }
    for (auto* client : clients)
        client->audioDeviceStopped();
}

void AudioDeviceManager::StreamCallback::audioDeviceError(const String& error) {
    for (auto* client : copyClients())
        client->audioDeviceError(error);
}

void AudioDeviceManager::TestTone::mixInto(float* const* outputs, int numOutputs, int numFrames) noexcept {
    if (requested.exchange(false)) {
        total = remaining = std::int64_t(sampleRate * kToneSeconds);
        phase = 0.0;
    }
    if (numOutputs < 1 || remaining < 1 || numFrames < 1)
        return;
    const double fade = std::trunc(sampleRate * kToneFadeSeconds);
    const double step = 2.0 * std::numbers::pi * kToneFrequency / sampleRate;
    const std::int64_t frames = std::min<std::int64_t>(numFrames, remaining);
    for (std::int64_t j = 0; j < frames; ++j) {
        const double elapsed = double(total - remaining);
        double level = kToneLevel;
        if (elapsed < fade)
            level = elapsed / fade * kToneLevel;
        if (double(remaining) < fade)
            level = double(remaining) / fade * level;
        const float sample = float(level * std::sin(phase));
        phase += step;
        for (int c = 0; c < numOutputs; ++c)
            outputs[c][j] += sample;
        --remaining;
    }
}

}  // namespace morvel
