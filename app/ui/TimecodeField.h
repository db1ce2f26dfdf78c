#pragma once
// A timecode in the monospaced font. Dragging it sideways scrubs (two pixels a frame, never
// before frame 0); a click opens an inline editor that takes a typed timecode. It never moves
// by itself: its owner answers onChange and calls setFrame.
#include <cstdint>
#include <functional>

#include "app/ui/internal/InlineEditor.h"
#include "framework/gui/Component.h"

namespace ardel {

class TimecodeField : public morvel::Component {
public:
    explicit TimecodeField(float fontHeight = 14.0f);

    std::function<void(std::int64_t)> onChange;
    morvel::Colour colour{0xff3aa0ff};
    std::int64_t frame = 0;
    double fps = 30.0;
    float fontHeight;  // 14 in the monitors, 18 in the timeline

    // Repaints only when either changes.
    void setFrame(std::int64_t newFrame, double newFps);
    void commitEditing();
    bool isEditing() const { return editor_.isOpen(); }
    morvel::TextEditor* getEditor() const { return editor_.get(); }

    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override;

private:
    void startEditing();
    void cancelEditing();

    std::int64_t dragStartFrame_ = 0;
    bool dragging_ = false;
    detail::InlineEditor editor_;
};

}  // namespace ardel
