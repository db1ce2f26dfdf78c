#include "framework/gui/x11/FullScreenMonitors.h"

#include <X11/extensions/Xrandr.h>

#include <array>
#include <cstdint>

#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/Platform.h"

namespace morvel::x11 {

namespace {

constexpr long kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;

void sendToWindowManager(::Display* d, ::Window window, Atom type, const std::array<long, 5>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(d, Display::get().root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool hasState(::Display* d, ::Window window, Atom state) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    constexpr long kMaxStates = 64;
    if (XGetWindowProperty(d, window, Display::get().atom("_NET_WM_STATE"), 0, kMaxStates, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        format == 32 && data != nullptr)
        for (unsigned long i = 0; i < count; ++i)
            found = found || Atom(reinterpret_cast<long*>(data)[i]) == state;
    if (data != nullptr)
        XFree(data);
    return found;
}

}  // namespace

std::optional<long> monitorIndexAt(Point<int> rootPoint) {
    ::Display* d = Display::get().handle();
    int eventBase = 0, errorBase = 0;
    if (d == nullptr || !XRRQueryExtension(d, &eventBase, &errorBase))
        return std::nullopt;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(d, Display::get().root(), True, &count);
    std::optional<long> found;
    for (int i = 0; i < count && !found; ++i)
        if (Rectangle<int>{info[i].x, info[i].y, info[i].width, info[i].height}.contains(rootPoint))
            found = i;
    if (info != nullptr)
        XRRFreeMonitors(info);
    return found;
}

bool requestFullScreenOn(NativeView& view, Point<int> where) {
    Display& x = Display::get();
    ::Display* d = x.handle();
    const auto window = ::Window(reinterpret_cast<std::uintptr_t>(view.nativeHandle()));
    if (d == nullptr || window == 0 || !windowManagerSupports("_NET_WM_STATE_FULLSCREEN"))
        return false;
    const Point<int> origin = desktopOrigin();
    const std::optional<long> monitor = monitorIndexAt({origin.x + where.x, origin.y + where.y});
    const Atom fullScreen = x.atom("_NET_WM_STATE_FULLSCREEN");
    XWindowAttributes attributes{};
    const bool mapped = XGetWindowAttributes(d, window, &attributes) && attributes.map_state != IsUnmapped;
    if (mapped) {
        if (monitor)
            sendToWindowManager(d, window, x.atom("_NET_WM_FULLSCREEN_MONITORS"),
                                {*monitor, *monitor, *monitor, *monitor, kSourceApplication});
        sendToWindowManager(d, window, x.atom("_NET_WM_STATE"),
                            {kNetWmStateAdd, long(fullScreen), 0, kSourceApplication, 0});
    } else {
        if (monitor) {
            const std::array<long, 4> edges{*monitor, *monitor, *monitor, *monitor};
            XChangeProperty(d, window, x.atom("_NET_WM_FULLSCREEN_MONITORS"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(edges.data()), int(edges.size()));
        }
        if (!hasState(d, window, fullScreen))
            XChangeProperty(d, window, x.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    }
    XFlush(d);
    return true;
}

}  // namespace morvel::x11
