// A window's outline reaches the server as its bounding shape: the pixels at least half inside
// a rounded rectangle, judged against the circle's own geometry rather than our rasteriser.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <X11/extensions/shape.h>

#include <algorithm>
#include <cmath>

#include "framework/graphics/paths/Path.h"
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"

using namespace morvel;

namespace {

class WindowShapeTest : public x11test::PlatformXTest {};

}  // namespace

TEST_F(WindowShapeTest, RoundedOutlineBecomesTheBoundingShape) {
    constexpr int kWidth = 200, kHeight = 120;
    constexpr float kRadius = 20.0f;
    Component c;
    c.setSize(kWidth, kHeight);
    c.addToDesktop(0);
    ComponentPeer* peer = c.getPeer();
    ASSERT_NE(peer, nullptr);
    auto* view = dynamic_cast<x11::X11View*>(peer->getView());
    ASSERT_NE(view, nullptr);
    Path outline;
    outline.addRoundedRectangle(0.0f, 0.0f, float(kWidth), float(kHeight), kRadius, kRadius);
    peer->setWindowShape(outline);

    ::Display* d = x11::Display::get().handle();
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(d, view->window(), ShapeBounding, &count, &ordering);
    ASSERT_NE(rectangles, nullptr);
    const auto inside = [&](int x, int y) {
        for (int i = 0; i < count; ++i)
            if (x >= rectangles[i].x && x < rectangles[i].x + rectangles[i].width && y >= rectangles[i].y &&
                y < rectangles[i].y + rectangles[i].height)
                return true;
        return false;
    };
    // Every pixel whose centre lies clearly inside or outside the outline is where it belongs;
    // those within half a pixel of the curve may go either way.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float cx = std::clamp(px, kRadius, float(kWidth) - kRadius);
            const float cy = std::clamp(py, kRadius, float(kHeight) - kRadius);
            const float beyond = std::hypot(px - cx, py - cy) - kRadius;  // > 0 outside
            if (std::abs(beyond) > 0.75f && inside(x, y) != (beyond < 0))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(inside(kWidth / 2, 0));
    EXPECT_TRUE(inside(0, kHeight / 2));
    EXPECT_FALSE(inside(0, 0));
    EXPECT_FALSE(inside(kWidth - 1, kHeight - 1));
    XFree(rectangles);
}
