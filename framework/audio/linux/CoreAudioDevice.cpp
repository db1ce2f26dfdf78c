#include "framework/audio/linux/CoreAudioDevice.h"

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include "framework/audio/linux/internal/Backends.h"
#include "framework/audio/linux/internal/CoreAudioHelpers.h"
#include "framework/audio/linux/internal/CoreAudioIO.h"
#include "framework/audio/linux/internal/ListenerQueue.h"
#include "framework/core/Saturating.h"
#include "framework/system/Thread.h"

namespace morvel {

namespace {

using namespace coreaudio;

constexpr const char* kListenerQueueName = "morvel.coreaudio.listener";
constexpr const char* kOutputThreadName = "coreaudio.out";
constexpr const char* kInputThreadName = "coreaudio.in";
constexpr int kMinScratchFrames = 4096;
// The FIFO between two devices holds this many scratch lengths.
constexpr int kFifoScratchLengths = 4;

bool withinRange(const BufferRange& range, int frames) {
    return double(frames) >= range.minimum && double(frames) <= range.maximum;
}

class CoreAudioDevice final : public AudioIODevice, private FaultSink {
public:
    explicit CoreAudioDevice(std::shared_ptr<PcmBackend> backend)
        : backend_(std::move(backend)), queue_(kListenerQueueName, [this](bool secondPassed) {
              checkFaults();
              if (secondPassed)
                  checkDefaults();
          }) {}

    ~CoreAudioDevice() override { close(); }

    String getTypeName() const override { return backend_->typeName(); }

    bool open(const AudioDeviceSetup& setup, AudioIODeviceCallback* callback, String& error) override {
        close();
        std::lock_guard lock(mutex_);
        setup_ = setup;
        callback_ = callback;
        followDefaultOutput_ = setup.outputDevice.isEmpty() && setup.outputChannels >= 1;
        followDefaultInput_ = setup.inputDevice.isEmpty() && setup.inputChannels >= 1;
        const String failure = build();
        if (failure.isEmpty()) {
            closed_ = false;
            return true;
        }
        teardown();
        // The callback heard that the stream was about to start; it hears that it did not.
        announceStopped();
        error = failure;
        return false;
    }

    void close() override {
        bool tellCallback = false;
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            closed_ = true;
            teardown();
            tellCallback = std::exchange(announced_, false);
        }
        // No listener check runs once this returns.
        queue_.sync();
        if (tellCallback && callback_ != nullptr)
            callback_->audioDeviceStopped();
    }

    bool isRunning() const override { return running_.load(std::memory_order_acquire); }

    void wakeFromIdle() override { wake_.requestResume(); }

    AudioStreamInfo getStreamInfo() const override {
        std::lock_guard lock(mutex_);
        return info_;
    }

private:
    // Called with the mutex held; any failure returns at once and leaves cleaning up to the
    // caller.
    String build() {
        teardown();
        // Taken first, so that a build that fails for want of a default is not retried until
        // the default changes again.
        outputIdentity_ = followDefaultOutput_ ? backend_->defaultIdentity(true) : String();
        inputIdentity_ = followDefaultInput_ ? backend_->defaultIdentity(false) : String();
        const bool wantsOutput = setup_.outputChannels >= 1;
        const bool wantsInput = setup_.inputChannels >= 1;
        outputId_ = wantsOutput ? findOrDefault(setup_.outputDevice, true) : DeviceId();
        inputId_ = wantsInput ? findOrDefault(setup_.inputDevice, false) : DeviceId();
        if (wantsOutput && outputId_.isEmpty())
            return setup_.outputDevice.isEmpty() ? "no audio output device found" : "audio output device not found";
        if (wantsInput && inputId_.isEmpty())
            return setup_.inputDevice.isEmpty() ? "no audio input device found" : "audio input device not found";
        if (outputId_.isEmpty() && inputId_.isEmpty())
            return "no channels requested";

        const bool hasOutput = !outputId_.isEmpty();
        const bool hasInput = !inputId_.isEmpty();
        const int outputs = hasOutput ? std::min(backend_->channelCount(outputId_, true), setup_.outputChannels) : 0;
        const int inputs = hasInput ? std::min(backend_->channelCount(inputId_, false), setup_.inputChannels) : 0;
        if (wantsOutput && outputs <= 0)
            return "the output device has no output channels";
        if (wantsInput && inputs <= 0)
            return "the input device has no input channels";

        const DeviceId& reference = hasOutput ? outputId_ : inputId_;
        const bool twoDevices = hasOutput && hasInput && outputId_ != inputId_;
        if (setup_.sampleRate > 0.0) {
            if (hasOutput)
                setNominalRate(*backend_, outputId_, setup_.sampleRate);
            if (hasInput && inputId_ != outputId_)
                setNominalRate(*backend_, inputId_, setup_.sampleRate);
        }
        const double rate = backend_->nominalRate(reference);
        if (twoDevices) {
            const std::int64_t inputRate = roundToInt64(backend_->nominalRate(inputId_));
            const std::int64_t streamRate = roundToInt64(rate);
            if (inputRate != streamRate)
                return fmt::format("the input and output devices run at different sample rates ({} vs {} Hz)",
                                   inputRate, streamRate);
        }

        if (setup_.bufferSize >= 1) {
            // A size outside a device's range is not an error: the stream runs at the device's.
            if (hasOutput && withinRange(backend_->bufferRange(outputId_), setup_.bufferSize))
                backend_->writeBufferFrames(outputId_, setup_.bufferSize);
            if (hasInput && inputId_ != outputId_ && withinRange(backend_->bufferRange(inputId_), setup_.bufferSize))
                backend_->writeBufferFrames(inputId_, setup_.bufferSize);
        }
        frames_ = backend_->currentBufferFrames(reference);
        scratchLength_ = 2 * frames_ > kMinScratchFrames ? 2 * frames_ : kMinScratchFrames;
        sameDevice_ = hasOutput && outputId_ == inputId_;
        io_.prepare(inputs, outputs, scratchLength_);
        io_.callback = callback_;
        io_.faults = this;

        int status = 0;
        if (hasOutput) {
            outputUnit_ = backend_->openStream(outputId_, true, wake_, status);
            if (outputUnit_ == nullptr)
                return osError("selecting the output device", status);
            if (sameDevice_) {
                sameDeviceInput_ = backend_->openStream(outputId_, false, wake_, status);
                if (sameDeviceInput_ == nullptr)
                    return osError("enabling audio input", status);
            }
            if ((status = outputUnit_->setFormat(outputs, rate, frames_)) != 0)
                return osError("setting the output format", status);
            if (sameDevice_ && (status = sameDeviceInput_->setFormat(inputs, rate, frames_)) != 0)
                return osError("setting the input format", status);
            if ((status = outputUnit_->installCallback()) != 0 ||
                (sameDevice_ && (status = sameDeviceInput_->installCallback()) != 0))
                return osError("installing the render callback", status);
            linked_ = sameDevice_ && outputUnit_->linkTo(*sameDeviceInput_);
            prepareOutputBuffers(outputUnit_->channels());
        }
        if (hasInput && !sameDevice_) {
            inputUnit_ = backend_->openStream(inputId_, false, wake_, status);
            if (inputUnit_ == nullptr)
                return osError("selecting the input device", status);
            if ((status = inputUnit_->setFormat(inputs, rate, frames_)) != 0)
                return osError("setting the input format", status);
            if ((status = inputUnit_->installCallback()) != 0)
                return osError("installing the input callback", status);
            io_.fifo.prepare(inputs, kFifoScratchLengths * scratchLength_);
        }
        io_.output = outputUnit_.get();
        io_.sameDeviceInput = sameDeviceInput_.get();
        io_.separateInput = inputUnit_.get();

        AudioStreamInfo info;
        info.typeName = backend_->typeName();
        if (hasOutput) {
            info.outputDeviceId = backend_->deviceString(outputId_, Selector::deviceUid);
            info.outputDeviceName = backend_->deviceString(outputId_, Selector::objectName);
            info.outputLatency = frames_ + outputUnit_->latency();
        }
        if (hasInput) {
            info.inputDeviceId = backend_->deviceString(inputId_, Selector::deviceUid);
            info.inputDeviceName = backend_->deviceString(inputId_, Selector::objectName);
            info.inputLatency = frames_ + (sameDevice_ ? sameDeviceInput_ : inputUnit_)->latency();
        }
        info.sampleRate = rate;
        info.bufferSize = frames_;
        info.requestedBufferSizeMet = setup_.bufferSize > 0 && setup_.bufferSize == frames_;
        info.inputChannels = inputs;
        info.outputChannels = outputs;
        info.workgroup = backend_->deviceWorkgroup(reference);
        info_ = std::move(info);

        callback_->audioDeviceAboutToStart(info_);
        announced_ = true;

        for (PcmStream* unit : {inputUnit_.get(), sameDeviceInput_.get(), outputUnit_.get()})
            if (unit != nullptr && (status = unit->prepare()) != 0)
                return osError("AudioUnitInitialize", status);

        if (inputUnit_ != nullptr) {
            if ((status = inputUnit_->start()) != 0)
                return osError("starting audio", status);
            if (!launch(inputThread_, kInputThreadName, [this] { runInput(); }))
                return osError("starting audio", -EAGAIN);
        }
        if (outputUnit_ != nullptr) {
            // Linked, the input starts with the output.
            if (sameDevice_ && !linked_ && (status = sameDeviceInput_->start()) != 0)
                return osError("starting audio", status);
            if ((status = outputUnit_->start()) != 0)
                return osError("starting audio", status);
            if (!launch(outputThread_, kOutputThreadName, [this] { runOutput(); }))
                return osError("starting audio", -EAGAIN);
        }
        running_.store(true, std::memory_order_release);
        return {};
    }

    DeviceId findOrDefault(const String& name, bool output) {
        return name.isEmpty() ? backend_->defaultDevice(output) : backend_->findDevice(name);
    }

    void prepareOutputBuffers(int channels) {
        outputStorage_.assign(std::size_t(channels), std::vector<float>(std::size_t(frames_), 0.0f));
        outputBuffers_.clear();
        outputPointers_.clear();
        for (auto& channel : outputStorage_) {
            outputBuffers_.push_back({channel.data(), frames_});
            outputPointers_.push_back(channel.data());
        }
    }

    bool launch(std::unique_ptr<Thread>& thread, const char* name, std::function<void()> body) {
        const double periodMs = info_.sampleRate > 0.0 ? 1000.0 * frames_ / info_.sampleRate : 10.0;
        try {
            thread = Thread::launch(name, [periodMs, body = std::move(body)] {
                // SCHED_FIFO where the process may use it.
                if (!Thread::setCurrentThreadRealtime({periodMs, periodMs / 2.0}))
                    Thread::setCurrentThreadPriority(Thread::Priority::highest);
                body();
            });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // The output's I/O thread.
    void runOutput() noexcept {
        // An input's thread goes on recording whatever the output does, so only an output on
        // its own idles.
        const bool mayIdle = io_.sameDeviceInput == nullptr && io_.separateInput == nullptr;
        for (;;) {
            renderOutput(io_, outputBuffers_, frames_);
            int status = outputUnit_->write(outputPointers_.data(), frames_);
            if (status == 0 && mayIdle)
                status = idleIfAllowed();
            if (status == PcmStream::kStopped)
                return;
            if (status < 0) {
                reportFault(true, status);
                return;
            }
        }
    }

    // Output thread, after a block: while the callback allows it, the stream stops and the
    // thread sleeps until a wake, then starts afresh. 0, kStopped or an error.
    int idleIfAllowed() noexcept {
        // Cleared before the question, so that a wake that follows the answer is not lost.
        wake_.clearResume();
        if (!io_.callback->audioDeviceMayIdle())
            return 0;
        int status = outputUnit_->pause();
        if (status != 0)
            return status;
        if (!wake_.waitForResume())
            return PcmStream::kStopped;
        if ((status = outputUnit_->prepare()) != 0)
            return status;
        return outputUnit_->start();
    }

    // The separate input's I/O thread.
    void runInput() noexcept {
        for (;;) {
            const int status = captureInput(io_, frames_);
            if (status == PcmStream::kStopped)
                return;
            if (status < 0) {
                reportFault(false, status);
                return;
            }
        }
    }

    // With the mutex held.
    void teardown() {
        wake_.requestStop();
        outputThread_.reset();
        inputThread_.reset();
        wake_.reset();
        io_.output = io_.sameDeviceInput = io_.separateInput = nullptr;
        outputUnit_.reset();
        sameDeviceInput_.reset();
        inputUnit_.reset();
        linked_ = false;
        running_.store(false, std::memory_order_release);
        outputFault_.store(0);
        inputFault_.store(0);
    }

    // With the mutex held: a start notice gets exactly one stop notice.
    void announceStopped() {
        if (std::exchange(announced_, false) && callback_ != nullptr)
            callback_->audioDeviceStopped();
    }

    void rebuild() {
        String failure;
        AudioStreamInfo info;
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            retryPending_ = false;
            teardown();
            announceStopped();
            failure = build();
            if (!failure.isEmpty()) {
                teardown();
                announceStopped();
            }
            info = info_;
        }
        if (changeCallback)
            changeCallback(info, failure);
    }

    void reportFault(bool output, int error) noexcept override {
        (output ? outputFault_ : inputFault_).store(error);
        queue_.notify();
    }

    // Listener thread: what the I/O threads could not recover from.
    void checkFaults() {
        const int outputFault = outputFault_.exchange(0);
        const int inputFault = inputFault_.exchange(0);
        if (outputFault == 0 && inputFault == 0)
            return;
        const bool outputLost = outputFault == -ENODEV;
        if (!outputLost && inputFault != -ENODEV) {
            // Anything else is retried with a fresh build at the next second.
            std::lock_guard lock(mutex_);
            retryPending_ = !closed_;
            return;
        }
        String name;
        bool tellCallback = false;
        {
            std::lock_guard lock(mutex_);
            // A followed default is rebuilt once the system has another one.
            if (closed_ || (outputLost ? followDefaultOutput_ : followDefaultInput_))
                return;
            name = outputLost ? info_.outputDeviceName : info_.inputDeviceName;
            teardown();
            tellCallback = std::exchange(announced_, false);
        }
        const String message = "audio device \"" + name + "\" was disconnected";
        if (tellCallback && callback_ != nullptr)
            callback_->audioDeviceStopped();
        const AudioStreamInfo info = getStreamInfo();
        if (changeCallback)
            changeCallback(info, message);
    }

    // Listener thread, once a second: the defaults followed, and a retry after a failure.
    void checkDefaults() {
        bool followOutput = false;
        bool followInput = false;
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            followOutput = followDefaultOutput_;
            followInput = followDefaultInput_;
        }
        const String outputIdentity = followOutput ? backend_->defaultIdentity(true) : String();
        const String inputIdentity = followInput ? backend_->defaultIdentity(false) : String();
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            changed = retryPending_ || (followOutput && outputIdentity != outputIdentity_) ||
                      (followInput && inputIdentity != inputIdentity_);
        }
        if (changed)
            rebuild();
    }

    const std::shared_ptr<PcmBackend> backend_;
    mutable std::mutex mutex_;  // guards open, close, rebuild, the stream info and the flags
    DeviceId outputId_;
    DeviceId inputId_;
    String outputIdentity_;  // of the defaults followed, when built
    String inputIdentity_;
    std::unique_ptr<PcmStream> outputUnit_;
    std::unique_ptr<PcmStream> sameDeviceInput_;
    std::unique_ptr<PcmStream> inputUnit_;
    bool sameDevice_ = false;
    bool linked_ = false;
    bool closed_ = true;
    bool followDefaultOutput_ = false;
    bool followDefaultInput_ = false;
    bool announced_ = false;  // the callback heard a start and no stop since
    bool retryPending_ = false;
    std::atomic<bool> running_{false};
    int scratchLength_ = kMinScratchFrames;
    int frames_ = 0;
    AudioDeviceSetup setup_;
    AudioIODeviceCallback* callback_ = nullptr;
    AudioStreamInfo info_;
    IoState io_;
    std::vector<std::vector<float>> outputStorage_;
    std::vector<IoBuffer> outputBuffers_;
    std::vector<const float*> outputPointers_;
    IoWake wake_;
    std::atomic<int> outputFault_{0};
    std::atomic<int> inputFault_{0};
    std::unique_ptr<Thread> outputThread_;
    std::unique_ptr<Thread> inputThread_;
    // Last: its thread calls into everything above.
    ListenerQueue queue_;
};

class CoreAudioDeviceType final : public AudioIODeviceType {
public:
    explicit CoreAudioDeviceType(std::shared_ptr<PcmBackend> backend) : backend_(std::move(backend)) {}

    String getTypeName() const override { return backend_->typeName(); }

    void scanForDevices() override {
        const DeviceId defaultOutput = backend_->defaultDevice(true);
        const DeviceId defaultInput = backend_->defaultDevice(false);
        std::vector<AudioDeviceInfo> outputs;
        std::vector<AudioDeviceInfo> inputs;
        for (const auto& device : backend_->allDevices()) {
            const AudioDeviceInfo info = describe(*backend_, device, defaultOutput, defaultInput);
            if (info.outputChannels > 0)
                outputs.push_back(info);
            if (info.inputChannels > 0)
                inputs.push_back(info);
        }
        std::lock_guard lock(mutex_);
        outputs_ = std::move(outputs);
        inputs_ = std::move(inputs);
        scanned_ = true;
    }

    std::vector<AudioDeviceInfo> getOutputDevices() override { return list(outputs_); }
    std::vector<AudioDeviceInfo> getInputDevices() override { return list(inputs_); }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    std::unique_ptr<AudioIODevice> createDevice() override { return std::make_unique<CoreAudioDevice>(backend_); }

private:
    std::vector<AudioDeviceInfo> list(const std::vector<AudioDeviceInfo>& devices) {
        bool scanned = false;
        {
            std::lock_guard lock(mutex_);
            scanned = scanned_;
        }
        if (!scanned)
            scanForDevices();
        std::lock_guard lock(mutex_);
        return devices;
    }

    const std::shared_ptr<PcmBackend> backend_;
    std::mutex mutex_;
    std::vector<AudioDeviceInfo> outputs_;
    std::vector<AudioDeviceInfo> inputs_;
    bool scanned_ = false;
};

}  // namespace

std::unique_ptr<AudioIODevice> createCoreAudioDevice() {
    return std::make_unique<CoreAudioDevice>(alsaBackend());
}

std::vector<std::unique_ptr<AudioIODeviceType>> AudioIODeviceType::createAll() {
    std::vector<std::unique_ptr<AudioIODeviceType>> types;
    types.push_back(std::make_unique<CoreAudioDeviceType>(alsaBackend()));
    types.push_back(std::make_unique<CoreAudioDeviceType>(nullBackend()));
    return types;
}

}  // namespace morvel
