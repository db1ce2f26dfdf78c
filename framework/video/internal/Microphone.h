#pragma once
// The microphone of a screen recording: the platform's default capture device (ALSA's, in
// linux/Microphone.cpp), read by a thread of its own in blocks of interleaved float samples
// stamped with the monotonic clock.
#include <functional>
#include <memory>

namespace morvel::platform {

// Whether the default capture device opens now.
bool microphoneOpens();

class Microphone {
public:
    // Interleaved samples, their frame count, and the monotonic time (s) of the first frame.
    using Block = std::function<void(const float* samples, int frames, double time)>;

    // Starts reading at the rate and channel count; null when the device does not open.
    static std::unique_ptr<Microphone> open(int sampleRate, int channels, Block onBlock);
    // Stops reading; no block is delivered after it returns.
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    struct State;

private:
    explicit Microphone(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace morvel::platform
