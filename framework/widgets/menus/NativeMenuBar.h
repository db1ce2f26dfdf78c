#pragma once
// The application's menu bar, mirrored from one MenuBarModel: an application menu (About, the
// settings item, Quit) and one top menu per model name. X11 has no global menu, so the state
// kept here is shown by a MenuBarComponent inside the window, and the key equivalents of the
// items ("cmd + Q" is Ctrl+Q) come through the peers' unhandled-key path, after the component
// tree (a focused text editor keeps Ctrl+C). Top menus are refilled from the model whenever one
// is about to open or a key is matched, so ticks and enabled states need no announcement.
// Hide, Hide Others, Show All, Services and the window list have no X11 counterpart.
//
// Everything is static over one process-wide state; message thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/String.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/menus/MenuBarModel.h"

namespace morvel {

// A key as the menu matches it: the key's characters and four modifier flags.
struct KeyEquivalent {
    std::string text;  // UTF-8; empty: no equivalent
    bool command = false, shift = false, option = false, control = false;
    bool operator==(const KeyEquivalent&) const = default;
};

struct NativeAppMenuOptions {
    std::function<void()> about;              // empty: a standard About box
    std::function<void()> preferences;        // empty: no settings item
    std::function<void()> quit;               // empty: quitApp
    std::vector<PopupMenu::Item> extraItems;  // after About
    String preferencesTitle = "Settings\u2026";
    String windowsMenuName = "Window";
    String applicationName;  // the application menu's title; empty: the program's file name
};

class NativeMenuBar {
public:
    struct InstalledItem {
        String title;
        String keyEquivalent;
        bool command = false, shift = false, option = false, control = false;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        bool hasSubmenu = false;
    };

    // One item of a filled menu: as shown, with the tag that finds its model item (0 for
    // separators, headers, sub-menus and the application menu's own items).
    struct MenuEntry {
        enum class Action { none, model, about, preferences, quit };
        InstalledItem shown;
        String shortcutText;  // how the bar writes the key ("Ctrl+Shift+K")
        std::int64_t tag = 0;
        Action action = Action::none;
        bool isHeader = false;
        std::vector<MenuEntry> subMenu;
    };

    // Told when the bar was rebuilt (the names may have changed).
    class View {
    public:
        virtual ~View() = default;
        virtual void menuBarRebuilt() = 0;
    };

    static bool isAvailable() { return true; }
    static void setModel(MenuBarModel* model, NativeAppMenuOptions options = {});
    static MenuBarModel* getModel();
    // A model destroyed while installed: uninstalled, keeping the application menu's options.
    static void modelDestroyed(MenuBarModel* model);
    static void rebuildNow();
    static std::vector<String> getInstalledMenuTitles();
    static std::vector<InstalledItem> getInstalledItems(int topLevelIndex);
    static bool performItem(int topLevelIndex, int itemIndex);
    // The name of the model menu that would be the window menu (none here: no window list).
    static int getWindowsMenuIndex();
    static std::int64_t getNextTag();

    static KeyEquivalent keyEquivalentFor(const KeyPress& key);
    static KeyEquivalent keyEquivalentFor(const String& description);
    // The shortcut text as Linux menus write it ("cmd + shift + K" is "Ctrl+Shift+K"; the
    // Control bit is Super); a text that does not parse is shown as written.
    static String keyTextFor(const String& shortcutText);

    // ---- What the in-window bar uses ----
    static String getApplicationMenuTitle();
    static std::vector<MenuEntry> getApplicationMenu();
    // Refills top menu i and gives its entries (empty for an invalid index).
    static std::vector<MenuEntry> refillTopMenu(int topLevelIndex);
    // A top menu (or the application menu, -1) opened and closed: menuBarActivated on the
    // first open and the last close.
    static void menuWillOpen(int topLevelIndex);
    static void menuDidClose(int topLevelIndex);
    static int getOpenMenuCount();
    // An entry chosen: its model item through invokeItem, or the application menu's action.
    static void choose(const MenuEntry& entry);
    // A key no component consumed: runs the enabled leaf item whose equivalent it is.
    static bool keyPressed(const KeyPress& key);

    static void addView(View* view);
    static void removeView(View* view);
};

}  // namespace morvel
