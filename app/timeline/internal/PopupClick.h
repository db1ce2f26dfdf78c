#pragma once
// A popup click: the right button, or the left button with Control held.
#include "framework/gui/MouseEvent.h"

namespace ardel::timeline {

inline bool isPopupClick(const morvel::MouseEvent& e) {
    return (e.mods.flags & morvel::ModifierKeys::rightButtonModifier) != 0 ||
           ((e.mods.flags & morvel::ModifierKeys::leftButtonModifier) != 0 && e.mods.isCtrlDown());
}

}  // namespace ardel::timeline
