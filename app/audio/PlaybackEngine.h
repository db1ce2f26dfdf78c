#pragma once
// The transport and the device callback that plays the mix description. The message thread
// gives every command as one atomic store and publishes a description by one pointer store;
// the device thread renders without locking or allocating. Without a device the position runs
// on the wall clock from the engine's timer, silently. At rest nothing ticks: the timer runs
// only while it has a wall clock to follow or replaced descriptions to free, and the device
// idles after a few blocks of silence until play, a scrub or a recording wakes it.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/audio/MixSnapshot.h"
#include "framework/audio/devices/AudioDeviceManager.h"
#include "framework/system/Timer.h"

namespace ardel {

namespace playback {
// Scratch frames of the device thread: a mono device's right channel and a scrub grain.
inline constexpr int kScratchFrames = 4096;
// Track meters are kept for this many tracks; a description with more reports none.
inline constexpr int kMeteredTracks = 32;
inline constexpr int kMinGrainFrames = 64;
inline constexpr int kTimerMilliseconds = 16;
// Blocks without play, grain or recording before the device may idle: a pause between two
// scrubs keeps it running.
inline constexpr int kQuietBlocksBeforeIdle = 8;
// -60 dB, the foot of every meter's scale: a decayed peak below it is silence.
inline constexpr float kMeterFloor = 0.001f;
// A replaced description lives this long, and until the device has called back twice more.
inline constexpr double kRetireSeconds = 3.0;
inline constexpr std::uint64_t kRetireCallbacks = 2;
inline constexpr double kDefaultSampleRate = 48000.0;
}  // namespace playback

class VoiceoverRecorder;

class PlaybackEngine : public morvel::AudioIODeviceCallback, public morvel::Timer {
public:
    // Steady-clock seconds; the default reads std::chrono::steady_clock.
    using Clock = std::function<double()>;

    struct Retired {
        std::shared_ptr<MixSnapshot> mix;
        double time = 0.0;            // when it was replaced
        std::uint64_t callbacks = 0;  // the callback count then
    };

    explicit PlaybackEngine(Clock clock = {});
    ~PlaybackEngine() override;

    // Empty on success, else the reason (the engine then plays on the wall clock).
    morvel::String openAudioDevice(bool withInput);
    morvel::String deviceDescription() const;
    morvel::AudioDeviceManager& deviceManager() { return manager_; }

    // Keeps the replaced description until the device cannot hold it any more.
    void setMix(std::shared_ptr<MixSnapshot> mix);
    // Wakes the device, or without one starts the wall clock's timer.
    void play(double speed);
    void stop();
    void setPosition(double seconds);
    // Wakes the device for the grain.
    void scrub(double seconds, double grainSeconds);
    // Multiplies every held peak by the factor; one that falls below kMeterFloor becomes 0.
    void decayMeters(float factor);
    void setEnd(double seconds) { end_.store(seconds); }
    void setLoop(double in, double out);
    // While set, the device callback hands every input buffer to it (the device never
    // idles then); not owned.
    void setRecorder(VoiceoverRecorder* recorder);

    double position() const { return position_.load(); }
    bool isPlaying() const { return playing_.load(); }
    double speed() const { return speed_.load(); }
    double sampleRate() const { return sampleRate_.load(); }
    bool isDeviceOpen() const { return deviceOpen_; }
    std::uint64_t callbackCount() const { return callbacks_.load(); }
    float masterPeak(int channel) const { return masterPeak_[std::size_t(channel & 1)].load(); }
    // 0 for a track outside the metered ones.
    float trackPeak(int track, int channel) const;
    std::size_t retiredCount() const { return retired_.size(); }
    // Every held peak is 0.
    bool metersAtRest() const;
    // Stopped, and no block that began while playing can still raise the meters: the device
    // has finished a block since (or idles, or has none, or has stopped calling back).
    bool isSettled() const;
    // The device said it may idle and has not called back since.
    bool isDeviceIdle() const { return idleAt_.load() == callbacks_.load(); }

    void audioDeviceIOCallback(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                               int numFrames) override;
    void audioDeviceAboutToStart(const morvel::AudioStreamInfo& info) override;
    // Device thread: after kQuietBlocksBeforeIdle blocks without play, grain or recording.
    bool audioDeviceMayIdle() override;
    // Advances the wall clock, frees what was retired long enough ago, and stops once neither
    // needs it.
    void timerCallback() override;

private:
    // Whether the block played, or sounded a grain.
    bool process(float* const* outputs, int numOutputs, int n);
    bool playGrain(float* const* outputs, int numOutputs, int n, const MixSnapshot* mix);
    static void raise(std::atomic<float>& held, float value);
    // Runs the timer while something needs it, at the interval that needs.
    void scheduleTimer(double now);
    void wakeDevice();

    Clock clock_;
    morvel::AudioDeviceManager manager_;
    bool deviceOpen_ = false;
    std::atomic<double> sampleRate_{playback::kDefaultSampleRate};
    std::atomic<double> position_{0.0};
    std::atomic<double> requested_{-1.0};
    std::atomic<double> speed_{1.0};
    std::atomic<double> end_{0.0};
    std::atomic<double> loopIn_{0.0}, loopOut_{0.0};
    std::atomic<bool> playing_{false};
    std::atomic<VoiceoverRecorder*> recorder_{nullptr};
    std::atomic<std::uint64_t> callbacks_{0};
    // Blocks since the last that played, sounded a grain or fed a recording (saturating).
    std::atomic<int> quietBlocks_{playback::kQuietBlocksBeforeIdle};
    // The callback count when the device was last allowed to idle; never a real count before.
    std::atomic<std::uint64_t> idleAt_{~std::uint64_t(0)};
    std::array<std::atomic<float>, 2> masterPeak_{};
    std::atomic<double> scrubRequest_{-1.0};
    std::atomic<int> scrubLength_{0};
    double grainStart_ = 0.0;  // the grain fields belong to the device thread
    int grainPos_ = 0, grainLen_ = 0;
    std::array<std::atomic<float>, 2 * playback::kMeteredTracks> trackPeak_{};
    std::shared_ptr<MixSnapshot> mix_;
    std::atomic<const MixSnapshot*> mixPtr_{nullptr};
    std::vector<Retired> retired_;
    double lastTick_ = 0.0;
};

}  // namespace ardel
