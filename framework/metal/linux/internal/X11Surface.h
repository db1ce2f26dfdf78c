#pragma once
// The Linux native surface: an X11 child window over the view with an EGL window surface of
// the GPU device's display.
#include <memory>

#include "framework/metal/NativeSurface.h"

namespace morvel::metal::native_view {

// Null without an X connection, a window parent or a device that draws into windows.
std::unique_ptr<Surface> createX11Surface(void* parent, int x, int y, int width, int height,
                                          MetalView::Renderer* renderer, bool continuous);

}  // namespace morvel::metal::native_view
