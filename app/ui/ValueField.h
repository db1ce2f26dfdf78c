#pragma once
// A number shown as blue, dash-underlined text. Dragging it sideways changes the value (Shift
// ten times faster, Ctrl ten times finer); a click opens an inline editor whose typed number
// is applied on Return or focus loss and dropped on Escape. It never changes the model: its
// owner turns onBegin, onChange and onEnd into one undoable gesture and shows the model's value.
#include <functional>

#include "app/ui/internal/InlineEditor.h"
#include "framework/gui/Component.h"

namespace ardel {

class ValueField : public morvel::Component {
public:
    ValueField();

    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<void(double)> onChange;
    double value = 0.0;
    double minimum = -1'000'000'000.0;
    double maximum = 1'000'000'000.0;
    double step = 1.0;           // per pixel of drag
    double displayOffset = 0.0;  // added for display and typed entry
    int decimals = 1;            // 0 or less shows an integer
    morvel::String suffix;       // appended directly after the number

    // The model's value, shown at once; a drag of this field keeps its own until it ends, so
    // any other gesture (one that rebuilt the field, too) leaves the field showing the model.
    void show(double modelValue);
    // The number as shown, with the suffix.
    morvel::String text() const;
    void startEditing();
    // Applies the typed number, when there is one, as one begin-change-end; a callback that
    // throws ends the commit (logged), and onEnd still follows a completed onBegin.
    void commitEditing();
    bool isEditing() const { return editor_.isOpen(); }
    morvel::TextEditor* getEditor() const { return editor_.get(); }

    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override;

private:
    double clamped(double v) const;
    void cancelEditing();

    double dragStartValue_ = 0.0;
    bool dragging_ = false;
    detail::InlineEditor editor_;
};

}  // namespace ardel
