// The "Null" devices: streams clocked by the monotonic clock, with the list of devices kept in
// one process-wide table that hosts and tests may change.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>

#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/audio/linux/internal/Backends.h"

namespace morvel {

namespace {

using coreaudio::DeviceId;
using nullaudio::VirtualDevice;

constexpr const char* kTypeName = "Null";
// A wait looks at whether its device is still there at least this often.
constexpr int kLongestWaitMs = 50;

struct Record {
    VirtualDevice device;
    // Shared with the device's streams, which fail once it goes.
    std::shared_ptr<std::atomic<bool>> present = std::make_shared<std::atomic<bool>>(true);
};

struct Table {
    std::mutex mutex;
    std::vector<Record> records;
    String defaultOutput;
    String defaultInput;
    nullaudio::OutputTap tap;
    nullaudio::InputSource source;

    Table() { resetLocked(); }

    void resetLocked() {
        for (auto& record : records)
            record.present->store(false);
        records.assign(1, Record{});
        defaultOutput = defaultInput = records.front().device.identifier;
        tap = nullptr;
        source = nullptr;
    }

    Record* find(const String& identifier) {
        for (auto& record : records)
            if (record.device.identifier == identifier)
                return &record;
        return nullptr;
    }
};

Table& table() {
    static Table instance;
    return instance;
}

class NullStream final : public coreaudio::PcmStream {
public:
    NullStream(const Record& record, bool output, const coreaudio::IoWake& wake, nullaudio::OutputTap tap,
               nullaudio::InputSource source)
        : present_(record.present),
          wake_(wake),
          latency_(output ? record.device.outputLatency : record.device.inputLatency),
          startError_(record.device.startError),
          tap_(std::move(tap)),
          source_(std::move(source)) {}

    int setFormat(int channels, double rate, int frames) override {
        if (channels < 1 || frames < 1 || !(rate > 0.0))
            return -EINVAL;
        channels_ = channels;
        rate_ = rate;
        return 0;
    }
    int installCallback() override { return 0; }
    bool linkTo(PcmStream&) noexcept override { return false; }
    int prepare() noexcept override { return 0; }
    int start() noexcept override {
        if (startError_ != 0)
            return startError_;
        start_ = Clock::now();
        transferred_ = 0;
        return 0;
    }
    // Nothing is queued: the clock starts afresh with start().
    int pause() noexcept override { return 0; }
    int channels() const noexcept override { return channels_; }
    int latency() const noexcept override { return latency_; }

    // An output plays one block while the next is handed over.
    int write(const float* const* source, int numFrames) noexcept override {
        const int status = waitUntil(transferred_);
        if (status != 0)
            return status;
        transferred_ += numFrames;
        if (tap_)
            tap_(source, channels_, numFrames);
        return 0;
    }

    // An input hands over a block once it has been recorded.
    int read(float* const* destinations, int numDestinations, int numFrames) noexcept override {
        const int status = waitUntil(transferred_ + numFrames);
        if (status != 0)
            return status;
        transferred_ += numFrames;
        const int count = std::min(numDestinations, channels_);
        if (source_) {
            source_(destinations, count, numFrames);
            return 0;
        }
        for (int c = 0; c < count; ++c)
            if (destinations[c] != nullptr)
                std::fill(destinations[c], destinations[c] + numFrames, 0.0f);
        return 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    int waitUntil(std::int64_t frame) noexcept {
        for (;;) {
            if (wake_.stopRequested())
                return kStopped;
            if (!present_->load())
                return -ENODEV;
            const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count() * rate_;
            if (elapsed >= double(frame))
                return 0;
            const double waitMs = std::ceil((double(frame) - elapsed) / rate_ * 1000.0);
            pollfd wake{wake_.descriptor(), POLLIN, 0};
            ::poll(&wake, 1, int(std::min(waitMs, double(kLongestWaitMs))));
        }
    }

    const std::shared_ptr<std::atomic<bool>> present_;
    const coreaudio::IoWake& wake_;
    const int latency_;
    const int startError_;
    const nullaudio::OutputTap tap_;
    const nullaudio::InputSource source_;
    int channels_ = 0;
    double rate_ = 48000.0;
    Clock::time_point start_ = Clock::now();
    std::int64_t transferred_ = 0;
};

class NullBackend final : public coreaudio::PcmBackend {
public:
    String typeName() const override { return kTypeName; }

    std::vector<DeviceId> allDevices() override {
        std::lock_guard lock(table().mutex);
        std::vector<DeviceId> ids;
        for (const auto& record : table().records)
            ids.push_back(record.device.identifier);
        return ids;
    }

    DeviceId defaultDevice(bool output) override {
        std::lock_guard lock(table().mutex);
        const String& identifier = output ? table().defaultOutput : table().defaultInput;
        const Record* record = table().find(identifier);
        const bool usable =
            record != nullptr && (output ? record->device.outputChannels : record->device.inputChannels) > 0;
        return usable ? identifier : DeviceId();
    }

    String defaultIdentity(bool output) override { return defaultDevice(output); }

    DeviceId findDevice(const String& identifier) override {
        std::lock_guard lock(table().mutex);
        return table().find(identifier) != nullptr ? identifier : DeviceId();
    }

    String deviceString(const DeviceId& device, coreaudio::Selector selector) override {
        if (selector == coreaudio::Selector::deviceUid)
            return device;
        return read(
            device, [](const VirtualDevice& d) { return d.name; }, String());
    }

    int channelCount(const DeviceId& device, bool output) override {
        return read(
            device, [output](const VirtualDevice& d) { return output ? d.outputChannels : d.inputChannels; }, 0);
    }

    std::vector<coreaudio::RateRange> nominalRateRanges(const DeviceId& device) override {
        return read(
            device,
            [](const VirtualDevice& d) {
                std::vector<coreaudio::RateRange> ranges;
                for (const auto& [low, high] : d.rateRanges)
                    ranges.push_back({low, high});
                return ranges;
            },
            std::vector<coreaudio::RateRange>{});
    }

    coreaudio::BufferRange bufferRange(const DeviceId& device) override {
        return read(
            device,
            [](const VirtualDevice& d) {
                return coreaudio::BufferRange{double(d.minBufferSize), double(d.maxBufferSize)};
            },
            coreaudio::BufferRange{});
    }

    double nominalRate(const DeviceId& device) override {
        return read(
            device, [](const VirtualDevice& d) { return d.nominalRate; }, 0.0);
    }

    bool writeNominalRate(const DeviceId& device, double rate) override {
        return change(device, [rate](VirtualDevice& d) { d.nominalRate = rate; });
    }

    int currentBufferFrames(const DeviceId& device) override {
        return read(
            device, [](const VirtualDevice& d) { return d.bufferSize; }, 0);
    }

    bool writeBufferFrames(const DeviceId& device, int frames) override {
        return change(device, [frames](VirtualDevice& d) { d.bufferSize = frames; });
    }

    AudioWorkgroup deviceWorkgroup(const DeviceId&) override { return {}; }

    std::unique_ptr<coreaudio::PcmStream> openStream(const DeviceId& device, bool output, const coreaudio::IoWake& wake,
                                                     int& error) override {
        std::lock_guard lock(table().mutex);
        const Record* record = table().find(device);
        if (record == nullptr) {
            error = -ENODEV;
            return nullptr;
        }
        error = 0;
        return std::make_unique<NullStream>(*record, output, wake, table().tap, table().source);
    }

private:
    template <typename Function, typename Value>
    Value read(const DeviceId& device, Function&& function, Value fallback) {
        std::lock_guard lock(table().mutex);
        const Record* record = table().find(device);
        return record != nullptr ? function(record->device) : fallback;
    }

    template <typename Function>
    bool change(const DeviceId& device, Function&& function) {
        std::lock_guard lock(table().mutex);
        Record* record = table().find(device);
        if (record != nullptr)
            function(record->device);
        return record != nullptr;
    }
};

}  // namespace

namespace nullaudio {

void setDevices(std::vector<VirtualDevice> devices, const String& defaultOutput, const String& defaultInput) {
    std::lock_guard lock(table().mutex);
    std::vector<Record> records;
    for (auto& device : devices) {
        Record record;
        if (const Record* existing = table().find(device.identifier))
            record.present = existing->present;  // a device that stays keeps its streams
        record.device = std::move(device);
        records.push_back(std::move(record));
    }
    for (auto& old : table().records)
        if (std::none_of(records.begin(), records.end(), [&](const Record& r) { return r.present == old.present; }))
            old.present->store(false);
    table().records = std::move(records);
    table().defaultOutput = defaultOutput;
    table().defaultInput = defaultInput;
}

std::vector<VirtualDevice> getDevices() {
    std::lock_guard lock(table().mutex);
    std::vector<VirtualDevice> devices;
    for (const auto& record : table().records)
        devices.push_back(record.device);
    return devices;
}

void removeDevice(const String& identifier) {
    std::lock_guard lock(table().mutex);
    std::erase_if(table().records, [&](const Record& record) {
        if (record.device.identifier != identifier)
            return false;
        record.present->store(false);
        return true;
    });
}

void setDefaultDevices(const String& defaultOutput, const String& defaultInput) {
    std::lock_guard lock(table().mutex);
    table().defaultOutput = defaultOutput;
    table().defaultInput = defaultInput;
}

void setOutputTap(OutputTap tap) {
    std::lock_guard lock(table().mutex);
    table().tap = std::move(tap);
}

void setInputSource(InputSource source) {
    std::lock_guard lock(table().mutex);
    table().source = std::move(source);
}

void reset() {
    std::lock_guard lock(table().mutex);
    table().resetLocked();
}

}  // namespace nullaudio

namespace coreaudio {

std::shared_ptr<PcmBackend> nullBackend() {
    static const std::shared_ptr<PcmBackend> backend = std::make_shared<NullBackend>();
    return backend;
}

}  // namespace coreaudio

}  // namespace morvel
