// The capture overlay windows, headless: every way of cancelling the region overlay reports an
// empty rectangle, a valid drag an even one, a drag leaving the overlay is clamped, onDone runs
// once even when Escape follows a release, the size label flips above a rectangle near the
// bottom; the frame's sides around an area; the floating control's time and its Stop button.
#include <gtest/gtest.h>

#include <optional>

#include "app/panels/CaptureOverlays.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/MouseEvent.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel {
namespace {

using morvel::ModifierKeys;
using morvel::Point;
using morvel::Rectangle;

morvel::MouseEvent event(morvel::Component& c, Point<float> p, std::int32_t mods = ModifierKeys::leftButtonModifier) {
    return morvel::MouseEvent(p, ModifierKeys(mods), &c, &c, 0.0, p, 0.0, 1, false);
}

morvel::ScreenCaptureSource display() {
    morvel::ScreenCaptureSource s;
    s.id = 7;
    s.name = "Display 1";
    s.width = 640;
    s.height = 360;
    s.isMain = true;
    return s;
}

struct Overlay {
    explicit Overlay() {
        overlay.onDone = [this](Rectangle<int> r) {
            ++calls;
            result = r;
        };
    }
    // Press at `from`, move through `to`, release there (no moves for a click).
    void drag(Point<float> from, std::optional<Point<float>> to, std::int32_t mods = ModifierKeys::leftButtonModifier) {
        overlay.mouseDown(event(overlay, from, mods));
        if (to)
            overlay.mouseDrag(event(overlay, *to, mods));
        overlay.mouseUp(event(overlay, to.value_or(from), 0));
    }
    guitest::RecordingPlatform platform;
    RegionOverlay overlay{display()};
    int calls = 0;
    std::optional<Rectangle<int>> result;
};

TEST(RegionOverlay, EveryCancelReportsAnEmptyRectangleAndAValidDragAnEvenOne) {
    const struct {
        const char* what;
        Point<float> from;
        std::optional<Point<float>> to;
        std::int32_t mods;
        Rectangle<int> expected;
    } cases[] = {
        {"a click", {100, 100}, std::nullopt, ModifierKeys::leftButtonModifier, {}},
        {"31 wide", {100, 100}, Point<float>{131, 200}, ModifierKeys::leftButtonModifier, {}},
        {"33 wide rounds down to 32",
         {100, 100},
         Point<float>{133, 200},
         ModifierKeys::leftButtonModifier,
         {100, 100, 32, 100}},
        {"31 high", {100, 100}, Point<float>{300, 131}, ModifierKeys::leftButtonModifier, {}},
        {"backwards, odd and fractional",
         {310.6f, 200.2f},
         Point<float>{10.3f, 20.4f},
         ModifierKeys::leftButtonModifier,
         {10, 20, 300, 180}},
        {"right click", {100, 100}, Point<float>{300, 300}, ModifierKeys::rightButtonModifier, {}},
        {"Super-click",
         {100, 100},
         Point<float>{300, 300},
         ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier,
         {}},
        {"leaves the overlay", {600, 300}, Point<float>{900, -50}, ModifierKeys::leftButtonModifier, {600, 0, 40, 300}},
    };
    for (const auto& c : cases) {
        Overlay o;
        o.drag(c.from, c.to, c.mods);
        EXPECT_TRUE(o.overlay.isFinished()) << c.what;
        EXPECT_EQ(o.calls, 0) << c.what << ": onDone is posted";
        guitest::drainMessages();
        EXPECT_EQ(o.calls, 1) << c.what;
        EXPECT_EQ(o.result, c.expected) << c.what;
    }
}

TEST(RegionOverlay, EscapeCancelsAndAfterAReleaseChangesNothing) {
    Overlay escape;
    EXPECT_FALSE(escape.overlay.keyPressed(morvel::KeyPress('a')));
    EXPECT_TRUE(escape.overlay.keyPressed(morvel::KeyPress(morvel::KeyPress::escapeKey)));
    guitest::drainMessages();
    EXPECT_EQ(escape.calls, 1);
    EXPECT_EQ(escape.result, Rectangle<int>());

    Overlay late;
    late.drag({10, 10}, Point<float>{210, 110});
    EXPECT_TRUE(late.overlay.keyPressed(morvel::KeyPress(morvel::KeyPress::escapeKey)));
    late.overlay.finish({1, 2, 300, 300});
    guitest::drainMessages();
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(late.result, (Rectangle<int>{10, 10, 200, 100}));
}

TEST(RegionOverlay, TheSizeLabelFlipsAboveARectangleNearTheBottom) {
    // The label box (110 × 20, 0xe0 over the dimming's 0x66: alpha 236) starts at the rectangle's
    // left edge, 6 below it, or 26 above it once its bottom comes within 30 of the overlay's.
    const struct {
        float bottom;
        bool above;
    } cases[] = {{300, false}, {330, false}, {331, true}, {360, true}};
    for (const auto& c : cases) {
        Overlay o;
        o.overlay.mouseDown(event(o.overlay, {100, 100}));
        o.overlay.mouseDrag(event(o.overlay, {300, c.bottom}));
        const morvel::Image picture = test::panels::paintOf(o.overlay);
        EXPECT_EQ(picture.getPixelAt(102, 84).getAlpha(), c.above ? 236 : 0x66) << c.bottom;
        if (!c.above) {
            EXPECT_EQ(picture.getPixelAt(102, int(c.bottom) + 10).getAlpha(), 236) << c.bottom;
        }
    }
}

TEST(FramePart, FourSidesThreePixelsThickAroundTheArea) {
    EXPECT_EQ(FramePart::sidesAround({100, 50, 640, 360}),
              (std::array<Rectangle<int>, 4>{Rectangle<int>{97, 47, 646, 3}, Rectangle<int>{97, 410, 646, 3},
                                             Rectangle<int>{97, 50, 3, 360}, Rectangle<int>{740, 50, 3, 360}}));
}

TEST(RecordingControl, ShowsTheTimeAndStopsOnlyFromItsButton) {
    guitest::RecordingPlatform platform;
    RecordingControl control;
    EXPECT_EQ(control.timeText().toStdString(), "REC 00:00");
    control.mouseUp(event(control, {180, 20}, 0));  // no onStop: nothing
    const std::pair<double, const char*> times[] = {{0.99, "REC 00:00"}, {65.9, "REC 01:05"}, {3600, "REC 60:00"}};
    for (const auto& [s, text] : times) {
        control.seconds = [s = s] { return s; };
        EXPECT_EQ(control.timeText().toStdString(), text);
    }
    int stops = 0;
    control.onStop = [&] { ++stops; };
    control.mouseUp(event(control, {60, 20}, 0));
    control.mouseUp(event(control, {127, 20}, 0));  // just left of the button
    EXPECT_EQ(stops, 0);
    control.mouseUp(event(control, {129, 7}, 0));
    control.mouseUp(event(control, {211, 33}, 0));
    EXPECT_EQ(stops, 2);
}

}  // namespace
}  // namespace ardel
