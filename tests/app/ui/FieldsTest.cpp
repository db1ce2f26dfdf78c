// The application's widgets driven as the window peer drives them (the GUI tests' recording
// platform): the drag thresholds, Shift and Ctrl, clamps, the shown text, typed values and
// timecodes, a throwing callback, Escape; the buttons' click rule and colours.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ui/FlatButton.h"
#include "app/ui/IconButton.h"
#include "app/ui/TimecodeField.h"
#include "app/ui/ValueField.h"
#include "framework/core/NumberFormat.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

using morvel::Modifiers;
using widgettest::ctrlKey;

Modifiers shiftKey() {
    Modifiers m;
    m.shift = true;
    return m;
}

// Both fields write their callbacks into the one list `calls`, so the tests check the order of
// begin, change and end as well as the values.
class Fields : public ::testing::Test {
protected:
    void SetUp() override {
        host.addAndMakeVisible(value);
        host.addAndMakeVisible(tc);
        value.setBounds(10, 10, 100, 20);
        tc.setBounds(10, 50, 120, 20);
        value.onBegin = [this] { calls.push_back("begin"); };
        // Trimmed to at most 6 decimals, so that 0.2 reads "0.2" whatever the rounding error of
        // the arithmetic.
        value.onChange = [this](double v) { calls.push_back("change " + morvel::numfmt::formatDoubleTrimmed(v, 6)); };
        value.onEnd = [this] { calls.push_back("end"); };
        tc.onChange = [this](std::int64_t f) { calls.push_back("frame " + std::to_string(f)); };
    }
    // Runs while the fixture's members still exist, so messages left by a test are handled before
    // the widgets they may concern are destroyed.
    void TearDown() override { guitest::drainMessages(); }

    // A press at (x, y) of the window, moves to each x in turn, the release at the last.
    void drag(float y, std::initializer_list<float> xs, Modifiers m = {}) {
        // `xs` must not be empty. Its first value is both the press and the first move, so each
        // drag starts with a move of no distance, which must change nothing.
        const float x0 = *xs.begin();
        host.press(x0, y, morvel::MouseButton::left, m);
        for (const float x : xs)
            host.move(x, y, m);
        host.release(*(xs.end() - 1), y, morvel::MouseButton::left, m);
    }
    // Empties the list as it returns it, so that each expectation sees only the calls since the
    // one before.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    // Members are built in this order and destroyed in reverse: the platform is there before the
    // host and outlives it, and the fields go before the host that shows them.
    guitest::RecordingPlatform platform;
    widgettest::Host host{300, 120};
    ValueField value;
    TimecodeField tc{14.0f};
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(Fields, DragThresholds) {
    // A value field moves after more than 1 pixel, a timecode field after more than 2; less is a click.
    drag(20, {20, 21, 19, 21});
    // The distance counts from the press, not from the last move or along the path: 21 and 19 are
    // each 1 pixel from 20, though the pointer travels 5 pixels in all.
    EXPECT_EQ(take(), Calls{});
    EXPECT_TRUE(value.isEditing());
    value.getEditor()->onEscapePressed();
    drag(20, {20, 22, 25});
    // Once past the threshold the whole distance counts: 22 - 20 gives 2, with nothing taken off
    // for the threshold.
    EXPECT_EQ(take(), (Calls{"begin", "change 2", "change 5", "end"}));
    EXPECT_FALSE(value.isEditing());

    tc.frame = 40;
    drag(60, {20, 22, 18, 22});
    EXPECT_EQ(take(), Calls{});
    EXPECT_TRUE(tc.isEditing());
    tc.getEditor()->onEscapePressed();
    drag(60, {20, 23, 24, 17});
    // Two pixels make a frame, counted from the press at frame 40: 3 / 2 is 1, giving 41, and 4 /
    // 2 is 2, giving 42.
    EXPECT_EQ(take(), (Calls{"frame 41", "frame 42", "frame 39"}));  // -3 / 2 is -1
    EXPECT_FALSE(tc.isEditing());
    EXPECT_EQ(tc.frame, 40);  // the owner moves it, not the field
    tc.frame = 0;
    drag(60, {50, 40, 20});  // never before frame 0
    // The moves ask for -5 and -15 frames. Both are held at 0, and each is still reported.
    EXPECT_EQ(take(), (Calls{"frame 0", "frame 0"}));
}

TEST_F(Fields, ShiftCtrlAndClamps) {
    value.step = 0.5;
    struct Case {
        Modifiers modifiers;
        const char* change;
    };
    Modifiers both = ctrlKey();
    both.shift = true;
    // 4 pixels at a step of 0.5 are 2. Shift makes that ten times larger, Ctrl ten times smaller,
    // and with both held Shift wins.
    for (const Case& c : {Case{shiftKey(), "change 20"}, Case{ctrlKey(), "change 0.2"}, Case{both, "change 20"}}) {
        // Unlike the timecode field, this one changes its own value, so each pass has to start
        // again from 0.
        value.value = 0;
        drag(20, {20, 24}, c.modifiers);
        EXPECT_EQ(take(), (Calls{"begin", c.change, "end"}));
    }
    value.value = 0;
    value.step = 1;
    value.maximum = 3;
    drag(20, {20, 22, 30, 40, 22, 18});
    // The distances are 2, 10, 20, 2 and -2. Both 10 and 20 are held at 3, reported once, as a
    // repeated value is silent. Coming back to 22 gives 2 at once, because the value is worked out
    // from the press and not from the clamped value.
    EXPECT_EQ(take(), (Calls{"begin", "change 2", "change 3", "change 2", "change -2", "end"}));
    value.minimum = 5;  // above the maximum: the minimum wins
    drag(20, {20, 30});
    // The last drag left -2, so 10 pixels more ask for 8; the maximum would allow 3, and the
    // minimum lifts it to 5.
    EXPECT_EQ(value.value, 5.0);
}

TEST_F(Fields, ShownText) {
    struct Case {
        double v, offset;
        int decimals;
        const char* suffix;
        const char* shown;
    };
    // Halves round away from zero, so 2.5 shows 3 and -2.5 shows -3. The offset is added before
    // rounding: 1 + 0.26 is 1.26, shown as 1.3. A small negative keeps its sign, and a number too
    // large for 64 bits shows the largest such integer.
    const Case cases[] = {
        {2.5, 0, 0, "", "3"},
        {-2.5, 0, 0, "", "-3"},
        {12, 0, 0, " fr", "12 fr"},
        {1.5, 0, 2, "", "1.50"},
        {1, 0.26, 1, "%", "1.3%"},
        {-0.04, 0, 1, "", "-0.0"},
        {1e300, 0, 0, "", "9223372036854775807"},
    };
    for (const Case& c : cases) {
        value.value = c.v;
        value.displayOffset = c.offset;
        value.decimals = c.decimals;
        value.suffix = c.suffix;
        EXPECT_EQ(value.text().toStdString(), c.shown) << c.v;
    }
}

TEST_F(Fields, TypedValues) {
    struct Case {
        const char* typed;
        double offset;
        std::vector<std::string> calls;
    };
    // The shown offset is taken off again: "7 px" with offset 2 gives 5. Reading stops at the
    // first character that doesn't fit, so "0x10" is 0, and a comma serves as the decimal point.
    // 5e10 is held to 1000000000. Text with no finite number is refused without even a begin.
    const Case cases[] = {
        {"7 px", 2, {"begin", "change 5", "end"}},
        {"  29,97", 0, {"begin", "change 29.97", "end"}},
        {"0x10", 0, {"begin", "change 0", "end"}},
        {"4", 0, {"begin", "change 4", "end"}},  // also when unchanged
        {"5e10", 0, {"begin", "change 1000000000", "end"}},
        {"letters", 0, {}},
        {"nan", 0, {}},
        {"inf", 0, {}},
        {"-inf", 0, {}},
        {"1e400", 0, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        value.value = 4;
        value.displayOffset = c.offset;
        value.startEditing();
        ASSERT_TRUE(value.isEditing());
        value.getEditor()->setText(c.typed, false);
        value.getEditor()->onReturnPressed();
        EXPECT_FALSE(value.isEditing());
        EXPECT_EQ(take(), c.calls) << c.typed;
        if (c.calls.empty()) {
            EXPECT_EQ(value.value, 4.0) << c.typed;
        }
    }
    // The editor opens with the number alone, all of it selected; Escape applies nothing.
    value.displayOffset = 0;
    value.suffix = " px";
    value.startEditing();
    // One decimal and no suffix: the " px" belongs to the shown text only.
    EXPECT_EQ(value.getEditor()->getText().toStdString(), "4.0");
    EXPECT_GE(value.getEditor()->getWidth(), 70);
    value.getEditor()->setText("9", false);
    value.getEditor()->onEscapePressed();
    EXPECT_EQ(take(), Calls{});
    EXPECT_EQ(value.value, 4.0);
}

TEST_F(Fields, AThrowingCallbackStillEndsTheGesture) {
    int ends = 0;
    value.onChange = [](double) { throw std::runtime_error("no"); };
    value.onEnd = [&] { ++ends; };
    value.startEditing();
    value.getEditor()->setText("3", false);
    value.getEditor()->onReturnPressed();
    EXPECT_EQ(ends, 1);
    // The field takes the new value before it calls onChange, so the throw doesn't take it back.
    EXPECT_EQ(value.value, 3.0);
    EXPECT_FALSE(value.isEditing());
    // A throwing onBegin began nothing, so nothing is ended.
    value.onBegin = [] { throw std::runtime_error("no"); };
    value.startEditing();
    value.getEditor()->setText("2", false);
    value.getEditor()->onReturnPressed();
    EXPECT_EQ(ends, 1);
    // onBegin runs before the value is touched, so its throw leaves the 3 from the edit above.
    EXPECT_EQ(value.value, 3.0);
}

TEST_F(Fields, TypedTimecodes) {
    struct Case {
        const char* typed;
        std::vector<std::string> calls;
    };
    // At 25 frames a second 2:10 is 2 * 25 + 10 = 60. Bare digits are split in pairs from the
    // right, so "210" is the same and "99" is 99 frames. Parts beyond their range carry over: 90 *
    // 25 + 45 is 2295. A sign, a letter, too many digits or no text gives no call.
    const Case cases[] = {
        {"00:00:02:10", {"frame 60"}},
        {"2:10", {"frame 60"}},
        {"210", {"frame 60"}},
        {"1.0.0", {"frame 1500"}},
        {"00:00:90:45", {"frame 2295"}},
        {"99", {"frame 99"}},
        {"-5", {}},
        {"1m", {}},
        {"99999999999999999999", {}},
        {"", {}},
    };
    tc.fps = 25.0;
    for (const Case& c : cases) {
        host.press(20, 60);
        host.release(20, 60);
        ASSERT_TRUE(tc.isEditing());
        tc.getEditor()->setText(c.typed, false);
        tc.getEditor()->onReturnPressed();
        EXPECT_FALSE(tc.isEditing());
        EXPECT_EQ(take(), c.calls) << c.typed;
    }
    tc.setFrame(3725, 25.0);
    host.press(20, 60);
    host.release(20, 60);
    // 3725 / 25 is 149 seconds, which is 2 minutes 29 with no frames over.
    EXPECT_EQ(tc.getEditor()->getText().toStdString(), "00:02:29:00");
    EXPECT_EQ(tc.getEditor()->getBounds(), tc.getLocalBounds());
}

TEST_F(Fields, TheButtonsClickOnAReleaseInside) {
    int icon = 0, flat = 0;
    IconButton iconButton(theme::Icon::play, "Play", [&] { ++icon; });
    FlatButton flatButton("OK");
    flatButton.onClick = [&] { ++flat; };
    host.addAndMakeVisible(iconButton);
    host.addAndMakeVisible(flatButton);
    iconButton.setBounds(200, 10, 24, 24);
    flatButton.setBounds(200, 50, 80, 28);
    EXPECT_EQ(iconButton.getTooltip().toStdString(), "Play");

    // Inside; outside; out and back while held; a right click counts as well.
    host.press(210, 20);
    host.release(210, 20);
    host.press(210, 20);
    host.move(260, 20);
    host.release(260, 20);
    host.press(210, 20);
    host.move(260, 20);
    host.move(212, 22);
    host.release(212, 22);
    host.press(210, 20, morvel::MouseButton::right);
    host.release(210, 20, morvel::MouseButton::right);
    // Three of the four presses count; the one released at x 260 doesn't, since the button ends at
    // 224.
    EXPECT_EQ(icon, 3);
    host.press(220, 60);
    host.release(290, 60);
    host.press(220, 60);
    host.release(220, 60);
    // The flat button ends at x 280, so the release at 290 is not a click.
    EXPECT_EQ(flat, 1);
}

TEST_F(Fields, IconButtonColours) {
    IconButton button(theme::Icon::pause, "Pause", {});
    host.addAndMakeVisible(button);
    button.setBounds(200, 10, 40, 40);
    // Paints the button afresh into a clear image of its own size, so each call shows the state at
    // that moment, in the button's coordinates and without waiting for a window repaint.
    const auto inkAt = [&](int x, int y) {
        morvel::Image image(morvel::Image::ARGB, 40, 40, true);
        morvel::Graphics g(image);
        button.paint(g);
        return image.getPixelAt(x, y).getARGB();
    };
    // In the first pause bar: the icon's square is 24.8 pixels wide at 7.6, the bar x 14.5 to 18.
    EXPECT_EQ(inkAt(16, 20), 0xffc8c8c8u);
    // The middle of the button, (20, 20) in its own coordinates. The pointer stays here, so the
    // checks below are all made while hovering.
    host.move(220, 30);
    EXPECT_EQ(inkAt(16, 20), theme::textBright.getARGB());
    EXPECT_EQ(inkAt(3, 3), 0xff2e2e2eu);  // the hover backdrop
    button.active = true;
    EXPECT_EQ(inkAt(16, 20), 0xff2d8cebu);  // active wins over hover
    button.showBackground = false;
    // Hovered and active, the button still leaves this pixel fully transparent: the backdrop is
    // gone, not just recoloured.
    EXPECT_EQ(inkAt(3, 3), 0u);
}

}  // namespace
}  // namespace ardel
