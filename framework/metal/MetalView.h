#pragma once
// A component that shows GPU-rendered pictures through a native surface laid over its area:
// while it is showing it keeps a surface (an X11 child window with an EGL surface on Linux)
// whose own render thread asks a Renderer for every frame. The component itself only paints
// black, or its fallback while no surface presents. Message thread, except triggerRepaint and
// the repaint handle.
#include <functional>
#include <memory>
#include <mutex>

#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/Component.h"
#include "framework/metal/Texture.h"
#include "framework/system/Timer.h"

namespace morvel::metal {

namespace native_view {
class Surface;
}

class MetalView : public Component {
public:
    // What a surface's render thread receives for one frame, valid during the call only.
    struct Frame {
        Texture& texture;     // the drawable (bgra8Unorm, a render target)
        void* commandBuffer;  // a fresh buffer of the surface's queue, committed after the call
        void* commandQueue;   // the surface's own queue; work committed on it runs before presenting
        int width = 0;
        int height = 0;
        float scale = 1.0f;
        // Where a surface that can present another texture in place of the drawable takes it.
        Texture* presentedInstead = nullptr;

        // The frame is the whole source (bgra8Unorm, the drawable's size), with no shading: it
        // is presented in place of the drawable, else copied into it in the command buffer.
        // False, doing nothing, for another size or format.
        bool showWhole(const Texture& source) const;
    };

    // Called on a surface's render thread; must outlive every surface made with it.
    class Renderer {
    public:
        virtual ~Renderer() = default;
        virtual void metalViewStarted() {}
        virtual void renderMetal(const Frame& frame) = 0;
        virtual void metalViewStopping() {}
    };

    // A repaint request that any thread may keep and use at any time: it reaches the surface
    // while one exists and does nothing after the view cleared it (surface or view gone).
    class RepaintHandle {
    public:
        void trigger();

    private:
        friend class MetalView;
        std::mutex mutex_;
        native_view::Surface* surface_ = nullptr;
    };

    MetalView();
    ~MetalView() override;

    std::function<void(bool)> onPresentingChanged;
    std::function<void(Graphics&)> onPaintFallback;

    void setRenderer(Renderer* renderer);
    void attach();
    void detach();
    bool isAttached() const { return surface_ != nullptr; }
    void setContinuousRepainting(bool continuous);
    // Any thread: one more frame from the surface, nothing without one.
    void triggerRepaint() { handle_->trigger(); }
    // Shared with frame workers in place of a pointer to the view.
    std::shared_ptr<RepaintHandle> repaintHandle() const { return handle_; }
    void setPresenting(bool presenting);
    bool isPresenting() const { return presenting_; }
    float getDisplayScale() const;
    // Whether the surface is hidden while a modal component is active (X child windows would
    // cover dialogs drawn in the window).
    bool hideWhileModal = true;

    void paint(Graphics& g) override;
    void resized() override { sync(); }
    void moved() override { sync(); }
    // Starts the tracker while the view is visible, stops it while hidden.
    void visibilityChanged() override;
    void parentHierarchyChanged() override { sync(); }

    // Re-synchronises the surface with the component (the tracker's tick, which runs while the
    // view is visible: its parents' moves and visibility come to no call of its own).
    void sync();
    bool isTracking() const { return tracker_->isTimerRunning(); }
    // The surface's frame in top-level coordinates, last set.
    Rectangle<int> surfaceBounds() const { return bounds_; }

private:
    class Tracker : public Timer {
    public:
        explicit Tracker(MetalView& view) : view_(view) {}
        ~Tracker() override { stopTimer(); }
        void timerCallback() override { view_.sync(); }

    private:
        MetalView& view_;
    };

    void destroySurface();
    void* parentHandle() const;

    std::unique_ptr<native_view::Surface> surface_;
    void* parent_ = nullptr;
    Rectangle<int> bounds_;
    bool shown_ = false;
    Renderer* renderer_ = nullptr;
    bool continuous_ = false;
    bool attachRequested_ = true;
    bool presenting_ = false;
    std::shared_ptr<RepaintHandle> handle_ = std::make_shared<RepaintHandle>();
    std::unique_ptr<Tracker> tracker_;
};

}  // namespace morvel::metal
