#pragma once
// The stack of modal components. Dismissing one never runs its callback at once: the
// callback is posted to the message loop, so there are no nested loops. Entries with a cancel
// handler are temporary (popup menus, call-out boxes): they go when their window loses the
// focus or closes.
#include <functional>
#include <memory>
#include <vector>

#include "framework/gui/Component.h"

namespace morvel {

class ModalComponentManager {
public:
    // Owner chains followed for the scope and for closing windows.
    static constexpr int kMaxOwnerSteps = 15;

    struct Entry {
        Component::SafePointer<Component> component;
        const Component* identity = nullptr;  // finds the entry after the component has gone
        std::function<void(int)> callback;
        std::function<void(bool)> cancelHandler;
        bool deleteWhenDismissed = false;
    };

    static ModalComponentManager& getInstance();

    // Nothing for null or for a component that already has a live entry.
    void startModal(Component* component, std::function<void(int)> callback, bool deleteWhenDismissed);
    // Removes the entry at once and posts its callback (then the deletion, when asked).
    void endModal(const Component* component, int returnValue);
    bool isModal(const Component* component) const;
    int getNumModalComponents() const;
    // Counting from the newest live entry.
    Component* getModalComponent(int index) const;
    // The owner chain's last top-level component when its peer lives in a native parent view,
    // else null (all ordinary windows share the null scope).
    static Component* getModalScopeOf(const Component* component);
    // The newest live, showing modal component of the same scope, or null.
    Component* getModalComponentFor(const Component* component) const;
    void setCancelHandler(const Component* component, std::function<void(bool)> handler);
    void cancel(const std::shared_ptr<Entry>& entry, bool flag);
    // A window leaving the desktop (deleting false) or a component being destroyed (true).
    void windowClosing(const Component* closing, bool deleting);
    // A window losing the native focus.
    void cancelTemporaryModalsFor(const Component* component);
    void componentDeleted(const Component* component);
    void cancelAllModalComponents();

private:
    std::shared_ptr<Entry> findEntry(const Component* identity) const;
    void remove(const std::shared_ptr<Entry>& entry);
    // Tells the platform whether a modal component without a cancel handler is up.
    void showLastingModals();

    std::vector<std::shared_ptr<Entry>> entries_;  // oldest first
    bool lastingShown_ = false;
};

}  // namespace morvel
