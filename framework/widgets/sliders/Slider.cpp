/*
 * Holds a value, or a minimum and maximum with or without a value between them, and lets the user
 * change it. Drags and wheel turns become a proportion of the track from 0 to 1,
 * proportionOfLengthToValue turns that into a value, and the setters snap, clamp and store it
 * before triggerChangeMessage reports it. Painting goes the other way through
 * valueToProportionOfLength. Beside each stored Value lies a plain copy, by which valueChanged
 * recognises the slider's own writes. Button steps, wheel turns and text edits send a drag start,
 * the change and a drag end in that order, checking a SafePointer between them because a listener
 * may destroy the slider.
 */
#include "framework/widgets/sliders/Slider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/core/NumberFormat.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/internal/SendChange.h"
#include "framework/widgets/internal/ValueAccessibilityHandler.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/text/Label.h"

namespace morvel {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double clampProportion(double p) {
    return p > 0.0 ? std::min(p, 1.0) : 0.0;  // a proportion that is no number is 0
}

double signOf(double t) {
    return t < 0.0 ? -1.0 : 1.0;
}

// The places "%.*f" takes for an interval: the fewest that show it whole, 7 when none up to 6 do.
int placesForInterval(double interval) {
    // Written as a negation so that an interval that is not a number also ends here.
    if (!(interval > 0.0))
        return 7;
    // Multiplied by ten until it is whole: 0.25 becomes 2.5 and then 25, which gives 2 places. The
    // tolerance absorbs the rounding error of the repeated multiplication.
    double scaled = interval;
    for (int n = 0; n <= 6; ++n, scaled *= 10.0)
        if (std::abs(scaled - std::round(scaled)) <= 1e-9)
            return n;
    return 7;
}

}  // namespace

// The text of the value, drawn as a tooltip next to the slider while it is dragged or hovered.
class Slider::ValuePopup final : public Component {
public:
    // Clicks pass through the pop-up, so it does not take them from whatever lies beneath it.
    ValuePopup() { setInterceptsMouseClicks(false, false); }
    void setText(const String& text) {
        text_ = text;
        repaint();
    }
    void paint(Graphics& g) override { lookAndFeelOf(*this).drawTooltip(g, text_, getWidth(), getHeight()); }

private:
    String text_;
};

Slider::Slider(const String& name)
    : Component(name), currentValue_(Var(0.0)), valueMin_(Var(0.0)), valueMax_(Var(0.0)) {
    useWidgetsLookAndFeel();
    setWantsKeyboardFocus(false);
    setRepaintsOnMouseActivity(true);
    // Listening to the three Values lets a write made outside the setters reach valueChanged.
    currentValue_.addListener(this);
    valueMin_.addListener(this);
    valueMax_.addListener(this);
    setTextBoxStyle(textBoxLeft, false, 80, 20);
}

Slider::Slider(SliderStyle style, TextEntryBoxPosition textBoxPosition) : Slider(String()) {
    // The style has to come first: setTextBoxStyle keeps a box for incDecButtons even with
    // noTextBox, and decides that from style_.
    setSliderStyle(style);
    setTextBoxStyle(textBoxPosition, false, 80, 20);
}

Slider::~Slider() {
    currentValue_.removeListener(this);
    valueMin_.removeListener(this);
    valueMax_.removeListener(this);
    // The pop-up is a child of another component, so it is taken down explicitly while the slider
    // is still whole.
    popup_.reset();
}

// ---- Style ----

void Slider::setSliderStyle(SliderStyle newStyle) {
    if (newStyle == style_)
        return;
    style_ = newStyle;
    updateLayout();
    repaint();
}

void Slider::setRotaryParameters(float startAngleRadians, float endAngleRadians, bool stopAtEnd) {
    rotaryStartAngle_ = startAngleRadians;
    rotaryEndAngle_ = endAngleRadians;
    rotaryStopAtEnd_ = stopAtEnd;
    repaint();
}

void Slider::setVelocityModeParameters(float sensitivity, int threshold, float offset, bool modifierSwapsMode) {
    velocitySensitivity_ = sensitivity;
    velocityThreshold_ = threshold;
    velocityOffset_ = offset;
    modifierSwapsVelocityMode_ = modifierSwapsMode;
}

void Slider::setSkewFactor(double factor, bool symmetric) {
    // Zero, negative and not-a-number factors fall back to 1, the linear scale. The factor is
    // later used as a divisor and an exponent.
    skewFactor_ = factor > 0.0 ? factor : 1.0;
    symmetricSkew_ = symmetric;
    repaint();
}

void Slider::setSkewFactorFromMidPoint(double mid) {
    // Solves proportion^skew = 0.5 for the skew. In a range of 0 to 100, a mid of 10 gives
    // log(0.5) / log(0.1), about 0.301, and 0.1^0.301 is 0.5, so without symmetric skew 10 lies
    // halfway. A mid on or outside the ends leaves the factor unchanged, as its logarithm would be
    // zero or undefined.
    if (minimum_ < mid && mid < maximum_)
        skewFactor_ = std::log(0.5) / std::log((mid - minimum_) / (maximum_ - minimum_));
    repaint();
}

void Slider::setDoubleClickReturnValue(bool enabled, double value) {
    doubleClickResets_ = enabled;
    // Switching the reset off keeps the earlier return value.
    if (enabled)
        doubleClickReturnValue_ = value;
}

void Slider::setPopupDisplayEnabled(bool onDrag, bool onHover, Component* parent) {
    popupOnDrag_ = onDrag;
    popupOnHover_ = onHover;
    popupParent_ = parent;
    if (!onDrag && !onHover)
        hidePopup();
}

// ---- Text box ----

void Slider::setTextBoxStyle(TextEntryBoxPosition position, bool readOnly, int width, int height) {
    textBoxPosition_ = position;
    textBoxReadOnly_ = readOnly;
    textBoxWidth_ = width;
    textBoxHeight_ = height;
    // The incDecButtons style shows its value only in the box, so there noTextBox does not remove
    // it.
    if (position == noTextBox && style_ != incDecButtons) {
        valueBox_.reset();
    } else if (valueBox_ == nullptr) {
        // An existing box is kept and only updated below, so the callback and the child component
        // are set up once per box.
        valueBox_ = std::make_unique<Label>("sliderValue", String());
        valueBox_->setJustificationType(Justification::centred);
        valueBox_->onTextChanged = [this] { commitTextBox(); };
        addAndMakeVisible(*valueBox_);
    }
    if (valueBox_ != nullptr) {
        applyTextBoxEditability();
        colourChanged();
    }
    updateLayout();
    updateText();
}

void Slider::applyTextBoxEditability() {
    // Both conditions must hold, which is why enablementChanged runs this again: a disabled slider
    // locks the box without forgetting textBoxReadOnly_.
    const bool editable = !textBoxReadOnly_ && isEnabled();
    valueBox_->setEditable(editable, editable, false);
}

void Slider::commitTextBox() {
    const SafePointer<Slider> self(this);
    // The text is snapped before the comparison, so an entry that comes out at the current value
    // sends no drag start or end.
    const double value = snapValue(getValueFromText(valueBox_->getText()), notDragging);
    if (value != getValue()) {
        sendDragStart();
        if (self != nullptr)
            setValue(value, notifyNow);
        if (self != nullptr)
            sendDragEnd();
    }
    // Runs even when the value did not change, to replace what was typed with the formatted value.
    if (self != nullptr)
        updateText();
}

void Slider::setTextBoxIsEditable(bool editable) {
    textBoxReadOnly_ = !editable;
    if (valueBox_ != nullptr)
        valueBox_->setEditable(editable, editable, false);
}

void Slider::setTextValueSuffix(const String& suffix) {
    textSuffix_ = suffix;
    updateText();
}

void Slider::showTextBox() {
    if (valueBox_ != nullptr)
        valueBox_->showEditor();
}

void Slider::hideTextBox(bool discardEdits) {
    if (valueBox_ != nullptr)
        valueBox_->hideEditor(discardEdits);
}

void Slider::updateText() {
    // Passes noNotification because a reported text change would run commitTextBox, which ends by
    // calling this method again.
    if (valueBox_ != nullptr)
        valueBox_->setText(getTextFromValue(getValue()), noNotification);
    updatePopup();
}

// ---- Range and values ----

void Slider::setRange(double newMinimum, double newMaximum, double newInterval) {
    // An empty or non-finite range is ignored as a whole: the old limits and the old interval both
    // stay.
    if (!std::isfinite(newMinimum) || !std::isfinite(newMaximum) || newMinimum == newMaximum)
        return;
    minimum_ = std::min(newMinimum, newMaximum);
    maximum_ = std::max(newMinimum, newMaximum);
    interval_ = newInterval;
    setValue(getValue(), noNotification);
    setMinValue(getMinValue(), noNotification, false);
    setMaxValue(getMaxValue(), noNotification, false);
    updateText();
    repaint();
}

double Slider::snapAndClamp(double value) const {
    // Steps are counted from the minimum, not from zero, and halves round up. Clamping comes last
    // because the final step can overshoot: with 0 to 10 in steps of 4, a value of 10 rounds to 12
    // and is cut back to 10, while 9 rounds to 8.
    if (interval_ > 0.0)
        value = minimum_ + interval_ * std::floor((value - minimum_) / interval_ + 0.5);
    return std::clamp(value, minimum_, maximum_);
}

void Slider::setValueQuietly(Value& value, double& last, double newValue) {
    // The copy is updated first and the slider stops listening during the write, so its own change
    // does not come back through valueChanged and get reported twice.
    last = newValue;
    value.removeListener(this);
    value.setValue(Var(newValue));
    value.addListener(this);
}

void Slider::setValue(double value, NotificationType notification) {
    if (std::isnan(value))
        return;
    value = snapAndClamp(value);
    // In a three-value slider the value is also held between the two outer thumbs.
    if (isThreeValue())
        value = value < getMinValue() ? getMinValue() : std::min(value, getMaxValue());
    // Both must match: the Value may already hold a new number that valueChanged has not yet
    // copied, and then the write still has to happen.
    if (value == lastCurrentValue_ && value == getValue())
        return;
    setValueQuietly(currentValue_, lastCurrentValue_, value);
    updateText();
    repaint();
    triggerChangeMessage(notification);
}

void Slider::setMinValue(double value, NotificationType notification, bool allowNudging) {
    if (std::isnan(value))
        return;
    value = snapAndClamp(value);
    if (isTwoValue() || isThreeValue()) {
        // With nudging, the maximum is pushed up first so that the next line does not cut the new
        // minimum. Given 2 and 5, a new minimum of 7 moves both to 7; without nudging it stops at
        // 5. The false keeps the two setters from calling each other in turn.
        if (allowNudging && value > getMaxValue())
            setMaxValue(value, notification, false);
        value = std::min(value, getMaxValue());
        // The middle value is pushed along as well, so that the order minimum, value, maximum
        // holds.
        if (allowNudging && isThreeValue() && value > getValue())
            setValue(value, notification);
    }
    if (value == lastValueMin_ && value == getMinValue())
        return;
    setValueQuietly(valueMin_, lastValueMin_, value);
    repaint();
    triggerChangeMessage(notification);
}

void Slider::setMaxValue(double value, NotificationType notification, bool allowNudging) {
    if (std::isnan(value))
        return;
    value = snapAndClamp(value);
    if (isTwoValue() || isThreeValue()) {
        // The mirror image of setMinValue: the minimum is pushed down before the new maximum is
        // limited by it.
        if (allowNudging && value < getMinValue())
            setMinValue(value, notification, false);
        value = std::max(value, getMinValue());
        if (allowNudging && isThreeValue() && value < getValue())
            setValue(value, notification);
    }
    if (value == lastValueMax_ && value == getMaxValue())
        return;
    setValueQuietly(valueMax_, lastValueMax_, value);
    repaint();
    triggerChangeMessage(notification);
}

void Slider::valueChanged(Value& value) {
    const double content = value.getValue().toDouble();
    // The address of the Value tells which of the three changed, and the reference lets one path
    // update the matching copy.
    double& last = &value == &currentValue_ ? lastCurrentValue_ : &value == &valueMin_ ? lastValueMin_ : lastValueMax_;
    // Content equal to the copy has already been dealt with by a setter, so nothing is sent again.
    if (content == last)
        return;
    last = content;
    if (&value == &currentValue_)
        updateText();
    repaint();
    triggerChangeMessage(notifyNow);
}

void Slider::triggerChangeMessage(NotificationType notification) {
    if (notification == noNotification)
        return;
    // With notifyOnRelease_ set, all changes made during a drag collapse into one flag, and
    // mouseUp sends a single message for them.
    if (isDragging_ && notifyOnRelease_) {
        changePending_ = true;
        return;
    }
    sendChange(notification, *this, &Slider::sendValueChanged);
}

void Slider::sendValueChanged() {
    const SafePointer<Slider> self(this);
    // onValueChange is a member, so it is reached only when the listener call returns true, which
    // guards against a slider destroyed by one of its listeners.
    if (listeners_.call(self, [this](Listener& l) { l.sliderValueChanged(this); }) && onValueChange)
        onValueChange();
}

void Slider::sendDragStart() {
    const SafePointer<Slider> self(this);
    if (listeners_.call(self, [this](Listener& l) { l.sliderDragStarted(this); }) && onDragStart)
        onDragStart();
}

void Slider::sendDragEnd() {
    const SafePointer<Slider> self(this);
    if (listeners_.call(self, [this](Listener& l) { l.sliderDragEnded(this); }) && onDragEnd)
        onDragEnd();
}

double Slider::proportionOfLengthToValue(double proportion) {
    double p = clampProportion(proportion);
    if (skewFactor_ != 1.0) {
        // Symmetric skew bends both halves alike around the centre. With a factor of 0.5, a
        // proportion of 0.75 gives t = 0.5, then 0.25 and at last 0.625, while 0.5 stays 0.5.
        if (symmetricSkew_) {
            const double t = 2.0 * p - 1.0;
            p = (signOf(t) * std::pow(std::abs(t), 1.0 / skewFactor_) + 1.0) / 2.0;
        } else if (p > 0.0) {
            // The same as p^(1 / skew): with a factor of 0.5, halfway along a range of 0 to 100
            // gives 0.25 and so the value 25. A proportion of 0 skips the logarithm and stays 0.
            p = std::exp(std::log(p) / skewFactor_);
        }
    }
    return minimum_ + (maximum_ - minimum_) * p;
}

double Slider::valueToProportionOfLength(double value) {
    if (maximum_ <= minimum_)
        return 0.0;
    // Values outside the range land on its nearer end. The skew steps below undo those of
    // proportionOfLengthToValue and must change together with them.
    const double p = clampProportion((value - minimum_) / (maximum_ - minimum_));
    if (skewFactor_ == 1.0)
        return p;
    if (symmetricSkew_) {
        const double t = 2.0 * p - 1.0;
        return (signOf(t) * std::pow(std::abs(t), skewFactor_) + 1.0) / 2.0;
    }
    return std::pow(p, skewFactor_);
}

String Slider::getTextFromValue(double value) {
    if (textFromValueFunction)
        return textFromValueFunction(value);
    const int places = decimalPlaces_ >= 0 ? decimalPlaces_ : placesForInterval(interval_);
    // Written whole at any magnitude (a fixed buffer would cut numbers beyond about 10^55).
    std::string text = numfmt::formatDouble(value, places);
    // Trailing zeros are trimmed only when neither an interval nor a number of places was set:
    // 0.5000000 becomes 0.5, and 2.0000000 loses its point too and becomes 2. Without a point
    // nothing is trimmed, as the zeros of 100 count.
    if (!(interval_ > 0.0) && decimalPlaces_ < 0 && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return String(text) + textSuffix_;
}

double Slider::getValueFromText(const String& text) {
    if (valueFromTextFunction)
        return valueFromTextFunction(text);
    // Everything that cannot belong to a number is dropped, so "12.5 Hz" is read as 12.5.
    std::string kept;
    for (const char c : text.toStdString())
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')
            kept.push_back(c);
    // Text without a single usable character keeps the current value.
    if (kept.empty())
        return getValue();
    std::size_t consumed = 0;
    return numfmt::scanDouble(kept, consumed);
}

// ---- Positions and drags ----

int Slider::thumbRadius() {
    return lookAndFeelOf(*this).getSliderThumbRadius(*this);
}

float Slider::getLinearSliderPos(double value) {
    const double p = valueToProportionOfLength(value);
    const auto& r = sliderRect_;
    // Bars have no thumb and use the full length. The other linear styles keep the thumb's centre
    // one radius inside each end: with a width of 120 and a radius of 10, a proportion of 0.25
    // lies at 35.
    if (style_ == linearBar)
        return float(r.x + p * r.width);
    if (style_ == linearBarVertical)
        return float(r.y + r.height - p * r.height);
    const int radius = thumbRadius();
    if (isHorizontal())
        return float((r.x + radius) + p * (r.width - 2 * radius));
    return float((r.y + r.height - radius) - p * (r.height - 2 * radius));
}

double Slider::valueForDragThumb() const {
    return thumbBeingDragged_ == 2 ? getMaxValue() : thumbBeingDragged_ == 1 ? getMinValue() : getValue();
}

void Slider::setValueForDragThumb(double value, NotificationType notification) {
    // Nudging is off, so a dragged outer thumb stops at the other one instead of pushing it.
    if (thumbBeingDragged_ == 2)
        setMaxValue(value, notification, false);
    else if (thumbBeingDragged_ == 1)
        setMinValue(value, notification, false);
    else
        setValue(value, notification);
}

void Slider::pickThumb(Point<float> position) {
    const float c = isHorizontal() ? position.x : position.y;
    const float minPos = getLinearSliderPos(getMinValue());
    const float maxPos = getLinearSliderPos(getMaxValue());
    const float toMin = std::abs(c - minPos), toMax = std::abs(c - maxPos);
    if (isThreeValue()) {
        const float toValue = std::abs(c - getLinearSliderPos(getValue()));
        // The middle thumb wins ties, and the maximum wins when both outer thumbs are equally far
        // away.
        thumbBeingDragged_ = toValue <= toMin && toValue <= toMax ? 0 : toMin < toMax ? 1 : 2;
    } else if (getMinValue() == getMaxValue()) {
        // When both thumbs lie on one spot, distance cannot choose. The side of the press does:
        // towards higher values takes the maximum, otherwise the minimum, so the chosen thumb is
        // free to move that way. On a vertical slider higher values have a smaller y.
        thumbBeingDragged_ = (isHorizontal() ? c > maxPos : c < maxPos) ? 2 : 1;
    } else {
        thumbBeingDragged_ = toMin < toMax ? 1 : 2;
    }
}

double Slider::rotaryProportion(Point<float> position) const {
    const double cx = sliderRect_.x + sliderRect_.width / 2, cy = sliderRect_.y + sliderRect_.height / 2;
    const double start = rotaryStartAngle_, end = rotaryEndAngle_;
    // The horizontal distance comes first, so 0 points straight up and angles grow clockwise: a
    // pointer straight to the right gives pi / 2. The loops then bring the angle into the full
    // turn that begins at start.
    double angle = std::atan2(position.x - cx, cy - position.y);
    while (angle < start)
        angle += kTwoPi;
    while (angle > start + kTwoPi)
        angle -= kTwoPi;
    // In the gap between the ends the nearer end wins. With a start of 1 and an end of 5, an angle
    // of 5.5 is 0.5 past the end and about 1.78 short of the start, so it becomes 5; an angle of 7
    // becomes 1.
    if (rotaryStopAtEnd_ && angle > end)
        angle = angle - end < start + kTwoPi - angle ? end : start;
    return (angle - start) / (end - start);
}

double Slider::velocityProportion(const MouseEvent& e) {
    const double dx = e.position.x - lastDragPos_.x, dy = lastDragPos_.y - e.position.y;
    const double delta = isRotary() || style_ == incDecButtons ? dx + dy : isHorizontal() ? dx : dy;
    // Stored even when the movement is below the threshold, so slow movements do not add up until
    // they cross it.
    lastDragPos_ = e.position;
    // Goes on from the unsnapped value of the last drag event, so moves smaller than the interval
    // accumulate instead of being lost to snapping.
    double proportion = valueToProportionOfLength(valueWhenLastDragged_);
    if (std::abs(delta) > velocityThreshold_) {
        // Speed grows with the square root of the distance. With a sensitivity of 1, a threshold
        // of 1 and no offset, 5 pixels in one event count as 3, which is 0.03 of a track 100 long.
        const double speed = (std::sqrt(std::abs(delta) - velocityThreshold_) + 1.0) * velocitySensitivity_;
        const double move = signOf(delta) * (speed + velocityOffset_);
        const int length = isHorizontal() ? sliderRect_.width : sliderRect_.height;
        proportion += move / std::max(length, 1);
    }
    return proportion;
}

double Slider::dragProportion(const MouseEvent& e, bool velocity) {
    const Point<float> pos = e.position;
    if (style_ == rotary)
        return rotaryProportion(pos);
    if (isRotary()) {
        // These styles ignore where the knob was pressed and count movement from there, with right
        // and up as positive. If pixelsForFullDrag_ is 200, 50 pixels add 0.25.
        const double across = pos.x - mouseDownPos_.x, up = mouseDownPos_.y - pos.y;
        const double delta = style_ == rotaryHorizontalDrag ? across : style_ == rotaryVerticalDrag ? up : across + up;
        return valueToProportionOfLength(valueOnMouseDown_) + delta / pixelsForFullDrag_;
    }
    if (velocity)
        return velocityProportion(e);
    if (style_ == linearBarVertical)
        return valueToProportionOfLength(valueOnMouseDown_) + (mouseDownPos_.y - pos.y) / pixelsForFullDrag_;
    // Must use the same inset as getLinearSliderPos, or the thumb would drift away from the
    // pointer.
    const int r = style_ == linearBar ? 0 : thumbRadius();
    const auto& area = sliderRect_;
    const bool horizontal = isHorizontal();
    // Distance from the minimum end of the thumb's travel. It is measured upwards on vertical
    // sliders because y grows downwards.
    const double along = horizontal ? pos.x - (area.x + r) : (area.y + area.height - r) - pos.y;
    const int length = horizontal ? area.width : area.height;
    const double usable = std::max(length - 2 * r, 1);
    if (jumpsToClickPosition_)
        return along / usable;
    // Without jumping, only the distance moved since the press counts, so the thumb keeps its
    // offset from the pointer.
    const double moved = horizontal ? pos.x - mouseDownPos_.x : mouseDownPos_.y - pos.y;
    return valueToProportionOfLength(valueOnMouseDown_) + moved / usable;
}

// ---- Mouse, wheel and keys ----

void Slider::mouseDown(const MouseEvent& e) {
    const std::int32_t m = e.mods.flags;
    const bool rightButton = (m & ModifierKeys::rightButtonModifier) != 0;
    const bool controlClick = (m & ModifierKeys::leftButtonModifier) != 0 && (m & ModifierKeys::ctrlModifier) != 0;
    if (!isEnabled() || style_ == incDecButtons || rightButton || controlClick)
        return;
    mouseDownPos_ = lastDragPos_ = e.position;
    thumbBeingDragged_ = 0;
    if (isTwoValue() || isThreeValue())
        pickThumb(e.position);
    // Comes after pickThumb because valueForDragThumb reads the thumb chosen there.
    valueOnMouseDown_ = valueWhenLastDragged_ = valueForDragThumb();
    isDragging_ = true;
    changePending_ = false;
    const SafePointer<Slider> self(this);
    if (popupOnDrag_)
        showPopup();
    sendDragStart();
    if (self == nullptr)
        return;
    // Only linear styles that jump to the pointer change their value on the press itself. This
    // follows sendDragStart so that listeners hear of the start before the first change.
    if (!(isRotary() || style_ == linearBarVertical || velocityMode_ || !jumpsToClickPosition_))
        mouseDrag(e);
}

void Slider::mouseDrag(const MouseEvent& e) {
    if (!isDragging_ || !isEnabled())
        return;
    const std::int32_t m = e.mods.flags;
    const bool swap = modifierSwapsVelocityMode_ && (m & 0x1E) != 0 && (m & ModifierKeys::shiftModifier) == 0;
    // True when exactly one of the two is set: the modifier turns velocity dragging on for a
    // normal slider and off for one in velocity mode. Shift prevents the swap.
    const bool velocity = swap != velocityMode_;
    // Kept unsnapped here; only the number handed to the thumb's setter below is snapped.
    valueWhenLastDragged_ = proportionOfLengthToValue(clampProportion(dragProportion(e, velocity && !isRotary())));
    // Shift makes the drag ten times finer around the pressed value: from 50, a pointer at 80
    // gives 53.
    if (!velocityMode_ && (m & ModifierKeys::shiftModifier) != 0)
        valueWhenLastDragged_ = valueOnMouseDown_ + (valueWhenLastDragged_ - valueOnMouseDown_) * 0.1;
    setValueForDragThumb(snapValue(valueWhenLastDragged_, velocity ? velocityDrag : absoluteDrag), notifyNow);
}

void Slider::mouseUp(const MouseEvent&) {
    if (!isDragging_)
        return;
    // Cleared before the pending change is sent, as triggerChangeMessage would otherwise hold it
    // back again.
    isDragging_ = false;
    if (!(popupOnHover_ && isMouseOver()))
        hidePopup();
    const SafePointer<Slider> self(this);
    if (notifyOnRelease_ && changePending_) {
        changePending_ = false;
        triggerChangeMessage(notifyNow);
    }
    if (self != nullptr)
        sendDragEnd();
}

void Slider::mouseDoubleClick(const MouseEvent&) {
    // A two-value slider has no single value to reset.
    if (!doubleClickResets_ || !isEnabled() || isTwoValue())
        return;
    const SafePointer<Slider> self(this);
    sendDragStart();
    if (self != nullptr)
        setValue(doubleClickReturnValue_, notifyNow);
    if (self != nullptr)
        sendDragEnd();
}

void Slider::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) {
    if (!wheelEnabled_ || !isEnabled() || isTwoValue()) {
        Component::mouseWheelMove(e, wheel);
        return;
    }
    // The axis with the larger movement counts, and the horizontal one is reversed.
    const double delta = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (delta == 0.0 || std::isnan(delta))
        return;
    const double current = getValue();
    // The turn is added to the proportion, not the value, so a skewed slider moves evenly along
    // its track. A delta of 1 is 5% of the length, or 1.5% for a smooth wheel.
    const double proportion = valueToProportionOfLength(current) + (wheel.isSmooth ? 0.015 : 0.05) * delta;
    double newValue = proportionOfLengthToValue(clampProportion(proportion));
    // A turn too small to reach the next step of the interval still moves by one step.
    if (interval_ > 0.0 && snapAndClamp(newValue) == snapAndClamp(current))
        newValue = current + (delta > 0.0 ? interval_ : -interval_);
    const SafePointer<Slider> self(this);
    sendDragStart();
    if (self != nullptr)
        setValue(snapValue(newValue, notDragging), notifyNow);
    if (self != nullptr)
        sendDragEnd();
}

bool Slider::keyPressed(const KeyPress& key) {
    if (!isEnabled())
        return false;
    switch (key.getKeyCode()) {
        case KeyPress::homeKey:
            // Keys go straight through setValue without a drag start or end. In a three-value
            // slider Home and End therefore stop at the outer thumbs.
            setValue(minimum_, notifyNow);
            return true;
        case KeyPress::endKey:
            setValue(maximum_, notifyNow);
            return true;
        case KeyPress::leftKey:
        case KeyPress::downKey:
            setValue(getValue() - step(), notifyNow);
            return true;
        case KeyPress::rightKey:
        case KeyPress::upKey:
            setValue(getValue() + step(), notifyNow);
            return true;
        default:
            return false;
    }
}

// ---- Pop-up ----

void Slider::showPopup() {
    // Without a chosen parent the pop-up goes into the top-level component. A slider that is
    // itself the top level has nowhere to put it and shows none.
    Component* parent = popupParent_ != nullptr ? popupParent_.getComponent() : getTopLevelComponent();
    if (parent == nullptr || parent == this || !isShowing())
        return;
    if (popup_ == nullptr)
        popup_ = std::make_unique<ValuePopup>();
    // Added again only when the parent differs, so repeated calls just refresh the text and place.
    if (popup_->getParentComponent() != parent) {
        popup_->setAlwaysOnTop(true);
        parent->addAndMakeVisible(*popup_);
    }
    updatePopup();
}

Component* Slider::getCurrentPopup() const {
    return popup_.get();
}

void Slider::hidePopup() {
    popup_.reset();
}

void Slider::updatePopup() {
    if (popup_ == nullptr || popup_->getParentComponent() == nullptr)
        return;
    Component& parent = *popup_->getParentComponent();
    const String text = getTextFromValue(getValue());
    const Rectangle<int> size = lookAndFeelOf(*this).getTooltipBounds(text, {0, 0}, {0, 0, 10000, 10000});
    const Rectangle<int> area = parent.getLocalArea(this, getLocalBounds());
    // Centred on the slider but kept inside the parent. The inner std::max keeps the upper bound
    // from falling below 0, which std::clamp requires, when the pop-up is wider than the parent.
    const int x = std::clamp(area.x + area.width / 2 - size.width / 2, 0, std::max(parent.getWidth() - size.width, 0));
    // Placed 2 pixels above the slider, or below it when that would leave the parent: a slider at
    // y = 10 with a pop-up 20 high gives -12, so it goes underneath.
    int y = area.y - size.height - 2;
    if (y < 0)
        y = area.y + area.height + 2;
    popup_->setText(text);
    popup_->setBounds(x, y, size.width, size.height);
}

void Slider::mouseEnter(const MouseEvent&) {
    if (popupOnHover_ && isEnabled())
        showPopup();
    repaint();
}

void Slider::mouseExit(const MouseEvent&) {
    // A drag may leave the slider's bounds, and the pop-up has to stay until mouseUp.
    if (!isDragging_)
        hidePopup();
    repaint();
}

// ---- Layout and painting ----

void Slider::updateLayout() {
    const int w = getWidth(), h = getHeight();
    if (style_ == incDecButtons) {
        if (incButton_ == nullptr) {
            incButton_ = std::make_unique<TextButton>("+");
            decButton_ = std::make_unique<TextButton>("-");
            for (TextButton* b : {incButton_.get(), decButton_.get()}) {
                b->setWantsKeyboardFocus(false);
                const double direction = b == incButton_.get() ? 1.0 : -1.0;
                b->onClick = [this, direction] { stepBy(direction); };
                addAndMakeVisible(*b);
            }
        }
        // Each button takes at most a quarter of the width and is no wider than the height. At 100
        // by 30 that makes 25 each: minus starts at 50, plus at 75, and the text box gets the
        // first 50.
        const int m = std::min(w / 4, h);
        const int area = std::min(2 * m, w);
        const int b = std::min(area, m);
        decButton_->setBounds(w - area, 0, b, h);
        decButton_->setConnectedEdges(Button::connectedOnLeft | Button::connectedOnRight);
        incButton_->setBounds(w - area + b, 0, area - b, h);
        incButton_->setConnectedEdges(Button::connectedOnLeft);
        if (valueBox_ != nullptr)
            valueBox_->setBounds(0, 0, w - area, h);
        sliderRect_ = {};
        return;
    }
    // Other styles have no buttons, so these are destroyed and built afresh if the style returns.
    incButton_.reset();
    decButton_.reset();
    Rectangle<int> track = getLocalBounds();
    if (valueBox_ != nullptr && textBoxPosition_ != noTextBox) {
        const int bw = std::max(0, std::min(textBoxWidth_, w)), bh = std::max(0, std::min(textBoxHeight_, h));
        Rectangle<int> box;
        switch (textBoxPosition_) {
            case textBoxLeft:
                box = {0, (h - bh) / 2, bw, bh}, track = {bw, 0, w - bw, h};
                break;
            case textBoxRight:
                box = {w - bw, (h - bh) / 2, bw, bh}, track = {0, 0, w - bw, h};
                break;
            case textBoxAbove:
                box = {(w - bw) / 2, 0, bw, bh}, track = {0, bh, w, h - bh};
                break;
            default:
                box = {(w - bw) / 2, h - bh, bw, bh}, track = {0, 0, w, h - bh};
                break;
        }
        // On a bar the box is hidden, and paint draws the text over the bar instead.
        valueBox_->setBounds(isBar() ? getLocalBounds() : box);
        valueBox_->setVisible(!isBar());
    }
    if (isRotary()) {
        // Knobs get the largest centred square: a track of 120 by 80 gives a side of 80, inset by
        // 20 at the left.
        const int side = std::min(track.width, track.height);
        sliderRect_ = {track.x + (track.width - side) / 2, track.y + (track.height - side) / 2, side, side};
    } else {
        sliderRect_ = isBar() ? getLocalBounds() : track;
    }
}

void Slider::stepBy(double direction) {
    const SafePointer<Slider> self(this);
    // Each click counts as a complete gesture, so listeners that group changes by drag see one
    // start and one end per step.
    sendDragStart();
    if (self != nullptr)
        setValue(getValue() + direction * step(), notifyNow);
    if (self != nullptr)
        sendDragEnd();
}

void Slider::paint(Graphics& g) {
    if (style_ == incDecButtons)
        return;
    LookAndFeel& lf = lookAndFeelOf(*this);
    if (isRotary()) {
        lf.drawRotarySlider(g, sliderRect_, float(valueToProportionOfLength(getValue())), rotaryStartAngle_,
                            rotaryEndAngle_, *this);
        return;
    }
    lf.drawLinearSlider(g, sliderRect_, getLinearSliderPos(getValue()), getLinearSliderPos(getMinValue()),
                        getLinearSliderPos(getMaxValue()), *this);
    if (isBar() && valueBox_ != nullptr) {
        g.setColour(findColour(ColourId::sliderTextBoxText));
        g.setFont(lf.getSliderTextBoxFont(*this));
        g.drawText(getTextFromValue(getValue()).toStringView(), getLocalBounds().toFloat(), Justification::centred,
                   true);
    }
}

void Slider::enablementChanged() {
    if (valueBox_ != nullptr)
        applyTextBoxEditability();
    repaint();
}

void Slider::colourChanged() {
    if (valueBox_ == nullptr)
        return;
    // The label has its own colour ids, so the slider's colours are copied over whenever they may
    // have changed.
    valueBox_->setColour(ColourId::labelBackground, findColour(ColourId::sliderTextBoxBackground));
    valueBox_->setColour(ColourId::labelText, findColour(ColourId::sliderTextBoxText));
    valueBox_->setColour(ColourId::labelOutline, findColour(ColourId::sliderTextBoxOutline));
}

void Slider::lookAndFeelChanged() {
    // A new look can bring other default colours, so they are copied to the box again before the
    // layout is redone.
    colourChanged();
    updateLayout();
}

std::unique_ptr<AccessibilityHandler> Slider::createAccessibilityHandler() {
    // The handler gets a function instead of a fixed string, so it can ask for the current value
    // in the same format as the text box.
    return std::make_unique<ValueAccessibilityHandler>(*this, kSliderRole,
                                                       [this] { return getTextFromValue(getValue()); });
}

}  // namespace morvel
