#include "framework/metal/MetalView.h"
#include "framework/metal/internal/GpuAccess.h"
#include "framework/metal/linux/GpuCommands.h"
#include "framework/metal/linux/GpuTexture.h"

namespace morvel::metal {

bool MetalView::Frame::showWhole(const Texture& source) const {
    if (source.isEmpty() || source.format != Texture::Format::bgra8Unorm || source.width != texture.width ||
        source.height != texture.height)
        return false;
    if (presentedInstead != nullptr) {
        *presentedInstead = source;
        return true;
    }
    auto* buffer = objectAs<platform::CommandBuffer>(commandBuffer);
    auto from = toGpuRef<platform::GpuTexture>(source.handle), to = toGpuRef<platform::GpuTexture>(texture.handle);
    if (buffer == nullptr || !from || !to)
        return false;
    buffer->copyTexture(from, to);
    return true;
}

}  // namespace morvel::metal
