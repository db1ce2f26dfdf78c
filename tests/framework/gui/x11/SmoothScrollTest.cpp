// XInput 2 scroll valuators to precise wheel deltas: one increment is one notch of 50, down
// and right negative, the first value only a position, and broken axes ignored.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/gui/x11/internal/SmoothScroll.h"

using namespace morvel::x11;

TEST(SmoothScroll, ValuatorMotionGivesPreciseDeltas) {
    SmoothScroll s;
    s.setDevice(7, {{2, false, 15.0}, {3, true, 15.0}, {4, true, 0.0}});
    EXPECT_TRUE(s.scrolls(7));
    EXPECT_FALSE(s.knows(8));
    struct Step {
        std::vector<std::pair<int, double>> values;
        std::optional<std::pair<float, float>> delta;
    };
    const Step steps[] = {
        {{{3, 100.0}, {2, 40.0}}, std::nullopt},                // where the axes are
        {{{3, 115.0}}, std::pair<float, float>{0.0f, -50.0f}},  // one notch down
        {{{3, 107.5}}, std::pair<float, float>{0.0f, 25.0f}},   // half a notch up
        {{{2, 43.0}}, std::pair<float, float>{-10.0f, 0.0f}},   // a fifth to the right
        {{{3, 107.5}, {0, 5.0}}, std::nullopt},                 // nothing scrolled; x moved
        {{{4, 9.0}, {3, std::nan("")}}, std::nullopt},          // a broken axis, a NaN
    };
    for (const Step& step : steps)
        EXPECT_EQ(s.motion(7, step.values), step.delta);
    // After the pointer left, the next value is a position again.
    s.reset();
    EXPECT_EQ(s.motion(7, {{3, 300.0}}), std::nullopt);
    EXPECT_EQ(s.motion(7, {{3, 285.0}}), (std::pair<float, float>{0.0f, 50.0f}));
    // A device without scroll axes, and one forgotten.
    s.setDevice(9, {});
    EXPECT_TRUE(s.knows(9));
    EXPECT_FALSE(s.scrolls(9));
    s.forget(7);
    EXPECT_FALSE(s.knows(7));
    EXPECT_EQ(s.motion(7, {{3, 1.0}}), std::nullopt);
}
