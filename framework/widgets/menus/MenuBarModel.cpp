/*
 * Keeps the listeners of a menu bar model and routes chosen items. Changes and invocations both
 * reach the listeners through callListeners, which registers its position in runningPositions_ so
 * that removeListener can correct it while the loop runs.
 */
#include "framework/widgets/menus/MenuBarModel.h"

#include <algorithm>

#include "framework/widgets/menus/NativeMenuBar.h"

namespace morvel {

MenuBarModel::~MenuBarModel() {
    // No update may fire on a half-destroyed model, and NativeMenuBar has to drop its pointer to
    // it.
    cancelPendingUpdate();
    NativeMenuBar::modelDestroyed(this);
}

void MenuBarModel::addListener(Listener* listener) {
    if (listener != nullptr && !hasListener(listener))
        listeners_.push_back(listener);
}

void MenuBarModel::removeListener(Listener* listener) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end())
        return;
    // With A, B and C and B being called, the position is 2; removing A or B makes it 1, where C
    // now stands, while removing C leaves it at 2 and ends the loop.
    const std::size_t removed = std::size_t(it - listeners_.begin());
    listeners_.erase(it);
    // A running loop past the removed entry steps back with it.
    for (std::size_t* position : runningPositions_)
        if (*position > removed)
            --*position;
}

bool MenuBarModel::hasListener(const Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

template <class Call>
void MenuBarModel::callListeners(Call call) {
    std::size_t position = 0;
    // Nested loops each add their own position, so one removal corrects them all; the address is
    // of a local and has to be erased before returning.
    runningPositions_.push_back(&position);
    // The position is that of the next listener; a removal before it moves it back.
    while (position < listeners_.size()) {
        Listener* listener = listeners_[position++];
        call(*listener);
    }
    std::erase(runningPositions_, &position);
}

void MenuBarModel::handleAsyncUpdate() {
    callListeners([this](Listener& l) { l.menuBarItemsChanged(this); });
}

void MenuBarModel::invokeItem(const PopupMenu::Item& item, int topLevelIndex) {
    if (!item.isSelectable())
        return;
    // An action wins over the id; the listeners get the id either way, even when it is 0.
    if (item.action)
        item.action();
    else if (item.id != 0)
        menuItemSelected(item.id, topLevelIndex);
    else
        return;
    callListeners([&](Listener& l) { l.menuItemInvoked(this, item.id, topLevelIndex); });
}

const PopupMenu::Item* MenuBarModel::findItemWithID(const PopupMenu& menu, int itemId) {
    // 0 marks an item without an id, so it must not match.
    if (itemId == 0)
        return nullptr;
    for (const PopupMenu::Item& item : menu.getItems()) {
        if (item.subMenu != nullptr) {
            if (const PopupMenu::Item* found = findItemWithID(*item.subMenu, itemId))
                return found;
        } else if (item.id == itemId && !item.isSeparator && !item.isSectionHeader) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace morvel
