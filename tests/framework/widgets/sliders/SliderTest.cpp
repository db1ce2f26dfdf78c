// The slider: snapping and clamping, texts both ways (the whole number at any size), skews,
// clicks and drags through native mouse reports (absolute, Shift, velocity and its swaps, the
// rotary gap, thumbs of a three-value slider), nudging, notifications on release, the wheel,
// the keys, the "+"/"-" buttons, shared values, and input that is no number.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/sliders/Slider.h"
#include "framework/widgets/text/Label.h"
#include "framework/widgets/text/TextEditor.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using widgettest::Host;

namespace {

// Counts what the slider reports and ignores which slider it was. The counts are never reset, so
// each expectation in a test is a running total that includes all earlier steps.
struct CountingListener : Slider::Listener {
    void sliderValueChanged(Slider*) override { ++changes; }
    void sliderDragStarted(Slider*) override { ++starts; }
    void sliderDragEnded(Slider*) override { ++ends; }
    int changes = 0, starts = 0, ends = 0;
};

// A 200 x 20 slider without a text box in a window, its track the whole slider (thumb radius 8).
struct SliderInWindow {
    // With the default size the track runs from x = 8 to x = 192, as the thumb's radius is kept
    // free at both ends: 184 usable pixels. The range is left at 0 to 10, so a value v sits at x =
    // 8 + 18.4 * v, which the pixel positions in the tests below rely on.
    explicit SliderInWindow(Slider::SliderStyle style = Slider::linearHorizontal, int width = 200, int height = 20)
        : host(width, height), slider(style, Slider::noTextBox) {
        slider.setBounds(0, 0, width, height);
        host.addAndMakeVisible(slider);
        slider.addListener(&listener);
    }
    // One press, one move and one release, all with the same modifiers, and the release at the
    // point the move reached. With equal start and end points it amounts to a click.
    void drag(float fromX, float fromY, float toX, float toY, Modifiers m = {}) {
        host.press(fromX, fromY, MouseButton::left, m);
        host.move(toX, toY, m);
        host.release(toX, toY, MouseButton::left, m);
    }
    // Members are destroyed in reverse order, so the slider goes before the window that shows it.
    // Keep the host declared first; the constructor also needs it before the slider is added.
    Host host;
    Slider slider;
    CountingListener listener;
};

Modifiers shift() {
    Modifiers m;
    m.shift = true;
    return m;
}

// The native report names the Alt key `option`; setting this field is what a held Alt looks like
// to the slider.
Modifiers alt() {
    Modifiers m;
    m.option = true;
    return m;
}

// Builds an event by hand for tests that call a mouse handler directly, without a window or native
// report. The component stands both as the receiver and as the one the event came from, and the
// position is local to it.
MouseEvent eventAt(Component& c, float x, float y) {
    return MouseEvent({x, y}, ModifierKeys(), &c, &c, 0.0, {x, y}, 0.0, 1, false);
}

}  // namespace

TEST(Slider, SnapsAndClampsEveryValue) {
    Slider slider;
    slider.setRange(0.0, 10.0, 0.25);
    const struct {
        double in, stored;
    } cases[] = {{3.13, 3.25}, {3.12, 3.0}, {-1.0, 0.0}, {11.0, 10.0}, {10.2, 10.0}, {1e300, 10.0}, {-INFINITY, 0.0}};
    for (const auto& c : cases) {
        slider.setValue(c.in, noNotification);
        // Exact comparison is right here: multiples of 0.25 have an exact binary form, so snapping
        // must leave no rounding residue.
        EXPECT_EQ(slider.getValue(), c.stored) << c.in;
        // roundToInterval has to agree with what setValue stores, the clamping included, so
        // callers can ask for the result without changing the slider.
        EXPECT_EQ(slider.roundToInterval(c.in), c.stored) << c.in;
    }
    slider.setValue(3.13, noNotification);
    // The text box follows even under noNotification: that setting silences the listeners, not the
    // slider's own display.
    EXPECT_EQ(slider.getTextBox()->getText(), "3.25");
    slider.setRange(10.0, 0.0, 0.0);  // reversed: sorted
    EXPECT_EQ(slider.getMinimum(), 0.0);
    EXPECT_EQ(slider.getMaximum(), 10.0);
}

// NaN passes every ordered comparison as false, so a plain clamp can let it through. Each setter
// must refuse it before storing anything.
TEST(Slider, InputThatIsNoNumberKeepsTheLastValidValue) {
    Slider slider;
    slider.setValue(4.0, noNotification);
    slider.setValue(NAN, noNotification);
    slider.setMinValue(NAN, noNotification);
    EXPECT_EQ(slider.getValue(), 4.0);
    // An empty range, a NaN bound and an infinite bound: each would break the division by the
    // range's length. The call is refused as a whole, so a valid bound beside a bad one (the 20
    // beside NaN) is not taken either.
    for (const auto& [lo, hi] : {std::pair{5.0, 5.0}, {NAN, 20.0}, {0.0, INFINITY}}) {
        slider.setRange(lo, hi, 1.0);
        EXPECT_EQ(slider.getValue(), 4.0);
        EXPECT_EQ(slider.getMinimum(), 0.0);
        EXPECT_EQ(slider.getMaximum(), 10.0);
    }
    // A skew is used as an exponent and its inverse as the way back, so 0 has no inverse. The old
    // factor, 1, stays.
    slider.setSkewFactor(0.0);
    EXPECT_EQ(slider.getSkewFactor(), 1.0);
    // The factor comes from log(0.5) / log(position of the middle in the range). At the maximum
    // the position is 1 and its logarithm 0, so there is no usable factor.
    slider.setSkewFactorFromMidPoint(10.0);  // not strictly inside
    EXPECT_EQ(slider.getSkewFactor(), 1.0);
}

// Places of -1 leave the choice to the slider. Without an interval it shows up to seven places and
// drops trailing zeros ("1.5", "2", "0.3333333"). With one it shows as many places as the interval
// needs and keeps the zeros, so 3.0 at steps of 0.25 reads "3.00" and the width stays steady while
// dragging. An explicit count wins over both.
TEST(Slider, TextsForValues) {
    const struct {
        double interval, value;
        int places;
        const char *suffix, *text;
    } cases[] = {
        {0.0, 1.5, -1, "", "1.5"},
        {0.0, 2.0, -1, "", "2"},
        {0.0, 1.0 / 3.0, -1, "", "0.3333333"},
        {0.0, 2.0, -1, " dB", "2 dB"},
        {1.0, 4.0, -1, "", "4"},
        {0.1, 1.2, -1, "", "1.2"},
        {0.25, 3.25, -1, "", "3.25"},
        {0.25, 3.0, -1, "", "3.00"},
        {0.001, 0.5, -1, "", "0.500"},
        {1e-7, 0.5, -1, "", "0.5000000"},  // no places up to 6 show it
        {0.0, 2.5, 3, " Hz", "2.500 Hz"},
        {0.0, -0.0, -1, "", "-0"},
        // Python's '%.0f' % 1e300: written whole, where a 64-byte buffer cut it into wrong digits.
        {0.0, 1e300, -1, "",
         "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704"
         "443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799"
         "945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
        // Python's '%.7f' % 1e60 is 68 characters.
        {0.0, 1e60, 7, "", "999999999999999949387135297074018866963645011013410073083904.0000000"},
    };
    for (const auto& c : cases) {
        Slider slider;
        // Wide enough to hold every row's value, 1e300 included, so that no clamping can alter
        // what is formatted.
        slider.setRange(-10.0, 1e301, c.interval);
        slider.setNumDecimalPlacesToDisplay(c.places);
        slider.setTextValueSuffix(c.suffix);
        // The value is passed in and formatted as given; the slider's own value plays no part.
        EXPECT_EQ(slider.getTextFromValue(c.value).toStdString(), c.text) << c.value;
    }
}

// The first number in the text counts: leading characters that cannot belong to one are skipped,
// commas dropped ("x=3,5" is 35), and reading stops at a second point or an exponent without
// digits. A text with no character of a number ("abc" or empty) gives back the current value, 7,
// while a lone "-" or "e5" has such characters but no usable number and gives 0. The result is not
// clamped: "1e3 Hz" gives 1000 although the range ends at 10.
TEST(Slider, ValuesForTexts) {
    Slider slider;
    // A current value that no row's number equals, so a 7 in the results can only be the fallback.
    slider.setValue(7.0, noNotification);
    slider.setTextValueSuffix(" dB");
    const struct {
        const char* text;
        double value;
    } cases[] = {{"2 dB", 2.0},  {"1e3 Hz", 1000.0}, {"abc", 7.0},       {"-", 0.0},      {"", 7.0},  {"+5", 5.0},
                 {"1.5.2", 1.5}, {"1e", 1.0},        {"-2.5e-1", -0.25}, {"x=3,5", 35.0}, {"e5", 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(slider.getValueFromText(c.text), c.value) << c.text;
    // Once set, the function replaces the built-in parsing altogether: "9" would read as 9 without
    // it.
    slider.valueFromTextFunction = [](const String&) { return 1.25; };
    EXPECT_EQ(slider.getValueFromText("9"), 1.25);
}

TEST(Slider, AnEditedTextBoxSetsTheValueAndShowsItFormatted) {
    Slider slider;
    CountingListener listener;
    slider.addListener(&listener);
    slider.setTextValueSuffix(" dB");
    // Setting the label's text with a notification takes the path of a user's finished edit: the
    // slider hears the label change, parses the text without its suffix and stores the value. The
    // edit is reported as a gesture, hence one drag start.
    slider.getTextBox()->setText("2 dB", notifyNow);
    EXPECT_EQ(slider.getValue(), 2.0);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.changes, 1);
    // "abc" parses to the current value, 2, so nothing changes and no listener is called. The box
    // must still be rewritten, or it would go on showing "abc" beside a value of 2.
    slider.getTextBox()->setText("abc", notifyNow);
    EXPECT_EQ(slider.getValue(), 2.0);
    EXPECT_EQ(slider.getTextBox()->getText(), "2 dB");
    EXPECT_EQ(listener.changes, 1);
}

// A skewed position is the plain position raised to the skew. With the middle at 25 of 100 the
// factor is log(0.5) / log(0.25) = 0.5, so 25 sits at 0.25 ^ 0.5 = 0.5 of the length, and the way
// back is 0.5 ^ 2 = 0.25, the value 25.
TEST(Slider, Skews) {
    Slider slider;
    slider.setRange(0.0, 100.0);
    slider.setSkewFactorFromMidPoint(25.0);
    EXPECT_DOUBLE_EQ(slider.getSkewFactor(), 0.5);
    EXPECT_DOUBLE_EQ(slider.valueToProportionOfLength(25.0), 0.5);
    EXPECT_DOUBLE_EQ(slider.proportionOfLengthToValue(0.5), 25.0);
    // The ends must come back exactly, whatever the skew, so that a thumb at the end of its track
    // gives the true minimum or maximum.
    EXPECT_EQ(slider.proportionOfLengthToValue(0.0), 0.0);
    EXPECT_EQ(slider.proportionOfLengthToValue(1.0), 100.0);
    // The symmetric form applies the power to the distance from the middle. 75 lies half way from
    // the middle to the end; 0.5 ^ 2 = 0.25, so it sits at (1 + 0.25) / 2 = 0.625, and 25 mirrors
    // it at 0.375. The middle itself never moves.
    slider.setSkewFactor(2.0, true);
    EXPECT_DOUBLE_EQ(slider.proportionOfLengthToValue(0.5), 50.0);
    EXPECT_DOUBLE_EQ(slider.valueToProportionOfLength(75.0), 0.625);
    EXPECT_DOUBLE_EQ(slider.proportionOfLengthToValue(0.625), 75.0);
    EXPECT_DOUBLE_EQ(slider.valueToProportionOfLength(25.0), 0.375);
}

// A press sets (x - 8) / 184 of the range: x = 100 gives 92 / 184 = 0.5, the value 5. Presses
// beyond the thumb's travel, at 0 and 199, clamp to the ends.
TEST(Slider, ClicksJumpToTheirPlaceOnTheTrack) {
    SliderInWindow w;
    const struct {
        float x;
        double value;
    } cases[] = {{8.0f, 0.0}, {192.0f, 10.0}, {100.0f, 5.0}, {0.0f, 0.0}, {199.0f, 10.0}};
    for (const auto& c : cases) {
        w.host.press(c.x, 10.0f);
        w.host.release(c.x, 10.0f);
        EXPECT_DOUBLE_EQ(w.slider.getValue(), c.value) << c.x;
    }
    EXPECT_FLOAT_EQ(w.slider.getLinearSliderPos(0.0), 8.0f);
    EXPECT_FLOAT_EQ(w.slider.getLinearSliderPos(10.0), 192.0f);
    // One start and one end per click, the first one too, which lands on 0 where the slider
    // already stands: a gesture is reported even if the value stays the same.
    EXPECT_EQ(w.listener.starts, 5);
    EXPECT_EQ(w.listener.ends, 5);
}

// All rows drag 92 of the 184 usable pixels from the value 5. Absolute dragging gives 5 + 5 = 10
// and Shift a tenth of that way, 5.5. Velocity gives about 5.527, close to the Shift result, so
// only a tight tolerance tells the two apart. Ctrl or Alt inverts the chosen mode, whichever that
// is.
TEST(Slider, DragsAbsoluteFineAndByVelocity) {
    const struct {
        const char* name;
        bool velocityMode;
        Modifiers mods;
        double value;
    } cases[] = {
        {"absolute", false, {}, 10.0},
        {"shift: a tenth", false, shift(), 5.5},
        {"velocity: 5 + 10 * (sqrt(92 - 1) + 1) / 200", true, {}, 5.0 + 10.0 * (std::sqrt(91.0) + 1.0) / 200.0},
        {"ctrl swaps to velocity", false, widgettest::ctrlKey(), 5.0 + 10.0 * (std::sqrt(91.0) + 1.0) / 200.0},
        {"alt swaps to velocity", false, alt(), 5.0 + 10.0 * (std::sqrt(91.0) + 1.0) / 200.0},
        {"ctrl swaps velocity back", true, widgettest::ctrlKey(), 10.0},
    };
    for (const auto& c : cases) {
        SliderInWindow w;
        // The thumb of the value 5 is at x = 100, where the drag starts, so the press itself moves
        // nothing and the whole change comes from the move.
        w.slider.setValue(5.0, noNotification);
        w.slider.setVelocityBasedMode(c.velocityMode);
        w.drag(100.0f, 10.0f, 192.0f, 10.0f, c.mods);
        EXPECT_NEAR(w.slider.getValue(), c.value, 1e-12) << c.name;
    }
}

TEST(Slider, WithoutJumpingADragMovesFromTheValue) {
    SliderInWindow w;
    w.slider.setValue(2.0, noNotification);
    w.slider.setSliderSnapsToMousePosition(false);
    w.host.press(100.0f, 10.0f);
    // With snapping on, this press would have jumped to 5. Here the press only marks the start,
    // and the drag adds its distance to the value held at that moment: 2 + 46 / 184 * 10 = 4.5.
    EXPECT_EQ(w.slider.getValue(), 2.0);
    w.host.move(146.0f, 10.0f);  // a quarter of the 184 usable pixels
    EXPECT_DOUBLE_EQ(w.slider.getValue(), 4.5);
    w.host.release(146.0f, 10.0f);
}

// The angle of the mouse around the centre (50, 50) sets the value, with the gap at the bottom.
// The top is the middle, 5, and a quarter turn to the right adds 3.125, so the full range takes
// 288 degrees and the gap the other 72. One pixel either side of the bottom therefore means one
// end or the other.
TEST(Slider, RotaryKnobsFollowTheMouseAndStopAtTheGap) {
    SliderInWindow w(Slider::rotary, 100, 100);
    const struct {
        float x, y;
        double value;
    } cases[] = {{51.0f, 90.0f, 10.0}, {49.0f, 90.0f, 0.0}, {50.0f, 10.0f, 5.0}, {90.0f, 50.0f, 8.125}};
    for (const auto& c : cases) {
        // The slider is shared by the rows, so the second one starts from 10 and must land on 0: a
        // new press may cross the gap.
        w.drag(c.x, c.y, c.x, c.y);
        EXPECT_NEAR(w.slider.getValue(), c.value, 1e-5) << c.x << "," << c.y;
    }
    SliderInWindow vertical(Slider::rotaryVerticalDrag, 100, 100);
    // The drag goes upwards, which raises the value: 50 / 250 of the range of 10 is 2, added to
    // the starting 0. The press alone does not jump in this style.
    vertical.drag(50.0f, 80.0f, 50.0f, 30.0f);  // 50 of the 250 pixels of a full drag
    EXPECT_NEAR(vertical.slider.getValue(), 2.0, 1e-12);
}

TEST(Slider, ThreeValuesNudgeAndPickTheNearestThumb) {
    SliderInWindow w(Slider::threeValueHorizontal);
    w.slider.setMaxValue(8.0, noNotification);
    w.slider.setMinValue(2.0, noNotification);
    // The middle value is confined to the span between the minimum and the maximum, not just to
    // the range: 1 becomes 2 and, below, 9 becomes 8.
    w.slider.setValue(1.0, noNotification);
    EXPECT_EQ(w.slider.getValue(), 2.0);
    w.slider.setValue(9.0, noNotification);
    EXPECT_EQ(w.slider.getValue(), 8.0);
    w.slider.setValue(4.0, noNotification);
    // The last argument allows nudging: a minimum moved past the other values pushes them along.
    // First 5 pushes only the value of 4, then 9 pushes both the value and the maximum, and a
    // maximum of 1 pushes both the others down again.
    w.slider.setMinValue(5.0, noNotification, true);
    EXPECT_EQ(w.slider.getValue(), 5.0);
    w.slider.setMinValue(9.0, noNotification, true);
    EXPECT_EQ(w.slider.getMaxValue(), 9.0);
    EXPECT_EQ(w.slider.getValue(), 9.0);
    w.slider.setMaxValue(1.0, noNotification, true);
    EXPECT_EQ(w.slider.getMinValue(), 1.0);
    EXPECT_EQ(w.slider.getValue(), 1.0);
    w.slider.setMinValue(3.0, noNotification, false);  // held below the maximum without nudging
    EXPECT_EQ(w.slider.getMinValue(), 1.0);

    // Thumbs at 2, 5 and 8 (x = 44.8, 100, 155.2): a press picks the nearest thumb (the mouse
    // positions are floats, so the values are near, not equal).
    w.slider.setMaxValue(8.0, noNotification);
    w.slider.setMinValue(2.0, noNotification);
    w.slider.setValue(5.0, noNotification);
    // x = 50 is 5.2 pixels from the minimum's thumb and 50 from the middle one. The thumb goes to
    // the mouse without keeping the offset of the press: 26.4 is (26.4 - 8) / 18.4 = 1. The next
    // drags work the same way, 173.6 being 9 and 118.4 being 6.
    w.drag(50.0f, 10.0f, 26.4f, 10.0f);
    EXPECT_NEAR(w.slider.getMinValue(), 1.0, 1e-6);
    w.drag(150.0f, 10.0f, 173.6f, 10.0f);
    EXPECT_NEAR(w.slider.getMaxValue(), 9.0, 1e-6);
    w.drag(100.0f, 10.0f, 118.4f, 10.0f);
    EXPECT_NEAR(w.slider.getValue(), 6.0, 1e-6);

    SliderInWindow two(Slider::twoValueHorizontal);
    two.slider.setMaxValue(5.0, noNotification);
    two.slider.setMinValue(5.0, noNotification);
    // Both thumbs are at x = 100 and equally near, so the side of the press decides. Picking the
    // minimum would leave the drag stuck, as the maximum holds it at 5.
    two.drag(110.0f, 10.0f, 118.4f, 10.0f);  // right of both thumbs: the maximum
    EXPECT_NEAR(two.slider.getMaxValue(), 6.0, 1e-6);
    EXPECT_EQ(two.slider.getMinValue(), 5.0);
}

TEST(Slider, NotifyOnReleaseHoldsTheChangesOfADrag) {
    for (const bool onRelease : {false, true}) {
        SliderInWindow w;
        w.slider.setChangeNotificationOnlyOnRelease(onRelease);
        w.host.press(50.0f, 10.0f);
        w.host.move(60.0f, 10.0f);
        w.host.move(70.0f, 10.0f);
        // The press counts as a change too, since it jumps from 0 to the mouse: one for the press
        // and two for the moves. Held back, they become a single notification at the release.
        EXPECT_EQ(w.listener.changes, onRelease ? 0 : 3);
        w.host.release(70.0f, 10.0f);
        EXPECT_EQ(w.listener.changes, onRelease ? 1 : 3);
        EXPECT_EQ(w.listener.ends, 1);
        w.slider.setValue(1.0, notifyNow);  // outside a drag: at once
        EXPECT_EQ(w.listener.changes, onRelease ? 2 : 4);
    }
}

TEST(Slider, NotificationsNowLaterOrNone) {
    Slider slider;
    CountingListener listener;
    slider.addListener(&listener);
    int callbacks = 0;
    slider.onValueChange = [&] { ++callbacks; };
    slider.setValue(1.0, noNotification);
    slider.setValue(2.0, notifyNow);
    // Without this check of equality, two widgets that set each other's value could notify one
    // another for ever.
    slider.setValue(2.0, notifyNow);  // unchanged: nothing
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(callbacks, 1);
    // The listener is called from a queued message, so nothing is heard until the queue is
    // drained.
    slider.setValue(3.0, notifyAsync);
    EXPECT_EQ(listener.changes, 1);
    guitest::drainMessages();
    EXPECT_EQ(listener.changes, 2);
    EXPECT_EQ(callbacks, 2);

    // A shared value changed elsewhere: the text follows and the listeners hear of it.
    Value other(Var(0.0));
    // The slider's value object becomes the source of `other`, whose own 0 is dropped. Referring
    // to it notifies nobody; only the setValue after it counts, which takes the total from 2 to 3
    // without draining any messages.
    other.referTo(slider.getValueObject());
    other.setValue(Var(6.5));
    EXPECT_EQ(slider.getValue(), 6.5);
    EXPECT_EQ(slider.getTextBox()->getText(), "6.5");
    EXPECT_EQ(listener.changes, 3);
}

// A full notch moves 5 % of the range (0.5 of 10), and a precise delta of the same size 1.5 %
// (0.15). With an interval, a movement smaller than a step would snap back and the wheel would
// seem dead, so any delta other than 0 moves at least one interval in its direction.
TEST(Slider, WheelNotchesAndPreciseDeltas) {
    const struct {
        double interval;
        MouseWheelDetails wheel;
        double value;
    } cases[] = {
        {0.0, {0.0f, 1.0f, false}, 5.5},  {0.0, {0.0f, 1.0f, true}, 5.15},
        {0.0, {0.0f, -1.0f, false}, 4.5}, {0.0, {-1.0f, 0.2f, false}, 5.5},  // the larger horizontal delta, reversed
        {1.0, {0.0f, 0.2f, false}, 6.0},                                     // too small for a step: one step
        {1.0, {0.0f, -0.2f, true}, 4.0},  {0.0, {0.0f, 0.0f, false}, 5.0},
    };
    for (const auto& c : cases) {
        Slider slider;
        slider.setRange(0.0, 10.0, c.interval);
        slider.setValue(5.0, noNotification);
        slider.mouseWheelMove(eventAt(slider, 1.0f, 1.0f), c.wheel);
        EXPECT_NEAR(slider.getValue(), c.value, 1e-12) << c.wheel.deltaX << " " << c.wheel.deltaY;
    }
}

// Without an interval a key moves a hundredth of the range, 0.1 of 10; with an interval of 2, Left
// goes from 10 to 8. The result of keyPressed says whether the key was taken, not whether the
// value moved: Home is taken at the minimum as well. Unknown keys and a disabled slider decline.
TEST(Slider, KeysStepByTheIntervalOrAHundredth) {
    Slider slider;
    EXPECT_TRUE(slider.keyPressed(KeyPress(KeyPress::homeKey)));
    EXPECT_EQ(slider.getValue(), 0.0);
    EXPECT_TRUE(slider.keyPressed(KeyPress(KeyPress::rightKey)));
    EXPECT_TRUE(slider.keyPressed(KeyPress(KeyPress::upKey)));
    EXPECT_NEAR(slider.getValue(), 0.2, 1e-12);
    EXPECT_TRUE(slider.keyPressed(KeyPress(KeyPress::downKey)));
    EXPECT_NEAR(slider.getValue(), 0.1, 1e-12);
    EXPECT_TRUE(slider.keyPressed(KeyPress(KeyPress::endKey)));
    EXPECT_EQ(slider.getValue(), 10.0);
    slider.setRange(0.0, 10.0, 2.0);
    EXPECT_TRUE(slider.keyPressed(KeyPress(KeyPress::leftKey)));
    EXPECT_EQ(slider.getValue(), 8.0);
    EXPECT_FALSE(slider.keyPressed(KeyPress('a')));
    slider.setEnabled(false);
    EXPECT_FALSE(slider.keyPressed(KeyPress(KeyPress::homeKey)));
}

// The text box is 80 x 20 and centred on its side of the slider: (100 - 20) / 2 = 40 down, or (200
// - 80) / 2 = 60 across. The track gets what remains; a rotary one takes the largest centred
// square of it, 80 x 80 at x = 60. The bar style gives box and track the whole area and hides the
// box.
TEST(Slider, LayoutOfTextBoxesTracksAndButtons) {
    const struct {
        Slider::SliderStyle style;
        Slider::TextEntryBoxPosition position;
        Rectangle<int> box, track;
        bool boxVisible;
    } cases[] = {
        {Slider::linearHorizontal, Slider::textBoxLeft, {0, 40, 80, 20}, {80, 0, 120, 100}, true},
        {Slider::linearHorizontal, Slider::textBoxRight, {120, 40, 80, 20}, {0, 0, 120, 100}, true},
        {Slider::linearVertical, Slider::textBoxAbove, {60, 0, 80, 20}, {0, 20, 200, 80}, true},
        {Slider::rotary, Slider::textBoxBelow, {60, 80, 80, 20}, {60, 0, 80, 80}, true},
        {Slider::linearBar, Slider::textBoxLeft, {0, 0, 200, 100}, {0, 0, 200, 100}, false},
    };
    for (const auto& c : cases) {
        Slider slider(c.style, c.position);
        slider.setBounds(0, 0, 200, 100);
        EXPECT_EQ(slider.getTextBox()->getBounds(), c.box) << c.style << " " << c.position;
        EXPECT_EQ(slider.getTextBox()->isVisible(), c.boxVisible);
        EXPECT_EQ(slider.getSliderRect(), c.track) << c.style << " " << c.position;
    }

    Slider buttons(Slider::incDecButtons, Slider::textBoxLeft);
    CountingListener listener;
    buttons.addListener(&listener);
    // The buttons are squares of the slider's height at the right end. The box takes all the rest,
    // 160 pixels, instead of its usual 80.
    buttons.setBounds(0, 0, 200, 20);
    EXPECT_EQ(buttons.getDecButton()->getBounds(), Rectangle<int>(160, 0, 20, 20));
    EXPECT_EQ(buttons.getIncButton()->getBounds(), Rectangle<int>(180, 0, 20, 20));
    EXPECT_EQ(buttons.getTextBox()->getBounds(), Rectangle<int>(0, 0, 160, 20));
    EXPECT_TRUE(buttons.getSliderRect().isEmpty());
    // A click works at once, without draining messages, and is wrapped in one drag start and one
    // end like a gesture of the mouse. The step is that of the keys, a hundredth of the range.
    buttons.getIncButton()->triggerClick();
    EXPECT_NEAR(buttons.getValue(), 0.1, 1e-12);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.ends, 1);
    buttons.setSliderStyle(Slider::linearHorizontal);
    EXPECT_EQ(buttons.getIncButton(), nullptr);
}

TEST(Slider, DoubleClickResetsAndThePopupShowsTheValue) {
    SliderInWindow w;
    w.slider.setDoubleClickReturnValue(true, 2.5);
    // Shown while dragging but not on hovering. Without a parent given, the popup is put into the
    // top-level component, here the host.
    w.slider.setPopupDisplayEnabled(true, false, nullptr);
    w.host.press(150.0f, 10.0f);
    ASSERT_NE(w.slider.getCurrentPopup(), nullptr);
    EXPECT_EQ(w.slider.getCurrentPopup()->getParentComponent(), &w.host);
    w.host.release(150.0f, 10.0f);
    EXPECT_EQ(w.slider.getCurrentPopup(), nullptr);
    // Called directly, as the host's press reports single clicks. The click before left the value
    // near 7.7, so the 2.5 comes from the reset.
    w.slider.mouseDoubleClick(eventAt(w.slider, 150.0f, 10.0f));
    EXPECT_EQ(w.slider.getValue(), 2.5);
}

TEST(Slider, DestroyedWhileItsTextBoxIsBeingEdited) {
    Host host(200, 40);
    // On the heap so that it can be destroyed while the window lives on and the editor is still
    // open.
    auto slider = std::make_unique<Slider>();
    slider->setBounds(0, 0, 200, 40);
    host.addAndMakeVisible(*slider);
    slider->showTextBox();
    ASSERT_NE(slider->getTextBox()->getCurrentTextEditor(), nullptr);
    // Leaves a text that differs from the value and has not been committed, so closing the editor
    // has something it could try to write back.
    slider->getTextBox()->getCurrentTextEditor()->setText("7", false);
    slider.reset();  // the editor's end must not commit into the slider being destroyed
    SUCCEED();
}
