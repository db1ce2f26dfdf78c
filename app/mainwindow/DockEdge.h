#pragma once
// Where a tab is docked beside a frame. The numbers are part of the interface.
#include <cstdint>

namespace ardel {

enum class DockEdge : std::int32_t { none = 0, left = 1, right = 2, top = 3, bottom = 4 };

}  // namespace ardel
