#pragma once
// One level of an open PopupMenu, a temporary pop-up window of its own: root, child, grandchild.
// It measures and places itself against a target (below or above it, a sub-menu beside its
// item, overlapping by 2 and flipping left at the screen's edge), scrolls when it does not fit,
// keeps a sub-menu open while the pointer heads for it (250 ms), takes the keys on the deepest
// level, and reports the chosen item. The root is a temporary modal entry: a press elsewhere, a
// lost focus or a closed owner dismisses it with 0, a destroyed owner without a call back.
//
// Item geometry is in menu units (pixels at scale 1); the window's bounds are screen pixels.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/gui/Component.h"
#include "framework/system/Timer.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace morvel {

class PopupMenuWindow : public Component, private Timer {
public:
    static constexpr int kBorder = 4;      // above and below the items
    static constexpr int kArrowBand = 14;  // a scrolling window's arrow band, top and bottom
    static constexpr int kDefaultItemHeight = 24, kMinimumWidth = 80;
    static constexpr int kTimerMs = 30, kAutoScrollStep = 8, kWheelStep = 40;
    static constexpr double kSubMenuDelayMs = 250.0;
    static constexpr int kStyleFlags = 0x102, kStyleFlagsWithoutView = 0x100102;

    // Opens the root level; the result reaches the callback later (0 at once without an owner).
    static void show(const PopupMenu& menu, const PopupMenu::Options& options, std::function<void(int)> callback);

    PopupMenuWindow(const PopupMenu& menu, PopupMenuWindow* parentWindow, const PopupMenu::Options& options,
                    Component& owner, Rectangle<int> targetArea, bool isSubMenu);
    ~PopupMenuWindow() override;

    // Closes the whole chain, once, and reports the result to the root's callback.
    void dismiss(int result);
    void ownerWentAway(bool discardCallback);
    PopupMenuWindow& getRoot();
    PopupMenuWindow& deepest();
    PopupMenuWindow* getParentWindow() const { return parentWindow_; }
    PopupMenuWindow* getChildWindow() const { return childWindow_.get(); }
    int getOpenSubMenuIndex() const { return openSubMenuIndex_; }

    // Item rectangles in menu units, before scrolling; the visible ones moved by the scroll.
    const std::vector<Rectangle<int>>& getItemRects() const { return itemRects_; }
    Rectangle<int> visibleRectOf(int index) const;
    // The item under a point in menu units, -1 for none (the arrow bands hold none).
    int itemAt(Point<float> point) const;
    bool isSelectable(int index) const;
    int getHighlightedIndex() const { return highlightedIndex_; }
    void setHighlighted(int index, bool applySubMenu);
    int getContentHeight() const { return contentHeight_; }
    int getScrollOffset() const { return scrollOffset_; }
    bool needsScrolling() const { return needsScrolling_; }
    float getMenuScale() const { return menuScale_; }
    // max(0, content height - view height + 36).
    int scrollLimit() const;

    void openSubMenu(int index);
    void closeSubMenu();
    void triggerItem(int index);
    void moveHighlight(int delta);
    // The current pointer position lies in the triangle from the previous one to the open
    // child's near edge (4 pixels longer at each end).
    bool headingForSubMenu(Point<float> previous, Point<float> current) const;
    void applyPending();

    static std::vector<PopupMenuWindow*>& activeRoots();
    static Rectangle<int> screenAreaFor(Component& owner, Rectangle<int> targetArea);
    static void setScreenAreaOverride(std::optional<Rectangle<int>> area);
    // The milliseconds of the sub-menu delay (a test steps a clock of its own); empty: steady.
    static void setClock(std::function<double()> milliseconds);

    // One tick of the 30 ms timer.
    void timerCallback() override;
    bool isTimerActive() const { return isTimerRunning(); }

    void mouseMove(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override { mouseMove(e); }
    void mouseDown(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void paint(Graphics& g) override;
    bool keyPressed(const KeyPress& key) override;
    bool canModalEventBeSentToComponent(const Component* component) override;
    void inputAttemptWhenModal() override;

private:
    void layoutItems(int width);
    void place(Rectangle<int> targetArea, bool isSubMenu, int width, int fullHeight);
    int viewHeight() const;
    int standardItemHeight() const;
    void setScroll(int offset);
    void applyChange(int index);
    Point<float> inMenuUnits(const MouseEvent& e) const;
    // The first item whose visible bottom lies below the view's top.
    std::size_t firstVisibleItem() const;

    std::vector<PopupMenu::Item> items_;
    PopupMenuWindow* parentWindow_;
    PopupMenu::Options options_;
    SafePointer<Component> owner_;
    std::vector<Rectangle<int>> itemRects_;
    int contentHeight_ = 0;
    int scrollOffset_ = 0;
    int highlightedIndex_ = -1;
    float menuScale_ = 1.0f;
    bool needsScrolling_ = false;
    std::unique_ptr<PopupMenuWindow> childWindow_;
    int openSubMenuIndex_ = -1;
    std::function<void(int)> callback_;
    int autoScrollDirection_ = 0;
    std::optional<Point<float>> lastMousePosition_;
    int pendingIndex_ = -1;
    bool pendingActive_ = false;
    double pendingSince_ = 0.0;
};

}  // namespace morvel
