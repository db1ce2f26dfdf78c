#pragma once
// The platform-neutral window or child view that a window peer owns and drives, and the
// callback interface through which the view reports what happens to it. The platform layer
// implements NativeView; geometry is in points with a top-left origin, y downwards.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/InputTypes.h"

namespace morvel {

class NativeFramePresenter;

// Surface 0 is the software-presented one, 1 OpenGL.
enum class NativeSurface : std::int32_t { software = 0, openGL = 1 };

enum class WindowLevel : std::int32_t { normal = 0, onTopWhileActive = 1, onTop = 2 };

// What a window is to the window manager. A normal window that has an owner or is modal is
// shown as a dialog; pop-ups are menus whatever their kind.
enum class WindowKind : std::int32_t { normal = 0, dialog = 1, splash = 2, tooltip = 3 };

// The native cursor kinds a view can show.
enum class Cursor : std::int32_t {
    arrow = 0,
    pointingHand = 1,
    iBeam = 2,
    openHand = 3,
    closedHand = 4,
    resizeLeftRight = 5,
    resizeUpDown = 6,
    resizeNorthWestSouthEast = 7,
    resizeNorthEastSouthWest = 8,
    crosshair = 9,
    notAllowed = 10,
};

struct WindowOptions {
    std::string title;
    float width = 400.0f, height = 300.0f;
    float minWidth = 0.0f, minHeight = 0.0f;  // applied when either is above 0
    bool resizable = false;
    // The content's top-left on the screen; NaN in either centres the window.
    float x = std::numeric_limits<float>::quiet_NaN(), y = std::numeric_limits<float>::quiet_NaN();
    bool popup = false;
    bool titleBar = false;
    bool transparent = false;
    bool ignoresMouse = false;
    WindowKind kind = WindowKind::normal;
    bool modal = false;            // made while its component is modal
    std::uint32_t background = 0;  // ARGB; 0 is the system's window background
    NativeSurface surface = NativeSurface::software;
    void* parentView = nullptr;        // raise the window at least to this view's level
    std::uint32_t titleBarColour = 0;  // above 0xFFFFFF: colour a transparent title bar
};

struct NativeWindowState {
    bool hasWindow = false;
    std::int64_t level = 0;
    bool floating = false;
    bool opaque = true;
    float alpha = 1.0f;
    void* owner = nullptr;
};

class NativeViewListener {
public:
    virtual ~NativeViewListener() = default;
    virtual void onMouseMove(float /*x*/, float /*y*/, Modifiers) {}
    virtual void onMouseDown(MouseButton, float /*x*/, float /*y*/, Modifiers, int /*clickCount*/) {}
    virtual void onMouseUp(MouseButton, float /*x*/, float /*y*/, Modifiers) {}
    virtual void onMouseExit() {}
    // The pointer was taken from the window while a button was held: no release will come.
    virtual void onPointerGrabLost() {}
    virtual void onWheel(float /*dx*/, float /*dy*/, bool /*precise*/, Modifiers) {}
    virtual void onWheelAt(float /*x*/, float /*y*/, float /*dx*/, float /*dy*/, bool /*precise*/, Modifiers) {}
    virtual void onZoom(float /*scale*/) {}
    virtual bool onKey(Key, bool /*down*/, bool /*repeat*/, Modifiers) { return false; }
    virtual void onModifiersChanged(Modifiers) {}
    virtual bool onText(const std::string& /*utf8*/) { return false; }
    virtual void onFilesHover(bool /*entered*/) {}
    // Whether a drop at the point would be taken, which the drag's source is told.
    virtual bool onFilesDragMove(const std::vector<std::filesystem::path>&, float /*x*/, float /*y*/) { return true; }
    // Whether the drop was taken.
    virtual bool onFilesDropped(const std::vector<std::filesystem::path>&, float /*x*/, float /*y*/) { return true; }
    virtual void onResize(float width, float height, float scale) = 0;
    virtual void onFocus(bool /*gained*/) {}
    // Whether the native window may close itself.
    virtual bool onCloseRequest() { return false; }
    virtual void onFrame() = 0;
};

class NativeView {
public:
    virtual ~NativeView() = default;
    virtual void* nativeHandle() const = 0;
    virtual float width() const = 0;
    virtual float height() const = 0;
    virtual float scale() const = 0;
    virtual void setSize(float w, float h) = 0;
    virtual void setMinSize(float w, float h) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual bool isResizable() const = 0;
    // Above 0: width : height kept at ratio : 1; otherwise no ratio.
    virtual void setAspectRatio(float ratio) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual Point<float> position() const = 0;
    virtual void setPosition(float x, float y) = 0;
    virtual void show() = 0;
    virtual void setMinimised(bool minimised) = 0;
    virtual bool isMinimised() const = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() const = 0;
    virtual void close() = 0;
    virtual void focus() = 0;
    virtual void setLevel(WindowLevel level) = 0;
    virtual WindowLevel level() const = 0;
    virtual void setOwner(NativeView* owner) = 0;
    // While modal the window manager keeps the window above its owner and marks it so.
    virtual void setModal(bool /*modal*/) {}
    // The window's outline as pixel rectangles (device pixels, window coordinates): only they
    // show and take the mouse. Empty gives the whole window back.
    virtual void setShape(const std::vector<Rectangle<int>>& /*pixels*/) {}
    virtual void setTransparent(bool transparent) = 0;
    virtual bool isTransparent() const = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual float alpha() const = 0;
    virtual NativeWindowState queryNativeState() const = 0;
    virtual void simulateMouseEvent(int type, float x, float y, Modifiers modifiers) = 0;
    virtual void simulateKeyEvent(bool down, int keyCode, const char* chars, Modifiers modifiers) = 0;
    virtual void setContinuousFrames(bool continuous) = 0;
    virtual void requestFrame() = 0;
    virtual void setCursor(Cursor cursor) = 0;
    virtual NativeSurface surface() const = 0;
    virtual bool supportsSurface(NativeSurface surface) const = 0;
    virtual void setSurface(NativeSurface surface) = 0;
    // Null when the surface draws through OpenGL itself.
    virtual NativeFramePresenter* framePresenter() = 0;
    // Renders one synchronous frame when it can (true), else false.
    virtual bool renderNow() = 0;
    virtual double lastSwapSeconds() const = 0;
    virtual void setScaleOverride(float scale) = 0;
    virtual void makeCurrent() = 0;
    virtual void* glProcAddress(const char* name) const = 0;
    // The frame buffer an OpenGL surface's frames are drawn into while its context is current:
    // 0, the window's own, unless the surface draws off-screen.
    virtual unsigned glFrameBuffer() const { return 0; }

    // The platform factory (see NativePlatform.h); null when no window can be made.
    static std::unique_ptr<NativeView> createWindow(const WindowOptions& options, NativeViewListener* listener);
    static std::unique_ptr<NativeView> createChild(void* parentView, float width, float height,
                                                   NativeViewListener* listener);
    static void simulateAppActivation(bool active);
};

}  // namespace morvel
