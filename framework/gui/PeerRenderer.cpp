#include "framework/gui/PeerRenderer.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "framework/graphics/raster/Graphics.h"
#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativeFramePresenter.h"
#include "framework/gui/gl/GLBlitter.h"
#include "framework/gui/internal/FullFrameContext.h"

namespace morvel {

std::unique_ptr<PeerRenderer> PeerRenderer::create(Engine engine) {
    if (engine == Engine::openGL)
        return std::make_unique<OpenGLPeerRenderer>();
    return std::make_unique<SoftwarePeerRenderer>();
}

namespace {

gl::ProcLookup lookUpThrough(NativeView& view) {
    return [&view](const char* name) { return view.glProcAddress(name); };
}

// The pixels wholly inside a logical rectangle: those a replacing fill of it sets outright.
Rectangle<int> innerPixels(const Rectangle<int>& r, float scale) {
    const int left = int(std::ceil(float(r.x) * scale)), top = int(std::ceil(float(r.y) * scale));
    const int right = int(std::floor(float(r.getRight()) * scale)),
              bottom = int(std::floor(float(r.getBottom()) * scale));
    return right > left && bottom > top ? Rectangle<int>::leftTopRightBottom(left, top, right, bottom)
                                        : Rectangle<int>();
}

}  // namespace

SoftwarePeerRenderer::SoftwarePeerRenderer() : blitter_(std::make_unique<GLBlitter>()) {}

SoftwarePeerRenderer::~SoftwarePeerRenderer() = default;

Rectangle<int> SoftwarePeerRenderer::toPixels(const Rectangle<int>& r, float scale) {
    const int left = int(std::floor(float(r.x) * scale)), top = int(std::floor(float(r.y) * scale));
    const int right = int(std::ceil(float(r.getRight()) * scale)),
              bottom = int(std::ceil(float(r.getBottom()) * scale));
    return Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
}

void SoftwarePeerRenderer::paint(ComponentPeer& peer, const RectangleList& region) {
    const float scale = peer.getScale();
    const Rectangle<int> pixels = peer.getPixelSize(scale);
    NativeView* view = peer.getView();
    NativeFramePresenter* presenter = view != nullptr ? view->framePresenter() : nullptr;
    bool full = image_.isNull() || image_.getWidth() != pixels.width || image_.getHeight() != pixels.height ||
                imageScale_ != scale;

    // Painted straight into the presenter's memory where it lends it. The lent frame is made
    // to hold the last one, except where this paint replaces every pixel: the region, filled
    // with the background, when the owner is not opaque.
    InPlaceFrame lent;
    if (presenter != nullptr) {
        std::vector<Rectangle<int>> replaced;
        if (full)
            replaced.push_back(pixels);
        else if (!peer.getComponent().isOpaque())
            for (const Rectangle<int>& r : region)
                if (const Rectangle<int> p = innerPixels(r, scale).getIntersection(pixels); !p.isEmpty())
                    replaced.push_back(p);
        lent = presenter->frameToPaint(pixels.width, pixels.height, replaced);
    }
    // A full frame in lent memory holds anything: it is painted through a context that clears
    // it first unless the paint sets every pixel, and knows when the frame is one colour.
    bool freshMemory = false;
    if (!lent.image.isNull()) {
        full = full || !lent.holdsLastFrame || !paintedInPlace_;
        freshMemory = full;
        image_ = lent.image;
    } else if (full || paintedInPlace_) {
        image_ = Image(Image::ARGB, pixels.width, pixels.height, true);
        full = true;
        if (image_.isNull())
            return;
    }
    paintedInPlace_ = !lent.image.isNull();
    imageScale_ = scale;
    RectangleList work = full ? RectangleList(peer.getComponent().getLocalBounds()) : region;
    std::optional<Colour> oneColour;
    {
        const std::weak_ptr<int> alive = peer.getLivenessToken();
        SoftwareRenderer renderer(image_, {}, scale);
        FullFrameContext fresh(renderer, image_);
        Graphics g(freshMemory ? static_cast<LowLevelGraphicsContext&>(fresh) : renderer);
        peer.paintInto(g, work);
        if (alive.expired())
            return;
        if (freshMemory)
            oneColour = fresh.finish();
    }

    if (view == nullptr)
        return;
    presenter = view->framePresenter();  // a surface changed while painting detaches what it lent
    const auto start = std::chrono::steady_clock::now();
    pixelRects_.clear();
    if (full) {
        pixelRects_.push_back(pixels);
    } else {
        for (const Rectangle<int>& r : work)
            if (const Rectangle<int> p = toPixels(r, scale).getIntersection(pixels); !p.isEmpty())
                pixelRects_.push_back(p);
    }
    if (presenter != nullptr && oneColour) {
        presenter->presentOneColourFrame(image_, *oneColour);
    } else if (presenter != nullptr) {
        presenter->presentFrame(image_, pixelRects_);
    } else if (blitter_->ensureReady(lookUpThrough(*view))) {
        for (const Rectangle<int>& r : pixelRects_)
            blitter_->upload(image_, r);
        blitter_->draw(pixels.width, pixels.height, peer.isTransparent(), view->glFrameBuffer());
    }
    presentSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SoftwarePeerRenderer::present(ComponentPeer& peer) {
    if (image_.isNull())
        return;
    NativeView* view = peer.getView();
    if (NativeFramePresenter* presenter = view != nullptr ? view->framePresenter() : nullptr)
        presenter->presentAgain();
    else
        blitter_->draw(image_.getWidth(), image_.getHeight(), peer.isTransparent(),
                       view != nullptr ? view->glFrameBuffer() : 0);
}

}  // namespace morvel
