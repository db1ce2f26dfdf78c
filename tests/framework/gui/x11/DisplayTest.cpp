// The connection: protocol errors are counted and survived, the loop dispatches events that
// Xlib already holds to the window's owner, and a server that goes away leaves the process
// running without a display.
#include "tests/framework/gui/x11/XTestSupport.h"

using namespace morvel;

using DisplayTest = x11test::XTest;

TEST_F(DisplayTest, ErrorsEventsAndALostServer) {
    x11::Display& x = x11::Display::get();
    ::Display* d = x.handle();

    // A request on a window that does not exist: counted, not fatal.
    const std::uint64_t before = x.errorCount();
    XMapWindow(d, 0x7FFFFFF);
    x.sync();
    EXPECT_EQ(x.errorCount(), before + 1);
    EXPECT_EQ(x.lastErrorCode(), BadWindow);

    // An event read into Xlib's queue by a round trip reaches the owner on the next loop turn.
    struct Recorder : x11::EventTarget {
        void handleEvent(XEvent& e) override { types.push_back(e.type); }
        std::vector<int> types;
    } recorder;
    const ::Window w = XCreateSimpleWindow(d, x.root(), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(d, w, StructureNotifyMask);
    x.setOwner(w, &recorder);
    EXPECT_EQ(x.getOwner(w), &recorder);
    XMapWindow(d, w);
    x.sync();  // the MapNotify now waits inside Xlib, not on the socket
    MessageLoop::getInstance().runFor(20);
    EXPECT_EQ(recorder.types, std::vector<int>{MapNotify});
    x.setOwner(w, nullptr);
    EXPECT_EQ(x.getOwner(w), nullptr);

    // The server goes away: the next request finds the connection lost and the process lives.
    server_.reset();
    x.sync();
    EXPECT_EQ(x.handle(), nullptr);
    MessageLoop::getInstance().runFor(20);
}

TEST_F(DisplayTest, StartAtomsAreKnownWithoutARequest) {
    x11::Display& x = x11::Display::get();
    ::Display* d = x.handle();
    ::Display* other = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(other, nullptr);
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(x.screen());
    // Named by a window's set-up, its focus and the desktop's facts: interned at the start.
    for (const char* name : {"_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_STATE_ABOVE",
                             "_NET_WORKAREA", "MANAGER", compositor.c_str()}) {
        const unsigned long before = XNextRequest(d);
        EXPECT_EQ(x.atom(name), XInternAtom(other, name, False)) << name;
        EXPECT_EQ(XNextRequest(d), before) << name << " asked the server";
    }
    // Any other name is asked for once, then known.
    const char* unlisted = "ARDEL_TEST_UNLISTED_ATOM";
    const Atom asked = x.atom(unlisted);
    EXPECT_EQ(asked, XInternAtom(other, unlisted, True));
    const unsigned long before = XNextRequest(d);
    EXPECT_EQ(x.atom(unlisted), asked);
    EXPECT_EQ(XNextRequest(d), before);
    XCloseDisplay(other);
}
