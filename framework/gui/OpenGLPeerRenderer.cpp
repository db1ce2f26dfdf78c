// A window painted with the OpenGL drawing back end into the view's OpenGL context.
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/PeerRenderer.h"
#include "framework/gui/gl/OpenGLRenderer.h"

namespace morvel {

OpenGLPeerRenderer::OpenGLPeerRenderer() : functions_(std::make_unique<gl::GLFunctions>()) {}

OpenGLPeerRenderer::~OpenGLPeerRenderer() {
    glRenderer_.reset();
    software_.reset();
}

bool OpenGLPeerRenderer::ensureRenderer(ComponentPeer& peer) {
    NativeView* view = peer.getView();
    if (view == nullptr)
        return false;
    if (!loadTried_) {
        loadTried_ = true;
        functionsLoaded_ = functions_->load([view](const char* name) { return view->glProcAddress(name); });
    }
    if (!functionsLoaded_)
        return false;
    if (glRenderer_ == nullptr)
        glRenderer_ = std::make_unique<gl::OpenGLRenderer>(*functions_, kSamples);
    return glRenderer_->isValid();
}

void OpenGLPeerRenderer::paint(ComponentPeer& peer, const RectangleList& region) {
    if (software_ != nullptr) {
        software_->paint(peer, region);
        return;
    }
    if (!ensureRenderer(peer))
        return;
    const float scale = peer.getScale();
    const Rectangle<int> pixels = peer.getPixelSize(scale);
    bool fresh = false;
    if (!glRenderer_->beginFrame(pixels.width, pixels.height, scale, peer.getView()->glFrameBuffer(), &fresh))
        return;
    // The multisampled buffer could not be made: the renderer fell back to one sample.
    if (glRenderer_->getSamples() < kSamples) {
        glRenderer_.reset();
        software_ = std::make_unique<SoftwarePeerRenderer>();
        software_->paint(peer, RectangleList(peer.getComponent().getLocalBounds()));
        return;
    }
    const bool full = fresh || scale != lastScale_ || region.isEmpty();
    lastScale_ = scale;
    const std::weak_ptr<int> alive = peer.getLivenessToken();
    {
        Graphics g(*glRenderer_);
        peer.paintInto(g, full ? RectangleList(peer.getComponent().getLocalBounds()) : region);
    }
    // A paint callback that destroyed the peer took the view and its context with it.
    if (!alive.expired())
        glRenderer_->flush();
}

void OpenGLPeerRenderer::present(ComponentPeer& peer) {
    if (software_ != nullptr) {
        software_->present(peer);
        return;
    }
    NativeView* view = peer.getView();
    if (glRenderer_ != nullptr && view != nullptr && glRenderer_->presentLastFrame(view->glFrameBuffer()))
        return;
    paint(peer, RectangleList(peer.getComponent().getLocalBounds()));
}

}  // namespace morvel
