#pragma once
// The process-wide mouse record that the window peers keep up to date while they route
// native mouse events; the component layer reads it and forgets components and windows as
// they go. Watchers hear of every change, so that whoever follows the mouse needs no clock.
#include <vector>

#include "framework/graphics/geometry/Point.h"
#include "framework/gui/Component.h"

namespace morvel {

class ComponentPeer;

class MouseInputState {
public:
    // Told on the message thread as a mouse event arrives, or as a component it names goes.
    class Watcher {
    public:
        virtual ~Watcher() = default;
        virtual void mouseActivity() = 0;
    };

    static MouseInputState& get();

    Component::SafePointer<Component> componentUnderMouse;
    Component::SafePointer<Component> componentHoldingButton;  // received the mouse-down still held
    Point<float> lastScreenPosition;

    // Forgets the component and its descendants.
    void componentRemoved(const Component* component);
    // Forgets components whose top-level component's peer is the given one.
    void peerRemoved(const ComponentPeer* peer);

    // A watcher added twice is told once; one removed while others are told is not told after.
    void addWatcher(Watcher* watcher);
    void removeWatcher(Watcher* watcher);
    // Tells every watcher (the peers call it for each mouse event).
    void activity();

private:
    std::vector<Watcher*> watchers_;
};

}  // namespace morvel
