#pragma once
// The audio callback interface, one open stream, and a driver family that lists devices and
// makes streams. The manager drives these; the device layer implements them.
#include <functional>
#include <memory>
#include <vector>

#include "framework/audio/devices/AudioDeviceRecords.h"
#include "framework/core/String.h"

namespace morvel {

class AudioIODeviceCallback {
public:
    virtual ~AudioIODeviceCallback() = default;

    // One block, on the device's I/O thread: planar inputs (null when there are none) and
    // outputs. The client must write every frame of every output channel it is given, and must
    // neither block nor allocate.
    virtual void audioDeviceIOCallback(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                       int numFrames) = 0;
    // The stream is about to start, or runs already and this client was just added.
    virtual void audioDeviceAboutToStart(const AudioStreamInfo&) {}
    // The stream stopped, or this client was removed while it ran.
    virtual void audioDeviceStopped() {}
    // The device failed or was disconnected.
    virtual void audioDeviceError(const String&) {}
    // Asked on the I/O thread after each block of a stream without input: true lets the device
    // stop its stream (once what it queued has played) and call back no more until
    // AudioIODevice::wakeFromIdle.
    virtual bool audioDeviceMayIdle() { return false; }
};

class AudioIODevice {
public:
    virtual ~AudioIODevice() = default;

    virtual String getTypeName() const = 0;
    // True when the stream runs; otherwise the reason is in `error`.
    virtual bool open(const AudioDeviceSetup& setup, AudioIODeviceCallback* callback, String& error) = 0;
    // Stops the stream and tells the callback; closing a closed device does nothing.
    virtual void close() = 0;
    // Open, idle or not.
    virtual bool isRunning() const = 0;
    virtual AudioStreamInfo getStreamInfo() const = 0;
    // Any thread: a stream that idles (its callback allowed it) starts again with its next
    // block; a stream that runs takes no notice.
    virtual void wakeFromIdle() {}

    // Set by the owner before open; called on the device's listener thread after the device
    // rebuilt itself (empty error) or lost a device (its text).
    std::function<void(const AudioStreamInfo&, const String&)> changeCallback;
};

class AudioIODeviceType {
public:
    virtual ~AudioIODeviceType() = default;

    virtual String getTypeName() const = 0;
    virtual void scanForDevices() = 0;
    // Copies; the first call scans.
    virtual std::vector<AudioDeviceInfo> getOutputDevices() = 0;
    virtual std::vector<AudioDeviceInfo> getInputDevices() = 0;
    // Whether input and output may be different devices.
    virtual bool hasSeparateInputsAndOutputs() const = 0;
    // A new, closed device.
    virtual std::unique_ptr<AudioIODevice> createDevice() = 0;

    // Every type of the platform, in order: "CoreAudio" (ALSA underneath), then "Null", which
    // needs no hardware.
    static std::vector<std::unique_ptr<AudioIODeviceType>> createAll();
};

}  // namespace morvel
