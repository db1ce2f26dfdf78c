#include "app/render/AnyCompositor.h"

#include "app/render/PoolMedia.h"

namespace ardel {

AnyCompositor::AnyCompositor(MediaAccess& media, bool preferGpu) {
    choose(media, preferGpu);
}

AnyCompositor::AnyCompositor(MediaPool& pool, bool preferGpu) : ownMedia_(std::make_unique<PoolMedia>(pool)) {
    choose(*ownMedia_, preferGpu);
}

void AnyCompositor::choose(MediaAccess& media, bool preferGpu) {
    if (preferGpu && GpuCompositor::isAvailable())
        gpu_ = std::make_unique<GpuCompositor>(media);
    else
        cpu_ = std::make_unique<Compositor>(media);
}

AnyCompositor::~AnyCompositor() {
    cpu_.reset();
    gpu_.reset();
}

void AnyCompositor::setLibrary(std::shared_ptr<const SequenceMap> library) {
    if (gpu_)
        gpu_->setLibrary(std::move(library));
    else
        cpu_->library = std::move(library);
}

void AnyCompositor::setUseProxies(bool on) {
    if (gpu_)
        gpu_->setUseProxies(on);
    else
        cpu_->useProxies.store(on);
}

morvel::Image AnyCompositor::render(const Sequence& sequence, std::int64_t frame, int width, int height,
                                    Compositor::Options options) {
    if (gpu_)
        return gpu_->render(sequence, frame, width, height, options);
    return cpu_->render(sequence, frame, width, height, options);
}

morvel::String AnyCompositor::takeReaderStats() {
    return gpu_ ? gpu_->takeReaderStats() : cpu_->takeReaderStats();
}

}  // namespace ardel
