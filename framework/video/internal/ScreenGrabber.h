#pragma once
// The platform's side of screen capture: the displays and the ordinary windows of other
// programs, and grabs of a display area or of one window as opaque BGRA pixels. Over X11
// (linux/X11Screen.cpp) the displays are the XRandR monitors, else the root window; grabs go
// through XShm (XGetImage when shared memory is missing), one window through its XComposite
// pixmap, the cursor drawn in through XFixes. Each grabber opens its own connection and belongs
// to one thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/Result.h"
#include "framework/video/ScreenRecorder.h"

namespace morvel::platform {

// "the window is not available any more (closed?)", "the display is not available any more".
extern const char* const kWindowGone;
extern const char* const kDisplayGone;

// The capturable sources now, displays first.
Result<std::vector<ScreenCaptureSource>> listScreenSources();

class ScreenGrabber {
public:
    // A grabber of the source as it is now (its size is fixed from here on); with a region of
    // a display source, of that part of it; with leaveOwnWindowsOut, a display's grabs show what
    // lies under this process's windows instead of them (through XComposite: each top-level
    // window redirected while the grabber lives). Fails with the texts above when the source is
    // gone.
    static Result<std::unique_ptr<ScreenGrabber>> open(const ScreenCaptureSource& source,
                                                       const ScreenRecorder::Region& region, bool cursor,
                                                       bool leaveOwnWindowsOut);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    int width() const;
    int height() const;
    // The current pixels into width() × height() BGRA bytes (alpha 255) at the stride; false
    // when the source cannot be read any more.
    bool grab(std::uint8_t* pixels, std::ptrdiff_t stride);

    struct State;

private:
    explicit ScreenGrabber(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace morvel::platform
