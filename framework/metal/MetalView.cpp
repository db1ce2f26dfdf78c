#include "framework/metal/MetalView.h"

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/metal/NativeSurface.h"

namespace morvel::metal {

namespace {
constexpr int kTrackerMs = 66;
}

void MetalView::RepaintHandle::trigger() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (surface_ != nullptr)
        surface_->requestFrame();
}

MetalView::MetalView() {
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
    tracker_ = std::make_unique<Tracker>(*this);
}

MetalView::~MetalView() {
    tracker_.reset();
    detach();
    // A handle kept elsewhere stays harmless.
    const std::lock_guard<std::mutex> lock(handle_->mutex_);
    handle_->surface_ = nullptr;
}

void MetalView::destroySurface() {
    {
        // Late repaint requests from other threads must never reach a surface being destroyed.
        const std::lock_guard<std::mutex> lock(handle_->mutex_);
        handle_->surface_ = nullptr;
    }
    surface_.reset();
    parent_ = nullptr;
    shown_ = false;
}

void MetalView::setRenderer(Renderer* renderer) {
    if (renderer == renderer_)
        return;
    const bool had = surface_ != nullptr;
    destroySurface();
    setPresenting(false);
    renderer_ = renderer;
    attachRequested_ = true;
    if (had)
        sync();
}

void MetalView::attach() {
    attachRequested_ = true;
    sync();
}

void MetalView::detach() {
    destroySurface();
    attachRequested_ = false;
    setPresenting(false);
}

void MetalView::setContinuousRepainting(bool continuous) {
    continuous_ = continuous;
    if (surface_ != nullptr)
        surface_->setContinuous(continuous);
}

void MetalView::setPresenting(bool presenting) {
    if (presenting == presenting_)
        return;
    presenting_ = presenting;
    repaint();
    if (onPresentingChanged)
        onPresentingChanged(presenting);
}

float MetalView::getDisplayScale() const {
    return surface_ != nullptr ? surface_->scale() : 1.0f;
}

void MetalView::paint(Graphics& g) {
    if (!presenting_ && onPaintFallback)
        onPaintFallback(g);
    else
        g.fillAll(Colour(0xff000000u));
}

void* MetalView::parentHandle() const {
    const ComponentPeer* peer = getPeer();
    if (peer == nullptr || peer->getView() == nullptr)
        return nullptr;
    return peer->getView()->nativeHandle();
}

void MetalView::visibilityChanged() {
    // A hidden view shows no surface whatever its parents do: only a visible one follows them.
    if (isVisible())
        tracker_->startTimer(kTrackerMs);
    else
        tracker_->stopTimer();
    sync();
}

void MetalView::sync() {
    void* parent = parentHandle();
    const bool visible = isShowing() && parent != nullptr && renderer_ != nullptr && getWidth() >= 1 &&
                         getHeight() >= 1 && (!hideWhileModal || getNumCurrentlyModalComponents() < 1);
    if (surface_ != nullptr && parent != parent_)
        destroySurface();
    if (!visible) {
        if (surface_ != nullptr && shown_) {
            surface_->setVisible(false);
            shown_ = false;
        }
        setPresenting(false);
        return;
    }
    const Component* top = getTopLevelComponent();
    const Rectangle<int> area = top != nullptr && top != this ? top->getLocalArea(this, getLocalBounds()) : getBounds();
    if (surface_ != nullptr) {
        if (area != bounds_) {
            bounds_ = area;
            surface_->setBounds(area.x, area.y, area.width, area.height);
        }
        if (!shown_) {
            surface_->setVisible(true);
            shown_ = true;
        }
        setPresenting(true);
        return;
    }
    if (!attachRequested_)
        return;
    auto made = native_view::create(parent, area.x, area.y, area.width, area.height, renderer_, continuous_);
    if (made == nullptr)
        return;
    surface_ = std::move(made);
    {
        const std::lock_guard<std::mutex> lock(handle_->mutex_);
        handle_->surface_ = surface_.get();
    }
    parent_ = parent;
    bounds_ = area;
    shown_ = true;
    setPresenting(true);
}

}  // namespace morvel::metal
