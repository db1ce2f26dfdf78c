#include "framework/gui/MouseInputState.h"

#include <algorithm>

namespace morvel {

MouseInputState& MouseInputState::get() {
    static MouseInputState state;
    return state;
}

void MouseInputState::componentRemoved(const Component* component) {
    bool forgot = false;
    auto forget = [component, &forgot](Component::SafePointer<Component>& p) {
        Component* c = p.getComponent();
        if (c != nullptr && (c == component || component->isParentOf(c))) {
            p = nullptr;
            forgot = true;
        }
    };
    forget(componentUnderMouse);
    forget(componentHoldingButton);
    if (forgot)
        activity();
}

void MouseInputState::peerRemoved(const ComponentPeer* peer) {
    bool forgot = false;
    auto forget = [peer, &forgot](Component::SafePointer<Component>& p) {
        Component* c = p.getComponent();
        if (c != nullptr && c->getPeer() == peer) {
            p = nullptr;
            forgot = true;
        }
    };
    forget(componentUnderMouse);
    forget(componentHoldingButton);
    if (forgot)
        activity();
}

void MouseInputState::addWatcher(Watcher* watcher) {
    if (std::find(watchers_.begin(), watchers_.end(), watcher) == watchers_.end())
        watchers_.push_back(watcher);
}

void MouseInputState::removeWatcher(Watcher* watcher) {
    std::erase(watchers_, watcher);
}

void MouseInputState::activity() {
    const std::vector<Watcher*> told = watchers_;
    for (Watcher* watcher : told)
        if (std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end())
            watcher->mouseActivity();
}

}  // namespace morvel
