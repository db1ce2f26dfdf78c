#pragma once
// The system's sound of a screen recording: the monitor of the sound server's default output
// (PulseAudio, or PipeWire through its PulseAudio service; linux/SystemSound.cpp through
// libpulse, opened on first use), read by a thread of its own in blocks like the microphone's.
#include <memory>

#include "framework/core/String.h"
#include "framework/video/internal/Microphone.h"

namespace morvel::platform {

// "" when the monitor can be recorded now, else why not (kNoPulseLibrary, kNoSoundServer).
String systemSoundUnavailable();
extern const char* const kNoPulseLibrary;
extern const char* const kNoSoundServer;

class SystemSound {
public:
    // Starts reading at the rate and channel count; null when the monitor does not open.
    static std::unique_ptr<SystemSound> open(int sampleRate, int channels, Microphone::Block onBlock);
    // Stops reading; no block is delivered after it returns.
    ~SystemSound();
    SystemSound(const SystemSound&) = delete;
    SystemSound& operator=(const SystemSound&) = delete;

    struct State;

private:
    explicit SystemSound(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace morvel::platform
