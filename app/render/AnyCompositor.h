#pragma once
// The one way the application renders a sequence frame to an image: it owns the GPU compositor
// when the caller prefers the GPU and the GPU is usable (the cached probe), else the CPU
// compositor. The choice is made at construction and kept; a caller wanting the other engine
// makes a new front. Used by one thread at a time, like the renderer it owns.
#include <cstdint>
#include <memory>

#include "app/media/MediaPool.h"
#include "app/render/MediaAccess.h"
#include "app/render/cpu/Compositor.h"
#include "app/render/gpu/GpuCompositor.h"

namespace ardel {

class AnyCompositor {
public:
    // The media (or the pool) must outlive the front.
    AnyCompositor(MediaAccess& media, bool preferGpu);
    AnyCompositor(MediaPool& pool, bool preferGpu);
    // The CPU compositor goes first, then the GPU one.
    ~AnyCompositor();
    AnyCompositor(const AnyCompositor&) = delete;
    AnyCompositor& operator=(const AnyCompositor&) = delete;

    // Exactly one of the two is present.
    GpuCompositor* gpu() noexcept { return gpu_.get(); }
    Compositor* cpu() noexcept { return cpu_.get(); }

    // The project's sequences by id, for nest clips; set again whenever they change.
    void setLibrary(std::shared_ptr<const SequenceMap> library);
    // Decode from the media's proxy files; may be called from any thread.
    void setUseProxies(bool on);
    // A premultiplied ARGB image of max(width, 1) × max(height, 1); the GPU compositor gives a
    // null image when the GPU failed the frame.
    morvel::Image render(const Sequence& sequence, std::int64_t frame, int width, int height,
                         Compositor::Options options);
    // The present renderer's reader statistics.
    morvel::String takeReaderStats();

private:
    void choose(MediaAccess& media, bool preferGpu);

    std::unique_ptr<MediaAccess> ownMedia_;  // the pool's view, when made on a pool
    std::unique_ptr<GpuCompositor> gpu_;
    std::unique_ptr<Compositor> cpu_;
};

}  // namespace ardel
