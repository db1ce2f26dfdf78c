// A slider and a colour selector on a real X server, driven by xdotool: a 50-pixel drag, a
// Shift-drag, a wheel notch and the arrow keys give the slider's values; a drag down the hue
// strip changes the colour; the server's picture of the window is the peer's software frame.
#include <gtest/gtest.h>

#include "framework/widgets/sliders/ColourSelector.h"
#include "framework/widgets/sliders/Slider.h"
#include "framework/widgets/windows/ResizableWindow.h"
#include "tests/framework/widgets/x11/WidgetXTestSupport.h"

using namespace morvel;
using widgetxtest::xdotool;
using x11test::pumpFor;

namespace {

class SlidersXTest : public x11test::PlatformXTest {
protected:
    // A 200-pixel slider (thumb radius 8: one value a pixel from 0 at x 28 to 184 at x 212) and a
    // colour selector of the effect rows.
    SlidersXTest() : window("Sliders", false), slider(Slider::linearHorizontal, Slider::noTextBox), selector(14, 6, 6) {
        window.setSize(520, 300);
        slider.setRange(0.0, 184.0);
        slider.setBounds(20, 20, 200, 24);
        slider.setWantsKeyboardFocus(true);  // a slider takes keys only when given the focus
        selector.setBounds(260, 20, 240, 260);
        window.addAndMakeVisible(slider);
        window.addAndMakeVisible(selector);
    }
    void SetUp() override {
        PlatformXTest::SetUp();
        window.addToDesktop();
        window.getPeer()->setScreenPosition({30, 30});
        window.setVisible(true);
        EXPECT_TRUE(pumpFor([&] {
            return widgetxtest::viewable(widgetxtest::windowOf(window)) && window.getPeer()->getFrameCount() > 0;
        }));
        x11test::settle();
    }
    void TearDown() override {
        window.removeFromDesktop();
        PlatformXTest::TearDown();
    }
    std::string id() const { return x11test::hexId(widgetxtest::windowOf(window)); }
    void moveTo(int x, int y) { xdotool({"mousemove", "--window", id(), std::to_string(x), std::to_string(y)}); }
    bool settlesAt(double value) {
        return pumpFor([&] { return std::abs(slider.getValue() - value) < 1e-9; }, 30000);
    }

    ResizableWindow window;
    Slider slider;
    ColourSelector selector;
};

}  // namespace

TEST_F(SlidersXTest, DragsWheelAndKeysGiveTheValues) {
    moveTo(120, 32);
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(settlesAt(92.0)) << slider.getValue();
    moveTo(170, 32);
    EXPECT_TRUE(settlesAt(142.0)) << slider.getValue();
    xdotool({"mouseup", "1"});

    // Shift: a tenth of the way from the value at the press.
    slider.setValue(0.0, noNotification);
    xdotool({"keydown", "shift"});
    moveTo(120, 32);
    xdotool({"mousedown", "1"});
    moveTo(170, 32);
    EXPECT_TRUE(settlesAt(14.2)) << slider.getValue();
    xdotool({"mouseup", "1"});
    xdotool({"keyup", "shift"});

    // A notch up moves 0.05 of the track.
    xdotool({"click", "4"});
    EXPECT_TRUE(settlesAt(14.2 + 0.05 * 184.0)) << slider.getValue();

    slider.grabKeyboardFocus();
    ASSERT_TRUE(pumpFor([&] { return slider.hasKeyboardFocus(false); }));
    const double before = slider.getValue();
    xdotool({"key", "--window", id(), "Right", "Right", "Up", "Left"});
    EXPECT_TRUE(settlesAt(before + 2 * 1.84)) << slider.getValue();
    xdotool({"key", "--window", id(), "Home"});
    EXPECT_TRUE(settlesAt(0.0)) << slider.getValue();
}

TEST_F(SlidersXTest, AHueDragChangesTheColourAndTheServerShowsTheFrame) {
    selector.setCurrentColour(Colour(0xffcc3333), noNotification);
    std::vector<Colour> reported;
    selector.onColourChange = [&](Colour c) { reported.push_back(c); };
    // The hue strip is at x 196..211, y 38..253 of the selector.
    moveTo(260 + 203, 20 + 40);
    xdotool({"mousedown", "1"});
    moveTo(260 + 203, 20 + 38 + 107);
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(pumpFor([&] { return std::abs(selector.getHue() - 107.0f / 215.0f) < 1e-6f; }, 30000))
        << selector.getHue();
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported.back().getARGB(), 0xffcc3333u);
    EXPECT_EQ(reported.back().getARGB(), selector.getCurrentColour().getARGB());

    moveTo(5, 290);  // away from the widgets, so that no hover changes the picture
    ComponentPeer& peer = *window.getPeer();
    ASSERT_TRUE(pumpFor([&] { return peer.getDirtyRegion().isEmpty(); }));
    EXPECT_EQ(widgetxtest::pixelsDifferingFromServer(peer, widgetxtest::windowOf(window)), "0");
}
