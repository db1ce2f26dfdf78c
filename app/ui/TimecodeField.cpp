/*
 * Sorts mouse input into a scrub or a typed entry, and both report a frame through onChange
 * without writing frame themselves. A press records the starting frame, a drag past the slack
 * reports frames relative to it, and a release without such a drag opens the editor. While the
 * editor is open, paint draws nothing.
 */
#include "app/ui/TimecodeField.h"

#include <algorithm>

#include "app/model/values/Timecode.h"
#include "app/ui/Theme.h"
#include "app/ui/internal/DragDistance.h"
#include "framework/core/Saturating.h"

namespace ardel {

TimecodeField::TimecodeField(float height) : fontHeight(height) {
    setMouseCursor(morvel::MouseCursor::iBeamCursor);
}

void TimecodeField::setFrame(std::int64_t newFrame, double newFps) {
    if (newFrame == frame && newFps == fps)
        return;
    frame = newFrame;
    fps = newFps;
    repaint();
}

void TimecodeField::mouseDown(const morvel::MouseEvent&) {
    dragStartFrame_ = frame;
    dragging_ = false;
}

void TimecodeField::mouseDrag(const morvel::MouseEvent& e) {
    const int dx = detail::horizontalDragPixels(e);
    if (!dragging_) {
        // Two pixels of slack let a slightly shaky click still open the editor.
        if (dx >= -2 && dx <= 2)
            return;
        dragging_ = true;
    }
    // Counted from the press, so the owner's setFrame calls during the drag do not add up.
    // Division drops the odd pixel: from frame 10, dx 7 gives 13, and dx -30 gives -5, held at 0.
    if (onChange)
        onChange(std::max<std::int64_t>(morvel::addSaturated(dragStartFrame_, dx / 2), 0));
}

void TimecodeField::mouseUp(const morvel::MouseEvent&) {
    if (!dragging_)
        startEditing();
}

void TimecodeField::startEditing() {
    const detail::InlineEditor::Look look{theme::monoFont(fontHeight), morvel::Colour(0xff151515), colour, {}};
    editor_.open(
        *this, look, timecode(frame, fps), [this] { commitEditing(); }, [this] { cancelEditing(); },
        [this] { resized(); });
}

void TimecodeField::commitEditing() {
    const std::optional<morvel::String> typed = editor_.close();
    if (!typed)
        return;
    // Text that does not parse reports nothing, and the repaint brings back the current frame.
    if (const std::optional<std::int64_t> chosen = parseTimecode(typed->toStringView(), fps); chosen && onChange)
        onChange(*chosen);
    repaint();
}

void TimecodeField::cancelEditing() {
    editor_.close();
    repaint();
}

void TimecodeField::paint(morvel::Graphics& g) {
    if (editor_.isOpen())
        return;
    g.setColour(colour);
    g.setFont(theme::monoFont(fontHeight));
    g.drawText(timecode(frame, fps).toStringView(), {0.0f, 0.0f, float(getWidth()), float(getHeight())},
               morvel::Justification::centredLeft, false);
}

void TimecodeField::resized() {
    if (morvel::TextEditor* e = editor_.get())
        e->setBounds(getLocalBounds());
}

}  // namespace ardel
