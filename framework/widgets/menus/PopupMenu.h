#pragma once
// The menu model: a plain value holding items in display order, built in code just before the
// menu is shown, and the options that say where and how it opens. Showing it (showMenuAsync)
// opens a modal chain of PopupMenuWindows; the callback then gets the chosen item's id (0 for a
// dismissal), before the item's action runs. The native menu bar reads the same model.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"

namespace morvel {

class Component;

class PopupMenu {
public:
    static constexpr float kMinimumScale = 0.25f, kMaximumScale = 4.0f;

    struct Item {
        String text;
        int id = 0;  // 0: none (what a dismissal reports too)
        std::function<void()> action;
        std::shared_ptr<PopupMenu> subMenu;  // shared, never copied
        String shortcutText;
        Colour colour;  // alpha 0: the look-and-feel's text colour
        Image image;
        bool isEnabled = true;
        bool isTicked = false;
        bool isSeparator = false;
        bool isSectionHeader = false;

        // Enabled, and neither a separator nor a section header.
        bool isSelectable() const { return isEnabled && !isSeparator && !isSectionHeader; }
    };

    struct Options {
        Component* targetComponent = nullptr;  // opens against its screen bounds, with its look
        Rectangle<int> targetArea;             // screen coordinates, without a target component
        int minimumWidth = 0;                  // never below 80 in any case
        int standardItemHeight = 0;            // 0 or less: 24
        int visibleItemId = 0;                 // highlighted (and scrolled to) when it opens
        float scale = 0.0f;                    // 0 or less: the default scale
        // Left on the root level or Right on an item without a sub-menu, given -1 or 1: a menu
        // bar moves to the neighbouring menu. Empty: those keys do nothing there.
        std::function<void(int)> onSideKey;
        // A menu bar: while the menu is open it still gets the mouse (not blocked as outside),
        // so that the pointer over another of its names can switch menus.
        Component* sharesMouseWith = nullptr;

        // The target a 1 x 1 rectangle at the mouse, each coordinate rounded down.
        Options withMousePosition() const;
    };

    // ---- Building ----
    void addItem(int id, const String& text, bool isEnabled = true, bool isTicked = false);
    void addItem(const String& text, std::function<void()> action);
    void addItem(const String& text, bool isEnabled, bool isTicked, std::function<void()> action);
    void addColouredItem(int id, const String& text, Colour colour, bool isEnabled = true, bool isTicked = false);
    void addSubMenu(const String& text, PopupMenu subMenu, bool isEnabled = true, bool isTicked = false, int id = 0);
    // Nothing on an empty menu or after another separator.
    void addSeparator();
    void addSectionHeader(const String& text);
    void addItem(Item item) { items_.push_back(std::move(item)); }

    const std::vector<Item>& getItems() const { return items_; }
    std::vector<Item>& getItems() { return items_; }
    // The items that are not separators (section headers count).
    int getNumItems() const;
    // Some item is selectable and has no sub-menu or one with an active item.
    bool containsAnyActiveItems() const;

    // ---- Showing (PopupMenuWindow.cpp) ----
    // Returns at once; the callback runs once, later: the chosen id, or 0. With no window to own
    // the menu it runs with 0 before this returns; it never runs when the owner window is
    // destroyed while the menu is open.
    void showMenuAsync(const Options& options, std::function<void(int)> callback) const;
    // Every open root menu dismissed with 0, in the order they opened; true when there was one.
    static bool dismissAllActiveMenus();
    static int getNumActiveMenus();

    // Clamped to [0.25, 4].
    static void setDefaultScale(float scale);
    static float getDefaultScale();

private:
    std::vector<Item> items_;
};

}  // namespace morvel
