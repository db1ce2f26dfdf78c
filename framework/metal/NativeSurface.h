#pragma once
// The platform's native surface behind a MetalView and the one factory that makes it.
#include <functional>
#include <memory>

#include "framework/metal/MetalView.h"

namespace morvel::metal::native_view {

class Surface {
public:
    virtual ~Surface() = default;
    // In the parent window's coordinates, in points; each size at least 1.
    virtual void setBounds(int x, int y, int width, int height) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContinuous(bool continuous) = 0;
    // Any thread: one more frame (requests made while a frame is drawn coalesce).
    virtual void requestFrame() = 0;
    virtual float scale() const = 0;
};

using Factory = std::function<std::unique_ptr<Surface>(void* parent, int x, int y, int width, int height,
                                                       MetalView::Renderer* renderer, bool continuous)>;

// A surface in the parent (the window's native handle); null for a null parent or when the GPU
// device cannot draw into windows.
std::unique_ptr<Surface> create(void* parent, int x, int y, int width, int height, MetalView::Renderer* renderer,
                                bool continuous);
// Replaces the platform's surfaces (the tests' recording surface); empty restores them.
void setFactory(Factory factory);

}  // namespace morvel::metal::native_view
