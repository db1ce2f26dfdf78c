#pragma once
// The native view on X11: a top-level window with ICCCM and EWMH hints, or a child of a
// foreign X window. It decides when frames are painted (pacer ticks, synchronous frames
// before the loop waits, one frame for each size change), translates X events into the
// listener's terms, and carries out window operations through the window manager's
// protocols. Everything runs on the message thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/NativeView.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/FramePacer.h"
#include "framework/gui/x11/internal/PointerInput.h"
#include "framework/gui/x11/internal/SmoothScroll.h"
#include "framework/gui/x11/internal/Xdnd.h"
#include "framework/gui/x11/internal/Xlib.h"

namespace morvel::x11 {

// The client message simulateAppActivation sends to each window of ours.
inline constexpr const char* kActivationMessage = "_MORVEL_APP_ACTIVATION";

class ViewBackend;
class InputContext;

class X11View final : public NativeView, public EventTarget {
public:
    // A window (parent 0) or a child of a foreign window; check window() afterwards (0 when X
    // refused it).
    X11View(::Window parent, const WindowOptions& options, NativeViewListener* listener);
    ~X11View() override;
    X11View(const X11View&) = delete;
    X11View& operator=(const X11View&) = delete;

    ::Window window() const { return window_; }
    // The application's activation: set when one of its windows takes the focus, cleared when
    // none has it (or told by simulateAppActivation).
    static bool isAppActive();
    static void setAppActive(bool active);
    // While a file panel of another program is up, windows kept above (the full-screen output)
    // step down to the normal layer: the window manager cannot stack the panel over them, as it
    // is transient for none of ours.
    static void setPanelShown(bool shown);
    // The same while a lasting modal component of ours (an alert or a dialog, not a menu) is up:
    // the window manager keeps the window that holds it under a window in the layer above.
    static void setModalShown(bool shown);

    // ---- NativeView ----
    void* nativeHandle() const override;
    float width() const override;
    float height() const override;
    float scale() const override;
    void setSize(float w, float h) override;
    void setMinSize(float w, float h) override;
    void setResizable(bool resizable) override;
    bool isResizable() const override { return resizable_; }
    void setAspectRatio(float ratio) override;
    void setTitle(const std::string& title) override;
    Point<float> position() const override;
    void setPosition(float x, float y) override;
    void show() override;
    void setMinimised(bool minimised) override;
    bool isMinimised() const override;
    void setFullScreen(bool fullScreen) override;
    bool isFullScreen() const override;
    void close() override;
    void focus() override;
    void setLevel(WindowLevel level) override;
    WindowLevel level() const override { return level_; }
    void setOwner(NativeView* owner) override;
    void setModal(bool modal) override;
    void setTransparent(bool transparent) override;
    void setShape(const std::vector<Rectangle<int>>& pixels) override;
    bool isTransparent() const override { return transparent_; }
    void setAlpha(float alpha) override;
    float alpha() const override { return alpha_; }
    NativeWindowState queryNativeState() const override;
    void simulateMouseEvent(int type, float x, float y, Modifiers modifiers) override;
    void simulateKeyEvent(bool down, int keyCode, const char* chars, Modifiers modifiers) override;
    void setContinuousFrames(bool continuous) override;
    void requestFrame() override;
    void setCursor(Cursor cursor) override;
    NativeSurface surface() const override;
    bool supportsSurface(NativeSurface surface) const override;
    void setSurface(NativeSurface surface) override;
    NativeFramePresenter* framePresenter() override;
    bool renderNow() override;
    double lastSwapSeconds() const override;
    void setScaleOverride(float scale) override;
    void makeCurrent() override;
    void* glProcAddress(const char* name) const override;

    // ---- EventTarget ----
    void handleEvent(XEvent& event) override;

    // Tests and benchmarks: the pacer's wakes and whether it runs.
    const FramePacer& pacer() const { return *pacer_; }

private:
    bool isTopLevel() const { return !isChild_; }
    bool isVisibleOnScreen() const;
    // The requests alone (true when any was made); the callers flush.
    bool setNormalHints();
    bool setNormalHints(int pixelWidth, int pixelHeight);
    void setMotifDecorations(bool decorated);
    // The requests alone; the callers flush.
    void writeTitle(const std::string& title);
    void sendWmState(bool add, Atom first, Atom second = None);
    void sendToWindowManager(Atom type, long d0, long d1 = 0, long d2 = 0, long d3 = 0, long d4 = 0);
    void setWmStateProperty();
    void setWindowType();
    // A modal pop-up's pointer and keyboard grab (owner events on), taken once it is mapped.
    void grabInput();
    void releaseGrab();
    void applyLevel();
    static void applyLevels();
    void applyTransparency();
    void updateMonitor();

    // Frames.
    void updatePacer();
    void tick();
    void render(bool synchronous);
    void scheduleSyncFrame();
    void flushSyncFrame();
    // Maps the window, listening for property changes from the first map on.
    void map(bool raised);
    long eventMask() const;
    void handleResize();
    // serial: the exposing event's; areas: what it exposed (none: all).
    void handleExposed(unsigned long serial, std::span<const Rectangle<int>> areas = {});

    // Events.
    void onConfigure(const XConfigureEvent& event);
    void onPointerButton(unsigned button, int x, int y, unsigned state, Time time, bool press);
    void onPointerMotion(int x, int y, unsigned state);
    void onXInput(const XGenericEventCookie& cookie);
    void learnDevice(int device);
    void onKey(XKeyEvent& event, bool press);
    void onFocusChange(const XFocusChangeEvent& event, bool in);
    void noteModifiers(unsigned state);
    void noteQueriedModifiers();
    void onClientMessage(const XClientMessageEvent& event);
    void onProperty(const XPropertyEvent& event);
    void enterCursor();
    InputContext& inputContext();

    // Edge resizing of a borderless resizable window (X11ViewEdges.cpp): true when the event
    // was an edge's.
    int edgesAt(int x, int y) const;
    void showEdgeCursor(int edges);
    // device: the XInput 2 device of the press, 0 for a core event.
    bool edgeButton(unsigned button, int x, int y, int rootX, int rootY, Time time, bool press, int device);
    bool edgeMotion(int x, int y, int rootX, int rootY, unsigned state);

    // File drops.
    void onXdndMessage(XdndKind kind, const XClientMessageEvent& event);
    void onXdndSelection(const XSelectionEvent& event);
    void answerXdnd(XdndTarget::Reply reply);
    void pollXdnd();
    std::vector<std::uint32_t> xdndTypeList(::Window source);

    NativeViewListener* listener_;
    ::Display* d_ = nullptr;
    ::Window window_ = 0;
    ::Window parent_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;
    bool isChild_ = false;
    bool isPopup_ = false;
    bool titled_ = false;
    bool borderless_ = false;
    bool resizable_ = false;
    WindowKind kind_ = WindowKind::normal;
    bool modal_ = false;
    bool grabWanted_ = false;
    bool grabbed_ = false;
    bool transparent_ = false;
    std::uint32_t background_ = 0;
    float alpha_ = 1.0f;
    bool opacityWritten_ = false;
    std::optional<XSizeHints> writtenHints_;
    float minWidth_ = 0, minHeight_ = 0;
    float aspect_ = 0;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    int rootX_ = 0, rootY_ = 0;  // the content's top-left on the root
    float scaleOverride_ = 0;
    float lastWidth_ = -1, lastHeight_ = -1, lastScale_ = -1;
    WindowLevel level_ = WindowLevel::normal;
    bool floating_ = false;
    ::Window ownerWindow_ = 0;
    void* ownerHandle_ = nullptr;

    bool mapped_ = false;
    bool mappedOnce_ = false;  // asked for: the window has listened for property changes since
    bool reparented_ = false;  // into a window manager's frame
    bool obscured_ = false;
    std::vector<Rectangle<int>> exposed_;  // of the Expose events so far in a series
    bool minimised_ = false;
    bool netFullScreen_ = false;
    bool fakeFullScreen_ = false;
    XRectangle savedFrame_{};

    std::unique_ptr<ViewBackend> backend_;
    bool surfaceChangePending_ = false;
    NativeSurface pendingSurface_ = NativeSurface::software;
    std::unique_ptr<FramePacer> pacer_;
    bool showPending_ = false;
    bool focusWanted_ = false;  // asked for while not yet mapped
    bool syncFrameScheduled_ = false;
    bool continuousFrames_ = false;
    bool frameRequested_ = true;
    int idleTicks_ = 0;
    bool skipNextTick_ = false;
    bool inRender_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    Cursor cursor_ = Cursor::arrow;
    bool cursorInside_ = false;
    int hoverEdges_ = 0;     // the edges whose cursor shows
    int resizingEdges_ = 0;  // resized here while the button is held
    Rectangle<int> resizeFrom_;
    Point<int> resizeFromPointer_;
    ClickCounter clicks_;
    SmoothScroll scroll_;
    std::set<unsigned> keysDown_;
    std::int32_t announcedModifiers_ = 0;  // the Modifiers flags the listener was told last
    std::unique_ptr<InputContext> input_;
    bool focused_ = false;  // the keyboard focus, which a later input context takes

    XdndTarget xdnd_;
    std::vector<std::filesystem::path> dragFiles_;
    ::Window xdndSource_ = 0;
    std::uint32_t dropTime_ = 0;
};

}  // namespace morvel::x11
