#include "app/audio/PlaybackEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/audio/VoiceoverRecorder.h"
#include "app/base/Language.h"
#include "app/base/Log.h"

namespace ardel {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wraps a position that ran past the loop's end back into the loop.
double wrapIntoLoop(double p, double loopIn, double loopOut) {
    return loopIn + std::fmod(p - loopOut, std::max(loopOut - loopIn, 1e-6));
}

float largestMagnitude(const float* x, int n) {
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

}  // namespace

PlaybackEngine::PlaybackEngine(Clock clock) : clock_(clock ? std::move(clock) : Clock(steadySeconds)) {
    lastTick_ = clock_();
}

PlaybackEngine::~PlaybackEngine() {
    stopTimer();
    manager_.removeAudioCallback(this);
    manager_.closeAudioDevice();
}

morvel::String PlaybackEngine::openAudioDevice(bool withInput) {
    if (deviceOpen_) {
        manager_.removeAudioCallback(this);
        manager_.closeAudioDevice();
        deviceOpen_ = false;
    }
    const morvel::String error = manager_.initialise(withInput ? 2 : 0, 2, nullptr, true);
    if (!error.isEmpty()) {
        log::info("Audio: device could not be opened (input {}): {}", withInput, error.toStdString());
        return error;
    }
    const auto info = manager_.getCurrentStreamInfo();
    if (info)
        sampleRate_.store(info->sampleRate > 0.0 ? info->sampleRate : playback::kDefaultSampleRate);
    manager_.addAudioCallback(this);
    deviceOpen_ = manager_.getCurrentAudioDevice() != nullptr;
    if (info)
        log::info("Audio: {} output '{}' input '{}' {} Hz, block {} frames", deviceOpen_ ? "open" : "NOT open",
                  info->outputDeviceName.toStdString(), info->inputDeviceName.toStdString(), sampleRate_.load(),
                  info->bufferSize);
    else
        log::info("Audio: no device ({}) - playback runs on the wall clock, no sound",
                  manager_.getLastError().toStdString());
    return deviceOpen_ ? morvel::String() : manager_.getLastError();
}

morvel::String PlaybackEngine::deviceDescription() const {
    const auto info = manager_.getCurrentStreamInfo();
    if (!info)
        return morvel::String(tr("No audio device"));
    return morvel::String(
        fmt::format("{} @ {} Hz", info->outputDeviceName.toStdString(), static_cast<long long>(info->sampleRate)));
}

void PlaybackEngine::setMix(std::shared_ptr<MixSnapshot> mix) {
    const double now = clock_();
    if (mix_)
        retired_.push_back({mix_, now, callbacks_.load()});
    mix_ = std::move(mix);
    mixPtr_.store(mix_.get());
    // A running timer takes the new one at its tick; restarting it would put off the oldest.
    if (!isTimerRunning())
        scheduleTimer(now);
}

void PlaybackEngine::play(double speed) {
    speed_.store(speed);
    lastTick_ = clock_();
    quietBlocks_.store(0);
    playing_.store(true);
    scheduleTimer(lastTick_);
    wakeDevice();
}

void PlaybackEngine::setRecorder(VoiceoverRecorder* recorder) {
    recorder_.store(recorder);
    if (recorder != nullptr)
        wakeDevice();
}

void PlaybackEngine::wakeDevice() {
    if (deviceOpen_)
        manager_.wakeFromIdle();
}

void PlaybackEngine::stop() {
    playing_.store(false);
}

void PlaybackEngine::setPosition(double seconds) {
    const double p = std::max(seconds, 0.0);
    position_.store(p);
    requested_.store(p);
}

void PlaybackEngine::scrub(double seconds, double grainSeconds) {
    const double frames = std::round(grainSeconds * sampleRate_.load());
    scrubLength_.store(frames >= double(playback::kMinGrainFrames) && frames < 1e9 ? int(frames)
                                                                                   : playback::kMinGrainFrames);
    scrubRequest_.store(std::max(seconds, 0.0));
    wakeDevice();
}

void PlaybackEngine::setLoop(double in, double out) {
    loopIn_.store(in);
    loopOut_.store(out);
}

void PlaybackEngine::decayMeters(float factor) {
    const auto decay = [factor](std::atomic<float>& p) {
        const float value = p.load() * factor;
        p.store(value < playback::kMeterFloor ? 0.0f : value);
    };
    std::for_each(masterPeak_.begin(), masterPeak_.end(), decay);
    std::for_each(trackPeak_.begin(), trackPeak_.end(), decay);
}

bool PlaybackEngine::metersAtRest() const {
    const auto zero = [](const std::atomic<float>& p) { return p.load() == 0.0f; };
    return std::all_of(masterPeak_.begin(), masterPeak_.end(), zero) &&
           std::all_of(trackPeak_.begin(), trackPeak_.end(), zero);
}

bool PlaybackEngine::isSettled() const {
    if (playing_.load())
        return false;
    const morvel::AudioIODevice* device = manager_.getCurrentAudioDevice();
    return !deviceOpen_ || quietBlocks_.load() > 0 || device == nullptr || !device->isRunning();
}

float PlaybackEngine::trackPeak(int track, int channel) const {
    if (track < 0 || track >= playback::kMeteredTracks)
        return 0.0f;
    return trackPeak_[std::size_t(2 * track + (channel & 1))].load();
}

void PlaybackEngine::raise(std::atomic<float>& held, float value) {
    if (value > held.load())
        held.store(value);
}

void PlaybackEngine::audioDeviceAboutToStart(const morvel::AudioStreamInfo& info) {
    if (info.sampleRate > 0.0)
        sampleRate_.store(info.sampleRate);
}

void PlaybackEngine::audioDeviceIOCallback(const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numFrames) {
    callbacks_.fetch_add(1);
    bool active = false;
    if (VoiceoverRecorder* recorder = recorder_.load()) {
        recorder->push(inputs, numInputs, numFrames);
        active = true;
    }
    active = process(outputs, numOutputs, numFrames) || active;
    // Counted up, never stored: a play that cleared the count meanwhile keeps its clearing.
    if (active)
        quietBlocks_.store(0);
    else if (quietBlocks_.load() < playback::kQuietBlocksBeforeIdle)
        quietBlocks_.fetch_add(1);
}

bool PlaybackEngine::audioDeviceMayIdle() {
    if (playing_.load() || recorder_.load() != nullptr || scrubRequest_.load() >= 0.0 ||
        quietBlocks_.load() < playback::kQuietBlocksBeforeIdle)
        return false;
    idleAt_.store(callbacks_.load());
    return true;
}

bool PlaybackEngine::process(float* const* outputs, int numOutputs, int n) {
    if (n <= 0)
        return false;
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c])
            std::fill_n(outputs[c], n, 0.0f);
    double pos = requested_.exchange(-1.0);
    if (pos < 0.0)
        pos = position_.load();
    if (numOutputs < 1 || !outputs[0])
        return false;
    const MixSnapshot* mix = mixPtr_.load();
    if (!playing_.load())
        return playGrain(outputs, numOutputs, n, mix);
    const double rate = sampleRate_.load();
    const double speed = speed_.load();
    const double loopIn = loopIn_.load(), loopOut = loopOut_.load();

    float* L = outputs[0];
    float monoRight[playback::kScratchFrames];
    const bool mono = numOutputs < 2 || !outputs[1];
    float* R = mono ? monoRight : outputs[1];
    const int u = mono ? std::min(n, playback::kScratchFrames) : n;
    if (mono)
        std::fill_n(R, u, 0.0f);

    const bool looping = speed > 0.0 && loopOut > loopIn;
    int v = u;
    if (looping) {
        if (!(loopIn <= pos && pos < loopOut))
            pos = loopIn;
        const double left = std::ceil((loopOut - pos) * rate / speed - 1e-9);
        v = int(std::clamp(left, 0.0, double(u)));
    }

    if (mix) {
        float meters[2 * playback::kMeteredTracks] = {};
        float* peaks = mix->tracks.size() <= std::size_t(playback::kMeteredTracks) ? meters : nullptr;
        if (v >= 1)
            renderMix(*mix, pos, speed, v, rate, L, R, peaks);
        if (v < u)
            renderMix(*mix, loopIn, speed, u - v, rate, L + v, R + v, peaks);
        if (peaks)
            for (std::size_t i = 0; i < 2 * mix->tracks.size(); ++i)
                raise(trackPeak_[i], meters[i]);
    }

    raise(masterPeak_[0], largestMagnitude(L, n));
    raise(masterPeak_[1], largestMagnitude(R, u));
    if (mono)
        for (int i = 0; i < u; ++i)
            L[i] = 0.5f * L[i] + 0.5f * R[i];

    double next = pos + double(n) / rate * speed;
    if (looping && next >= loopOut) {
        next = wrapIntoLoop(next, loopIn, loopOut);
    } else {
        const double end = end_.load();
        if ((speed > 0.0 && end > 0.0 && next >= end) || (speed < 0.0 && next <= 0.0)) {
            playing_.store(false);
            next = std::clamp(next, 0.0, std::max(end, 0.0));
        }
    }
    // A seek that came during this buffer wins over where the buffer ended.
    if (requested_.load() < 0.0)
        position_.store(next);
    return true;
}

bool PlaybackEngine::playGrain(float* const* outputs, int numOutputs, int n, const MixSnapshot* mix) {
    const double s = scrubRequest_.exchange(-1.0);
    if (s >= 0.0) {
        grainStart_ = s;
        grainPos_ = 0;
        grainLen_ = scrubLength_.load();
    }
    if (grainLen_ < 1 || grainPos_ >= grainLen_)
        return false;
    const double rate = sampleRate_.load();
    const int m = std::min({grainLen_ - grainPos_, n, playback::kScratchFrames});
    float left[playback::kScratchFrames];
    float right[playback::kScratchFrames];
    std::fill_n(left, m, 0.0f);
    std::fill_n(right, m, 0.0f);
    if (mix)
        renderMix(*mix, grainStart_, 1.0, m, rate, left, right, nullptr);
    const bool stereo = numOutputs >= 2 && outputs[1];
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int i = 0; i < m; ++i) {
        const float w = float(0.5 - 0.5 * std::cos(twoPi * double(grainPos_ + i) / double(grainLen_)));
        if (stereo) {
            outputs[0][i] = w * left[i];
            outputs[1][i] = w * right[i];
        } else {
            outputs[0][i] = w * 0.5f * (left[i] + right[i]);
        }
    }
    grainPos_ += m;
    grainStart_ += double(m) / rate;
    return true;
}

void PlaybackEngine::timerCallback() {
    const double now = clock_();
    if (!deviceOpen_ && playing_.load()) {
        const double speed = speed_.load();
        const double loopIn = loopIn_.load(), loopOut = loopOut_.load();
        const double end = end_.load();
        double p = position_.load() + (now - lastTick_) * speed;
        // Only backwards play ends at the start: forward play from 0 stays there while no time
        // has passed (a tick right after the start, on a clock that has not moved).
        if (speed > 0.0 && loopOut > loopIn) {
            if (p >= loopOut)
                p = wrapIntoLoop(p, loopIn, loopOut);
        } else if ((speed < 0.0 && p <= 0.0) || (speed > 0.0 && end > 0.0 && p >= end)) {
            playing_.store(false);
            p = std::clamp(p, 0.0, std::max(end, 0.0));
        }
        position_.store(p);
    }
    lastTick_ = now;
    // A device thread held up mid-buffer for longer than the grace time still renders what it
    // loaded: a description goes only once the device has started two buffers since, or
    // idles, holding none.
    const bool idle = isDeviceIdle();
    const std::uint64_t count = callbacks_.load();
    const bool open = deviceOpen_;
    std::erase_if(retired_, [&](const Retired& r) {
        return now - r.time > playback::kRetireSeconds &&
               (!open || idle || count - r.callbacks >= playback::kRetireCallbacks);
    });
    scheduleTimer(now);
}

void PlaybackEngine::scheduleTimer(double now) {
    int interval = 0;
    if (!deviceOpen_ && playing_.load()) {
        interval = playback::kTimerMilliseconds;
    } else if (!retired_.empty()) {
        // The oldest goes first (the list is in replacing order); the others at later ticks.
        const double wait =
            std::clamp(retired_.front().time + playback::kRetireSeconds - now, 0.0, playback::kRetireSeconds);
        interval = std::max(playback::kTimerMilliseconds, int(std::ceil(wait * 1000.0)) + 1);
    }
    if (interval == 0)
        stopTimer();
    else if (getTimerInterval() != interval)
        startTimer(interval);
}

}  // namespace ardel
