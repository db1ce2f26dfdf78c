#pragma once
// OpenGL contexts made through EGL (see EglDisplay.h), in place of the platform's OpenGL
// context: a core context current on no surface, for tests and off-screen drawing into frame
// buffer objects, or on window surfaces of its display. A context and its surfaces are used on
// one thread at a time; they keep their display alive.
#include <memory>

#include "framework/core/Result.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/linux/EglDisplay.h"

namespace morvel::platform {

class EglSurface;

class EglContext {
public:
    static constexpr const char* kLibrary = EglDisplay::kLibrary;
    static constexpr int kMajorVersion = 3, kMinorVersion = 3;

    // A new context of the renderers' version on the surfaceless display, current on the
    // calling thread; fails when the GPU is turned off, the library or a surfaceless display is
    // missing, or no core context can be made.
    static Result<std::unique_ptr<EglContext>> createSurfaceless(const char* library = kLibrary);
    // A new context drawing into an X11 window (xDisplay is the Xlib connection, visualId the
    // window's visual, 0 for any), current on the calling thread, swapping once per display
    // frame. The context must go before the connection closes.
    static Result<std::unique_ptr<EglContext>> createForX11Window(void* xDisplay, unsigned long window,
                                                                  unsigned long visualId);
    // True when MORVEL_NO_GPU turns the GPU paths off.
    static bool isTurnedOff() { return EglDisplay::isTurnedOff(); }

    // Releases the context (no longer current on this thread if it was).
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes the context current on the calling thread, drawing into the surface (of this
    // context's display), else into its own window surface if it has one, else into none. The
    // first time a surface is current its back buffer is chosen for drawing and reading (a
    // context first made current without a surface would otherwise draw into none of it).
    bool makeCurrent(const EglSurface* surface = nullptr) const;
    // Shows the own window surface's back buffer; false without one.
    bool swapBuffers() const;
    // An entry point of the context's API; null when it has none.
    void* getProcAddress(const char* name) const;
    // getProcAddress as a lookup for GLFunctions::load.
    gl::ProcLookup getLookup() const;
    const EglDisplay& display() const noexcept { return *display_; }

    // A surface this context draws into for an X11 window of the visual (0: any), which any
    // client's connection may have made; fails without window surfaces on the display or when
    // the window is gone.
    Result<std::unique_ptr<EglSurface>> createWindowSurface(unsigned long window, unsigned long visualId) const;

private:
    friend class EglDisplay;
    EglContext(std::shared_ptr<EglDisplay> display, void* context, void* config)
        : display_(std::move(display)), context_(context), config_(config) {}
    void chooseBackBuffer() const;

    std::shared_ptr<EglDisplay> display_;
    void* context_;
    void* config_;  // null: made without a configuration
    std::unique_ptr<EglSurface> ownSurface_;
};

// A window surface of an EGL display.
class EglSurface {
public:
    ~EglSurface();
    EglSurface(const EglSurface&) = delete;
    EglSurface& operator=(const EglSurface&) = delete;

    // Shows the back buffer; false when the window or its server is gone. On a display's own
    // connection it returns once the server has the picture.
    bool swapBuffers() const;
    // How many display frames a swap waits for (0: none); the surface must be current on the
    // calling thread.
    bool setSwapInterval(int frames) const;
    void* handle() const noexcept { return surface_; }

private:
    friend class EglContext;
    EglSurface(std::shared_ptr<EglDisplay> display, void* surface) : display_(std::move(display)), surface_(surface) {}

    std::shared_ptr<EglDisplay> display_;
    void* surface_;
    mutable bool buffersChosen_ = false;
};

}  // namespace morvel::platform
