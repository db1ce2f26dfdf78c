#pragma once
// The application's description of its menu bar: the top-level names and, asked for lazily and
// often, the PopupMenu of each. A change is announced with menuItemsChanged (coalesced into
// one menuBarItemsChanged per listener); a chosen item comes back through invokeItem.
#include <vector>

#include "framework/core/String.h"
#include "framework/system/AsyncUpdater.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace morvel {

class MenuBarModel : private AsyncUpdater {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void menuBarItemsChanged(MenuBarModel* model) = 0;
        virtual void menuItemInvoked(MenuBarModel*, int /*itemId*/, int /*topLevelIndex*/) {}
    };

    MenuBarModel() = default;
    ~MenuBarModel() override;

    // Tells every listener, in order, that the menus changed. A listener removed meanwhile is
    // not called; no other is skipped or called twice.
    void handleAsyncUpdate() override;
    virtual std::vector<String> getMenuBarNames() = 0;
    virtual PopupMenu getMenuForIndex(int topLevelIndex, const String& menuName) = 0;
    virtual void menuItemSelected(int /*itemId*/, int /*topLevelIndex*/) {}
    // True when the user starts using the bar, false when the last of its menus closed.
    virtual void menuBarActivated(bool /*isActive*/) {}

    // Appended when absent.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    bool hasListener(const Listener* listener) const;
    // Announces a change after the current message.
    void menuItemsChanged() { triggerAsyncUpdate(); }
    bool isChangePending() const { return isUpdatePending(); }

    // Runs the item's action, else menuItemSelected with its id (when not 0), then tells the
    // listeners; nothing at all for separators, section headers and disabled items.
    void invokeItem(const PopupMenu::Item& item, int topLevelIndex);
    // Depth first: a sub-menu is searched before the items after it and is never the answer.
    static const PopupMenu::Item* findItemWithID(const PopupMenu& menu, int itemId);

private:
    template <class Call>
    void callListeners(Call call);

    std::vector<Listener*> listeners_;
    std::vector<std::size_t*> runningPositions_;
};

}  // namespace morvel
