#pragma once
// What the X11 view tests share: a listener that records what the view reports (and paints
// a given image on each frame), the loop pumped until a condition holds, and readers of what
// other clients see (xprop, the window's pixels through a second connection).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/NativeFramePresenter.h"
#include "framework/gui/x11/X11View.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/gui/x11/XTestSupport.h"
#include "tests/support/TestSupport.h"

namespace x11test {

struct RecordingListener : morvel::NativeViewListener {
    struct Call {
        std::string what;  // "move", "down", "up", "exit", "wheel", "key", "modifiers", "text", ...
        float x = 0, y = 0, dx = 0, dy = 0;
        int button = 0, clicks = 0;
        bool flag = false;  // down, precise, repeat, gained
        int key = 0;
        std::int32_t modifiers = 0;
        std::string text;
        std::vector<std::string> files;
    };

    void onMouseMove(float x, float y, morvel::Modifiers m) override { at(add("move"), x, y).modifiers = m.toFlags(); }
    void onMouseDown(morvel::MouseButton b, float x, float y, morvel::Modifiers m, int clicks) override {
        Call& c = at(add("down"), x, y);
        c.button = int(b);
        c.clicks = clicks;
        c.modifiers = m.toFlags();
    }
    void onMouseUp(morvel::MouseButton b, float x, float y, morvel::Modifiers m) override {
        Call& c = at(add("up"), x, y);
        c.button = int(b);
        c.modifiers = m.toFlags();
    }
    void onMouseExit() override { add("exit"); }
    void onWheelAt(float x, float y, float dx, float dy, bool precise, morvel::Modifiers m) override {
        Call& c = at(add("wheel"), x, y);
        c.dx = dx;
        c.dy = dy;
        c.flag = precise;
        c.modifiers = m.toFlags();
    }
    bool onKey(morvel::Key key, bool down, bool repeat, morvel::Modifiers m) override {
        Call& c = add(down ? "keydown" : "keyup");
        c.key = int(key);
        c.flag = repeat;
        c.modifiers = m.toFlags();
        return false;
    }
    void onModifiersChanged(morvel::Modifiers m) override { add("modifiers").modifiers = m.toFlags(); }
    bool onText(const std::string& utf8) override {
        add("text").text = utf8;
        return true;
    }
    void onFilesHover(bool entered) override { add("hover").flag = entered; }
    bool onFilesDragMove(const std::vector<std::filesystem::path>& files, float x, float y) override {
        addFiles("dragmove", files, x, y);
        return true;
    }
    bool onFilesDropped(const std::vector<std::filesystem::path>& files, float x, float y) override {
        addFiles("drop", files, x, y);
        return true;
    }
    void onResize(float w, float h, float s) override {
        width = w;
        height = h;
        scale = s;
        ++resizes;
    }
    void onFocus(bool gained) override { add("focus").flag = gained; }
    bool onCloseRequest() override {
        ++closeRequests;
        return false;
    }
    void onFrame() override {
        ++frames;
        if (paint)
            paint();
    }

    Call& add(const char* what) {
        calls.emplace_back();
        calls.back().what = what;
        return calls.back();
    }
    static Call& at(Call& c, float x, float y) {
        c.x = x;
        c.y = y;
        return c;
    }
    void addFiles(const char* what, const std::vector<std::filesystem::path>& files, float x, float y) {
        Call& c = at(add(what), x, y);
        for (const auto& f : files)
            c.files.push_back(f.string());
    }
    std::vector<Call> of(const std::string& what) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }

    std::vector<Call> calls;
    float width = 0, height = 0, scale = 0;
    int resizes = 0, frames = 0, closeRequests = 0;
    std::function<void()> paint;
};

// Pumps the loop until the condition holds (true) or the limit runs out (false): what another
// client or the server does comes when it comes, so the limit is a guard against a hang, the
// patience unless longer (a shorter one bets on the machine's speed).
inline bool pumpFor(const std::function<bool()>& done,
                    int limitMs = int(std::chrono::milliseconds(ardel::test::kPatience).count())) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        morvel::MessageLoop::getInstance().runFor(5);
    }
    return true;
}

// Pumps the loop for about that long, only where something must NOT happen meanwhile (a tick
// of a stopped pacer): a correct program passes however slow the machine is.
inline void pumpMs(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        morvel::MessageLoop::getInstance().runFor(5);
}

// A round trip to the server, one turn of the loop and a round trip again: the server has done
// what we asked so far, every event it sent us meanwhile has been handled (with what that
// posted), and what the handlers asked of the server is done too.
inline void settle() {
    ::Display* d = morvel::x11::Display::get().handle();
    auto& loop = morvel::MessageLoop::getInstance();
    XSync(d, False);
    loop.runFor(0);
    loop.dispatchPending();
    XSync(d, False);
}

// An xdotool drag from (x, y) by (dx, dy): a press, moves halfway (a pixel to and fro, until
// `followed` holds: a window manager's drag starts only once it has the request), then all the
// way, and the release once `done` holds. False when either never did.
inline bool xdotoolDrag(int x, int y, int dx, int dy, const std::function<bool()>& followed,
                        const std::function<bool()>& done) {
    const auto xdotool = [](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return ardel::test::run(args).exitCode == 0;
    };
    if (!xdotool({"mousemove", std::to_string(x), std::to_string(y)}) || !xdotool({"mousedown", "1"}))
        return false;
    // A wiggle every tenth of a second until the manager follows (the patience the limit).
    const auto deadline = std::chrono::steady_clock::now() + ardel::test::kPatience;
    for (int attempt = 0; !followed() && std::chrono::steady_clock::now() < deadline; ++attempt) {
        xdotool({"mousemove", std::to_string(x + dx / 2 + attempt % 2), std::to_string(y + dy / 2)});
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!followed() && std::chrono::steady_clock::now() < next)
            morvel::MessageLoop::getInstance().runFor(5);
    }
    const bool started = followed();
    xdotool({"mousemove", std::to_string(x + dx), std::to_string(y + dy)});
    const bool finished = pumpFor(done);
    xdotool({"mouseup", "1"});
    return started && finished;
}

inline std::string hexId(::Window w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
    return text;
}

// What xprop says of one property of a window.
inline std::string xprop(::Window w, const std::string& property) {
    return ardel::test::run({"xprop", "-id", hexId(w), property}).output;
}

// A window's pixels as another client reads them (0xRRGGBB each, rows top to bottom).
inline std::vector<std::uint32_t> readPixels(::Window w, int width, int height) {
    ::Display* other = XOpenDisplay(nullptr);
    std::vector<std::uint32_t> out;
    if (other == nullptr)
        return out;
    if (XImage* image = XGetImage(other, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(other);
    return out;
}

// A window manager's _NET_WM_PING to a window, from another client that has selected
// SubstructureNotifyMask on the root (where the answer goes).
inline void sendPing(::Display* other, ::Window w, long stamp) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(other, "_NET_WM_PING", False));
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = long(w);
    XSendEvent(other, w, False, NoEventMask, &e);
    XFlush(other);
}

// Whether that client has the answer to the ping now (the answer is taken from its queue).
inline bool takePong(::Display* other, ::Window w, long stamp) {
    XEvent e;
    const ::Window root = DefaultRootWindow(other);
    while (XCheckTypedWindowEvent(other, root, ClientMessage, &e))
        if (Atom(e.xclient.data.l[0]) == XInternAtom(other, "_NET_WM_PING", False) && e.xclient.data.l[1] == stamp &&
            ::Window(e.xclient.data.l[2]) == w)
            return true;
    return false;
}

// A view made and shown, its first frame painted with the given image.
class ViewTest : public XTest {
protected:
    std::unique_ptr<morvel::x11::X11View> makeView(const morvel::WindowOptions& options) {
        auto view = std::make_unique<morvel::x11::X11View>(0, options, &listener_);
        EXPECT_NE(view->window(), 0u);
        return view;
    }
    void showAndWait(morvel::x11::X11View& view) {
        view.show();
        ASSERT_TRUE(pumpFor([&] { return view.queryNativeState().hasWindow && isViewable(view.window()); }));
        settle();  // the first exposure has been answered
    }
    // A titled window at (x, y), shown, with what it reported so far forgotten.
    std::unique_ptr<morvel::x11::X11View> shownWindow(float x, float y, float w, float h) {
        morvel::WindowOptions o;
        o.titleBar = true;
        o.x = x;
        o.y = y;
        o.width = w;
        o.height = h;
        auto view = makeView(o);
        showAndWait(*view);
        listener_.calls.clear();
        return view;
    }
    static bool isViewable(::Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(morvel::x11::Display::get().handle(), w, &a) && a.map_state == IsViewable;
    }
    void TearDown() override {
        listener_.paint = nullptr;
        XTest::TearDown();
    }

    RecordingListener listener_;
};

}  // namespace x11test
