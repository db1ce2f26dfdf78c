#pragma once
// How far a field has been dragged sideways: whole pixels from the press, truncated toward
// zero; vertical movement does not count.
#include "framework/core/Saturating.h"
#include "framework/gui/MouseEvent.h"

namespace ardel::detail {

inline int horizontalDragPixels(const morvel::MouseEvent& e) {
    return morvel::clampToInt(double(e.position.x) - double(e.mouseDownPosition.x));
}

}  // namespace ardel::detail
