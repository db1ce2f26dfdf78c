// The tools column and the master meters, headless: the tool buttons' layout, clicks and lit
// button; the meters' ballistics tick by tick against a Python model, and their picture at the
// edges of the scale.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <fmt/format.h>

#include "app/panels/AudioMeters.h"
#include "app/panels/ToolsPanel.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/app/ui/CommandRecorder.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using test::panels::FakePeaks;
using test::panels::paintOf;

// Within 3 of the colour in each channel (a gradient's pixel is sampled at its centre).
bool near(morvel::Colour c, std::uint32_t argb) {
    const morvel::Colour want(argb);
    return std::abs(int(c.getRed()) - int(want.getRed())) <= 3 &&
           std::abs(int(c.getGreen()) - int(want.getGreen())) <= 3 &&
           std::abs(int(c.getBlue()) - int(want.getBlue())) <= 3;
}

class Panels : public ::testing::Test {
protected:
    void TearDown() override { guitest::drainMessages(); }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
};

TEST_F(Panels, ToolButtonsSetTheToolAndLightTheCurrentOne) {
    widgettest::Host host(46, 440);
    ToolsPanel tools(*editor);
    host.addAndMakeVisible(tools);
    tools.setBounds(0, 0, 46, 440);
    ASSERT_EQ(tools.buttons().size(), 13u);
    EXPECT_EQ(tools.buttons()[0]->getBounds(), (morvel::Rectangle<int>{8, 6, 30, 30}));
    EXPECT_EQ(tools.buttons()[12]->getBounds(), (morvel::Rectangle<int>{8, 6 + 32 * 12, 30, 30}));
    EXPECT_EQ(tools.buttons()[1]->getTooltip().toStdString(),
              "Track Select Forward Tool (A) \xc2\xb7 Shift+click: single track \xc2\xb7 Shift+A: backward");
    EXPECT_TRUE(tools.buttons()[0]->active);

    // The razor's button (row 6) clicked: the razor's command; once the Editor has that tool, only
    // that button is lit.
    test::CommandRecorder recorder;
    tools.useCommands(recorder.commands());
    host.press(20, 6 + 32 * 5 + 15);
    host.release(20, 6 + 32 * 5 + 15);
    EXPECT_EQ(recorder.taken(), (std::vector<test::Ran>{{"toolRazor", CommandScope::sequence}}));
    editor->setTool(Tool::razor);
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(tools.buttons()[i]->active, i == 5) << i;
    // The tooltips name the user's keys.
    recorder.keys.assign("toolRazor", morvel::KeyPress::createFromDescription("shift + F2"));
    recorder.keys.unbind("toolTrackBack");
    EXPECT_EQ(tools.buttons()[5]->getTooltip(), "Razor Tool (Shift+F2)");
    EXPECT_EQ(tools.buttons()[1]->getTooltip().toStdString(),
              "Track Select Forward Tool (A) \xc2\xb7 Shift+click: single track");

    // Track select backward (Shift+A on the timeline) has no button: the forward one lights.
    editor->setTool(Tool::trackSelectBackward);
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(tools.buttons()[i]->active, i == 1) << i;
}

// The meters' rule as the strip's design states it, run by Python over the same
// held peaks, one line of "level hold" per channel and tick.
constexpr const char* kMeterModel = R"(
import sys
rows = [[float(v) for v in line.split()] for line in sys.stdin if line.strip()]
level, hold, ticks = [0.0, 0.0], [0.0, 0.0], [0, 0]
for peaks in rows:
    for c, p in enumerate(peaks):
        level[c] = max(level[c] * 0.8, p)
        if level[c] < 0.001:  # below the scale's foot: silence
            level[c] = 0.0
        if p >= hold[c]:
            hold[c], ticks[c] = p, 45
        else:
            ticks[c] -= 1
            if ticks[c] <= 0:
                hold[c] *= 0.95
                if hold[c] < 0.001:
                    hold[c] = 0.0
    print(" ".join(f"{v:.9g}" for c in (0, 1) for v in (level[c], hold[c])))
)";

TEST_F(Panels, MeterBallisticsFollowThePythonModel) {
    // One loud block the engine then decays by 0.85 per tick, a second smaller burst while the
    // hold still stands, a hold that has fallen, and a rise above it again.
    std::vector<float> peaks;
    float held = 0.9f;
    for (int t = 0; t < 120; ++t) {
        peaks.push_back(held);
        held *= 0.85f;
    }
    for (float p : {0.5f, 0.3f, 0.0f, 0.0f, 1.2f, 0.0f})
        peaks.push_back(p);
    for (int t = 0; t < 60; ++t)
        peaks.push_back(0.0f);

    FakePeaks engine;
    AudioMeters meters(*editor, &engine);
    meters.stopTimer();  // ticks come from the test alone
    std::ostringstream input, ours;
    for (const float p : peaks) {
        engine.master = {p, p * 0.5f};
        input << fmt::format("{:.9g} {:.9g}\n", engine.master[0], engine.master[1]);
        meters.timerCallback();
        ours << fmt::format("{:.9g} {:.9g} {:.9g} {:.9g}\n", meters.level[0], meters.hold[0], meters.level[1],
                            meters.hold[1]);
    }
    const auto model = test::run({test::kPython, "-c", kMeterModel}, input.str());
    ASSERT_EQ(model.exitCode, 0) << model.output;

    std::istringstream theirs(model.output), mine(ours.str());
    for (std::size_t t = 0; t < peaks.size(); ++t)
        for (int v = 0; v < 4; ++v) {
            double expected = -1, got = -2;
            theirs >> expected;
            mine >> got;
            ASSERT_NEAR(got, expected, 1e-5 * std::max(1.0, expected)) << "tick " << t << ", value " << v;
        }
}

TEST_F(Panels, TheHoldStandsFortyFourTicksThenFalls) {
    FakePeaks engine;
    AudioMeters meters(*editor, &engine);
    meters.stopTimer();
    engine.master = {0.5f, 0.5f};
    meters.timerCallback();
    engine.master = {0.0f, 0.0f};
    float previousLevel = meters.level[0];
    for (int t = 1; t <= 44; ++t) {
        meters.timerCallback();
        EXPECT_EQ(meters.hold[0], 0.5f) << t;
        // Down by a fifth at most, until it is below the scale's foot and 0.
        if (previousLevel * 0.8f >= playback::kMeterFloor)
            EXPECT_GE(meters.level[0], previousLevel * 0.8f - 1e-7f) << t;
        else
            EXPECT_EQ(meters.level[0], 0.0f) << t;
        previousLevel = meters.level[0];
    }
    meters.timerCallback();
    EXPECT_FLOAT_EQ(meters.hold[0], 0.5f * 0.95f);
    meters.timerCallback();
    EXPECT_FLOAT_EQ(meters.hold[0], 0.5f * 0.95f * 0.95f);
}

// The timer runs while there is something to show: playback starts it, and once the peaks are
// 0 and the level and hold have fallen to 0 (the hold after about six seconds) it stops.
TEST_F(Panels, TheMetersTickOnlyUntilTheyAreAtRest) {
    FakePeaks engine;
    AudioMeters meters(*editor, &engine);
    EXPECT_FALSE(meters.isTimerRunning());
    meters.playStateChanged();
    EXPECT_TRUE(meters.isTimerRunning());
    engine.master = {1.0f, 0.5f};
    meters.timerCallback();
    engine.master = {0.0f, 0.0f};
    int ticks = 1;
    for (; meters.isTimerRunning() && ticks < 1000; ++ticks)
        meters.timerCallback();
    EXPECT_FALSE(meters.isTimerRunning());
    EXPECT_EQ(meters.level, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(meters.hold, (std::array<float, 2>{0.0f, 0.0f}));
    // The hold of 1.0 stands 45 ticks, then falls by 5 % a tick below 0.001: 135 more.
    EXPECT_EQ(ticks, 1 + 44 + 135);
    meters.playheadMoved();  // a scrub or a seek may come with sound
    EXPECT_TRUE(meters.isTimerRunning());
}

TEST_F(Panels, MeterPicturesAtTheEdgesOfTheScale) {
    // A 64 x 400 strip: x0 4, top 8, h 370, bottom 378; bars 13 px at x 4 and 19.
    FakePeaks engine;
    AudioMeters meters(*editor, &engine);
    meters.stopTimer();
    meters.setSize(64, 400);
    // The hold line is 1.5 px high, so its row of most cover is blended with the bar's
    // background: judged by hue.
    const auto holdColour = [&](float peak) {
        meters.level = {0.0f, 0.0f};
        meters.hold = {0.0f, 0.0f};
        engine.master = {peak, peak};
        meters.timerCallback();
        meters.level = {0.0f, 0.0f};  // the hold line alone
        const morvel::Image picture = paintOf(meters);
        const float y = 378.0f - 370.0f * (20.0f * std::log10(peak) + 60.0f) / 66.0f;
        const int row = std::ceil(y) - y >= 0.75f ? int(y) : int(std::ceil(y));
        return picture.getPixelAt(10, row);
    };
    const morvel::Colour red = holdColour(1.0f), grey = holdColour(0.99f);
    EXPECT_GT(red.getRed(), 0xc0);
    EXPECT_LT(red.getGreen(), 0x40);
    EXPECT_GT(grey.getRed(), 0xa0);
    EXPECT_LE(std::abs(int(grey.getRed()) - int(grey.getGreen())), 2);
    EXPECT_LE(std::abs(int(grey.getRed()) - int(grey.getBlue())), 2);

    // 2.0 (+6 dB) fills the bar to the top, and louder stays there; the top is the gradient's red end.
    for (const float loud : {2.0f, 8.0f}) {
        meters.level = {loud, loud};
        meters.hold = {0.0f, 0.0f};
        const morvel::Image picture = paintOf(meters);
        EXPECT_TRUE(near(picture.getPixelAt(10, 8), 0xffe03a2f)) << loud;
        EXPECT_EQ(picture.getPixelAt(10, 7).getARGB(), 0xff1e1e1eu) << loud;
        EXPECT_TRUE(near(picture.getPixelAt(25, 375), 0xff28b14c)) << loud;  // above the hold line at 0
    }

    // Under 30 px high: no bars, the labels and "L R" still drawn.
    meters.setSize(64, 24);
    meters.level = {1.0f, 1.0f};
    meters.hold = {1.0f, 1.0f};
    const morvel::Image small = paintOf(meters);
    int lit = 0;
    for (int y = 0; y < small.getHeight(); ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t p = small.getPixelAt(x, y).getARGB();
            EXPECT_NE(p, 0xffff3030u);
            EXPECT_NE(p, 0xff121212u);
            lit += p != 0xff1e1e1eu ? 1 : 0;
        }
    EXPECT_GT(lit, 20);
}

}  // namespace
}  // namespace ardel
