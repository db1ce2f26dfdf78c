#pragma once
// Pictures of an export: the frames of a sequence copy at the output size, in high quality,
// through the compositor front (on the GPU when preferred and usable, read back).
#include <cstdint>
#include <future>
#include <memory>

#include "app/media/MediaPool.h"
#include "app/model/values/Sequence.h"
#include "framework/graphics/image/Image.h"

namespace ardel {
class AnyCompositor;
}

namespace ardel::exporting {

class FrameRenderer {
public:
    FrameRenderer(MediaPool& pool, std::shared_ptr<const SequenceMap> library, bool preferGpu);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // Null after release.
    morvel::Image render(const Sequence& sequence, std::int64_t frame, int width, int height);
    // Lets go of the compositor and with it of the pool; the export's last use of either.
    void release();

private:
    std::unique_ptr<AnyCompositor> compositor_;
};

// The frames of a movie in order, each rendered on a helper thread while the writer encodes
// the one before: frame n is handed over and n + 1 begun. Asked out of order, it renders the
// frame at once. One caller thread; release waits for the helper first.
class FramesAhead {
public:
    FramesAhead(std::shared_ptr<FrameRenderer> renderer, std::shared_ptr<const Sequence> sequence, std::int64_t first,
                std::int64_t count, int width, int height);
    ~FramesAhead();
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    // Frame first + n.
    morvel::Image frame(std::int64_t n);
    void release();

private:
    std::future<morvel::Image> start(std::int64_t n);

    std::shared_ptr<FrameRenderer> renderer_;
    std::shared_ptr<const Sequence> sequence_;
    std::int64_t first_, count_;
    int width_, height_;
    std::int64_t aheadIndex_ = -1;
    std::future<morvel::Image> ahead_;
};

}  // namespace ardel::exporting
