#pragma once
// The framework's one entry point to sound hardware: the device types, at most one open device,
// a fan-out callback through which any number of clients share its stream, the requested setup,
// the running stream's description and the last error, and the MIDI side (enabled inputs routed
// to callbacks, one default output). Every change of device or MIDI state posts one coalesced
// change message.
//
// The operations are called from one thread (the message thread); getCurrentStreamInfo and
// getLastError may be called from any. Error texts are plain lower-case phrases, empty on success.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "framework/audio/devices/AudioIODevice.h"
#include "framework/audio/devices/ChangeBroadcaster.h"
#include "framework/audio/devices/CpuLoadMeter.h"
#include "framework/audio/devices/MidiDevices.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace morvel {

struct DeviceSettings;

class AudioDeviceManager : public ChangeBroadcaster {
public:
    // The callback every device of a manager drives: the first client renders into the device's
    // buffers, each further one into scratch buffers added into them; then the test tone.
    class StreamCallback : public AudioIODeviceCallback {
    public:
        // Room for this many clients is kept, so that adding them allocates nothing.
        static constexpr int kReservedClients = 32;
        // Scratch buffers hold at least this many frames, and twice the announced block size.
        static constexpr int kMinScratchFrames = 4096;

        explicit StreamCallback(AudioDeviceManager& owner);

        // Tells a client added while a stream runs of that stream first; a client present
        // already is not added again.
        void add(AudioIODeviceCallback* client);
        // Tells a client removed while a stream runs that it stopped.
        void remove(AudioIODeviceCallback* client);
        // Whether a stream runs (between its start and stop notices).
        bool isStreamRunning() const;

        void audioDeviceIOCallback(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                   int numFrames) override;
        void audioDeviceAboutToStart(const AudioStreamInfo& info) override;
        void audioDeviceStopped() override;
        void audioDeviceError(const String& error) override;
        // When every client may, and no test tone sounds.
        bool audioDeviceMayIdle() override;

    private:
        std::vector<AudioIODeviceCallback*> copyClients() const;

        AudioDeviceManager& owner_;
        mutable std::mutex mutex_;
        std::vector<AudioIODeviceCallback*> clients_;
        std::vector<std::vector<float>> scratch_;
        std::vector<float*> scratchPointers_;
        int scratchLength_ = 0;
        std::optional<AudioStreamInfo> streamInfo_;
    };

    // Forwards the messages of every enabled input to the callbacks registered for its
    // identifier, or for every input (an empty identifier).
    class MidiRouter : public MidiInputCallback {
    public:
        // Pairs may repeat: each entry gets each message.
        void add(const String& identifier, MidiInputCallback* callback);
        // Removes every entry of the pair.
        void remove(const String& identifier, MidiInputCallback* callback);
        // On the input's thread; holds the router's lock while the callbacks run, so they must
        // not add or remove entries.
        void handleIncomingMidiMessage(MidiInputDevice* source, const MidiMessage& message) override;

    private:
        std::mutex mutex_;
        std::vector<std::pair<String, MidiInputCallback*>> entries_;
        const String noDevice_ = String();  // the identifier of a message without a device
    };

    AudioDeviceManager();
    ~AudioDeviceManager() override;

    const std::vector<std::unique_ptr<AudioIODeviceType>>& getAvailableDeviceTypes();
    AudioIODeviceType* findType(const String& name);
    String getCurrentAudioDeviceType() const { return currentTypeName_; }
    AudioIODeviceType* getCurrentDeviceTypeObject();
    // False for a name that no type has; true and nothing changed for the current one.
    // Otherwise closes the device, forgets the device names and opens the last setup again
    // when asked to.
    bool setCurrentAudioDeviceType(const String& name, bool openDevice);

    // Opens the given channels on the default devices, or the preferred setup, or what the
    // saved settings ask for; with selectDefaultOnFailure, a failed particular request is tried
    // once more with the defaults. Posts a change message.
    String initialise(int numInputChannels, int numOutputChannels, const Var* savedState, bool selectDefaultOnFailure,
                      const AudioDeviceSetup* preferredSetup = nullptr);
    // Closes the open device and opens one for the setup. No change message.
    String openStream(const AudioDeviceSetup& setup);
    // openStream and a change message.
    String setAudioDeviceSetup(const AudioDeviceSetup& setup);
    String restartLastAudioDevice();
    // What was asked for last, not what runs.
    AudioDeviceSetup getAudioDeviceSetup() const { return lastSetup_; }
    void closeAudioDevice();
    AudioIODevice* getCurrentAudioDevice() const { return device_.get(); }
    std::optional<AudioStreamInfo> getCurrentStreamInfo() const;
    String getLastError() const;

    std::vector<AudioDeviceInfo> getOutputDevices();
    std::vector<AudioDeviceInfo> getInputDevices();
    // Rescans every type; posts a change message only when a list changed.
    void rescanDevices();
    std::vector<double> getAvailableSampleRates();
    std::vector<int> getAvailableBufferSizes();

    void addAudioCallback(AudioIODeviceCallback* callback);
    void removeAudioCallback(AudioIODeviceCallback* callback);
    // Starts an idle stream again (see AudioIODeviceCallback::audioDeviceMayIdle).
    void wakeFromIdle();

    // Mixes one second of a 440 Hz sine at amplitude 0.25, with 20 ms fades, into the outputs.
    void playTestSound() noexcept;
    // The smoothed share of each block's duration that its processing took.
    double getCpuUsage() const noexcept { return loadMeter_.getLoad(); }

    DeviceSettings getSettings() const;

    // ---- MIDI ----
    // Enabling opens and starts the input (an input that cannot be opened is skipped).
    void setMidiInputDeviceEnabled(const String& identifier, bool enabled);
    bool isMidiInputDeviceEnabled(const String& identifier) const;
    // An empty identifier subscribes to every enabled input.
    void addMidiInputDeviceCallback(const String& identifier, MidiInputCallback* callback);
    void removeMidiInputDeviceCallback(const String& identifier, MidiInputCallback* callback);
    // An empty identifier closes the default output.
    void setDefaultMidiOutputDevice(const String& identifier);
    MidiOutputDevice* getDefaultMidiOutput() const { return defaultMidiOutput_.get(); }
    String getDefaultMidiOutputIdentifier() const { return defaultMidiOutputIdentifier_; }
    std::vector<MidiDeviceInfo> getAvailableMidiInputs() const;
    std::vector<MidiDeviceInfo> getAvailableMidiOutputs() const;

private:
    struct TestTone {
        std::atomic<bool> requested{false};
        double sampleRate = 44100.0;
        double phase = 0.0;
        std::int64_t remaining = 0;
        std::int64_t total = 0;

        void mixInto(float* const* outputs, int numOutputs, int numFrames) noexcept;
    };

    void ensureTypes();
    void onDeviceChanged(const AudioStreamInfo& info, const String& error);
    void dropStreamInfo();
    void closeDevice();
    String deviceListSignature();
    const AudioDeviceInfo* chooseOutputDevice(const std::vector<AudioDeviceInfo>& devices) const;

    std::vector<std::unique_ptr<AudioIODeviceType>> types_;
    String currentTypeName_;
    AudioDeviceSetup lastSetup_;
    std::unique_ptr<AudioIODevice> device_;
    std::unique_ptr<StreamCallback> streamCallback_;
    mutable std::mutex mutex_;  // guards streamInfo_ and lastError_
    std::optional<AudioStreamInfo> streamInfo_;
    String lastError_;
    CpuLoadMeter loadMeter_;
    TestTone testTone_;

    std::unique_ptr<MidiRouter> midiRouter_;
    std::map<String, std::unique_ptr<MidiInputDevice>> midiInputs_;
    std::unique_ptr<MidiOutputDevice> defaultMidiOutput_;
    String defaultMidiOutputIdentifier_;
};

}  // namespace morvel
