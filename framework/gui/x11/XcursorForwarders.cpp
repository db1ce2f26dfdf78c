// libXcursor.so.1 (and the libXrender it brings), the themed pointer shapes, opened on first
// use: the first cursor is asked for when the pointer enters a window, never before a window's
// first frame, so exec does not map and relocate them.
#include <X11/Xcursor/Xcursor.h>

#include "framework/system/linux/LazyLibrary.h"

namespace {

constinit morvel::platform::LazyLibrary xcursor{"libXcursor.so.1"};

}  // namespace

// clang-format off
MORVEL_FORWARD(xcursor, Cursor, XcursorLibraryLoadCursor, (Display* display, const char* name), (display, name))
// clang-format on
