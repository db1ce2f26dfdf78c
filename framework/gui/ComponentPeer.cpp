#include "framework/gui/ComponentPeer.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/raster/CoverageRuns.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/LookAndFeelBase.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/MouseInputState.h"
#include "framework/system/MessageLoop.h"

namespace morvel {

namespace {

std::vector<ComponentPeer*>& livePeers() {
    static std::vector<ComponentPeer*> peers;
    return peers;
}

bool has(int flags, int flag) {
    return (flags & flag) != 0;
}

}  // namespace

ComponentPeer::ComponentPeer(Component& owner, int styleFlags, void* nativeParent)
    : owner_(owner), styleFlags_(styleFlags), isChild_(nativeParent != nullptr) {
    livePeers().push_back(this);
    const int width = owner.getWidth() > 0 ? owner.getWidth() : kDefaultWidth;
    const int height = owner.getHeight() > 0 ? owner.getHeight() : kDefaultHeight;
    const bool popup = has(styleFlags, windowIsTemporary);

    if (!has(styleFlags, windowHasNoNativeView)) {
        if (nativeParent != nullptr) {
            view_ = NativeView::createChild(nativeParent, float(width), float(height), this);
        } else {
            WindowOptions options;
            options.title = owner.getName().isEmpty() ? std::string("Morvel") : owner.getName().toStdString();
            options.width = float(width);
            options.height = float(height);
            options.resizable = has(styleFlags, windowIsResizable);
            options.popup = popup;
            options.titleBar = has(styleFlags, windowHasTitleBar);
            options.transparent = has(styleFlags, windowIsSemiTransparent) && !popup;
            options.ignoresMouse = has(styleFlags, windowIgnoresMouseClicks);
            options.kind = owner.getDesktopWindowKind();
            options.modal = ModalComponentManager::getInstance().isModal(&owner);
            if (!options.transparent) {
                const auto windowColour = owner.getLookAndFeel().getWindowBackgroundColour(owner);
                options.background = windowColour ? (windowColour->getARGB() | 0xFF000000u) : kOpaqueBackground;
            }
            if (popup) {
                options.x = float(owner.getX());
                options.y = float(owner.getY());
            }
            view_ = NativeView::createWindow(options, this);
        }
    }

    if (has(styleFlags, windowIsSemiTransparent) && !popup && nativeParent == nullptr) {
        transparent_ = true;
        background_ = 0;
    }

    // A window re-created by its owner stays above the windows it owns.
    if (nativeParent == nullptr && view_ != nullptr)
        for (ComponentPeer* other : livePeers())
            if (other != this && other->getOwnerWindow() == &owner_ && other->view_ != nullptr && !other->isChild_)
                other->view_->setOwner(view_.get());

    renderer_ = PeerRenderer::create(engine_);

    // The owner's callbacks run inside setBounds and may destroy it: the caller then drops
    // this peer without its owner.
    const Component::SafePointer<Component> safeOwner(&owner);
    inInitialBounds_ = true;
    owner.setBounds(0, 0, width, height);
    inInitialBounds_ = false;
    if (safeOwner != nullptr)
        dirty_.add(owner_.getLocalBounds());
}

ComponentPeer::~ComponentPeer() {
    std::erase(livePeers(), this);
    for (ComponentPeer* other : livePeers())
        if (other->getOwnerWindow() == &owner_ && other->view_ != nullptr && !other->isChild_)
            other->view_->setOwner(nullptr);
    if (view_ != nullptr) {
        view_->makeCurrent();
        renderer_.reset();
        view_->close();
        view_.reset();
    }
}

void ComponentPeer::attachOwnerView(NativeView* ownerView) {
    if (view_ != nullptr && !isChild_)
        view_->setOwner(ownerView);
}

// ---- Window operations ----

void ComponentPeer::setVisible(bool visible) {
    if (view_ == nullptr)
        return;
    if (visible)
        view_->show();
    else
        view_->close();
}

void ComponentPeer::setTitle(const String& title) {
    if (view_ != nullptr)
        view_->setTitle(title.toStdString());
}

void ComponentPeer::toFront(bool activate) {
    if (view_ == nullptr)
        return;
    view_->show();
    if (activate)
        view_->focus();
}

void ComponentPeer::setMinimised(bool minimised) {
    if (view_ != nullptr)
        view_->setMinimised(minimised);
    else
        minimised_ = minimised;
}

bool ComponentPeer::isMinimised() const {
    return view_ != nullptr ? view_->isMinimised() : minimised_;
}

void ComponentPeer::setFullScreen(bool fullScreen) {
    if (view_ != nullptr)
        view_->setFullScreen(fullScreen);
    else
        fullScreen_ = fullScreen;
}

bool ComponentPeer::isFullScreen() const {
    return view_ != nullptr ? view_->isFullScreen() : fullScreen_;
}

void ComponentPeer::setWindowLevel(WindowLevel level) {
    windowLevel_ = level;
    if (view_ != nullptr && !isChild_)
        view_->setLevel(level);
}

WindowLevel ComponentPeer::getWindowLevel() const {
    return view_ != nullptr && !isChild_ ? view_->level() : windowLevel_;
}

void ComponentPeer::setOwnerWindow(Component* window) {
    const bool valid = window != nullptr && window != &owner_;
    ownerWindow_ = valid ? window : nullptr;
    if (view_ == nullptr || isChild_)
        return;
    NativeView* nativeOwner = nullptr;
    if (valid)
        if (ComponentPeer* peer = window->getPeer(); peer != nullptr && peer != this)
            nativeOwner = peer->view_.get();
    view_->setOwner(nativeOwner);
}

void ComponentPeer::setModal(bool modal) {
    if (view_ != nullptr && !isChild_)
        view_->setModal(modal);
}

void ComponentPeer::setTransparent(bool transparent) {
    if (transparent == transparent_ || has(styleFlags_, windowIsTemporary) || isChild_)
        return;
    transparent_ = transparent;
    background_ = transparent ? 0 : kOpaqueBackground;
    if (view_ != nullptr)
        view_->setTransparent(transparent);
    repaintWholeOwner();
}

void ComponentPeer::setWindowShape(const Path& outline) {
    shape_ = outline;
    applyWindowShape();
}

// The outline's pixels at the window's scale that are at least half covered, row by row;
// runs of equal rows merge into one band, so the bands are y-x sorted.
void ComponentPeer::applyWindowShape() {
    if (view_ == nullptr || isChild_)
        return;
    std::vector<Rectangle<int>> pixels;
    if (!shape_.isEmpty()) {
        const float scale = getScale();
        std::vector<PixelRun> bandRuns;
        std::size_t bandStart = 0;
        forEachHalfCoveredRow(shape_, AffineTransform::scale(scale, scale), getPixelSize(scale),
                              [&](int y, const std::vector<PixelRun>& runs) {
                                  if (runs == bandRuns) {
                                      for (std::size_t i = bandStart; i < pixels.size(); ++i)
                                          ++pixels[i].height;
                                      return;
                                  }
                                  bandStart = pixels.size();
                                  bandRuns = runs;
                                  for (const PixelRun& run : runs)
                                      pixels.push_back({run.from, y, run.to - run.from, 1});
                              });
        if (pixels.empty())
            pixels.push_back({0, 0, 0, 0});  // nothing shows
    }
    view_->setShape(pixels);
}

void ComponentPeer::setWindowAlpha(float alpha) {
    windowAlpha_ = std::clamp(alpha, 0.0f, 1.0f);
    if (view_ != nullptr && !isChild_)
        view_->setAlpha(windowAlpha_);
}

float ComponentPeer::getWindowAlpha() const {
    return view_ != nullptr && !isChild_ ? view_->alpha() : windowAlpha_;
}

NativeWindowState ComponentPeer::getNativeWindowState() const {
    return view_ != nullptr && !isChild_ ? view_->queryNativeState() : NativeWindowState{};
}

void ComponentPeer::grabFocus() {
    if (view_ != nullptr && !adoptingFocus_)
        view_->focus();
}

void ComponentPeer::setResizable(bool resizable) {
    styleFlags_ = resizable ? (styleFlags_ | windowIsResizable) : (styleFlags_ & ~windowIsResizable);
    if (view_ != nullptr)
        view_->setResizable(resizable);
}

void ComponentPeer::setMinimumSize(int width, int height) {
    if (view_ != nullptr)
        view_->setMinSize(float(width), float(height));
}

void ComponentPeer::setFixedAspectRatio(double ratio) {
    if (view_ != nullptr)
        view_->setAspectRatio(float(ratio));
}

Point<float> ComponentPeer::getScreenPosition() const {
    return view_ != nullptr ? view_->position() : screenPosition_;
}

void ComponentPeer::setScreenPosition(Point<float> position) {
    screenPosition_ = position;
    if (view_ != nullptr)
        view_->setPosition(position.x, position.y);
}

void ComponentPeer::centreOnScreen() {
    const Displays displays = Desktop::getInstance().getDisplays();
    const Displays::Display* display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;
    const Rectangle<int>& area = display->userArea;
    setScreenPosition(
        {float(area.x + (area.width - owner_.getWidth()) / 2), float(area.y + (area.height - owner_.getHeight()) / 2)});
}

void ComponentPeer::setOwnerComponent(Component* component) {
    ownerComponent_ = component != nullptr && component != &owner_ ? component : nullptr;
}

float ComponentPeer::getScale() const {
    return view_ != nullptr ? view_->scale() : scale_;
}

void ComponentPeer::requestFrame() {
    if (view_ != nullptr)
        view_->requestFrame();
}

Cursor ComponentPeer::nativeCursorFor(MouseCursor cursor) {
    switch (int(cursor)) {
        case 4:
            return Cursor::iBeam;
        case 5:
            return Cursor::crosshair;
        case 6:
        case 11:
            return Cursor::openHand;
        case 7:
            return Cursor::pointingHand;
        case 8:
            return Cursor::closedHand;
        case 9:
            return Cursor::resizeLeftRight;
        case 10:
            return Cursor::resizeUpDown;
        case 12:
        case 15:
            return Cursor::resizeNorthWestSouthEast;
        case 13:
        case 14:
            return Cursor::resizeNorthEastSouthWest;
        case 16:
            return Cursor::notAllowed;
        default:
            return Cursor::arrow;
    }
}

void ComponentPeer::updateCursor() {
    if (view_ == nullptr)
        return;
    const MouseInputState& mouse = MouseInputState::get();
    const Component* reference = mouse.componentHoldingButton.getComponent();
    if (reference == nullptr || reference->getPeer() != this)
        reference = mouse.componentUnderMouse.getComponent();
    if (reference != nullptr && reference->getPeer() != this)
        reference = nullptr;
    Cursor cursor = Cursor::arrow;
    for (const Component* c = reference; c != nullptr; c = c->getParentComponent())
        if (c->getMouseCursor() != MouseCursor::parentCursor) {
            cursor = nativeCursorFor(c->getMouseCursor());
            break;
        }
    view_->setCursor(cursor);
}

// ---- Painting and frames ----

Rectangle<int> ComponentPeer::getPixelSize(float scale) const {
    const auto pixels = [scale](int logical) { return std::max(1, int(std::ceil(float(logical) * scale))); };
    return {0, 0, pixels(owner_.getWidth()), pixels(owner_.getHeight())};
}

void ComponentPeer::repaintWholeOwner() {
    repaint(owner_.getLocalBounds());
}

void ComponentPeer::repaint(const Rectangle<int>& area) {
    const Rectangle<int> clipped = area.getIntersection(owner_.getLocalBounds());
    if (clipped.isEmpty())
        return;
    const bool wasEmpty = dirty_.isEmpty();
    dirty_.add(clipped);
    checkOverlaysNeedGL();
    if (wasEmpty && view_ != nullptr)
        view_->requestFrame();
}

void ComponentPeer::componentBoundsChanged(bool, bool resized) {
    if (!resized || inInitialBounds_)
        return;
    if (!inResize_ && view_ != nullptr)
        view_->setSize(float(owner_.getWidth()), float(owner_.getHeight()));
    repaintWholeOwner();
}

void ComponentPeer::onResize(float width, float height, float scale) {
    const std::weak_ptr<int> alive = alive_;
    scale_ = scale;
    inResize_ = true;
    owner_.setBounds(0, 0, int(std::lround(width)), int(std::lround(height)));
    if (alive.expired())
        return;
    inResize_ = false;
    if (!shape_.isEmpty())
        applyWindowShape();
    repaintWholeOwner();
}

void ComponentPeer::onFrame() {
    if (renderer_ == nullptr)
        return;
    const std::weak_ptr<int> alive = alive_;
    // The renderer outlives a paint callback that destroys this peer.
    const std::shared_ptr<PeerRenderer> renderer = renderer_;
    inFrame_ = true;
    checkOverlaysNeedGL();
    if (dirty_.isEmpty() && !renderer->repaintsEverything()) {
        renderer->present(*this);
    } else {
        RectangleList region;
        if (!renderer->repaintsEverything())
            region = dirty_.getRegion();
        else if (!owner_.getLocalBounds().isEmpty())
            region.add(owner_.getLocalBounds());
        dirty_.clear();
        renderer->paint(*this, region);
        if (alive.expired())
            return;
        ++frameCount_;
    }
    if (alive.expired())
        return;
    renderOverlays();
    inFrame_ = false;
}

void ComponentPeer::paintInto(Graphics& g, const RectangleList& region) {
    g.saveState();
    if (g.reduceClipRegion(region)) {
        if (!owner_.isOpaque()) {
            g.setColour(Colour(background_));
            for (const Rectangle<int>& r : region)
                g.getInternalContext().fillRect(r, true);
        }
        owner_.paintEntireComponent(g, true);
    }
    g.restoreState();
}

Image ComponentPeer::renderToImage(float scale) {
    const Rectangle<int> pixels = getPixelSize(scale);
    Image image(Image::ARGB, pixels.width, pixels.height, true);
    if (image.isNull())
        return image;
    {
        SoftwareRenderer renderer(image, {}, scale);
        Graphics g(renderer);
        paintInto(g, RectangleList(owner_.getLocalBounds()));
    }
    dirty_.clear();
    return image;
}

void ComponentPeer::performAnyPendingRepaintsNow() {
    if (view_ == nullptr || dirty_.isEmpty())
        return;
    if (!view_->renderNow()) {
        view_->makeCurrent();
        onFrame();
    }
}

Image ComponentPeer::getLastSoftwareFrame() const {
    const auto* software = dynamic_cast<const SoftwarePeerRenderer*>(renderer_.get());
    return software != nullptr ? software->getImage() : Image();
}

double ComponentPeer::getLastPresentSeconds() const {
    const auto* software = dynamic_cast<const SoftwarePeerRenderer*>(renderer_.get());
    if (software == nullptr || view_ == nullptr)
        return 0.0;
    return software->getPresentSeconds() + view_->lastSwapSeconds();
}

// ---- Surfaces and overlays ----

void ComponentPeer::checkOverlaysNeedGL() {
    if (overlays_.empty() || overlaysNeedGL_)
        return;
    for (PeerGLOverlay* overlay : overlays_)
        if (overlay->wantsOpenGL()) {
            overlaysNeedGL_ = true;
            updateSurface();
            return;
        }
}

void ComponentPeer::postSurfaceUpdate() {
    MessageLoop::getInstance().callAsync([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired())
            updateSurface();
    });
}

void ComponentPeer::updateSurface() {
    if (view_ == nullptr)
        return;
    const NativeSurface wanted =
        engine_ == RenderingEngine::openGL || overlaysNeedGL_ ? NativeSurface::openGL : NativeSurface::software;
    if (view_->surface() == wanted || !view_->supportsSurface(wanted))
        return;
    if (inFrame_) {
        postSurfaceUpdate();
        return;
    }
    view_->makeCurrent();
    renderer_.reset();
    view_->setSurface(wanted);
    renderer_ = PeerRenderer::create(engine_);
    repaintWholeOwner();
}

void ComponentPeer::setRenderingEngine(RenderingEngine engine) {
    if (engine == engine_)
        return;
    if (view_ != nullptr)
        view_->makeCurrent();
    renderer_.reset();
    engine_ = engine;
    updateSurface();
    if (renderer_ == nullptr)
        renderer_ = PeerRenderer::create(engine);
    repaintWholeOwner();
}

void ComponentPeer::addGLOverlay(PeerGLOverlay* overlay) {
    if (overlay == nullptr || std::find(overlays_.begin(), overlays_.end(), overlay) != overlays_.end())
        return;
    overlays_.push_back(overlay);
    checkOverlaysNeedGL();
    requestFrame();
}

void ComponentPeer::removeGLOverlay(PeerGLOverlay* overlay) {
    std::erase(overlays_, overlay);
    repaintWholeOwner();
    if (overlays_.empty() && overlaysNeedGL_) {
        overlaysNeedGL_ = false;
        postSurfaceUpdate();
    }
}

void ComponentPeer::renderOverlays() {
    if (overlays_.empty() || view_ == nullptr || view_->surface() != NativeSurface::openGL)
        return;
    const float scale = view_->scale();
    const Rectangle<int> pixels = getPixelSize(scale);
    NativeView* view = view_.get();
    const auto lookUp = [view](const char* name) { return view->glProcAddress(name); };
    for (PeerGLOverlay* overlay : std::vector<PeerGLOverlay*>(overlays_))
        overlay->drawOverlay(*this, pixels.width, pixels.height, lookUp, scale);
}

// ---- The live peers ----

int ComponentPeer::getNumPeers() {
    return int(livePeers().size());
}

ComponentPeer* ComponentPeer::getPeer(int index) {
    const auto& peers = livePeers();
    return index >= 0 && index < int(peers.size()) ? peers[std::size_t(index)] : nullptr;
}

}  // namespace morvel
