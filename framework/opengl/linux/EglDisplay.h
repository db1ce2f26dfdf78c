#pragma once
// EGL displays, in place of the platform's OpenGL contexts and Metal device: the one owner of
// the process's EGL displays, the contexts made on them and their window surfaces. libEGL is
// opened at run time, so that nothing links a GL library and a machine without one only loses
// the GPU paths; the environment variable MORVEL_NO_GPU (any value but empty or "0") turns
// them off too. A display is one of:
// - Mesa's surfaceless platform: off-screen contexts only; initialised once and never
//   terminated (that would unload the driver under objects that still use it);
// - the X11 platform on an Xlib connection of the caller's (the GUI's windows), one display per
//   connection, terminated with its last user before the connection closes;
// - the X11 platform on a connection of its own (through XCB, so that a server that goes away
//   fails the display's surfaces and never ends the process), for a user whose windows are
//   made by another client: the GPU device.
#include <memory>

#include "framework/core/Result.h"

namespace morvel::platform {

class EglContext;
struct EglLibrary;

class EglDisplay : public std::enable_shared_from_this<EglDisplay> {
public:
    static constexpr const char* kLibrary = "libEGL.so.1";
    enum class Platform { surfaceless, x11 };

    // True when MORVEL_NO_GPU turns the GPU paths off.
    static bool isTurnedOff();
    // Frees the calling thread's EGL state (a thread that made contexts and is about to end).
    static void releaseThread();

    // The process's surfaceless display; fails when the GPU is turned off or the library or the
    // platform is missing.
    static Result<std::shared_ptr<EglDisplay>> surfaceless(const char* library = kLibrary);
    // The display of an Xlib connection, which must stay open while the display is used.
    static Result<std::shared_ptr<EglDisplay>> forXlib(void* xDisplay);
    // A display on a new connection to the X server DISPLAY names; fails when none is reachable.
    static Result<std::shared_ptr<EglDisplay>> withOwnX11Connection();

    ~EglDisplay();
    EglDisplay(const EglDisplay&) = delete;
    EglDisplay& operator=(const EglDisplay&) = delete;

    Platform platform() const noexcept { return platform_; }
    // Whether window surfaces can be made here (an X11 display whose library has them).
    bool hasWindowSurfaces() const noexcept;
    // Whether the driver renders on the CPU (EGL_MESA_device_software).
    bool isSoftware() const;
    bool hasExtension(const char* name) const;

    // A core context of at least the version, current on the calling thread without a surface,
    // that can also draw into every window surface of the display (it is made without a
    // configuration where the display allows that).
    Result<std::unique_ptr<EglContext>> createContext(int major, int minor);
    // A core context for windows of one visual (0: any), to be made current on one of its
    // window surfaces.
    Result<std::unique_ptr<EglContext>> createWindowContext(int major, int minor, unsigned long visualId);

    const EglLibrary& library() const noexcept { return library_; }
    void* handle() const noexcept { return display_; }
    // Whether windows are named to EGL as XCB windows (the display's own connection).
    bool usesXcb() const noexcept { return connection_ != nullptr; }

    // On the display's own X connection: whether the server still answers, by a round trip
    // (so the server has done every request sent before); true for other displays.
    bool reachesServer() const;
    // On the display's own X connection: whether it has failed (without asking the server);
    // false for other displays.
    bool lostServer() const;

    // The configuration of a window surface for the visual (0: any); null when there is none.
    void* windowConfig(unsigned long visualId) const;
    // A configuration's visual, 0 when it has none.
    unsigned long visualOf(void* config) const;

private:
    EglDisplay(const EglLibrary& library, void* display, Platform platform, void* connection)
        : library_(library), display_(display), platform_(platform), connection_(connection) {}
    // An X11 display of the library, initialised and counted; the connection (XCB, or null for
    // the caller's Xlib one) is the display's to close.
    static Result<std::shared_ptr<EglDisplay>> openX11(const EglLibrary& library, int platform, void* native,
                                                       const int* attributes, void* connection);
    Result<std::unique_ptr<EglContext>> makeContext(int major, int minor, void* config, bool current);

    const EglLibrary& library_;
    void* display_;
    Platform platform_;
    void* connection_;  // the XCB connection of its own; null otherwise
};

}  // namespace morvel::platform
