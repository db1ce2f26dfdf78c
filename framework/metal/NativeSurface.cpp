#include "framework/metal/NativeSurface.h"

#include <mutex>

#include "framework/metal/linux/internal/X11Surface.h"

namespace morvel::metal::native_view {

namespace {
std::mutex factoryMutex;
Factory& factory() {
    static Factory installed;
    return installed;
}
}  // namespace

std::unique_ptr<Surface> create(void* parent, int x, int y, int width, int height, MetalView::Renderer* renderer,
                                bool continuous) {
    if (parent == nullptr)
        return nullptr;
    Factory chosen;
    {
        const std::lock_guard<std::mutex> lock(factoryMutex);
        chosen = factory();
    }
    if (chosen)
        return chosen(parent, x, y, width, height, renderer, continuous);
    return createX11Surface(parent, x, y, width, height, renderer, continuous);
}

void setFactory(Factory replacement) {
    const std::lock_guard<std::mutex> lock(factoryMutex);
    factory() = std::move(replacement);
}

}  // namespace morvel::metal::native_view
