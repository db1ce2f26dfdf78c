#pragma once
// OpenGL contexts made through EGL, in place of the platform's OpenGL context: a core
// context of version 3.3 or later (Mesa's llvmpipe offers 4.5) current on no surface, for
// tests and off-screen drawing into frame buffer objects, or on an X11 window's surface. libEGL is opened at run time, so
// that nothing links a GL library and a machine without one only loses the GPU paths; the
// environment variable MORVEL_NO_GPU (any value but empty or "0") turns them off too. The
// library stays loaded and its display initialised for the life of the process: terminating
// the display would unload the driver under objects that still use it.
#include <memory>

#include "framework/core/Result.h"
#include "framework/gui/gl/GLFunctions.h"

namespace morvel::platform {

class EglContext {
public:
    static constexpr const char* kLibrary = "libEGL.so.1";
    static constexpr int kMajorVersion = 3, kMinorVersion = 3;

    // A new context, current on the calling thread; fails when the GPU is turned off, the
    // library or a surfaceless display is missing, or no core context can be made.
    static Result<std::unique_ptr<EglContext>> createSurfaceless(const char* library = kLibrary);
    // A new context drawing into an X11 window (xDisplay is the Xlib connection, visualId the
    // window's visual, 0 for any), current on the calling thread, swapping once per display
    // frame. The context must go before the connection closes.
    static Result<std::unique_ptr<EglContext>> createForX11Window(void* xDisplay, unsigned long window,
                                                                  unsigned long visualId);
    // True when MORVEL_NO_GPU turns the GPU paths off.
    static bool isTurnedOff();

    // Releases the context (no longer current on this thread if it was).
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes the context current on the calling thread (with its window surface, if any).
    bool makeCurrent() const;
    // Shows the window surface's back buffer; false without a window surface.
    bool swapBuffers() const;
    // An entry point of the context's API; null when it has none.
    void* getProcAddress(const char* name) const;
    // getProcAddress as a lookup for GLFunctions::load.
    gl::ProcLookup getLookup() const;

    struct Library;

private:
    EglContext(const Library& library, void* display, void* context)
        : library_(library), display_(display), context_(context) {}

    static void releaseWindowDisplay(Library& library, void* display);

    const Library& library_;
    void* display_;
    void* context_;
    void* surface_ = nullptr;
};

}  // namespace morvel::platform
