// What a window tells the window manager, read back by xprop and xwininfo: size hints, Motif
// decorations, override-redirect, the owner, the UTF-8 title, the process, the protocols (a
// ping answered from the loop), and a position that is the content's top-left.
#include <unistd.h>

#include <cmath>

#include "tests/framework/gui/x11/ViewTestSupport.h"

using namespace morvel;
using x11test::hexId;
using x11test::xprop;

namespace {

// Tests here read the window's properties through xprop, a separate process, often right after a
// setter and without turning the loop in between. A setter must therefore have got its change to
// the server by the time it returns; one that only queued it would fail here.
class WindowHintsTest : public x11test::ViewTest {};

// x and y are left unset on purpose: the position test relies on this to get a centred window. The
// 320 by 200 size comes back in the expected hints and in the centring sum.
WindowOptions titled(bool resizable) {
    WindowOptions o;
    o.title = "Hints";
    o.width = 320;
    o.height = 200;
    o.titleBar = true;
    o.resizable = resizable;
    return o;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(WindowHintsTest, SizeHintsFollowTheOptions) {
    // An aspect of 0 means the ratio is never set for that row. Strings in present must appear in
    // WM_NORMAL_HINTS, those in absent must not.
    struct Case {
        const char* name;
        WindowOptions options;
        float aspect;
        std::vector<std::string> present, absent;
    };
    WindowOptions minimum = titled(true);
    minimum.minWidth = 200;
    minimum.minHeight = 100;
    // A fixed window is one whose minimum and maximum both equal its size. A ratio of 1.5 is
    // expected as the fraction 15000/10000 in both limits, which leaves a window manager no range
    // to choose from. A lone minimum must not bring a maximum with it.
    const std::vector<Case> cases = {
        {"fixed",
         titled(false),
         0,
         {"program specified minimum size: 320 by 200", "program specified maximum size: 320 by 200"},
         {}},
        {"minimum", minimum, 0, {"program specified minimum size: 200 by 100"}, {"maximum size"}},
        {"aspect",
         titled(true),
         1.5f,
         {"program specified minimum aspect ratio: 15000/10000", "program specified maximum aspect ratio: 15000/10000"},
         {"minimum size"}},
        {"free", titled(true), 0, {"window gravity: Static"}, {"minimum size", "aspect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = makeView(c.options);
        // Skipped for 0, so the other rows see the hints just as construction left them.
        if (c.aspect > 0)
            view->setAspectRatio(c.aspect);
        const std::string hints = xprop(view->window(), "WM_NORMAL_HINTS");
        EXPECT_TRUE(contains(hints, "window gravity: Static")) << hints;
        for (const auto& p : c.present)
            EXPECT_TRUE(contains(hints, p)) << hints;
        for (const auto& a : c.absent)
            EXPECT_FALSE(contains(hints, a)) << hints;
        // Removing the ratio removes the hint.
        view->setAspectRatio(0);
        // This also runs for the rows that never had a ratio, where clearing it must add nothing.
        EXPECT_FALSE(contains(xprop(view->window(), "WM_NORMAL_HINTS"), "aspect"));
    }
}

TEST_F(WindowHintsTest, AFixedSizeFollowsSetSize) {
    auto view = makeView(titled(false));
    // Equal limits are what pin the size, so both have to move along with it; limits left at 320
    // by 200 would contradict the new size.
    view->setSize(400, 300);
    const std::string hints = xprop(view->window(), "WM_NORMAL_HINTS");
    EXPECT_TRUE(contains(hints, "program specified minimum size: 400 by 300")) << hints;
    EXPECT_TRUE(contains(hints, "program specified maximum size: 400 by 300")) << hints;
    // The hints can be read at once, but the listener's report of the new size is waited for with
    // the loop running.
    EXPECT_TRUE(x11test::pumpFor([&] { return listener_.width == 400 && listener_.height == 300; }));
    EXPECT_FALSE(view->isResizable());
}

TEST_F(WindowHintsTest, DecorationsAndPopups) {
    struct Case {
        const char* name;
        bool popup, titleBar;
        bool motifUndecorated, overrideRedirect;
    };
    const Case cases[] = {
        {"titled", false, true, false, false},
        {"title-less", false, false, true, false},
        {"pop-up", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOptions o;
        o.popup = c.popup;
        o.titleBar = c.titleBar;
        o.x = 10;
        o.y = 10;
        auto view = makeView(o);
        const std::string motif = xprop(view->window(), "_MOTIF_WM_HINTS");
        // The first value, 0x2, says that the decorations field counts, and the third, 0x0, asks
        // for no decorations. Comparing the two booleans checks both directions: a titled window
        // must not carry this hint.
        EXPECT_EQ(contains(motif, "0x2, 0x0, 0x0, 0x0, 0x0"), c.motifUndecorated) << motif;
        // Override-redirect is a window attribute and not a property, so xwininfo has to report
        // it; xprop cannot.
        const std::string info = ardel::test::run({"xwininfo", "-id", hexId(view->window())}).output;
        EXPECT_EQ(contains(info, "Override Redirect State: yes"), c.overrideRedirect) << info;
        EXPECT_EQ(view->queryNativeState().floating, c.popup);
    }
}

TEST_F(WindowHintsTest, TitleProcessClassAndOwner) {
    WindowOptions o = titled(true);
    // The title mixes two-byte (Ç, ı, ş) and three-byte (—, 日, 本) UTF-8 characters, so a property
    // cut or converted to Latin-1 would not match.
    o.title = "Ardel — Çalışma 日本";
    // Declared before the view, the owner is destroyed after it.
    auto owner = makeView(titled(true));
    auto view = makeView(o);
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_NAME"), "\"Ardel — Çalışma 日本\""));
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_PID"), "= " + std::to_string(getpid())));
    // Only the presence of a quoted string is checked; the class name itself is left open.
    EXPECT_TRUE(contains(xprop(view->window(), "WM_CLASS"), "\""));
    EXPECT_TRUE(contains(xprop(view->window(), "WM_PROTOCOLS"), "WM_DELETE_WINDOW, _NET_WM_PING"))
        << xprop(view->window(), "WM_PROTOCOLS");
    // The version as an atom: xprop names atom 5, BITMAP.
    EXPECT_TRUE(contains(xprop(view->window(), "XdndAware"), "XdndAware(ATOM) = BITMAP"))
        << xprop(view->window(), "XdndAware");

    view->setOwner(owner.get());
    EXPECT_TRUE(contains(xprop(view->window(), "WM_TRANSIENT_FOR"), hexId(owner->window())));
    EXPECT_EQ(view->queryNativeState().owner, owner->nativeHandle());
    // Clearing the owner must delete the property, not set it to 0: xprop says "not found" only
    // when it is absent.
    view->setOwner(nullptr);
    EXPECT_TRUE(contains(xprop(view->window(), "WM_TRANSIENT_FOR"), "not found"));

    view->setTitle("Second");
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_NAME"), "\"Second\""));
    view->setAlpha(0.5f);
    // Opacity is a fraction of the full 32-bit range: 0.5 × 4294967295 = 2147483647.5, expected
    // rounded up to 2147483648. Full opacity is expressed by having no property at all.
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_WINDOW_OPACITY"), "= 2147483648"));
    view->setAlpha(1.0f);
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_WINDOW_OPACITY"), "not found"));
}

TEST_F(WindowHintsTest, APingIsAnsweredOnTheRoot) {
    auto view = makeView(titled(false));
    ::Display* wm = XOpenDisplay(nullptr);
    ASSERT_NE(wm, nullptr);
    // The second connection plays the manager. The answer is sent to the root, so it must be
    // selected for before the ping leaves; requests on one connection are handled in order, so no
    // sync is needed between the two.
    XSelectInput(wm, DefaultRootWindow(wm), SubstructureNotifyMask);
    x11test::sendPing(wm, view->window(), 4242);
    // The view answers from its event handling, so the loop must run while the answer is looked
    // for. The stamp 4242 has to come back unchanged.
    EXPECT_TRUE(x11test::pumpFor([&] { return x11test::takePong(wm, view->window(), 4242); }));
    XCloseDisplay(wm);
}

TEST_F(WindowHintsTest, WindowTypeFollowsKindOwnerAndModalState) {
    struct Case {
        const char* name;
        bool popup;
        WindowKind kind;
        bool owned, modal;
        const char* type;
    };
    // The rows also fix which rule wins: a splash stays a splash though owned, and a pop-up is a
    // menu whatever its kind, owner or modal state.
    const Case cases[] = {
        {"normal", false, WindowKind::normal, false, false, "_NET_WM_WINDOW_TYPE_NORMAL"},
        {"owned", false, WindowKind::normal, true, false, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {"modal", false, WindowKind::normal, false, true, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {"dialog", false, WindowKind::dialog, false, false, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {"splash", false, WindowKind::splash, true, false, "_NET_WM_WINDOW_TYPE_SPLASH"},
        {"tooltip", false, WindowKind::tooltip, false, false, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
        {"pop-up", true, WindowKind::dialog, true, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    };
    auto owner = makeView(titled(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOptions o = titled(true);
        o.popup = c.popup;
        o.kind = c.kind;
        o.x = o.y = 10;
        auto view = makeView(o);
        // Owner and modal state are set after creation, so the type must be worked out again on
        // each change, not only in the constructor.
        if (c.owned)
            view->setOwner(owner.get());
        view->setModal(c.modal);
        const std::string type = xprop(view->window(), "_NET_WM_WINDOW_TYPE");
        // The leading "= " and the closing newline make this an exact match: a list of several
        // types would fail.
        EXPECT_TRUE(contains(type, std::string("= ") + c.type + "\n")) << type;
        const bool modalState = contains(xprop(view->window(), "_NET_WM_STATE"), "_NET_WM_STATE_MODAL");
        // A pop-up never gets the modal state, even when setModal(true) is called on it.
        EXPECT_EQ(modalState, c.modal && !c.popup);
        // Letting go of the owner and of the modal state: a normal window is normal again.
        view->setOwner(nullptr);
        view->setModal(false);
        EXPECT_FALSE(contains(xprop(view->window(), "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
        if (c.kind == WindowKind::normal) {
            EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL"));
        }
    }
    // Made modal.
    WindowOptions o = titled(false);
    // Modality given in the options must show without any call to setModal.
    o.modal = true;
    auto view = makeView(o);
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    EXPECT_TRUE(contains(xprop(view->window(), "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
}

TEST_F(WindowHintsTest, PositionIsTheContentsTopLeft) {
    WindowOptions o = titled(true);
    o.x = 100;
    o.y = 50;
    auto view = makeView(o);
    showAndWait(*view);
    const std::string info = ardel::test::run({"xwininfo", "-id", hexId(view->window())}).output;
    EXPECT_TRUE(contains(info, "Absolute upper-left X:  100")) << info;
    EXPECT_TRUE(contains(info, "Absolute upper-left Y:  50")) << info;
    EXPECT_EQ(view->position(), (Point<float>{100, 50}));

    // Unplaced: centred on the screen.
    auto centred = makeView(titled(true));
    // On the 1920 by 1080 test screen this is (800, 440). It holds because an unset coordinate is
    // NaN, which leaves 0 free as a real position.
    EXPECT_EQ(centred->position(), (Point<float>{(1920 - 320) / 2, (1080 - 200) / 2}));
    EXPECT_TRUE(std::isnan(WindowOptions{}.x));
}

TEST_F(WindowHintsTest, ChildOfAForeignWindow) {
    auto parent = makeView(titled(true));
    // The first argument is the parent's window id; makeView passes 0 there for a top-level
    // window.
    x11::X11View child(parent->window(), titled(true), &listener_);
    ASSERT_NE(child.window(), 0u);
    Window root = 0, parentOfChild = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(x11::Display::get().handle(), child.window(), &root, &parentOfChild, &children, &count);
    // XQueryTree allocates the list of children, which the caller must free; it is null when there
    // are none. Only the parent is of interest.
    if (children != nullptr)
        XFree(children);
    EXPECT_EQ(parentOfChild, parent->window());
    EXPECT_FALSE(child.queryNativeState().hasWindow);
    // A parent that is no window refuses the child.
    x11::X11View orphan(0x7ffffff, titled(true), &listener_);
    // The server answers a bad parent with an X error, and Xlib's default handler ends the process
    // on one. Getting this far shows that the error was handled, and the id must read 0 rather
    // than that of a window that was never made.
    EXPECT_EQ(orphan.window(), 0u);
}
