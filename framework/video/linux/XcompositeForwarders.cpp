// libXcomposite.so.1, which only the capture of windows' own pixels uses, opened on first use.
#include <X11/extensions/Xcomposite.h>

#include "framework/system/linux/LazyLibrary.h"

namespace {

constinit morvel::platform::LazyLibrary xcomposite{"libXcomposite.so.1"};

}  // namespace

// clang-format off
MORVEL_FORWARD(xcomposite, Bool, XCompositeQueryExtension, (Display* display, int* eventBase, int* errorBase), (display, eventBase, errorBase))
MORVEL_FORWARD(xcomposite, void, XCompositeRedirectWindow, (Display* display, Window window, int update), (display, window, update))
MORVEL_FORWARD(xcomposite, void, XCompositeUnredirectWindow, (Display* display, Window window, int update), (display, window, update))
MORVEL_FORWARD(xcomposite, void, XCompositeRedirectSubwindows, (Display* display, Window window, int update), (display, window, update))
MORVEL_FORWARD(xcomposite, void, XCompositeUnredirectSubwindows, (Display* display, Window window, int update), (display, window, update))
MORVEL_FORWARD(xcomposite, Pixmap, XCompositeNameWindowPixmap, (Display* display, Window window), (display, window))
// clang-format on
