#pragma once
// A pop-up menu click: the right button, or the left one with Control (Super on Linux; Ctrl is
// Command, so a Ctrl-click is an ordinary click). Widgets never treat it as a click.
#include "framework/gui/InputTypes.h"

namespace morvel {

inline bool isPopupMenuClick(const ModifierKeys& m) {
    return (m.flags & ModifierKeys::rightButtonModifier) != 0 ||
           ((m.flags & ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown());
}

}  // namespace morvel
