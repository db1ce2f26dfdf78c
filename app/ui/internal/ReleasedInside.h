#pragma once
// The click rule of the application's buttons: a release whose position, in whole component
// pixels, lies inside the component (wherever the mouse went meanwhile).
#include "framework/gui/Component.h"

namespace ardel::detail {

inline bool releasedInside(const morvel::Component& c, const morvel::MouseEvent& e) {
    return e.x >= 0 && e.x < c.getWidth() && e.y >= 0 && e.y < c.getHeight();
}

}  // namespace ardel::detail
