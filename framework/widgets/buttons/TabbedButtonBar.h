#pragma once
// A row or column of tab buttons, one of them the current (front) tab, laid out one after
// another at their best lengths and drawn through the look-and-feel. A change of the current
// tab is reported to currentTabChanged and then onCurrentTabChanged.
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/StringArray.h"
#include "framework/graphics/colour/Colour.h"
#include "framework/widgets/buttons/Button.h"

namespace morvel {

class TabbedButtonBar;

// One tab: a button of its bar, which owns it.
class TabBarButton final : public Button {
public:
    TabBarButton(const String& name, TabbedButtonBar& owner);

    TabbedButtonBar& getTabbedButtonBar() const { return owner_; }
    // Its place among the bar's tabs; -1 when not found.
    int getIndex() const;
    // Its index is the bar's current one (a button not found is front only without a current tab).
    bool isFrontTab() const;
    Colour getTabBackgroundColour() const;
    // The look-and-feel's length for a bar of that depth.
    int getBestTabLength(int depth);

    void paintButton(Graphics& g, bool highlighted, bool down) override;
    // Makes this the current tab, reporting the change.
    void clicked(const ModifierKeys& modifiers) override;

private:
    TabbedButtonBar& owner_;
};

class TabbedButtonBar : public Component {
public:
    // The side of the content the bar sits on; top and bottom lay the tabs out in a row.
    enum Orientation : std::int32_t { tabsAtTop = 0, tabsAtBottom = 1, tabsAtLeft = 2, tabsAtRight = 3 };

    std::function<void(int newIndex, const String& newName)> onCurrentTabChanged;

    explicit TabbedButtonBar(Orientation orientation);
    ~TabbedButtonBar() override;

    Orientation getOrientation() const { return orientation_; }
    bool isVertical() const { return orientation_ == tabsAtLeft || orientation_ == tabsAtRight; }

    // Inserts at insertIndex when it is 0..number of tabs, else appends. The first tab becomes
    // current without a report; a tab inserted at or before the current one leaves that tab
    // current.
    void addTab(const String& name, Colour backgroundColour, int insertIndex);
    void setTabName(int index, const String& name);
    // The current tab stays current while the others move; when it goes itself, the tab that
    // takes its place (the new last one past the end, none when no tab is left) is current,
    // without a report.
    void removeTab(int index);
    void clearTabs();

    int getNumTabs() const { return int(tabs_.size()); }
    int getCurrentTabIndex() const { return currentTabIndex_; }
    // Nothing for an index outside the tabs or the current one; else the change, reported
    // when asked.
    void setCurrentTabIndex(int index, bool sendChangeMessage);
    TabBarButton* getTabButton(int index) const;
    StringArray getTabNames() const;
    String getCurrentTabName() const;
    // Transparent black for an invalid index.
    Colour getTabBackgroundColour(int index) const;
    void setTabBackgroundColour(int index, Colour colour);

    void paint(Graphics& g) override;
    void resized() override;
    // Another look-and-feel (its own, or a new ancestor's) gives other lengths.
    void lookAndFeelChanged() override { resized(); }
    void parentHierarchyChanged() override { resized(); }
    // The hook of a change of the current tab.
    virtual void currentTabChanged(int newIndex, const String& newName);

private:
    struct Tab {
        std::unique_ptr<TabBarButton> button;
        Colour colour;
    };
    bool isValid(int index) const { return index >= 0 && index < getNumTabs(); }
    // The toggle states follow the current tab, without notification.
    void showCurrentTab();

    std::vector<Tab> tabs_;
    Orientation orientation_;
    int currentTabIndex_ = -1;
};

}  // namespace morvel
