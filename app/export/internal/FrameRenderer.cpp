#include "app/export/internal/FrameRenderer.h"

#include "app/render/AnyCompositor.h"
#include "framework/core/Saturating.h"

namespace ardel::exporting {

FrameRenderer::FrameRenderer(MediaPool& pool, std::shared_ptr<const SequenceMap> library, bool preferGpu)
    : compositor_(std::make_unique<AnyCompositor>(pool, preferGpu)) {
    compositor_->setLibrary(std::move(library));
}

FrameRenderer::~FrameRenderer() {
    release();
}

morvel::Image FrameRenderer::render(const Sequence& sequence, std::int64_t frame, int width, int height) {
    if (!compositor_)
        return {};
    return compositor_->render(sequence, frame, width, height, Compositor::Options::kHighQuality);
}

void FrameRenderer::release() {
    compositor_.reset();
}

FramesAhead::FramesAhead(std::shared_ptr<FrameRenderer> renderer, std::shared_ptr<const Sequence> sequence,
                         std::int64_t first, std::int64_t count, int width, int height)
    : renderer_(std::move(renderer)),
      sequence_(std::move(sequence)),
      first_(first),
      count_(count),
      width_(width),
      height_(height) {}

FramesAhead::~FramesAhead() {
    release();
}

std::future<morvel::Image> FramesAhead::start(std::int64_t n) {
    return std::async(std::launch::async,
                      [renderer = renderer_, sequence = sequence_, frame = morvel::addSaturated(first_, n), w = width_,
                       h = height_] { return renderer->render(*sequence, frame, w, h); });
}

morvel::Image FramesAhead::frame(std::int64_t n) {
    if (!renderer_)
        return {};
    morvel::Image picture;
    if (ahead_.valid() && aheadIndex_ == n) {
        picture = ahead_.get();
    } else {
        if (ahead_.valid())
            ahead_.wait();
        picture = renderer_->render(*sequence_, morvel::addSaturated(first_, n), width_, height_);
    }
    ahead_ = {};
    if (n + 1 < count_) {
        aheadIndex_ = n + 1;
        ahead_ = start(n + 1);
    }
    return picture;
}

void FramesAhead::release() {
    if (ahead_.valid())
        ahead_.wait();
    ahead_ = {};
    if (renderer_)
        renderer_->release();
    renderer_.reset();
}

}  // namespace ardel::exporting
