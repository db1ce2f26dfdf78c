// The tab bar: the first tab current without a report, inserting and appending, clicks and
// their reports (the hook, then the callback, stopping when the bar is gone), removals, the
// layout in rows and columns, and the current tab kept through removals and inserts before,
// at and after it, its button the only one on.
#include <gtest/gtest.h>

#include "framework/widgets/buttons/TabbedButtonBar.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"

using namespace morvel;

namespace {

// Tabs 10 pixels a character plus the depth, so that lengths tell the tabs apart.
struct LengthsLook : LookAndFeel {
    // With a depth of 30, "One" gives 3 * 10 + 30 = 60, "Three" 80 and "Si" 50; the layout test
    // expects these lengths.
    int getTabButtonBestWidth(TabBarButton& button, int depth) override {
        return button.getButtonText().length() * 10 + depth;
    }
};

struct ReportingBar : TabbedButtonBar {
    using TabbedButtonBar::TabbedButtonBar;
    // Logs first and deletes last: reports is a member and dies with the bar, so nothing may touch
    // the object after the delete.
    void currentTabChanged(int index, const String& name) override {
        reports.push_back("hook " + std::to_string(index) + " " + name.toStdString());
        if (deleteInHook)
            delete this;
    }
    std::vector<std::string> reports;
    // Set this only on a bar made with new, since the hook then runs delete this.
    bool deleteInHook = false;
};

// Plain strings in tab order, so that a whole bar can be compared with one expected vector.
std::vector<std::string> names(const TabbedButtonBar& bar) {
    std::vector<std::string> out;
    for (const String& name : bar.getTabNames())
        out.push_back(name.toStdString());
    return out;
}

// The names of the tabs whose buttons are on.
std::vector<std::string> toggledOn(const TabbedButtonBar& bar) {
    std::vector<std::string> out;
    // Asks the buttons themselves and not the bar's current index, so two buttons on at once, or
    // none, show up as a wrong list.
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (bar.getTabButton(i)->getToggleState())
            out.push_back(bar.getTabButton(i)->getButtonText().toStdString());
    return out;
}

// The index -1 appends, so the tabs stand in the order of the list.
void addTabs(TabbedButtonBar& bar, std::initializer_list<const char*> tabNames) {
    for (const char* name : tabNames)
        bar.addTab(name, Colour(0xff112233), -1);
}

}  // namespace

// An empty bar answers -1 and an empty name. The first tab added then becomes current silently,
// which lets the other tests add tabs and still start with an empty report list.
TEST(TabbedButtonBar, TheFirstTabIsCurrentWithoutAReport) {
    ReportingBar bar(TabbedButtonBar::tabsAtTop);
    EXPECT_EQ(bar.getCurrentTabIndex(), -1);
    EXPECT_EQ(bar.getCurrentTabName(), "");
    addTabs(bar, {"One"});
    EXPECT_EQ(bar.getCurrentTabIndex(), 0);
    EXPECT_EQ(toggledOn(bar), std::vector<std::string>{"One"});
    EXPECT_TRUE(bar.reports.empty());
    TabBarButton& button = *bar.getTabButton(0);
    EXPECT_EQ(button.getName(), "One");
    EXPECT_FALSE(button.getWantsKeyboardFocus());
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(button.getParentComponent(), &bar);
    EXPECT_TRUE(button.isFrontTab());
    EXPECT_EQ(button.getTabBackgroundColour(), Colour(0xff112233));
}

TEST(TabbedButtonBar, InsertsAndAppends) {
    TabbedButtonBar bar(TabbedButtonBar::tabsAtTop);
    addTabs(bar, {"A", "B", "C"});
    // Index 1 puts the new tab before B. The next call asks for index 7 with four tabs present,
    // which appends.
    bar.addTab("Second", Colour(), 1);
    bar.addTab("Last", Colour(), 7);
    EXPECT_EQ(names(bar), (std::vector<std::string>{"A", "Second", "B", "C", "Last"}));
    bar.setTabName(1, "Renamed");
    // There are five tabs here, so 9 names none of them and the call changes nothing. The getters
    // below answer a bad index with null or a default Colour.
    bar.setTabName(9, "Nowhere");
    EXPECT_EQ(bar.getTabButton(1)->getName(), "Renamed");
    EXPECT_EQ(bar.getTabButton(1)->getIndex(), 1);
    EXPECT_EQ(bar.getTabButton(5), nullptr);
    EXPECT_EQ(bar.getTabButton(-1), nullptr);
    EXPECT_EQ(bar.getTabBackgroundColour(9), Colour());
    // The valid index changes its tab; -3 in the next call is ignored.
    bar.setTabBackgroundColour(2, Colour(0xff00ff00));
    bar.setTabBackgroundColour(-3, Colour(0xff00ff00));
    EXPECT_EQ(bar.getTabBackgroundColour(2), Colour(0xff00ff00));
    bar.clearTabs();
    EXPECT_EQ(bar.getNumTabs(), 0);
    EXPECT_EQ(bar.getCurrentTabIndex(), -1);
}

TEST(TabbedButtonBar, ClicksReportToTheHookThenTheCallback) {
    ReportingBar bar(TabbedButtonBar::tabsAtTop);
    addTabs(bar, {"A", "B", "C"});
    bar.onCurrentTabChanged = [&bar](int index, const String& name) {
        bar.reports.push_back("callback " + std::to_string(index) + " " + name.toStdString());
    };
    // Clicks go through the button, so this covers the path from a TabBarButton to the bar's
    // change of tab. Clicking C below moves the current tab from 0 to 2 and is reported twice,
    // once by the hook and once by the callback.
    bar.getTabButton(0)->triggerClick();  // the current one: nothing
    EXPECT_TRUE(bar.reports.empty());
    bar.getTabButton(2)->triggerClick();
    EXPECT_EQ(bar.reports, (std::vector<std::string>{"hook 2 C", "callback 2 C"}));
    EXPECT_EQ(toggledOn(bar), std::vector<std::string>{"C"});
    EXPECT_FALSE(bar.getTabButton(0)->isFrontTab());
    // Passing false moves to B without a report. Index 3 is out of range with three tabs, so it is
    // ignored even with true: the list keeps its two entries and B stays current.
    bar.setCurrentTabIndex(1, false);
    bar.setCurrentTabIndex(3, true);
    EXPECT_EQ(bar.reports.size(), 2u);
    EXPECT_EQ(bar.getCurrentTabName(), "B");

    // A hook that deletes the bar ends the report there.
    auto* doomed = new ReportingBar(TabbedButtonBar::tabsAtTop);
    // The tabs are added before deleteInHook is set. The bar lives on the heap because its hook
    // deletes it, while called is a local that outlives it and can still be read.
    addTabs(*doomed, {"X", "Y"});
    bool called = false;
    doomed->onCurrentTabChanged = [&called](int, const String&) { called = true; };
    doomed->deleteInHook = true;
    // The pointer dangles once this returns, so there is no delete here and nothing may use doomed
    // below.
    doomed->setCurrentTabIndex(1, true);
    EXPECT_FALSE(called);
}

TEST(TabbedButtonBar, RemovingTheCurrentTab) {
    ReportingBar bar(TabbedButtonBar::tabsAtTop);
    addTabs(bar, {"A", "B", "C"});
    bar.setCurrentTabIndex(2, false);
    bar.removeTab(2);  // the current last one: the new last is current
    EXPECT_EQ(bar.getCurrentTabIndex(), 1);
    EXPECT_EQ(toggledOn(bar), std::vector<std::string>{"B"});
    // Removes A and then B, the current tab, which leaves the bar empty and its index at -1. None
    // of these changes of the current tab is reported.
    bar.removeTab(0);
    bar.removeTab(0);
    EXPECT_EQ(bar.getCurrentTabIndex(), -1);
    EXPECT_TRUE(bar.reports.empty());
    bar.removeTab(0);  // nothing left: ignored
}

// The current tab is followed by its identity and not by its index: with C current at 2, removing
// tab 0 leaves C current at index 1, and inserting at 2 moves it to 3.
TEST(TabbedButtonBar, TheCurrentTabStaysWhileOthersMove) {
    struct Case {
        const char* change;
        int current;  // before the change, in tabs A B C D
        const char* currentAfter;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {"remove 0", 2, "C", {"B", "C", "D"}},  // before
        {"remove 2", 2, "D", {"A", "B", "D"}},  // the current one: its place goes to the next
        {"remove 3", 2, "C", {"A", "B", "C"}},  // after
        {"remove 3", 3, "C", {"A", "B", "C"}},  // the current last one
        {"insert 0", 2, "C", {"N", "A", "B", "C", "D"}}, {"insert 2", 2, "C", {"A", "B", "N", "C", "D"}},  // at
        {"insert 3", 2, "C", {"A", "B", "C", "N", "D"}}, {"insert 9", 0, "A", {"A", "B", "C", "D", "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " with " + std::to_string(c.current) + " current");
        ReportingBar bar(TabbedButtonBar::tabsAtTop);
        addTabs(bar, {"A", "B", "C", "D"});
        bar.setCurrentTabIndex(c.current, false);
        const std::string change = c.change;
        // "remove " and "insert " are both seven characters long, so the number starts at position
        // 7. "insert 9" gives 9, which is past the four tabs and appends.
        const int at = std::stoi(change.substr(7));
        if (change.starts_with("remove"))
            bar.removeTab(at);
        else
            bar.addTab("N", Colour(), at);
        EXPECT_EQ(names(bar), c.tabs);
        EXPECT_EQ(bar.getCurrentTabName(), c.currentAfter);
        // Name, button state and front tab are checked separately, because an index left
        // unadjusted after a shift would make them disagree.
        EXPECT_EQ(toggledOn(bar), std::vector<std::string>{c.currentAfter});
        EXPECT_TRUE(bar.getTabButton(bar.getCurrentTabIndex())->isFrontTab());
        EXPECT_TRUE(bar.reports.empty());
    }
}

TEST(TabbedButtonBar, LaysTheTabsOutAtTheirBestLengths) {
    // Declared outside the loop so that it outlives the bars it is set on.
    LengthsLook look;
    for (const auto orientation : {TabbedButtonBar::tabsAtTop, TabbedButtonBar::tabsAtBottom,
                                   TabbedButtonBar::tabsAtLeft, TabbedButtonBar::tabsAtRight}) {
        TabbedButtonBar bar(orientation);
        bar.setLookAndFeel(&look);
        // The short side, 30, is the depth handed to getTabButtonBestWidth; the long side is 100
        // in both directions.
        bar.setBounds(0, 0, bar.isVertical() ? 30 : 100, bar.isVertical() ? 100 : 30);
        addTabs(bar, {"One", "Three", "Si"});
        // Each tab starts where the one before ends: 60, then 60 + 80 = 140, ending at 190 on a
        // bar 100 long. Tabs are neither shrunk nor hidden to fit.
        const std::vector<Rectangle<int>> row = {{0, 0, 60, 30}, {60, 0, 80, 30}, {140, 0, 50, 30}};
        for (int i = 0; i < 3; ++i) {
            // A column is the row with its axes swapped: the second tab, at x 60 and 80 wide in a
            // row, is expected at y 60 and 80 high.
            const Rectangle<int> want = bar.isVertical() ? Rectangle<int>{row[std::size_t(i)].y, row[std::size_t(i)].x,
                                                                          30, row[std::size_t(i)].width}
                                                         : row[std::size_t(i)];
            EXPECT_EQ(bar.getTabButton(i)->getBounds(), want) << orientation << " " << i;  // runs past the end
        }
        EXPECT_EQ(bar.getTabButton(1)->getBestTabLength(30), 80);
        bar.setLookAndFeel(nullptr);
    }
}
