// The tooltip window on a stepped clock, with the desktop's mouse state set directly: the first
// tip between 0.7 and 0.8 s of rest, a 3-point move keeping the wait and a 5-point one
// restarting it, the quick follow-up, none while a button is held, the nearest client asked,
// the window's style, and hostile texts kept within the display's usable area.
#include <gtest/gtest.h>

#include "framework/gui/MouseInputState.h"
#include "framework/gui/NativeView.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/windows/TooltipWindow.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;

namespace {

struct Tipped : Component, SettableTooltipClient {
    explicit Tipped(const char* tip) { setTooltip(tip); }
};

class TooltipTest : public ::testing::Test {
public:
    TooltipTest() {
        platform.screens = {{{0, 0, 1000, 800}, {0, 30, 1000, 740}, 1.0f, true}};
        TooltipWindow::setClock([this] { return now; });
        for (Tipped* c : {&first, &second}) {
            host.addAndMakeVisible(*c);
        }
        first.setBounds(0, 0, 100, 50);
        second.setBounds(100, 0, 100, 50);
    }
    ~TooltipTest() override {
        mouse().componentUnderMouse = nullptr;
        mouse().componentHoldingButton = nullptr;
        TooltipWindow::setClock(nullptr);
    }
    static MouseInputState& mouse() { return MouseInputState::get(); }
    void rest(Component& c, Point<float> p) {
        mouse().componentUnderMouse = &c;
        mouse().lastScreenPosition = p;
    }
    // Ticks every 100 ms until the tip shows (or `limit` seconds pass); the time it showed.
    double tickUntilShown(double limit) {
        for (; now <= limit + 1e-9; now += 0.1) {
            tip.timerCallback();
            if (tip.isVisible())
                return now;
        }
        return -1.0;
    }
    void tick() {
        tip.timerCallback();
        now += 0.1;
    }

    guitest::RecordingPlatform platform;
    Host host{400, 300};
    Tipped first{"First tip"}, second{"Second tip"};
    TooltipWindow tip{&host, 700};
    double now = 10.0;
};

}  // namespace

// Once a rest has decided (here a tip shown) it stops looking; the mouse's next event starts it.
TEST_F(TooltipTest, ItLooksOnlyUntilARestHasDecided) {
    rest(first, {50, 20});
    ASSERT_GT(tickUntilShown(now + 2.0), 0.0);
    EXPECT_FALSE(tip.isWatching());
    mouse().activity();
    EXPECT_TRUE(tip.isWatching());
    rest(second, {150, 20});
    tick();  // another component: the tip goes, the wait starts again
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(tip.isWatching());
}

TEST_F(TooltipTest, TheFirstTipAfterTheDelayAndMovesThatRestartIt) {
    EXPECT_TRUE(tip.isWatching());
    rest(first, {50, 20});
    const double start = now;
    const double shown = tickUntilShown(start + 2.0) - start;
    EXPECT_GE(shown, 0.7 - 1e-9);
    EXPECT_LE(shown, 0.8 + 1e-9);
    EXPECT_EQ(tip.getTipText(), String("First tip"));
    // Below the mouse, in screen coordinates.
    EXPECT_EQ(tip.getScreenBounds().getPosition(), (Point<int>{50, 38}));
    // A 5-point move hides it and starts the wait again; a 3-point one keeps it.
    rest(first, {55, 20});
    tick();
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(tip.getTipText().isEmpty());

    now += 5.0;  // past the follow-up window
    rest(first, {80, 20});
    const double restart = now;
    tick();  // the move
    tick();
    tick();
    rest(first, {83, 20});
    const double again = tickUntilShown(restart + 2.0) - restart;
    EXPECT_GE(again, 0.7 - 1e-9) << "a 3-point move does not restart the wait";
    EXPECT_LE(again, 0.8 + 1e-9);
}

TEST_F(TooltipTest, TheNextTipComesQuicklyAndNoneWhileAButtonIsHeld) {
    rest(first, {50, 20});
    ASSERT_GT(tickUntilShown(now + 2.0), 0.0);
    rest(second, {150, 20});
    tick();  // hides the first, notes the move
    EXPECT_FALSE(tip.isVisible());
    const double moved = now - 0.1;
    const double shown = tickUntilShown(now + 2.0) - moved;
    EXPECT_NEAR(shown, 0.4, 0.1 + 1e-9);
    EXPECT_EQ(tip.getTipText(), String("Second tip"));

    // A press hides it; none comes while the button is held.
    mouse().componentHoldingButton = &second;
    tick();
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tickUntilShown(now + 3.0), -1.0);
    mouse().componentHoldingButton = nullptr;
    now += 5.0;
    EXPECT_GT(tickUntilShown(now + 2.0), 0.0);
}

TEST_F(TooltipTest, TheNearestClientIsAskedAndOtherWindowsCountAsNone) {
    Tipped inner("");
    first.addAndMakeVisible(inner);
    inner.setBounds(0, 0, 10, 10);
    rest(inner, {5, 5});
    EXPECT_EQ(tickUntilShown(now + 3.0), -1.0) << "its own empty tip, though the parent has one";

    Host other(100, 100);
    Tipped elsewhere("Elsewhere");
    other.addAndMakeVisible(elsewhere);
    elsewhere.setBounds(0, 0, 50, 50);
    rest(elsewhere, {5, 5});
    EXPECT_EQ(tickUntilShown(now + 3.0), -1.0) << "a component of another window";
}

TEST_F(TooltipTest, APopUpThatIgnoresTheMouseWithinTheUsableArea) {
    rest(first, {50, 20});
    ASSERT_GT(tickUntilShown(now + 2.0), 0.0);
    ASSERT_NE(tip.getPeer(), nullptr);
    EXPECT_EQ(tip.getPeer()->getStyleFlags(), TooltipWindow::kStyleFlags);
    const auto* view = guitest::RecordingPlatform::viewOf(tip);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->options.popup);
    EXPECT_TRUE(view->options.ignoresMouse);
    EXPECT_EQ(view->options.kind, WindowKind::tooltip);

    const Rectangle<int> usable{0, 30, 1000, 740};
    std::string huge;
    for (int i = 0; huge.size() < 100000; ++i)
        huge += i % 7 == 0 ? "\n" : i % 11 == 0 ? "\xff\xfe" : "word ";
    const struct {
        const char* name;
        std::string text;
        Point<int> at;
    } cases[] = {
        {"100 KB with newlines and bad bytes", huge, {500, 400}},
        {"at the bottom-right corner", "A tip near the corner", {995, 765}},
        {"above the usable area", "A tip under the panel", {10, 5}},
    };
    for (const auto& c : cases) {
        tip.displayTip(c.at, String(c.text));
        EXPECT_TRUE(tip.isVisible()) << c.name;
        const Rectangle<int> b = tip.getScreenBounds();
        EXPECT_GE(b.x, usable.x) << c.name;
        EXPECT_GE(b.y, usable.y) << c.name;
        EXPECT_LE(b.getRight(), usable.getRight()) << c.name;
        EXPECT_LE(b.getBottom(), usable.getBottom()) << c.name;
        tip.createComponentSnapshot(tip.getLocalBounds());  // draws without trouble
    }
    tip.displayTip({10, 10}, String());
    EXPECT_FALSE(tip.isVisible());
}
