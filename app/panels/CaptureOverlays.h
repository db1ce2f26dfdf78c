#pragma once
// The small desktop windows of a screen recording: the overlay over a display on which the user
// drags the area to record, one side of the thin red frame around a recorded area, and the
// floating control with the elapsed time and a Stop button. They know nothing of the Editor:
// the capture panel hands them a source and callbacks and places them. Message thread.
#include <array>
#include <functional>

#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/Component.h"
#include "framework/video/ScreenRecorder.h"

namespace ardel {

class RegionOverlay : public morvel::Component {
public:
    // A drag shorter than this in either direction cancels.
    static constexpr int kMinimumSide = 32;

    explicit RegionOverlay(morvel::ScreenCaptureSource display);
    // Releases the keyboard if it still holds it.
    ~RegionOverlay() override;

    // Over the display as an always-on-top see-through window holding the keyboard (for Escape)
    // until `finish`; headless: without a native window.
    void showOverDisplay(bool headless);
    // Ends the job once: posts onDone with the rectangle (empty: cancelled) and lets the keyboard
    // go. Later calls do nothing. The owner destroys the overlay from onDone.
    void finish(morvel::Rectangle<int> chosen);
    bool isFinished() const { return finished; }

    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    bool keyPressed(const morvel::KeyPress& key) override;

    const morvel::ScreenCaptureSource source;
    std::function<void(morvel::Rectangle<int>)> onDone;
    // Without a compositor the see-through window would show its dimming unblended: the
    // display's still, drawn under it.
    morvel::Image backdrop;

private:
    morvel::Point<float> from, to;
    bool dragging = false;
    bool finished = false;
};

// One side of the frame: red, letting clicks through to the window beneath.
class FramePart : public morvel::Component {
public:
    // The four sides, 3 pixels thick, around the area w × h at (x, y) on the screen: top,
    // bottom, left, right.
    static std::array<morvel::Rectangle<int>, 4> sidesAround(morvel::Rectangle<int> area);

    // At the screen rectangle, always on top, clicks passing to the window beneath.
    void showAt(morvel::Rectangle<int> screenArea, bool headless);
    void paint(morvel::Graphics& g) override;
};

class RecordingControl : public morvel::Component {
public:
    static constexpr int kWidth = 220, kHeight = 40;

    RecordingControl();
    // Its top-left at the screen point, always on top; without a compositor an opaque window
    // cut to its card, whose soft edge would otherwise show unblended.
    void showAt(morvel::Point<int> screenPosition, bool headless);
    // The Stop button's area.
    morvel::Rectangle<float> stopArea() const;
    // "REC mm:ss" of the whole seconds recorded.
    morvel::String timeText() const;

    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;

    std::function<double()> seconds;
    std::function<void()> onStop;

private:
    morvel::Rectangle<float> card() const;
    bool opaqueBackdrop = false;  // an opaque window cut to the card (no compositor)
};

}  // namespace ardel
