#pragma once
// An object that tells its listeners it changed: any number of change messages posted from any
// thread before delivery reach each listener once, on the message thread.
#include "framework/audio/devices/BroadcastList.h"
#include "framework/system/AsyncUpdater.h"

namespace morvel {

class ChangeBroadcaster;

class ChangeListener {
public:
    virtual ~ChangeListener() = default;
    virtual void changed(ChangeBroadcaster& source) = 0;
};

class ChangeBroadcaster {
public:
    ChangeBroadcaster();
    // A message posted earlier is cancelled and then does nothing.
    virtual ~ChangeBroadcaster();
    ChangeBroadcaster(const ChangeBroadcaster&) = delete;
    ChangeBroadcaster& operator=(const ChangeBroadcaster&) = delete;

    // Message thread.
    void addChangeListener(ChangeListener* listener) { listeners_.add(listener); }
    void removeChangeListener(ChangeListener* listener) { listeners_.remove(listener); }

    // Posts one coalesced change message. Any thread.
    void sendChangeMessage() { updater_.triggerAsyncUpdate(); }
    // Calls every listener now. Message thread.
    void sendSynchronousChangeMessage();

private:
    class Updater : public AsyncUpdater {
    public:
        explicit Updater(ChangeBroadcaster& owner) : owner_(owner) {}
        void handleAsyncUpdate() override;

    private:
        ChangeBroadcaster& owner_;
    };

    Updater updater_;
    BroadcastList<ChangeListener> listeners_;
};

}  // namespace morvel
