#include "framework/audio/devices/AudioDeviceManager.h"

#include <cstdlib>

#include "framework/audio/devices/DeviceSettings.h"

namespace morvel {

namespace {

constexpr const char* kNoBackend = "no audio backend available";
constexpr const char* kCouldNotOpen = "could not open the audio device";
// Names the type to start with, for hosts and tests without hardware ("Null").
constexpr const char* kTypeVariable = "MORVEL_AUDIO_TYPE";

bool asksForAnythingParticular(const AudioDeviceSetup& setup) {
    return !setup.outputDevice.isEmpty() || !setup.inputDevice.isEmpty() || setup.sampleRate > 0.0 ||
           setup.bufferSize >= 1;
}

}  // namespace

AudioDeviceManager::AudioDeviceManager()
    : streamCallback_(std::make_unique<StreamCallback>(*this)), midiRouter_(std::make_unique<MidiRouter>()) {}

AudioDeviceManager::~AudioDeviceManager() {
    closeDevice();
    dropStreamInfo();
    // Inputs first, so that none can call a destroyed router.
    midiInputs_.clear();
    defaultMidiOutput_.reset();
    defaultMidiOutputIdentifier_ = String();
    midiRouter_.reset();
    streamCallback_.reset();
    while (!types_.empty())
        types_.pop_back();
}

void AudioDeviceManager::ensureTypes() {
    if (!types_.empty())
        return;
    types_ = AudioIODeviceType::createAll();
    if (!currentTypeName_.isEmpty() || types_.empty())
        return;
    const char* wanted = std::getenv(kTypeVariable);
    currentTypeName_ =
        wanted != nullptr && findType(wanted) != nullptr ? String(wanted) : types_.front()->getTypeName();
}

const std::vector<std::unique_ptr<AudioIODeviceType>>& AudioDeviceManager::getAvailableDeviceTypes() {
    ensureTypes();
    return types_;
}

AudioIODeviceType* AudioDeviceManager::findType(const String& name) {
    ensureTypes();
    for (const auto& type : types_)
        if (type->getTypeName() == name)
            return type.get();
    return nullptr;
}

AudioIODeviceType* AudioDeviceManager::getCurrentDeviceTypeObject() {
    return findType(currentTypeName_);
}

void AudioDeviceManager::dropStreamInfo() {
    std::lock_guard lock(mutex_);
    streamInfo_.reset();
}

void AudioDeviceManager::closeDevice() {
    if (device_ == nullptr)
        return;
    device_->close();
    device_.reset();
}

bool AudioDeviceManager::setCurrentAudioDeviceType(const String& name, bool openDevice) {
    if (findType(name) == nullptr)
        return false;
    if (name == currentTypeName_)
        return true;
    closeDevice();
    dropStreamInfo();
    currentTypeName_ = name;
    lastSetup_.outputDevice = String();
    lastSetup_.inputDevice = String();
    if (openDevice)
        openStream(AudioDeviceSetup(lastSetup_));
    sendChangeMessage();
    return true;
}

String AudioDeviceManager::initialise(int numInputChannels, int numOutputChannels, const Var* savedState,
                                      bool selectDefaultOnFailure, const AudioDeviceSetup* preferredSetup) {
    ensureTypes();
    AudioDeviceSetup setup;
    setup.inputChannels = numInputChannels;
    setup.outputChannels = numOutputChannels;
    if (preferredSetup != nullptr)
        setup = *preferredSetup;

    DeviceSettings settings;
    if (savedState != nullptr && DeviceSettings::fromVar(*savedState, settings)) {
        if (!settings.deviceType.isEmpty() && findType(settings.deviceType) != nullptr)
            currentTypeName_ = settings.deviceType;
        setup = {settings.outputDevice, settings.inputDevice,   settings.sampleRate,
                 settings.bufferSize,   settings.inputChannels, settings.outputChannels};
        for (const auto& identifier : settings.midiInputs)
            setMidiInputDeviceEnabled(identifier, true);
        if (!settings.midiOutput.isEmpty())
            setDefaultMidiOutputDevice(settings.midiOutput);
    }

    if (types_.empty()) {
        std::lock_guard lock(mutex_);
        lastError_ = kNoBackend;
        return lastError_;
    }

    String result = openStream(setup);
    if (!result.isEmpty() && selectDefaultOnFailure && asksForAnythingParticular(setup)) {
        AudioDeviceSetup defaults;
        defaults.inputChannels = setup.inputChannels;
        defaults.outputChannels = setup.outputChannels;
        result = openStream(defaults);
    }
    sendChangeMessage();
    return result;
}

String AudioDeviceManager::openStream(const AudioDeviceSetup& setup) {
    closeDevice();
    dropStreamInfo();
    lastSetup_ = setup;

    AudioIODeviceType* type = getCurrentDeviceTypeObject();
    if (type == nullptr) {
        std::lock_guard lock(mutex_);
        lastError_ = kNoBackend;
        return lastError_;
    }
    auto device = type->createDevice();
    device->changeCallback = [this](const AudioStreamInfo& info, const String& error) { onDeviceChanged(info, error); };
    String error;
    if (device->open(setup, streamCallback_.get(), error)) {
        device_ = std::move(device);
        std::lock_guard lock(mutex_);
        streamInfo_ = device_->getStreamInfo();
        lastError_ = String();
        return {};
    }
    device.reset();
    std::lock_guard lock(mutex_);
    lastError_ = error.isEmpty() ? String(kCouldNotOpen) : error;
    return lastError_;
}

String AudioDeviceManager::setAudioDeviceSetup(const AudioDeviceSetup& setup) {
    String result = openStream(setup);
    sendChangeMessage();
    return result;
}

String AudioDeviceManager::restartLastAudioDevice() {
    String result = openStream(AudioDeviceSetup(lastSetup_));
    sendChangeMessage();
    return result;
}

void AudioDeviceManager::closeAudioDevice() {
    closeDevice();
    dropStreamInfo();
}

std::optional<AudioStreamInfo> AudioDeviceManager::getCurrentStreamInfo() const {
    std::lock_guard lock(mutex_);
    return streamInfo_;
}

String AudioDeviceManager::getLastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::vector<AudioDeviceInfo> AudioDeviceManager::getOutputDevices() {
    AudioIODeviceType* type = getCurrentDeviceTypeObject();
    return type != nullptr ? type->getOutputDevices() : std::vector<AudioDeviceInfo>{};
}

std::vector<AudioDeviceInfo> AudioDeviceManager::getInputDevices() {
    AudioIODeviceType* type = getCurrentDeviceTypeObject();
    return type != nullptr ? type->getInputDevices() : std::vector<AudioDeviceInfo>{};
}

String AudioDeviceManager::deviceListSignature() {
    String signature;
    for (const auto& type : types_)
        for (const auto& list : {type->getOutputDevices(), type->getInputDevices()})
            for (const auto& device : list) {
                signature += device.identifier + "\x1f" + device.name + "\x1f" +
                             String::fromNumber(device.outputChannels) + "/" + String::fromNumber(device.inputChannels);
                if (device.isDefaultOutput)
                    signature += "O";
                if (device.isDefaultInput)
                    signature += "I";
                signature += "\x1e";
            }
    return signature;
}

void AudioDeviceManager::rescanDevices() {
    ensureTypes();
    const String before = deviceListSignature();
    for (const auto& type : types_)
        type->scanForDevices();
    if (deviceListSignature() != before)
        sendChangeMessage();
}

const AudioDeviceInfo* AudioDeviceManager::chooseOutputDevice(const std::vector<AudioDeviceInfo>& devices) const {
    if (devices.empty())
        return nullptr;
    String wanted = lastSetup_.outputDevice;
    {
        // The device's listener thread may replace the stream info meanwhile.
        std::lock_guard lock(mutex_);
        if (streamInfo_.has_value())
            wanted = streamInfo_->outputDeviceId;
    }
    for (const auto& device : devices)
        if (wanted.isEmpty() ? device.isDefaultOutput : device.identifier == wanted)
            return &device;
    return &devices.front();
}

std::vector<double> AudioDeviceManager::getAvailableSampleRates() {
    const auto devices = getOutputDevices();
    const AudioDeviceInfo* device = chooseOutputDevice(devices);
    return device != nullptr ? device->sampleRates : std::vector<double>{};
}

std::vector<int> AudioDeviceManager::getAvailableBufferSizes() {
    const auto devices = getOutputDevices();
    const AudioDeviceInfo* device = chooseOutputDevice(devices);
    return device != nullptr ? device->suggestedBufferSizes() : std::vector<int>{};
}

void AudioDeviceManager::addAudioCallback(AudioIODeviceCallback* callback) {
    if (callback == nullptr)
        return;
    streamCallback_->add(callback);
    // A stream that idled for its earlier clients now has one that may want to sound.
    wakeFromIdle();
}

void AudioDeviceManager::wakeFromIdle() {
    if (device_)
        device_->wakeFromIdle();
}

void AudioDeviceManager::playTestSound() noexcept {
    testTone_.requested.store(true, std::memory_order_relaxed);
    wakeFromIdle();
}

void AudioDeviceManager::removeAudioCallback(AudioIODeviceCallback* callback) {
    if (callback != nullptr)
        streamCallback_->remove(callback);
}

void AudioDeviceManager::onDeviceChanged(const AudioStreamInfo& info, const String& error) {
    {
        std::lock_guard lock(mutex_);
        if (!error.isEmpty()) {
            streamInfo_.reset();
            lastError_ = error;
        } else {
            streamInfo_ = info;
        }
    }
    if (!error.isEmpty())
        streamCallback_->audioDeviceError(error);
    sendChangeMessage();
}

}  // namespace morvel
