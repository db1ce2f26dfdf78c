#pragma once
// Pictures of an export: the frames of a sequence copy at the output size, in high quality.
#include <cstdint>
#include <memory>

#include "app/media/MediaPool.h"
#include "app/model/values/Sequence.h"
#include "framework/graphics/image/Image.h"

namespace ardel {
class Compositor;
class PoolMedia;
}  // namespace ardel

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
    std::unique_ptr<PoolMedia> media_;
    std::unique_ptr<Compositor> compositor_;
};

}  // namespace ardel::exporting
