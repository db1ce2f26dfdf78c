// The Window menu on a real X server through the UI test host: the displays it lists are the
// server's RandR monitors, and "Window" then "Workspace: Color" chosen with xdotool in the
// in-window menu bar applies that workspace. The bar is placed above the main component here,
// as the window will place it in its title band.
#include <gtest/gtest.h>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/widgets/menus/MenuBarComponent.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/menus/PopupMenuWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;
using test::ui::UiTestHost;

struct BarAndMain : morvel::Component {
    explicit BarAndMain(Editor& editor) : main(editor) {
        addAndMakeVisible(bar);
        addAndMakeVisible(main);
        morvel::NativeMenuBar::setModel(&main);
        setSize(1600, 984);
    }
    ~BarAndMain() override {
        morvel::PopupMenu::dismissAllActiveMenus();
        morvel::NativeMenuBar::setModel(nullptr);
    }
    void resized() override {
        bar.setBounds(0, 0, getWidth(), 24);
        main.setBounds(0, 24, getWidth(), getHeight() - 24);
    }
    morvel::MenuBarComponent bar;
    MainComponent main;
};

std::vector<std::string> displayEntries(MainComponent& main) {
    std::vector<std::string> out;
    const morvel::PopupMenu window = main.getMenuForIndex(6, {});
    for (const morvel::PopupMenu::Item& item : window.getItems())
        if (item.text.startsWith("Full Screen Program"))
            out.push_back(item.text.toStdString() + " | " + item.shortcutText.toStdString());
    return out;
}

// Two monitors side by side; the first takes over Xvfb's own output (and with it the primary
// flag), so that the server reports these two only.
TEST_F(UiTest, TheWindowMenuListsTheServersMonitors) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    BarAndMain content(*editor);
    host->show(content, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    ASSERT_EQ(test::run({"xrandr", "--setmonitor", "Left", "1024/271x768/203+0+0", "screen"}).exitCode, 0);
    ASSERT_EQ(test::run({"xrandr", "--setmonitor", "Right", "896/237x600/159+1024+0", "none"}).exitCode, 0);
    std::vector<std::string> entries;
    ASSERT_TRUE(UiTestHost::pumpUntil([&] {
        entries = displayEntries(content.main);
        return entries.size() == 2;
    })) << testing::PrintToString(entries)
        << "\n"
        << test::run({"xrandr", "--listmonitors"}).output;
    EXPECT_EQ(entries, (std::vector<std::string>{"Full Screen Program: Display 1 (main) | cmd + shift + F",
                                                 "Full Screen Program: Display 2 | "}))
        << test::run({"xrandr", "--listmonitors"}).output;
}

TEST_F(UiTest, WindowThenWorkspaceColorAppliesThatWorkspace) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    BarAndMain content(*editor);
    host->show(content, {0, 0});
    ASSERT_TRUE(host->waitForFrame());
    ASSERT_EQ(content.main.docking().workspace(), 0);
    int windowName = -1;
    for (int i = 0; i < content.bar.getNumMenus(); ++i)
        if (content.bar.getMenuTitle(i) == "Window")
            windowName = i;
    ASSERT_GE(windowName, 0);
    ASSERT_TRUE(host->click(content.bar, content.bar.getNameBounds(windowName).getCentre()));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return !morvel::PopupMenuWindow::activeRoots().empty(); }));
    UiTestHost::settle();
    ASSERT_TRUE(UiTestHost::xdotool({"key", "Down", "Down", "Return"}));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return content.main.docking().workspace() == 1; }));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::PopupMenuWindow::activeRoots().empty(); }));
    const morvel::PopupMenu window = content.main.getMenuForIndex(6, {});
    EXPECT_TRUE(window.getItems()[1].isTicked) << "Workspace: Color";
    EXPECT_TRUE(host->historyNames().empty()) << "a workspace is no edit";
}

}  // namespace
}  // namespace ardel
