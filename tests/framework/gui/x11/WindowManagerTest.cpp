// Window state under a real window manager (openbox): levels following the application's
// activation, full screen and back, iconify and restore, a close request from another client,
// the position of the content, the modifiers after the manager's own key grab. Without one,
// the client messages still go to the root.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <algorithm>
#include <future>

#include "framework/gui/x11/Platform.h"

using namespace morvel;
using x11test::hexId;
using x11test::pumpFor;
using x11test::xprop;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Tests compare against these numbers after leaving full screen, so the position (100, 50) and the
// size 320 by 200 must stay in step with them.
WindowOptions titled() {
    WindowOptions o;
    o.title = "Managed";
    o.titleBar = true;
    o.resizable = true;
    o.x = 100;
    o.y = 50;
    o.width = 320;
    o.height = 200;
    return o;
}

// Each test starts its own openbox before any view exists, then calls showManaged, which fills
// view_. The helpers stateHas, sendState and waitForTheManager all work on view_ and need that
// call first.
class WindowManagerTest : public x11test::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        wm_ = x11test::startOpenbox(folder_);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its manager; TearDown still runs and copes with the null pointers.
        ASSERT_NE(wm_, nullptr);
    }
    void TearDown() override {
        // The view goes first, while the manager is still running and the connection is still in
        // use, then the manager, then the base fixture.
        view_.reset();
        wm_.reset();
        ViewTest::TearDown();
    }
    void showManaged(const WindowOptions& o) {
        view_ = makeView(o);
        showAndWait(*view_);
        // Levels depend on the application being active, so each test starts from a known active
        // state. Focus comes through the server, hence the wait.
        view_->focus();
        ASSERT_TRUE(pumpFor([] { return x11::X11View::isAppActive(); }));
    }
    // Reads the property from the server through a new xprop process, so it shows what the manager
    // has made of a request and not what the view believes.
    bool stateHas(const char* state) const { return contains(xprop(view_->window(), "_NET_WM_STATE"), state); }
    // Openbox handles the client messages sent to it in the order they come: once a state the
    // test asks for after them shows (and goes again), it has handled all the view sent before.
    void waitForTheManager() {
        // The view's own messages must be on their way first, or the marker state could overtake
        // them.
        x11test::settle();
        // Adding and then removing leaves the window as it was, so the wait can be used again.
        for (const bool add : {true, false}) {
            sendState(add, "_NET_WM_STATE_SKIP_PAGER");
            ASSERT_TRUE(pumpFor([&] { return stateHas("_NET_WM_STATE_SKIP_PAGER") == add; }));
        }
    }
    void sendState(bool add, const char* state) const {
        ::Display* d = x11::Display::get().handle();
        // Sent on the view's own connection: the server keeps the order of requests within one
        // connection, which is what lets waitForTheManager conclude that earlier messages were
        // handled. Zeroing the event leaves the second state, l[2], empty.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = view_->window();
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = add ? 1 : 0;
        e.xclient.data.l[1] = long(XInternAtom(d, state, False));
        e.xclient.data.l[3] = 1;  // from an application
        // State changes for a managed window go to the root with these two masks, where the
        // manager listens, and not to the window itself.
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(d, False);
    }

    // Members are destroyed in reverse order, so the folder handed to openbox outlives both the
    // manager and the view.
    ardel::test::TempDir folder_;
    std::unique_ptr<x11test::Spawned> wm_;
    std::unique_ptr<x11::X11View> view_;
};

}  // namespace

TEST_F(WindowManagerTest, LevelsFollowActivation) {
    showManaged(titled());
    view_->setLevel(WindowLevel::onTopWhileActive);
    EXPECT_TRUE(pumpFor([&] { return stateHas("_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(view_->queryNativeState().floating);

    x11::Platform::get().simulateAppActivation(false);
    EXPECT_TRUE(pumpFor([&] { return !stateHas("_NET_WM_STATE_ABOVE"); }));
    // The floating flag follows the level in effect, not the one asked for: the window is still
    // set to onTopWhileActive here.
    EXPECT_FALSE(view_->queryNativeState().floating);
    x11::Platform::get().simulateAppActivation(true);
    EXPECT_TRUE(pumpFor([&] { return stateHas("_NET_WM_STATE_ABOVE"); }));

    // Always on top stays through a deactivation.
    view_->setLevel(WindowLevel::onTop);
    x11::Platform::get().simulateAppActivation(false);
    // That a state stays cannot be waited for with pumpFor: the condition would hold at once,
    // before a wrong removal had been handled. So the manager is brought up to date first and the
    // state read once.
    waitForTheManager();
    EXPECT_TRUE(stateHas("_NET_WM_STATE_ABOVE"));
    view_->setLevel(WindowLevel::normal);
    EXPECT_TRUE(pumpFor([&] { return !stateHas("_NET_WM_STATE_ABOVE"); }));
}

TEST_F(WindowManagerTest, PositionFullScreenAndIconify) {
    showManaged(titled());
    // The content, not the frame, is where it was asked to be.
    const std::string info = ardel::test::run({"xwininfo", "-id", hexId(view_->window())}).output;
    EXPECT_TRUE(contains(info, "Absolute upper-left X:  100")) << info;
    EXPECT_TRUE(contains(info, "Absolute upper-left Y:  50")) << info;

    view_->setFullScreen(true);
    // The manager resizes the window in its own time, so the test waits for the size to reach the
    // listener; 1920 by 1080 is the whole test screen.
    EXPECT_TRUE(pumpFor([&] { return listener_.width == 1920 && listener_.height == 1080; })) << listener_.width;
    EXPECT_TRUE(stateHas("_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(view_->isFullScreen());
    view_->setFullScreen(false);
    EXPECT_TRUE(pumpFor([&] { return listener_.width == 320 && listener_.height == 200; })) << listener_.width;
    EXPECT_FALSE(view_->isFullScreen());

    view_->setMinimised(true);
    EXPECT_TRUE(pumpFor([&] { return view_->isMinimised(); }));
    // Counted only once the window is iconified, so frames drawn on the way do not matter. After
    // the restore the count must exceed this value, which shows that drawing resumes.
    const int frames = listener_.frames;
    view_->requestFrame();
    x11test::settle();
    // Nothing is drawn while iconified: no frame now, and no pacer to give one later.
    EXPECT_EQ(listener_.frames, frames);
    EXPECT_FALSE(view_->pacer().running());
    view_->setMinimised(false);
    EXPECT_TRUE(pumpFor([&] { return !view_->isMinimised() && isViewable(view_->window()); }));
    EXPECT_TRUE(pumpFor([&] { return listener_.frames > frames; }));
}

TEST_F(WindowManagerTest, BorderlessFullScreenCoversTheMonitor) {
    WindowOptions o = titled();
    o.titleBar = false;
    showManaged(o);
    view_->setFullScreen(true);
    // Checked without turning the loop: for a window without a title bar the view must report full
    // screen as soon as it is asked. The test then follows size and position only, not the
    // manager's state property.
    EXPECT_TRUE(view_->isFullScreen());
    EXPECT_TRUE(pumpFor([&] { return listener_.width == 1920 && listener_.height == 1080; })) << listener_.width;
    EXPECT_TRUE(pumpFor([&] { return view_->position() == Point<float>{0, 0}; }));
    view_->setFullScreen(false);
    EXPECT_TRUE(pumpFor([&] { return listener_.width == 320 && listener_.height == 200; })) << listener_.width;
    // Leaving full screen must bring back the old place as well as the old size.
    EXPECT_TRUE(pumpFor([&] { return view_->position() == Point<float>{100, 50}; }));
}

TEST_F(WindowManagerTest, ModalStateOfAMappedWindow) {
    showManaged(titled());
    view_->setModal(true);
    // The window is mapped, so its state changes through the manager and has to be waited for. The
    // window type below is read directly once the state shows.
    EXPECT_TRUE(pumpFor([&] { return stateHas("_NET_WM_STATE_MODAL"); }));
    EXPECT_TRUE(contains(xprop(view_->window(), "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
    view_->setModal(false);
    EXPECT_TRUE(pumpFor([&] { return !stateHas("_NET_WM_STATE_MODAL"); }));
}

TEST_F(WindowManagerTest, CloseRequestLeavesTheWindowOpen) {
    showManaged(titled());
    // The script runs on another thread so that this one can keep the loop turning meanwhile. The
    // window id is copied into the lambda, so that thread never touches view_.
    auto future = std::async(std::launch::async, [w = view_->window()] {
        return ardel::test::runPython(R"(
import sys
from Xlib import X, display
from Xlib.protocol import event
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1], 0))
w.send_event(event.ClientMessage(window=w, client_type=d.intern_atom('WM_PROTOCOLS'),
             data=(32, [d.intern_atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0])))
d.sync()
)",
                                      {hexId(w)});
    });
    EXPECT_EQ(pumpUntil(future).exitCode, 0);
    EXPECT_TRUE(pumpFor([&] { return listener_.closeRequests == 1; }));
    // The listener refuses each close request by returning false. A view that closed anyway would
    // have its request carried out by this round trip, so the check below would catch it.
    x11test::settle();
    EXPECT_TRUE(isViewable(view_->window()));
}

TEST_F(WindowManagerTest, ModifiersAreAnnouncedAgainAfterTheManagersGrab) {
    showManaged(titled());
    const std::string window = hexId(view_->window());
    // Looks at the latest move only, so earlier positions on the way do not count.
    const auto movedTo = [&](float x, float y) {
        const auto moves = listener_.of("move");
        return !moves.empty() && moves.back().x == x && moves.back().y == y;
    };
    // Puts the pointer inside the window first, so that the later move is a plain motion within
    // it.
    ASSERT_EQ(ardel::test::run({"xdotool", "mousemove", "--window", window, "50", "50"}).exitCode, 0);
    ASSERT_TRUE(pumpFor([&] { return movedTo(50, 50); }));
    // The manager takes Alt+Tab, so Alt's release goes to it: we see Alt go down only.
    ASSERT_EQ(ardel::test::run({"xdotool", "keydown", "alt", "key", "Tab", "keyup", "alt"}).exitCode, 0);
    // Motion events carry the modifiers held at that moment, so this move is what tells the view
    // that Alt is up again. The target differs from (50, 50) because a pointer that stays put
    // produces no motion.
    ASSERT_EQ(ardel::test::run({"xdotool", "mousemove", "--window", window, "60", "60"}).exitCode, 0);
    ASSERT_TRUE(pumpFor([&] { return movedTo(60, 60); }));
    const auto announced = listener_.of("modifiers");
    ASSERT_FALSE(announced.empty());
    const Modifiers alt{true, false, false, false, false};
    // Other announcements may lie between, so Alt may be anywhere in the list, but the last entry
    // must be 0: no modifier held.
    EXPECT_TRUE(
        std::any_of(announced.begin(), announced.end(), [&](const auto& c) { return c.modifiers == alt.toFlags(); }));
    EXPECT_EQ(announced.back().modifiers, 0);
}

namespace {

// The plain ViewTest without openbox, so messages sent to the root can be watched with no manager
// acting on them.
class NoWindowManagerTest : public x11test::ViewTest {};

}  // namespace

TEST_F(NoWindowManagerTest, ClientMessagesGoToTheRoot) {
    ::Display* watcher = XOpenDisplay(nullptr);
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    // The server promises no order between two connections. Without this round trip the view's
    // messages could be sent before the watcher's selection is in force, and be missed.
    XSync(watcher, False);
    auto view = makeView(titled());
    showAndWait(*view);
    // The order of these three calls is the order expected in the list below.
    view->setLevel(WindowLevel::onTop);
    view->setFullScreen(true);
    view->setMinimised(true);
    x11test::settle();

    // Our requests are done: a round trip of the watcher's brings every message they made.
    XSync(watcher, False);
    std::vector<std::string> seen;
    XEvent e;
    // Takes client messages off the queue without blocking, which is enough because the sync above
    // has already brought them in.
    while (XCheckTypedEvent(watcher, ClientMessage, &e)) {
        if (e.xclient.window != view->window())
            continue;
        // Xlib allocates the atom's name, so it is copied into a string and freed at once.
        char* type = XGetAtomName(watcher, e.xclient.message_type);
        std::string text = type;
        XFree(type);
        if (text == "_NET_WM_STATE") {
            char* state = XGetAtomName(watcher, Atom(e.xclient.data.l[1]));
            // Action 1 reads as add and anything else as remove: 1 with the ABOVE atom becomes
            // "_NET_WM_STATE add _NET_WM_STATE_ABOVE". Other message types keep just their name,
            // as WM_CHANGE_STATE does for iconifying.
            text.append(e.xclient.data.l[0] == 1 ? " add " : " remove ").append(state);
            XFree(state);
        }
        seen.push_back(text);
    }
    XCloseDisplay(watcher);
    const std::vector<std::string> want = {std::string("_NET_WM_STATE add _NET_WM_STATE_ABOVE"),
                                           std::string("_NET_WM_STATE add _NET_WM_STATE_FULLSCREEN"),
                                           std::string("WM_CHANGE_STATE")};
    // Comparing whole lists also rejects a repeated, extra or reordered message.
    EXPECT_EQ(seen, want);
}
