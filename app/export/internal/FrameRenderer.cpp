#include "app/export/internal/FrameRenderer.h"

#include "app/render/AnyCompositor.h"

namespace ardel::exporting {

namespace {
constexpr Compositor::Options kHighQuality = 257;  // high quality, reserved set, opaque
}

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
    return compositor_->render(sequence, frame, width, height, kHighQuality);
}

void FrameRenderer::release() {
    compositor_.reset();
}

}  // namespace ardel::exporting
