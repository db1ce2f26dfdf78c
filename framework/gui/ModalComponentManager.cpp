#include "framework/gui/ModalComponentManager.h"

#include <algorithm>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativePlatform.h"
#include "framework/system/MessageLoop.h"

namespace morvel {

namespace {

using EntryPtr = std::shared_ptr<ModalComponentManager::Entry>;

bool alive(const EntryPtr& e) {
    return e->component.getComponent() != nullptr;
}

// Whether the owner chain of c's window (at most the step limit) reaches `closing`.
bool ownerChainReaches(const Component* c, const Component* closing) {
    const Component* top = c->getTopLevelComponent();
    for (int step = 0; top != nullptr && step <= ModalComponentManager::kMaxOwnerSteps; ++step) {
        if (top == closing)
            return true;
        const ComponentPeer* peer = top->getPeer();
        const Component* owner = peer != nullptr ? peer->getOwnerComponent() : nullptr;
        top = owner != nullptr ? owner->getTopLevelComponent() : nullptr;
    }
    return false;
}

// A window component's own native window shows whether it is modal.
void markWindowModal(const Component* c, bool modal) {
    if (c != nullptr && c->getParentComponent() == nullptr)
        if (ComponentPeer* peer = c->getPeer())
            peer->setModal(modal);
}

}  // namespace

ModalComponentManager& ModalComponentManager::getInstance() {
    static ModalComponentManager manager;
    return manager;
}

EntryPtr ModalComponentManager::findEntry(const Component* identity) const {
    for (const EntryPtr& e : entries_)
        if (e->identity == identity)
            return e;
    return nullptr;
}

void ModalComponentManager::remove(const EntryPtr& entry) {
    std::erase(entries_, entry);
    markWindowModal(entry->component.getComponent(), false);
    showLastingModals();
}

void ModalComponentManager::showLastingModals() {
    const bool shown =
        std::any_of(entries_.begin(), entries_.end(), [](const EntryPtr& e) { return alive(e) && !e->cancelHandler; });
    if (shown == lastingShown_)
        return;
    lastingShown_ = shown;
    NativePlatform::get().setModalShown(shown);
}

void ModalComponentManager::startModal(Component* component, std::function<void(int)> callback,
                                       bool deleteWhenDismissed) {
    if (component == nullptr || isModal(component))
        return;
    auto entry = std::make_shared<Entry>();
    entry->component = component;
    entry->identity = component;
    entry->callback = std::move(callback);
    entry->deleteWhenDismissed = deleteWhenDismissed;
    entries_.push_back(std::move(entry));
    markWindowModal(component, true);
    showLastingModals();
}

void ModalComponentManager::endModal(const Component* component, int returnValue) {
    const EntryPtr entry = findEntry(component);
    if (entry == nullptr)
        return;
    remove(entry);
    MessageLoop::getInstance().callAsync([entry, returnValue] {
        // Out of view first: the callback may wait for the user (a file panel) in a nested
        // loop, whose paints must not show the dismissed box.
        if (Component* c = entry->component.getComponent(); c != nullptr && entry->deleteWhenDismissed)
            c->setVisible(false);
        if (entry->callback)
            entry->callback(returnValue);
        if (entry->deleteWhenDismissed)
            delete entry->component.getComponent();
    });
}

bool ModalComponentManager::isModal(const Component* component) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [component](const EntryPtr& e) { return e->identity == component && alive(e); });
}

int ModalComponentManager::getNumModalComponents() const {
    return int(std::count_if(entries_.begin(), entries_.end(), alive));
}

Component* ModalComponentManager::getModalComponent(int index) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (Component* c = (*it)->component.getComponent(); c != nullptr && index-- == 0)
            return c;
    return nullptr;
}

Component* ModalComponentManager::getModalScopeOf(const Component* component) {
    if (component == nullptr)
        return nullptr;
    const Component* top = component->getTopLevelComponent();
    for (int step = 0;; ++step) {
        const ComponentPeer* peer = top->getPeer();
        if (peer == nullptr)
            return nullptr;
        const Component* owner = peer->getOwnerComponent();
        if (owner == nullptr)
            return peer->isChildView() ? const_cast<Component*>(top) : nullptr;
        if (step == kMaxOwnerSteps)
            return nullptr;
        top = owner->getTopLevelComponent();
    }
}

Component* ModalComponentManager::getModalComponentFor(const Component* component) const {
    if (component == nullptr || entries_.empty())
        return nullptr;
    const Component* scope = getModalScopeOf(component);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Component* c = (*it)->component.getComponent();
        if (c != nullptr && c->isShowing() && getModalScopeOf(c) == scope)
            return c;
    }
    return nullptr;
}

void ModalComponentManager::setCancelHandler(const Component* component, std::function<void(bool)> handler) {
    if (const EntryPtr entry = findEntry(component))
        entry->cancelHandler = std::move(handler);
    showLastingModals();
}

void ModalComponentManager::cancel(const EntryPtr& entry, bool flag) {
    if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end())
        return;
    if (entry->cancelHandler) {
        const auto handler = entry->cancelHandler;
        handler(flag);
    }
    if (std::find(entries_.begin(), entries_.end(), entry) != entries_.end())
        endModal(entry->identity, 0);
}

void ModalComponentManager::windowClosing(const Component* closing, bool deleting) {
    if (closing == nullptr || entries_.empty())
        return;
    std::vector<EntryPtr> collected;
    for (const EntryPtr& e : entries_) {
        const Component* c = e->component.getComponent();
        if (c == nullptr || (deleting && c == closing))
            continue;
        if (c == closing || closing->isParentOf(c) || ownerChainReaches(c, closing))
            collected.push_back(e);
    }
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        cancel(*it, deleting);
}

void ModalComponentManager::cancelTemporaryModalsFor(const Component* component) {
    if (component == nullptr || entries_.empty())
        return;
    const Component* scope = getModalScopeOf(component);
    std::vector<EntryPtr> collected;
    for (const EntryPtr& e : entries_) {
        const Component* c = e->component.getComponent();
        if (c != nullptr && e->cancelHandler && getModalScopeOf(c) == scope)
            collected.push_back(e);
    }
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        cancel(*it, false);
}

void ModalComponentManager::componentDeleted(const Component* component) {
    const EntryPtr entry = findEntry(component);
    if (entry == nullptr)
        return;
    remove(entry);
    entry->deleteWhenDismissed = false;
    if (entry->callback)
        MessageLoop::getInstance().callAsync([entry] { entry->callback(0); });
}

void ModalComponentManager::cancelAllModalComponents() {
    while (!entries_.empty())
        endModal(entries_.back()->identity, 0);
}

}  // namespace morvel
