#pragma once
// What the widgets' tests on a real X server share: a component's X window and whether it is on
// the screen, xdotool, openbox as the window manager, a shown and focused window, and the
// server's picture of a window
// against its peer's last software frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/widgets/windows/ResizableWindow.h"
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
    const ardel::test::TempDir folder;
    auto wm = x11test::startOpenbox(folder);
    EXPECT_NE(wm, nullptr);
    EXPECT_TRUE(x11test::pumpFor([] { return morvel::x11::windowManagerSupports("_NET_WM_MOVERESIZE"); }));
    return wm;
}

// A window holding `content` (w x h) at (100, 100) of the screen: shown, its first frame drawn,
// and the keyboard focus on it.
inline void showFocused(morvel::ResizableWindow& window, morvel::Component& content, int w, int h) {
    window.setSize(w, h);
    content.setBounds(0, 0, w, h);
    window.addAndMakeVisible(content);
    window.addToDesktop();
    window.getPeer()->setScreenPosition({100, 100});
    window.setVisible(true);
    ASSERT_TRUE(
        x11test::pumpFor([&] { return viewable(windowOf(window)) && window.getPeer()->getFrameCount() > 0; }, 30000));
    ::Display* d = morvel::x11::Display::get().handle();
    ASSERT_TRUE(x11test::pumpFor(
        [&] {
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus(d, &focused, &revert);
            return focused == windowOf(window);
        },
        30000));
}

// compare's count of the pixels in which the server's picture of the window (import -window)
// differs from the peer's last software frame: "0" when they are equal. The server shows the
// frame once the exposures after the map have put it again, so this asks until they are equal
// (the patience the limit) and gives the last answer; a comparison counts only when no frame
// came in between.
inline std::string pixelsDifferingFromServer(const morvel::ComponentPeer& peer, ::Window id) {
    ardel::test::TempDir dir;
    std::string answer;
    x11test::pumpFor([&] {
        x11test::settle();
        const int frames = peer.getFrameCount();
        const auto shot =
            ardel::test::run({"import", "-window", x11test::hexId(id), "-depth", "8", (dir / "server.ppm").string()});
        if (shot.exitCode != 0) {
            answer = "import failed: " + shot.output;
            return false;
        }
        if (peer.getFrameCount() != frames) {
            answer = "a frame came in between";
            return false;
        }
        widgettest::writePpm(peer.getLastSoftwareFrame(), dir / "peer.ppm");
        answer = ardel::test::run(
                     {"compare", "-metric", "AE", (dir / "server.ppm").string(), (dir / "peer.ppm").string(), "null:"},
                     {}, true)
                     .output;
        return answer == "0";
    });
    return answer;
}

}  // namespace widgetxtest
