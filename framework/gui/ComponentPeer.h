#pragma once
// The native window of one top-level component (its owner). Window operations of the tree
// go down to the native view, and are remembered here while there is none; the view's
// callbacks come up through NativeViewListener, and the peer turns its input into component
// calls (ComponentPeerInput.cpp). Repaints only collect dirty rectangles and ask for a frame;
// each frame tick paints their union once through the renderer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/geometry/RectangleList.h"
#include "framework/graphics/image/Image.h"
#include "framework/graphics/paths/Path.h"
#include "framework/gui/Component.h"
#include "framework/gui/DirtyRegion.h"
#include "framework/gui/NativeView.h"
#include "framework/gui/PeerRenderer.h"

namespace morvel {

class Graphics;
class ComponentPeer;
class KeyPress;

// A component that wants native keys before the key press is made (no modifiers folded in).
class RawKeyboardClient {
public:
    virtual ~RawKeyboardClient() = default;
    virtual bool handleRawKey(Key key, bool down, bool repeat, Modifiers modifiers) = 0;
};

// One peer's record of the mouse and of a file drag from outside.
struct PeerMouseState {
    // Moving further than this from the mouse-down position makes the gesture a drag.
    static constexpr float kDragThreshold = 2.0f;

    std::int32_t heldButtons = 0;  // ModifierKeys' button bits
    Point<float> lastPosition;     // owner coordinates
    Point<float> downPosition;
    double downTime = 0.0;
    int clickCount = 1;
    bool dragged = false;
    Component::SafePointer<Component> dragTarget;  // a FileDragAndDropTarget
    std::vector<String> dragFiles;
};

// OpenGL drawing over a window after each frame.
class PeerGLOverlay {
public:
    virtual ~PeerGLOverlay() = default;
    virtual bool wantsOpenGL() = 0;
    virtual void drawOverlay(ComponentPeer& peer, int pixelWidth, int pixelHeight,
                             const std::function<void*(const char*)>& lookUp, float scale) = 0;
};

class ComponentPeer : public NativeViewListener {
public:
    enum StyleFlags : std::int32_t {
        windowAppearsOnTaskbar = 0x1,
        windowIsTemporary = 0x2,  // pop-up
        windowIgnoresMouseClicks = 0x4,
        windowHasTitleBar = 0x8,
        windowIsResizable = 0x10,
        windowHasMinimiseButton = 0x20,
        windowHasMaximiseButton = 0x40,
        windowHasCloseButton = 0x80,
        windowHasDropShadow = 0x100,
        windowIsSemiTransparent = 0x200,
        windowHasNoNativeView = 0x100000,
    };
    using RenderingEngine = PeerRenderer::Engine;

    static constexpr int kDefaultWidth = 400, kDefaultHeight = 300;
    static constexpr std::uint32_t kOpaqueBackground = 0xFF000000;
    // The window component's background colour id.
    static constexpr int kWindowBackgroundColourId = 0x1005700;

    ComponentPeer(Component& owner, int styleFlags, void* nativeParent);
    ~ComponentPeer() override;
    ComponentPeer(const ComponentPeer&) = delete;
    ComponentPeer& operator=(const ComponentPeer&) = delete;

    Component& getComponent() const { return owner_; }
    int getStyleFlags() const { return styleFlags_; }
    NativeView* getView() const { return view_.get(); }
    PeerRenderer* getRenderer() const { return renderer_.get(); }
    bool isChildView() const { return isChild_; }
    bool isTransparent() const { return transparent_; }
    std::uint32_t getBackground() const { return background_; }
    int getFrameCount() const { return frameCount_; }
    const DirtyRegion& getDirtyRegion() const { return dirty_; }
    void attachOwnerView(NativeView* ownerView);
    // Expires when the peer is destroyed: callers into components check it afterwards.
    std::weak_ptr<int> getLivenessToken() const { return alive_; }
    // The owner's size in pixels at a scale, each side at least 1.
    Rectangle<int> getPixelSize(float scale) const;

    // ---- Window operations ----
    void setVisible(bool visible);
    void setTitle(const String& title);
    void toFront(bool activate);
    // Centres the window in the primary display's usable area; nothing without a display.
    void centreOnScreen();
    void setMinimised(bool minimised);
    bool isMinimised() const;
    void setFullScreen(bool fullScreen);
    bool isFullScreen() const;
    void setWindowLevel(WindowLevel level);
    WindowLevel getWindowLevel() const;
    void setOwnerWindow(Component* window);
    Component* getOwnerWindow() const { return ownerWindow_.getComponent(); }
    // Told by the modal manager while the owner is a modal window.
    void setModal(bool modal);
    void setTransparent(bool transparent);
    // Only the inside of the outline (owner coordinates, non-zero or even-odd as the path
    // says) shows and takes the mouse, to the pixel; an empty path gives the whole window back.
    void setWindowShape(const Path& outline);
    void setWindowAlpha(float alpha);
    float getWindowAlpha() const;
    NativeWindowState getNativeWindowState() const;
    // Asks the window system for the keyboard, unless this window was just given it.
    void grabFocus();
    void setResizable(bool resizable);
    void setMinimumSize(int width, int height);
    void setFixedAspectRatio(double ratio);
    Point<float> getScreenPosition() const;
    void setScreenPosition(Point<float> position);
    void setOwnerComponent(Component* component);
    Component* getOwnerComponent() const { return ownerComponent_.getComponent(); }
    float getScale() const;
    void requestFrame();
    void updateCursor();
    // The cursor a component's kind shows.
    static Cursor nativeCursorFor(MouseCursor cursor);

    // ---- Painting and frames ----
    void repaint(const Rectangle<int>& area);
    void componentBoundsChanged(bool moved, bool resized);
    void setRenderingEngine(RenderingEngine engine);
    RenderingEngine getRenderingEngine() const { return engine_; }
    void updateSurface();
    void addGLOverlay(PeerGLOverlay* overlay);
    void removeGLOverlay(PeerGLOverlay* overlay);
    void renderOverlays();
    // Paints the owner for a region (owner coordinates) into g.
    void paintInto(Graphics& g, const RectangleList& region);
    Image renderToImage(float scale);
    void performAnyPendingRepaintsNow();
    Image getLastSoftwareFrame() const;
    double getLastPresentSeconds() const;

    // ---- From the view ----
    void onResize(float width, float height, float scale) override;
    void onFrame() override;
    void onMouseMove(float x, float y, Modifiers modifiers) override;
    void onMouseDown(MouseButton button, float x, float y, Modifiers modifiers, int clickCount) override;
    void onMouseUp(MouseButton button, float x, float y, Modifiers modifiers) override;
    void onMouseExit() override;
    void onPointerGrabLost() override;
    void onWheel(float dx, float dy, bool precise, Modifiers modifiers) override;
    void onWheelAt(float x, float y, float dx, float dy, bool precise, Modifiers modifiers) override;
    void onZoom(float scale) override;
    bool onKey(Key key, bool down, bool repeat, Modifiers modifiers) override;
    void onModifiersChanged(Modifiers modifiers) override;
    bool onText(const std::string& utf8) override;
    void onFilesHover(bool entered) override;
    bool onFilesDragMove(const std::vector<std::filesystem::path>& files, float x, float y) override;
    bool onFilesDropped(const std::vector<std::filesystem::path>& files, float x, float y) override;
    void onFocus(bool gained) override;
    bool onCloseRequest() override;

    // ---- Input dispatch ----
    enum class MouseKind { move, enter, exit, down, drag, up, doubleClick };
    // The component at p (owner coordinates), or the owner; null when the peer ignores the
    // mouse or a modal component blocks it (which is told when notifyModal is set).
    Component* findTarget(Point<float> p, bool notifyModal);
    // Calls c and its mouse listeners (those of the parents that asked for nested events too).
    void sendMouse(Component* c, MouseKind kind, Point<float> p, ModifierKeys modifiers, int clicks);
    // Exit and enter when the component under the mouse changes.
    void updateUnderMouse(Point<float> p, ModifierKeys modifiers);
    const PeerMouseState& getMouseState() const { return mouse_; }
    // Offered the keys that no component consumed (process-wide); empty removes it.
    static void setUnhandledKeyHandler(std::function<bool(const KeyPress&)> handler);

    // ---- The live peers, in creation order ----
    static int getNumPeers();
    static ComponentPeer* getPeer(int index);

private:
    ModifierKeys withHeldButtons(Modifiers modifiers) const;
    void deliverMouse(Component* c, MouseKind kind, Point<float> local, ModifierKeys modifiers, int clicks);
    void giveFocusOnClick(Component& target);
    // The window system has given this window the keyboard: the focus moves into it without
    // asking for the keyboard again. Asking on each gain makes two windows whose gains are still
    // queued hand it back and forth without end. False when the peer went during the move.
    bool adoptNativeFocus();
    bool dispatchKeyDown(Component* target, const KeyPress& press);
    Component* findFileDragTarget(Point<float> p, const std::vector<String>& files);

    void checkOverlaysNeedGL();
    void repaintWholeOwner();
    void postSurfaceUpdate();
    void applyWindowShape();

    Component& owner_;
    int styleFlags_;
    std::unique_ptr<NativeView> view_;
    std::shared_ptr<PeerRenderer> renderer_;
    RenderingEngine engine_ = RenderingEngine::software;
    DirtyRegion dirty_;
    std::uint32_t background_ = kOpaqueBackground;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool inResize_ = false;
    bool inInitialBounds_ = false;
    bool adoptingFocus_ = false;  // see adoptNativeFocus
    int frameCount_ = 0;
    std::vector<PeerGLOverlay*> overlays_;
    bool overlaysNeedGL_ = false;
    bool inFrame_ = false;
    float scale_ = 1.0f;
    WindowLevel windowLevel_ = WindowLevel::normal;
    float windowAlpha_ = 1.0f;
    bool transparent_ = false, minimised_ = false, fullScreen_ = false;
    Point<float> screenPosition_;
    bool isChild_ = false;
    Component::SafePointer<Component> ownerComponent_;
    Component::SafePointer<Component> ownerWindow_;
    PeerMouseState mouse_;
    Path shape_;
};

}  // namespace morvel
