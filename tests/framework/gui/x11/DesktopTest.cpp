// The desktop services against a real server: RandR monitors around the primary one, the
// work area openbox publishes, Xft.dpi, the pointer, the cursor shown over a window (as
// XFixes reports it), and the icon and class every top-level window gets (read by xprop).
#include "tests/framework/gui/x11/XTestSupport.h"

#include <X11/extensions/Xfixes.h>

#include <functional>
#include <sstream>

#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Platform.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using ardel::test::run;

namespace {

class DesktopTest : public x11test::PlatformXTest {
protected:
    // A mapped plain window of the framework's connection.
    ::Window makeWindow(int x, int y, int w, int h) {
        ::Display* d = x11::Display::get().handle();
        const ::Window win =
            XCreateSimpleWindow(d, x11::Display::get().root(), x, y, unsigned(w), unsigned(h), 0, 0, 0);
        XMapWindow(d, win);
        XSync(d, False);
        return win;
    }
};

// Asks until the answer comes (30 s at most), without running the message loop: what the
// framework keeps of the desktop must follow the server's events all the same.
bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An XSETTINGS manager on a connection of its own: one integer setting and Xft/DPI.
class SettingsManager {
public:
    explicit SettingsManager(std::int32_t doubleClickMs) : d_(XOpenDisplay(nullptr)) {
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        set(doubleClickMs);
        const Atom selection = XInternAtom(d_, "_XSETTINGS_S0", False);
        XSetSelectionOwner(d_, selection, window_, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = DefaultRootWindow(d_);
        e.xclient.message_type = XInternAtom(d_, "MANAGER", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = long(selection);
        e.xclient.data.l[2] = long(window_);
        XSendEvent(d_, DefaultRootWindow(d_), False, StructureNotifyMask, &e);
        XSync(d_, False);
    }
    ~SettingsManager() { XCloseDisplay(d_); }
    void set(std::int32_t doubleClickMs) {
        // Least significant byte first: Net/DoubleClickTime, then Xft/DPI at 144 (in 1024ths).
        std::vector<std::uint8_t> bytes{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
        const auto entry = [&bytes](const std::string& name, std::int32_t value) {
            bytes.insert(bytes.end(), {0, 0, std::uint8_t(name.size()), 0});
            bytes.insert(bytes.end(), name.begin(), name.end());
            bytes.resize((bytes.size() + 3) / 4 * 4, 0);
            bytes.insert(bytes.end(), {0, 0, 0, 0});  // last-change serial
            for (int i = 0; i < 4; ++i)
                bytes.push_back(std::uint8_t(std::uint32_t(value) >> (8 * i)));
        };
        entry("Net/DoubleClickTime", doubleClickMs);
        entry("Xft/DPI", 144 * 1024);
        XChangeProperty(d_, window_, XInternAtom(d_, "_XSETTINGS_SETTINGS", False),
                        XInternAtom(d_, "_XSETTINGS_SETTINGS", False), 8, PropModeReplace, bytes.data(),
                        int(bytes.size()));
        XSync(d_, False);
    }
    void quit() {
        XDestroyWindow(d_, window_);
        XSync(d_, False);
    }

private:
    ::Display* d_;
    ::Window window_ = 0;
};

std::vector<long> cardinals(const std::string& xpropLine) {
    std::vector<long> out;
    const std::size_t eq = xpropLine.find('=');
    if (eq == std::string::npos)
        return out;
    std::stringstream in(xpropLine.substr(eq + 1));
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stol(item, nullptr, 0));
    return out;
}

}  // namespace

TEST_F(DesktopTest, MonitorsWorkAreaScaleAndPointer) {
    ASSERT_EQ(run({"xrandr", "--setmonitor", "Side", "800/211x600/158+0+0", "none"}).exitCode, 0);
    ASSERT_EQ(run({"xrandr", "--setmonitor", "*Main", "1120/296x480/127+800+600", "none"}).exitCode, 0);
    ASSERT_EQ(run({"xrdb", "-merge"}, "Xft.dpi: 144\n").exitCode, 0);
    // The resources are read when the connection opens.
    x11::Display::get().close();

    // Without a window manager there is no work area: each monitor is its own user area.
    std::vector<NativeDisplay> screens = getNativeDisplays();
    ASSERT_EQ(screens.size(), 3u);  // with Xvfb's own "screen" monitor
    EXPECT_TRUE(screens[0].isMain);
    EXPECT_EQ(screens[0].totalArea, (Rectangle<float>{0, 0, 1120, 480}));
    EXPECT_EQ(screens[0].userArea, screens[0].totalArea);
    EXPECT_EQ(screens[0].scale, 1.5f);
    bool sawSide = false;
    for (std::size_t i = 1; i < screens.size(); ++i) {
        EXPECT_FALSE(screens[i].isMain);
        sawSide |= screens[i].totalArea == Rectangle<float>{-800, -600, 800, 600};
    }
    EXPECT_TRUE(sawSide);

    ASSERT_EQ(run({"xdotool", "mousemove", "900", "650"}).exitCode, 0);
    EXPECT_EQ(getNativeMousePosition(), (Point<float>{100, 50}));

    // openbox publishes the work area; a dock with a strut of 300 at the bottom shrinks it.
    const ardel::test::TempDir folder;
    const auto openbox = x11test::startOpenbox(folder);
    ASSERT_NE(openbox, nullptr);
    ::Display* d = x11::Display::get().handle();
    const ::Window dock = XCreateSimpleWindow(d, x11::Display::get().root(), 0, 780, 1920, 300, 0, 0, 0);
    const Atom dockType = x11::Display::get().atom("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(d, dock, x11::Display::get().atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dockType), 1);
    const long strut[4] = {0, 0, 0, 300};
    XChangeProperty(d, dock, x11::Display::get().atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(d, dock);
    XSync(d, False);
    std::vector<long> area;
    ardel::test::waitUntil([&] {
        area = cardinals(run({"xprop", "-root", "_NET_WORKAREA"}).output);
        return area.size() >= 4 && area[3] == 780;
    });
    ASSERT_GE(area.size(), 4u);
    ASSERT_EQ(area[3], 780);
    screens = getNativeDisplays();
    ASSERT_EQ(screens.size(), 3u);
    // Main (800,600 1120x480) within the work area (0,0 1920x780), less Main's origin.
    EXPECT_EQ(screens[0].userArea, (Rectangle<float>{0, 0, 1120, 180}));
    EXPECT_EQ(screens[0].totalArea, (Rectangle<float>{0, 0, 1120, 480}));
}

TEST_F(DesktopTest, KeptFactsFollowTheServer) {
    // Asked once, the monitors and settings are kept; each change another client makes is
    // seen once its event has come, with no reconnection and no turn of the loop.
    const std::size_t before = getNativeDisplays().size();
    EXPECT_EQ(x11::desktopScale(), 1.0f);
    EXPECT_EQ(x11::xsettingInteger("Net/DoubleClickTime"), std::nullopt);

    ASSERT_EQ(run({"xrandr", "--setmonitor", "Extra", "640/169x480/127+0+0", "none"}).exitCode, 0);
    EXPECT_TRUE(eventually([&] { return getNativeDisplays().size() == before + 1; }));

    SettingsManager manager(400);
    EXPECT_TRUE(eventually([] { return x11::xsettingInteger("Net/DoubleClickTime") == 400; }));
    EXPECT_EQ(x11::desktopScale(), 1.5f);
    manager.set(250);
    EXPECT_TRUE(eventually([] { return x11::xsettingInteger("Net/DoubleClickTime") == 250; }));
    manager.quit();
    EXPECT_TRUE(eventually([] { return x11::xsettingInteger("Net/DoubleClickTime") == std::nullopt; }));
    EXPECT_EQ(x11::desktopScale(), 1.0f);
}

TEST_F(DesktopTest, CursorShownOverAWindow) {
    ::Display* d = x11::Display::get().handle();
    const ::Window win = makeWindow(0, 0, 200, 200);
    ASSERT_EQ(run({"xdotool", "mousemove", "50", "50"}).exitCode, 0);
    ::Display* observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
    for (int kind = 0; kind <= 11; ++kind) {
        const auto cursor = static_cast<morvel::Cursor>(kind);
        const ::Cursor native = x11::nativeCursor(cursor);
        ASSERT_NE(native, 0u) << kind;
        EXPECT_EQ(native, x11::nativeCursor(cursor)) << "made once";
        XDefineCursor(d, win, native);
        XSync(d, False);
        XFixesCursorImage* image = XFixesGetCursorImage(observer);
        ASSERT_NE(image, nullptr);
        // Values past the table show the arrow.
        EXPECT_STREQ(image->name, kind == 11 ? "default" : x11::cursorName(cursor)) << kind;
        XFree(image);
    }
    XCloseDisplay(observer);
}

TEST_F(DesktopTest, IconAndClassOnEveryTopLevelWindow) {
    const ::Window before = makeWindow(0, 0, 10, 10);
    x11::Display::get().addTopLevel(before);
    Image icon(Image::ARGB, 3, 2, true);
    icon.setPixelAt(0, 0, Colour(0x80FF0000));  // half-transparent red stays red, not 0x80800000
    icon.setPixelAt(1, 0, Colour(0xFF00FF00));
    icon.setPixelAt(2, 1, Colour(0x400000FF));
    setNativeApplicationIdentity("Ardel", icon);
    const ::Window after = makeWindow(20, 0, 10, 10);
    x11::Display::get().addTopLevel(after);
    XSync(x11::Display::get().handle(), False);
    for (const ::Window w : {before, after}) {
        const std::string id = std::to_string(w);
        const std::string iconText = run({"xprop", "-id", id, "-notype", "32c", "_NET_WM_ICON"}).output;
        const auto result = ardel::test::runPythonScript("framework/gui/x11/decode_icon.py", {}, iconText);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, "3x2 80ff0000 ff00ff00 00000000 00000000 00000000 400000ff\n");
        EXPECT_EQ(run({"xprop", "-id", id, "WM_CLASS"}).output, "WM_CLASS(STRING) = \"ardel\", \"Ardel\"\n");
    }
    x11::Display::get().setTopLevelDecorator({});
}
