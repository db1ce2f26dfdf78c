#pragma once
// Full screen on a chosen monitor through the window manager (EWMH): _NET_WM_STATE_FULLSCREEN
// and _NET_WM_FULLSCREEN_MONITORS naming that monitor for all four edges. Without a window
// manager nothing is asked; the view's own full screen places and raises the window.
#include <optional>

#include "framework/gui/NativeView.h"

namespace morvel::x11 {

// The EWMH index (Xinerama's, which the server takes from the RandR monitors in their order) of
// the monitor holding a root point; none when no monitor holds it.
std::optional<long> monitorIndexAt(Point<int> rootPoint);

// Asks for `window` (a top-level X11 view) full screen on the monitor holding `where`, in the
// coordinates of the desktop's displays (root pixels from the primary monitor's corner). A
// window not yet mapped gets both as properties, which the window manager reads when it maps
// it; a mapped one gets the client messages. False when nothing could be asked.
bool requestFullScreenOn(NativeView& window, Point<int> where);

}  // namespace morvel::x11
