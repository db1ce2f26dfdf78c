#pragma once
// Where a tab is docked beside a frame. Callers pass and compare the numbers: keep them.
#include <cstdint>

namespace ardel {

enum class DockEdge : std::int32_t { none = 0, left = 1, right = 2, top = 3, bottom = 4 };

}  // namespace ardel
