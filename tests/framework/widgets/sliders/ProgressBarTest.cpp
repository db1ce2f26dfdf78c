// The progress bar: one repaint per change of the value and one per tick while indeterminate,
// polling only while visible, and the text it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/widgets/sliders/ProgressBar.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;

TEST(ProgressBar, RepaintsOncePerChangeAndEveryTickWhileIndeterminate) {
    guitest::RecordingPlatform platform;
    Host host;
    double progress = 0.0;
    // The bar reads the value through this pointer at each tick, so progress is declared first and
    // outlives it.
    ProgressBar bar(&progress);
    bar.setBounds(10, 10, 200, 20);
    EXPECT_FALSE(bar.isPolling());  // never shown: never polls
    host.addAndMakeVisible(bar);
    EXPECT_TRUE(bar.isPolling());
    EXPECT_FALSE(bar.getInterceptsMouseClicks());
    // Drops the repaint caused by showing the bar, so that the first tick below is judged alone.
    host.repainted();

    // The first tick repaints though the value is still 0.0; the repeats of 0.0, 0.5 and 0.25 do
    // not. -1 is indeterminate and repaints even when repeated, since the stripes move.
    const struct {
        double value;
        bool repaints;
    } ticks[] = {{0.0, true},  {0.0, false}, {0.5, true},          {0.5, false}, {0.5, false}, {1.0, true},
                 {-1.0, true}, {-1.0, true}, {std::nan(""), true}, {0.25, true}, {0.25, false}};
    for (const auto& t : ticks) {
        progress = t.value;
        bar.timerCallback();
        EXPECT_EQ(host.repainted(), t.repaints) << t.value;
    }

    // The stripes' phase goes round in 50 ticks.
    progress = 2.0;
    // Earlier indeterminate ticks have moved the phase, so it is measured from here. A value above
    // 1, such as 2.0, is indeterminate too.
    const float start = bar.getAnimationPhase();
    for (int i = 0; i < 25; ++i)
        bar.timerCallback();
    EXPECT_NEAR(bar.getAnimationPhase(), std::fmod(start + 0.5f, 1.0f), 1e-4f);
    for (int i = 0; i < 25; ++i)
        bar.timerCallback();
    // After a full round, float error may leave the phase just under 1 instead of just over 0.
    // remainder turns a difference of 0.9999 into -0.0001, where a plain subtraction would fail.
    EXPECT_NEAR(std::remainder(bar.getAnimationPhase() - start, 1.0f), 0.0f, 1e-4f);
    EXPECT_GE(bar.getAnimationPhase(), 0.0f);
    EXPECT_LT(bar.getAnimationPhase(), 1.0f);

    bar.setVisible(false);
    EXPECT_FALSE(bar.isPolling());
    bar.setVisible(true);
    EXPECT_TRUE(bar.isPolling());
}

// A bar that shows its own value is told of each change: it repaints then, and its timer runs
// only to move the stripes of an indeterminate value.
TEST(ProgressBar, ABarOfItsOwnValuePollsOnlyToMoveTheStripes) {
    guitest::RecordingPlatform platform;
    Host host;
    ProgressBar bar(nullptr);
    bar.setBounds(10, 10, 200, 20);
    host.addAndMakeVisible(bar);
    host.repainted();
    EXPECT_FALSE(bar.isPolling());
    // Going from -1 to NaN counts as a change, but NaN again does not, although NaN compares
    // unequal to itself: a plain != would repaint here.
    const struct {
        double value;
        bool polls, repaints;
    } steps[] = {{0.5, false, true},         {0.5, false, false},         {-1.0, true, true},
                 {std::nan(""), true, true}, {std::nan(""), true, false}, {1.0, false, true}};
    for (const auto& s : steps) {
        bar.setOwnProgress(s.value);
        EXPECT_EQ(bar.isPolling(), s.polls) << s.value;
        EXPECT_EQ(host.repainted(), s.repaints) << s.value;
    }
}

TEST(ProgressBar, Text) {
    struct Case {
        double value;
        const char* text;
        bool percentage;
        const char* shown;
    };
    // Halves round up: 0.125 is 12.5 and shows 13%, where rounding to even would give 12%. A value
    // below 0, above 1 or NaN has no percentage. A text that is set replaces the percentage and
    // also shows while indeterminate.
    const Case cases[] = {
        {0.125, "", true, "13%"},
        {0.0, "", true, "0%"},
        {1.0, "", true, "100%"},
        {0.005, "", true, "1%"},
        {-1.0, "", true, ""},
        {1.5, "", true, ""},
        {std::numeric_limits<double>::quiet_NaN(), "", true, ""},
        {0.5, "", false, ""},
        {0.5, "Exporting", true, "Exporting"},
        {-1.0, "Waiting", true, "Waiting"},
    };
    for (const Case& c : cases) {
        // No tick is run, so the text must be right without waiting for the timer.
        double v = c.value;
        ProgressBar bar(&v);
        bar.setTextToDisplay(c.text);
        bar.setPercentageDisplay(c.percentage);
        EXPECT_EQ(bar.getDisplayedText().toStdString(), c.shown) << c.value;
    }
    ProgressBar own(nullptr);
    EXPECT_EQ(own.getDisplayedText().toStdString(), "0%");
    own.setOwnProgress(0.75);
    EXPECT_EQ(own.getDisplayedText().toStdString(), "75%");
}
