// A tab bar on a real X server: a click of xdotool's on a tab makes it current and switches
// the page its callback shows.
#include <gtest/gtest.h>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/widgets/buttons/TabbedButtonBar.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/windows/ResizableWindow.h"
#include "tests/framework/gui/x11/ViewTestSupport.h"

using namespace morvel;
using x11test::pumpFor;

namespace {

// Tabs 80 pixels long, so that the test knows where the second one is.
struct FixedTabsLook : LookAndFeel {
    int getTabButtonBestWidth(TabBarButton&, int) override { return 80; }
};

class TabsXTest : public x11test::PlatformXTest {};

}  // namespace

TEST_F(TabsXTest, AClickOnATabSwitchesThePage) {
    // Declared before the window and the bar so that it is destroyed after them; they ask it for
    // the tab widths.
    FixedTabsLook look;
    ResizableWindow w("Tabs", false);
    w.setLookAndFeel(&look);
    w.setSize(320, 200);
    TabbedButtonBar bar(TabbedButtonBar::tabsAtTop);
    Component pages[3];
    for (int i = 0; i < 3; ++i) {
        bar.addTab("Page " + std::to_string(i + 1), Colour(0xff202020), -1);
        pages[i].setBounds(0, 30, 320, 170);
        // Added hidden. The callback is set only after the tabs are in, so the first page is shown
        // by hand below.
        w.addChildComponent(pages[i]);
    }
    pages[0].setVisible(true);
    bar.onCurrentTabChanged = [&pages](int index, const String&) {
        for (int i = 0; i < 3; ++i)
            pages[i].setVisible(i == index);
    };
    bar.setBounds(0, 0, 320, 30);
    w.addAndMakeVisible(bar);
    w.addToDesktop();
    w.getPeer()->setScreenPosition({40, 40});
    w.setVisible(true);
    const auto* view = dynamic_cast<const x11::X11View*>(w.getPeer()->getView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpFor([&] { return w.getPeer()->getFrameCount() > 0; }, 30000));
    // xdotool is another client of the server, so the window's own requests must have been carried
    // out before the click is sent.
    XSync(x11::Display::get().handle(), False);
    x11test::pumpMs(100);

    const std::string window = x11test::hexId(view->window());
    // The position is relative to the window, so where it sits on the screen doesn't matter. With
    // tabs 80 long, the second covers x from 80 to 160, and (120, 15) is its middle in a bar 30
    // high.
    ASSERT_EQ(ardel::test::run({"xdotool", "mousemove", "--window", window, "120", "15", "click", "1"}).exitCode, 0);
    // The click waits in the connection until messages are pumped, so the result is polled for
    // rather than read at once.
    EXPECT_TRUE(pumpFor([&] { return bar.getCurrentTabIndex() == 1; }, 30000));
    EXPECT_TRUE(pages[1].isVisible());
    EXPECT_FALSE(pages[0].isVisible());
    EXPECT_TRUE(bar.getTabButton(1)->getToggleState());
    EXPECT_FALSE(bar.getTabButton(0)->getToggleState());
    w.setLookAndFeel(nullptr);
}
