#pragma once
// The presenter of a software-painted window: it copies the changed pixel rectangles of the
// window's image to the screen (the platform's surface 0 implements it), or lends the memory
// the screen is fed from, so that the frame is painted there and nothing is copied.
#include <cstdint>
#include <span>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"

namespace morvel {

struct PresenterStats {
    std::uint64_t framesPresented = 0;
    std::uint64_t pixelsUploaded = 0;  // by the last presentFrame
    std::uint64_t pixelsFilled = 0;    // by the last presentFrame, filled by the display instead
    double uploadSeconds = 0.0;
    double encodeSeconds = 0.0;
    double presentSeconds = 0.0;
    double gpuSeconds = 0.0;
};

// A frame lent by frameToPaint.
struct InPlaceFrame {
    Image image;                  // null: paint elsewhere and let presentFrame copy the frame in
    bool holdsLastFrame = false;  // false: nothing presented is in it yet; paint the whole frame
};

class NativeFramePresenter {
public:
    virtual ~NativeFramePresenter() = default;
    // Copies the changed rectangles of an ARGB frame and presents; false when nothing could be
    // presented (the frame stays in the caller's image).
    virtual bool presentFrame(const Image& frame, std::span<const Rectangle<int>> changed) = 0;
    // A whole frame whose every pixel is known (never guessed) to be one opaque colour: a
    // presenter that can have the display fill the window with it does so, reading nothing.
    virtual bool presentOneColourFrame(const Image& frame, Colour colour) {
        static_cast<void>(colour);
        const Rectangle<int> whole = frame.getBounds();
        return presentFrame(frame, {&whole, 1});
    }
    // The next frame's own memory, to paint into in place: waited for until the display has
    // done reading it, and made to hold the last presented frame except in `repainted`, whose
    // every pixel the caller replaces. Paint, then give it to presentFrame, which copies
    // nothing. A later frame may paint into it again; a handle kept past the presenter's
    // life or size change holds a copy instead (the presenter detaches it). A null image when
    // the presenter cannot lend its memory (another pixel layout, or none at that size).
    virtual InPlaceFrame frameToPaint(int /*width*/, int /*height*/, std::span<const Rectangle<int>> /*repainted*/) {
        return {};
    }
    virtual void presentAgain() = 0;
    virtual PresenterStats stats() const = 0;
    virtual const char* name() const = 0;
    virtual void setCaptureEnabled(bool enabled) = 0;
    // The last presented frame, or a null image when capture is off or nothing was captured.
    virtual Image capturePresentedFrame() = 0;
};

}  // namespace morvel
