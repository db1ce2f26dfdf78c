#pragma once
// A value slider: a linear track, a bar, a rotary knob, "+"/"-" buttons, or a track with two or
// three thumbs (a minimum, a maximum and, in the three-value styles, the value between them).
// A double in a range, optionally snapped to an interval and skewed, maps to a position; it is
// dragged absolutely, relatively or by velocity, turned by the wheel and the keys and edited in
// a text box. The three values live in shared Values, so other components can share them.
#include <functional>
#include <memory>

#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/internal/ListenerList.h"
#include "framework/widgets/values/NotificationType.h"
#include "framework/widgets/values/Value.h"

namespace morvel {

class Label;
class TextButton;

class Slider : public Component, public SettableTooltipClient, private Value::Listener {
public:
    static constexpr std::int32_t kSliderRole = 5;

    enum SliderStyle : std::int32_t {
        linearHorizontal = 0,
        linearVertical = 1,
        linearBar = 2,
        linearBarVertical = 3,
        rotary = 4,
        rotaryHorizontalDrag = 5,
        rotaryVerticalDrag = 6,
        rotaryHorizontalVerticalDrag = 7,
        incDecButtons = 8,
        twoValueHorizontal = 9,
        twoValueVertical = 10,
        threeValueHorizontal = 11,
        threeValueVertical = 12,
    };
    enum TextEntryBoxPosition : std::int32_t {
        noTextBox = 0,
        textBoxLeft = 1,
        textBoxRight = 2,
        textBoxAbove = 3,
        textBoxBelow = 4,
    };
    enum DragMode : std::int32_t { notDragging = 0, absoluteDrag = 1, velocityDrag = 2 };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void sliderValueChanged(Slider* slider) = 0;
        virtual void sliderDragStarted(Slider*) {}
        virtual void sliderDragEnded(Slider*) {}
    };

    std::function<void()> onValueChange;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
    std::function<String(double)> textFromValueFunction;
    std::function<double(const String&)> valueFromTextFunction;

    explicit Slider(const String& name = {});
    Slider(SliderStyle style, TextEntryBoxPosition textBoxPosition);
    ~Slider() override;

    // ---- Style ----
    SliderStyle getSliderStyle() const { return style_; }
    void setSliderStyle(SliderStyle newStyle);
    bool isHorizontal() const { return style_ < 12 && ((0xA05 >> style_) & 1) != 0; }
    bool isVertical() const { return !isHorizontal(); }
    bool isRotary() const { return style_ >= rotary && style_ <= rotaryHorizontalVerticalDrag; }
    bool isBar() const { return style_ == linearBar || style_ == linearBarVertical; }
    bool isTwoValue() const { return style_ == twoValueHorizontal || style_ == twoValueVertical; }
    bool isThreeValue() const { return style_ == threeValueHorizontal || style_ == threeValueVertical; }
    void setRotaryParameters(float startAngleRadians, float endAngleRadians, bool stopAtEnd);
    float getRotaryStartAngle() const { return rotaryStartAngle_; }
    float getRotaryEndAngle() const { return rotaryEndAngle_; }
    void setVelocityModeParameters(float sensitivity, int threshold, float offset, bool modifierSwapsMode);
    void setSkewFactor(double factor, bool symmetric = false);
    // Puts mid in the middle of the track; nothing unless it lies strictly inside the range.
    void setSkewFactorFromMidPoint(double mid);
    double getSkewFactor() const { return skewFactor_; }
    void setDoubleClickReturnValue(bool enabled, double value);
    void setPopupDisplayEnabled(bool onDrag, bool onHover, Component* parent);
    Component* getCurrentPopup() const;

    // ---- Plain settings ----
    void setMouseDragSensitivity(int pixelsForFullDrag) { pixelsForFullDrag_ = pixelsForFullDrag; }
    void setVelocityBasedMode(bool velocityMode) { velocityMode_ = velocityMode; }
    void setSliderSnapsToMousePosition(bool jumps) { jumpsToClickPosition_ = jumps; }
    void setScrollWheelEnabled(bool enabled) { wheelEnabled_ = enabled; }
    void setChangeNotificationOnlyOnRelease(bool onlyOnRelease) { notifyOnRelease_ = onlyOnRelease; }
    void setNumDecimalPlacesToDisplay(int places) { decimalPlaces_ = places; }

    // ---- Text box ----
    void setTextBoxStyle(TextEntryBoxPosition position, bool readOnly, int width, int height);
    TextEntryBoxPosition getTextBoxPosition() const { return textBoxPosition_; }
    void setTextBoxIsEditable(bool editable);
    void setTextValueSuffix(const String& suffix);
    void showTextBox();
    void hideTextBox(bool discardEdits);
    void updateText();
    Label* getTextBox() const { return valueBox_.get(); }
    TextButton* getIncButton() const { return incButton_.get(); }
    TextButton* getDecButton() const { return decButton_.get(); }

    // ---- Range and values ----
    // The ends sorted; ends that are no number leave the range as it was.
    void setRange(double newMinimum, double newMaximum, double newInterval = 0.0);
    double getMinimum() const { return minimum_; }
    double getMaximum() const { return maximum_; }
    double getInterval() const { return interval_; }
    Value& getValueObject() { return currentValue_; }
    Value& getMinValueObject() { return valueMin_; }
    Value& getMaxValueObject() { return valueMax_; }
    double getValue() const { return currentValue_.getValue().toDouble(); }
    double getMinValue() const { return valueMin_.getValue().toDouble(); }
    double getMaxValue() const { return valueMax_.getValue().toDouble(); }
    // A value that is no number is ignored (the slider keeps its last one).
    void setValue(double value, NotificationType notification = notifyAsync);
    void setMinValue(double value, NotificationType notification = notifyAsync, bool allowNudging = false);
    void setMaxValue(double value, NotificationType notification = notifyAsync, bool allowNudging = false);
    double roundToInterval(double value) const { return snapAndClamp(value); }

    virtual double proportionOfLengthToValue(double proportion);
    virtual double valueToProportionOfLength(double value);
    virtual String getTextFromValue(double value);
    virtual double getValueFromText(const String& text);
    // A hook for subclasses: the value a drag or an edit is about to set.
    virtual double snapValue(double attemptedValue, DragMode) { return attemptedValue; }

    void addListener(Listener* listener) { listeners_.add(listener); }
    void removeListener(Listener* listener) { listeners_.remove(listener); }

    // The pixel position of a value along a linear track.
    float getLinearSliderPos(double value);
    float getPositionOfValue(double value) { return getLinearSliderPos(value); }
    // The area the track or knob is drawn in, set by the layout.
    Rectangle<int> getSliderRect() const { return sliderRect_; }
    int getThumbBeingDragged() const { return thumbBeingDragged_; }
    bool isMouseOverOrDragging() const { return isDragging_ || isMouseOver() || isMouseButtonDown(); }
    double valueForDragThumb() const;
    void setValueForDragThumb(double value, NotificationType notification);

    void showPopup();
    void hidePopup();
    void updatePopup();

    // ---- Component ----
    void mouseEnter(const MouseEvent& e) override;
    void mouseExit(const MouseEvent& e) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseUp(const MouseEvent& e) override;
    void mouseDoubleClick(const MouseEvent& e) override;
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void paint(Graphics& g) override;
    void resized() override { updateLayout(); }
    void enablementChanged() override;
    void lookAndFeelChanged() override;
    void colourChanged() override;
    bool keyPressed(const KeyPress& key) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

private:
    class ValuePopup;

    void valueChanged(Value& value) override;
    double snapAndClamp(double value) const;
    void triggerChangeMessage(NotificationType notification);
    void sendValueChanged();
    void sendDragStart();
    void sendDragEnd();
    void updateLayout();
    void applyTextBoxEditability();
    void commitTextBox();
    void setValueQuietly(Value& value, double& last, double newValue);
    void stepBy(double direction);
    double step() const { return interval_ > 0.0 ? interval_ : (maximum_ - minimum_) / 100.0; }
    int thumbRadius();
    void pickThumb(Point<float> position);
    // The proportion a drag to the position asks for, or none below the velocity threshold.
    double dragProportion(const MouseEvent& e, bool velocity);
    double rotaryProportion(Point<float> position) const;
    double velocityProportion(const MouseEvent& e);

    SliderStyle style_ = linearHorizontal;
    TextEntryBoxPosition textBoxPosition_ = textBoxLeft;
    bool textBoxReadOnly_ = false;
    int textBoxWidth_ = 80, textBoxHeight_ = 20;
    double minimum_ = 0.0, maximum_ = 10.0, interval_ = 0.0, skewFactor_ = 1.0;
    bool symmetricSkew_ = false;
    Value currentValue_, valueMin_, valueMax_;
    double lastCurrentValue_ = 0.0, lastValueMin_ = 0.0, lastValueMax_ = 0.0;
    double doubleClickReturnValue_ = 0.0;
    bool doubleClickResets_ = false;
    float rotaryStartAngle_ = 3.7699112f, rotaryEndAngle_ = 8.796459f;
    bool rotaryStopAtEnd_ = true;
    int pixelsForFullDrag_ = 250;
    bool velocityMode_ = false, modifierSwapsVelocityMode_ = true, jumpsToClickPosition_ = true;
    bool wheelEnabled_ = true, notifyOnRelease_ = false;
    float velocitySensitivity_ = 1.0f, velocityOffset_ = 0.0f;
    int velocityThreshold_ = 1;
    String textSuffix_;
    int decimalPlaces_ = -1;
    std::unique_ptr<Label> valueBox_;
    std::unique_ptr<TextButton> incButton_, decButton_;
    bool popupOnDrag_ = false, popupOnHover_ = false;
    SafePointer<Component> popupParent_;
    std::unique_ptr<ValuePopup> popup_;
    ListenerList<Listener> listeners_;
    Rectangle<int> sliderRect_;
    int thumbBeingDragged_ = 0;
    double valueOnMouseDown_ = 0.0, valueWhenLastDragged_ = 0.0;
    Point<float> mouseDownPos_, lastDragPos_;
    bool isDragging_ = false, changePending_ = false;
};

}  // namespace morvel
