// The menu bar of the title band on a real X server: a click on a name opens its menu below
// it and Escape closes it; with one open, the pointer over another name switches to it; in a
// narrow window the "≡" button opens every menu as a sub-menu;
// the window's picture is its software frame with the bar in place.
#include <gtest/gtest.h>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;
using test::ui::UiTestHost;

class TitleMenuBarXTest : public UiTest {
protected:
    void showAt(int width) {
        env.set("ARDEL_WORKSPACES_FILE", (host->scratch() / "Workspaces.json").string());
        Editor* editor = host->editor();
        ASSERT_NE(editor, nullptr);
        main = std::make_unique<MainComponent>(*editor);
        main->setSize(width, 700);
        host->show(*main, {0, 0});
        ASSERT_TRUE(UiTestHost::xdotool({"mousemove", "1900", "1060"}));  // no tooltip over the picture
        ASSERT_TRUE(host->waitForFrame());
        ASSERT_NE(main->titleMenuBar(), nullptr);
    }
    void TearDown() override {
        morvel::PopupMenu::dismissAllActiveMenus();
        UiTestHost::settle();
        main.reset();
        UiTest::TearDown();
    }

    test::ScopedEnvironment env;
    std::unique_ptr<MainComponent> main;
};

TEST_F(TitleMenuBarXTest, AClickOnANameOpensItsMenuAndEscapeClosesIt) {
    showAt(1600);
    TitleMenuBar& bar = *main->titleMenuBar();
    ASSERT_FALSE(bar.isCompact());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    const morvel::Rectangle<int> file = bar.names().getNameBounds(1);
    EXPECT_EQ(bar.names().getMenuTitle(1), morvel::String("File"));
    EXPECT_GE(host->windowPoint(bar.names(), file.getPosition()).x, TitleMenuBar::kLeft);
    ASSERT_TRUE(host->click(bar.names(), file.getCentre()));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return bar.names().getOpenMenuIndex() == 1; }));
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    EXPECT_EQ(morvel::NativeMenuBar::getOpenMenuCount(), 1);
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::PopupMenu::getNumActiveMenus() == 0; }));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::NativeMenuBar::getOpenMenuCount() == 0; }));
    EXPECT_EQ(bar.names().getOpenMenuIndex(), -1);
}

// With one menu open, the pointer moved over the band's other names opens each in turn; a
// click on the open name closes it.
TEST_F(TitleMenuBarXTest, WithAMenuOpenHoveringTheOtherNamesBrowsesThem) {
    showAt(1600);
    morvel::MenuBarComponent& names = main->titleMenuBar()->names();
    ASSERT_GE(names.getNumMenus(), 4);
    ASSERT_TRUE(host->click(names, names.getNameBounds(1).getCentre()));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return names.getOpenMenuIndex() == 1; }));
    for (const int index : {2, 3, 0, 1}) {
        ASSERT_TRUE(host->mouseMove(names, names.getNameBounds(index).getCentre()));
        EXPECT_TRUE(UiTestHost::pumpUntil([&] {
            return names.getOpenMenuIndex() == index && morvel::PopupMenu::getNumActiveMenus() == 1 &&
                   morvel::NativeMenuBar::getOpenMenuCount() == 1;
        })) << names.getMenuTitle(index).toStdString();
    }
    ASSERT_TRUE(host->click(names, names.getNameBounds(1).getCentre()));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::NativeMenuBar::getOpenMenuCount() == 0; }));
    EXPECT_EQ(names.getOpenMenuIndex(), -1);
}

TEST_F(TitleMenuBarXTest, ANarrowWindowOpensTheMenusFromTheCompactButton) {
    showAt(700);
    TitleMenuBar& bar = *main->titleMenuBar();
    ASSERT_TRUE(bar.isCompact());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    morvel::TextButton& compact = bar.compactButton();
    ASSERT_TRUE(host->click(compact, {compact.getWidth() / 2, compact.getHeight() / 2}));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::PopupMenu::getNumActiveMenus() == 1; }));
    EXPECT_EQ(morvel::NativeMenuBar::getOpenMenuCount(), 1);
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return morvel::NativeMenuBar::getOpenMenuCount() == 0; }));
}

}  // namespace
}  // namespace ardel
