#include "app/export/internal/FrameRenderer.h"

#include "app/render/Compositor.h"
#include "app/render/PoolMedia.h"

namespace ardel::exporting {

namespace {
constexpr Compositor::Options kHighQuality = 257;  // high quality, reserved set, opaque
}

FrameRenderer::FrameRenderer(MediaPool& pool, std::shared_ptr<const SequenceMap> library, bool /*preferGpu*/)
    : media_(std::make_unique<PoolMedia>(pool)), compositor_(std::make_unique<Compositor>(*media_)) {
    compositor_->library = std::move(library);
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
    media_.reset();
}

}  // namespace ardel::exporting
