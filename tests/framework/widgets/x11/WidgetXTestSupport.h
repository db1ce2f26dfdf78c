#pragma once
// What the widgets' tests on a real X server share: a component's X window and whether it is on
// the screen, xdotool, openbox as the window manager, and the server's picture of a window
// against its peer's last software frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "tests/framework/gui/x11/ViewTestSupport.h"
#include "tests/framework/widgets/ImageFiles.h"

namespace widgetxtest {

inline ::Window windowOf(const morvel::Component& c) {
    const morvel::ComponentPeer* peer = c.getPeer();
    const auto* view = peer != nullptr ? dynamic_cast<const morvel::x11::X11View*>(peer->getView()) : nullptr;
    return view != nullptr ? view->window() : 0;
}

inline bool viewable(::Window w) {
    XWindowAttributes a{};
    return w != 0 && XGetWindowAttributes(morvel::x11::Display::get().handle(), w, &a) && a.map_state == IsViewable;
}

inline void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_EQ(ardel::test::run(all).exitCode, 0);
}

// openbox, once it manages the screen.
inline std::unique_ptr<x11test::Spawned> startOpenbox() {
    auto wm = std::make_unique<x11test::Spawned>(std::vector<std::string>{"openbox", "--sm-disable"});
    EXPECT_TRUE(wm->started());
    EXPECT_TRUE(x11test::pumpFor([] { return morvel::x11::windowManagerSupports("_NET_WM_MOVERESIZE"); }, 30000));
    x11test::pumpMs(100);
    return wm;
}

// compare's count of the pixels in which the server's picture of the window (import -window)
// differs from the peer's last software frame: "0" when they are equal.
inline std::string pixelsDifferingFromServer(const morvel::ComponentPeer& peer, ::Window id) {
    ardel::test::TempDir dir;
    const int frames = peer.getFrameCount();
    const auto shot =
        ardel::test::run({"import", "-window", x11test::hexId(id), "-depth", "8", (dir / "server.ppm").string()});
    if (shot.exitCode != 0)
        return "import failed: " + shot.output;
    if (peer.getFrameCount() != frames)
        return "a frame came in between";
    widgettest::writePpm(peer.getLastSoftwareFrame(), dir / "peer.ppm");
    return ardel::test::run(
               {"compare", "-metric", "AE", (dir / "server.ppm").string(), (dir / "peer.ppm").string(), "null:"}, {},
               true)
        .output;
}

}  // namespace widgetxtest
