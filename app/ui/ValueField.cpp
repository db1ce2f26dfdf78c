/*
 * Turns drags and typed text into the same sequence of onBegin, onChange and onEnd around a
 * clamped value. A drag spreads the sequence over its mouse events; a release without a drag opens
 * the editor, whose commit runs it in one go. The value stays in model units throughout:
 * displayOffset is added for showing and subtracted after reading.
 */
#include "app/ui/ValueField.h"

#include <algorithm>
#include <exception>

#include "app/base/Log.h"
#include "app/ui/Theme.h"
#include "app/ui/TypedNumber.h"
#include "app/ui/internal/DragDistance.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// Shared by the label and the editor, so editing starts from the number on show, without its
// suffix.
morvel::String shownNumber(double shown, int decimals) {
    if (decimals <= 0)
        return morvel::String(std::to_string(morvel::roundToInt64(shown)));
    return morvel::String(morvel::numfmt::formatDouble(shown, decimals));
}

// Runs one callback of a commit; false (and a log line) when it throws.
template <class Call>
bool survived(Call&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        log::info("Value field: a callback failed while applying a typed value: '{}'", e.what());
    } catch (...) {
        log::info("Value field: a callback failed while applying a typed value");
    }
    return false;
}

}  // namespace

ValueField::ValueField() {
    setMouseCursor(morvel::MouseCursor::leftRightResizeCursor);
}

void ValueField::show(double modelValue) {
    if (dragging_ || modelValue == value)
        return;
    value = modelValue;
    repaint();
}

morvel::String ValueField::text() const {
    return shownNumber(value + displayOffset, decimals) + suffix;
}

// The minimum is tested last, so it wins if the two limits ever cross.
double ValueField::clamped(double v) const {
    if (v > maximum)
        v = maximum;
    if (v < minimum)
        v = minimum;
    return v;
}

void ValueField::mouseDown(const morvel::MouseEvent&) {
    dragStartValue_ = value;
    dragging_ = false;
}

void ValueField::mouseDrag(const morvel::MouseEvent& e) {
    const int dx = detail::horizontalDragPixels(e);
    if (!dragging_) {
        if (dx >= -1 && dx <= 1)
            return;
        dragging_ = true;
        if (onBegin)
            onBegin();
    }
    const double factor = e.mods.isShiftDown() ? 10.0 : e.mods.isCommandDown() ? 0.1 : 1.0;
    // Measured from the press, so moving back to the same pixel restores the same value even after
    // hitting a limit. With step 0.5, 20 pixels add 10, or 100 with Shift and 1 with the command
    // modifier.
    const double candidate = clamped(dragStartValue_ + step * double(dx) * factor);
    // Dragging on against a limit yields the same value, so onChange is not called again.
    if (candidate == value)
        return;
    value = candidate;
    repaint();
    if (onChange)
        onChange(value);
}

void ValueField::mouseUp(const morvel::MouseEvent&) {
    if (!dragging_) {
        startEditing();
        return;
    }
    // Cleared before onEnd, because show() ignores the model's value while dragging_ is set.
    dragging_ = false;
    if (onEnd)
        onEnd();
}

void ValueField::startEditing() {
    const detail::InlineEditor::Look look{theme::font(12.0f), morvel::Colour(0xff151515), morvel::Colour(0xfff0f0f0),
                                          morvel::Colour(0xff2d8ceb)};
    editor_.open(
        *this, look, shownNumber(value + displayOffset, decimals), [this] { commitEditing(); },
        [this] { cancelEditing(); }, [this] { resized(); });
}

void ValueField::commitEditing() {
    const std::optional<morvel::String> typed = editor_.close();
    if (!typed)
        return;
    if (const std::optional<double> number = readTypedNumber(typed->toStringView())) {
        // The limits apply to the model value, not the typed one: with displayOffset 100, typing
        // 150 checks and stores 50.
        const double v = clamped(*number - displayOffset);
        const bool begun = survived([this] {
            if (onBegin)
                onBegin();
        });
        if (begun) {
            // Guarded separately from onEnd, so a throw from onChange cannot leave the gesture
            // open.
            survived([this, v] {
                value = v;
                if (onChange)
                    onChange(v);
            });
            survived([this] {
                if (onEnd)
                    onEnd();
            });
        }
    }
    // Also needed when nothing was applied, to draw the old number again in place of the closed
    // editor.
    repaint();
}

void ValueField::cancelEditing() {
    editor_.close();
    repaint();
}

void ValueField::paint(morvel::Graphics& g) {
    if (editor_.isOpen())
        return;
    const morvel::Font font = theme::font(12.0f);
    const morvel::Colour colour = isEnabled() ? theme::valueBlue : theme::textDim;
    const morvel::String shown = text();
    const float w = float(getWidth()), h = float(getHeight());
    g.setColour(colour);
    g.setFont(font);
    g.drawText(shown.toStringView(), {0.0f, 0.0f, w, h}, morvel::Justification::centredLeft, false);
    g.setColour(colour.withAlpha(0.5f));
    const float y = h * 0.5f + 7.0f;
    // The underline is as long as the text but stops at the field's edge.
    g.drawDashedLine({0.0f, y, std::min(font.getStringWidth(shown.toStringView()), w), y}, {2.0f, 2.0f}, 1.0f);
}

void ValueField::resized() {
    // Keeps room for typing in a narrow field: one 40 pixels wide gets an editor of 70.
    if (morvel::TextEditor* e = editor_.get())
        e->setBounds(0, 0, std::max(getWidth(), 70), getHeight());
}

}  // namespace ardel
