#pragma once
// What the device layer needs of a sound system: a list of devices with their properties, and
// streams that carry one direction of one device. ALSA provides one; the hardware-free "Null"
// type another. Device ids are the backend's persistent names, empty for none.
#include <memory>
#include <vector>

#include "framework/audio/devices/AudioWorkgroup.h"
#include "framework/audio/linux/internal/IoWake.h"
#include "framework/core/String.h"

namespace morvel::coreaudio {

using DeviceId = String;

struct RateRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

struct BufferRange {
    double minimum = 0.0;
    double maximum = 0.0;
};

// The two string properties a device has.
enum class Selector { deviceUid, objectName };

// One opened direction of one device; destroying it stops and closes it. Set up on the owner's
// thread, then read or written by one I/O thread. Errors are negative errno values.
class PcmStream {
public:
    // Returned by a transfer that ended because the device's stop was requested.
    static constexpr int kStopped = 1;

    virtual ~PcmStream() = default;

    // At least `channels` channels, the rate and `frames` per block; 0 or an error.
    virtual int setFormat(int channels, double rate, int frames) = 0;
    // Wakes the I/O thread once per block and leaves starting to start(); 0 or an error.
    virtual int installCallback() = 0;
    // Best effort: start and stop together with the other direction of the same device; true
    // when linked, so that starting this stream starts both.
    virtual bool linkTo(PcmStream& capture) noexcept = 0;
    virtual int prepare() noexcept = 0;
    // An output queues silence first, so that the first blocks do not run dry.
    virtual int start() noexcept = 0;
    // I/O thread, an output without a linked input: stops the stream once what it has queued
    // has played; prepare() and start() run it again.
    virtual int pause() noexcept = 0;

    // Channels per frame (at least those asked for) and frames queued beyond one block.
    virtual int channels() const noexcept = 0;
    virtual int latency() const noexcept = 0;

    // I/O thread. Transfers all frames, waiting for room or data and recovering from under-
    // and overruns: 0, kStopped, or an error the stream cannot recover from. write takes
    // channels() pointers; read fills up to channels() of them and skips null ones.
    virtual int write(const float* const* source, int numFrames) noexcept = 0;
    virtual int read(float* const* destinations, int numDestinations, int numFrames) noexcept = 0;
};

class PcmBackend {
public:
    virtual ~PcmBackend() = default;

    virtual String typeName() const = 0;
    // In the system's order.
    virtual std::vector<DeviceId> allDevices() = 0;
    virtual DeviceId defaultDevice(bool output) = 0;
    // Text that changes when the system's default device changes.
    virtual String defaultIdentity(bool output) = 0;
    // The device an identifier names; empty when none.
    virtual DeviceId findDevice(const String& identifier) = 0;
    virtual String deviceString(const DeviceId& device, Selector selector) = 0;
    virtual int channelCount(const DeviceId& device, bool output) = 0;
    virtual std::vector<RateRange> nominalRateRanges(const DeviceId& device) = 0;
    virtual BufferRange bufferRange(const DeviceId& device) = 0;
    // 0 when unreadable.
    virtual double nominalRate(const DeviceId& device) = 0;
    virtual bool writeNominalRate(const DeviceId& device, double rate) = 0;
    virtual int currentBufferFrames(const DeviceId& device) = 0;
    virtual bool writeBufferFrames(const DeviceId& device, int frames) = 0;
    virtual AudioWorkgroup deviceWorkgroup(const DeviceId& device) = 0;
    // Selects one direction of the device; its waits also end on the wake's stop.
    virtual std::unique_ptr<PcmStream> openStream(const DeviceId& device, bool output, const IoWake& wake,
                                                  int& error) = 0;
};

}  // namespace morvel::coreaudio
