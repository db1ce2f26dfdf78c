#pragma once
// A native view's presentation surface: the software presenter (XShm, or XPutImage where the
// server has no shared memory) or an EGL window surface for the OpenGL renderers.
#include <memory>

#include "framework/gui/NativeFramePresenter.h"
#include "framework/gui/NativeView.h"
#include "framework/gui/x11/internal/Xlib.h"

namespace morvel::x11 {

// A frame that waited longer than this for the display makes the view skip one tick.
inline constexpr double kDisplayWaitSkipSeconds = 0.004;
// The longest a write waits for the server to finish reading the shared segment.
inline constexpr int kShmCompletionTimeoutMs = 1000;

// What a back end needs of its window.
struct SurfaceTarget {
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
};

class ViewBackend {
public:
    virtual ~ViewBackend() = default;
    virtual NativeSurface surface() const = 0;
    // The window changed size or scale.
    virtual void viewChanged() {}
    virtual void setTransparent(bool transparent) = 0;
    virtual bool isOpaque() const = 0;
    virtual void setBackground(std::uint32_t /*argb*/) {}
    virtual void beginFrame(bool synchronous) = 0;
    virtual void endFrame() = 0;
    virtual void makeCurrent() {}
    virtual void* glProc(const char* /*name*/) const { return nullptr; }
    virtual NativeFramePresenter* presenter() { return nullptr; }
    virtual double lastSwapSeconds() const { return 0.0; }
    virtual bool frameWaitedForDisplay() const { return false; }
    virtual bool losesHiddenFrames() const { return false; }
    // Events of the window the back end asked for (the shared-memory completion).
    virtual void handleEvent(const XEvent& /*event*/) {}
    // The window lost these parts of its picture: shown again from the last frame.
    virtual void presentExposed(std::span<const Rectangle<int>> /*areas*/) {
        if (NativeFramePresenter* p = presenter())
            p->presentAgain();
    }
    // Whether a frame put after the event with this serial was made covers all it exposed.
    virtual bool repaintsExposureOf(unsigned long /*serial*/) const { return false; }
    // A frame presented while held goes to the server at the release (put to a window not
    // yet mapped, it would be lost).
    virtual void holdPresents() {}
    virtual void releasePresents() {}

    // The back end for a surface: EGL for OpenGL, else (or when EGL fails) the software one.
    static std::unique_ptr<ViewBackend> create(NativeSurface surface, const SurfaceTarget& target);
};

// The software presenter; shared memory unless turned off or missing. Null when the window's
// visual has a pixel layout it cannot write.
std::unique_ptr<ViewBackend> createSoftwareBackend(const SurfaceTarget& target, bool allowShm = true);
// An EGL window surface with a core context; null when EGL cannot give one.
std::unique_ptr<ViewBackend> createEglBackend(const SurfaceTarget& target);

}  // namespace morvel::x11
