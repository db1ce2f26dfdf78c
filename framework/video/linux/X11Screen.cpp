// Screen sources and grabs over Xlib with the XRandR, XShm, XComposite and XFixes extensions.
#include "framework/video/internal/ScreenGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include <fmt/format.h>

// Xlib's macros (None, Status, Bool, ...) come last, after every header of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

namespace morvel::platform {

const char* const kWindowGone = "the window is not available any more (closed?)";
const char* const kDisplayGone = "the display is not available any more";

namespace {

// Windows smaller than this are tool tips, icons and other decorations, not windows to record.
constexpr int kMinWindowWidth = 80;
// Both limits are tested with a strict less-than, so a window of exactly 80 by 60 is still listed,
// while one of 79 by 400 is left out.
constexpr int kMinWindowHeight = 60;
// The longest property read, in 32-bit units.
constexpr long kMaxPropertyLongs = 1 << 16;

// Xlib reports protocol errors through one process-wide handler; a trap catches those of the
// calls made while it lives instead of letting the default handler end the program.
std::mutex trapLock;
// Guarded by trapLock and cleared by each new ErrorTrap; 0 means no protocol error has come in
// since. A later error overwrites an earlier one, which is enough because callers only test for
// nonzero.
int trappedError = 0;

// Xlib does not allow requests on the display from inside an error handler, so this only stores
// the code. Xlib ignores the returned value.
int recordError(Display*, XErrorEvent* event) {
    trappedError = event->error_code;
    return 0;
}

// The trap holds trapLock for its whole life and the mutex is not recursive, so a thread that
// builds a second trap while one is alive blocks itself. Helpers that run under a caller's trap,
// such as windowProcess and ownWindow, therefore take none, and callers of grabFrom, copyWindow
// and makeImage must not hold one.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : lock_(trapLock), display_(display) {
        // Requests are buffered and their errors arrive later. This round trip lets the errors of
        // earlier calls reach the previous handler, so that they are not blamed on the trapped
        // calls.
        XSync(display_, False);
        trappedError = 0;
        previous_ = XSetErrorHandler(recordError);
    }
    ~ErrorTrap() {
        // The round trip has to come before the old handler returns, or a late error of a trapped
        // call would go to that handler. The lock is released after this body, when the members
        // are destroyed, so another trap cannot install its handler in between.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Errors are sticky: once one is recorded this stays true for the rest of the trap's life, so
    // a single check covers all the calls made before it. Each check costs a round trip to the
    // server.
    bool failed() {
        XSync(display_, False);
        return trappedError != 0;
    }

private:
    std::lock_guard<std::mutex> lock_;
    Display* display_;
    XErrorHandler previous_;
};

// Closes the display when destroyed, so an early return after connect() gives the connection back.
// Whatever uses the display has to be finished by then.
struct Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

Result<std::unique_ptr<Connection>> connect() {
    auto connection = std::make_unique<Connection>();
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
        return Result<std::unique_ptr<Connection>>::fail("cannot open the X display");
    return Result<std::unique_ptr<Connection>>::ok(std::move(connection));
}

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// A window property as bytes (8-bit format) or 32-bit items held in longs, as Xlib gives them.
struct Property {
    int format = 0;
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> items;
    // A property that exists without items is present too; topLevelWindows relies on this to tell
    // an empty window list from a missing one.
    bool present() const { return format != 0; }
};

// Reads from the start of the property up to 65536 units of 32 bits, which is 262144 bytes; the
// rest is dropped, as the remaining length in after is not looked at. A missing property comes
// back with format 0 and both vectors empty. 16-bit data sets the format but fills neither vector.
Property readProperty(Display* display, Window window, Atom name, Atom type) {
    Property property;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, kMaxPropertyLongs, False, type, &actualType, &format, &count,
                           &after, &data) != Success)
        return property;
    if (data != nullptr && actualType != 0) {
        property.format = format;
        // The count is in items of the given format, not in bytes. Xlib delivers 32-bit items as
        // an array of C longs, 8 bytes each on 64-bit Linux, so they must be read through unsigned
        // long; reading them as 32-bit integers would give a zero after each value.
        if (format == 8)
            property.bytes.assign(data, data + count);
        else if (format == 32)
            property.items.assign(reinterpret_cast<unsigned long*>(data),
                                  reinterpret_cast<unsigned long*>(data) + count);
    }
    if (data != nullptr)
        XFree(data);
    return property;
}

// Prefers the UTF-8 title and falls back to the older WM_NAME, which is converted from its own
// encoding. The result is empty when neither can be read, and windows() then shows the
// application's name.
String windowTitle(Display* display, Window window) {
    const Property utf8 = readProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"));
    if (!utf8.bytes.empty())
        return String(std::string(utf8.bytes.begin(), utf8.bytes.end()));
    XTextProperty text{};
    String title;
    if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
        char** list = nullptr;
        int count = 0;
        // Negative results are errors. A positive one counts the characters that could not be
        // converted, and the list is still filled then, so such a title is accepted.
        if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
            if (count > 0 && list[0] != nullptr)
                title = String(list[0]);
            XFreeStringList(list);
        }
        XFree(text.value);
    }
    return title;
}

// Returns 0 when the window does not state its process. That is never this process's id, so a
// window without the property is not taken for one of our own.
long windowProcess(Display* display, Window window) {
    const Property pid = readProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL);
    return pid.items.empty() ? 0 : long(pid.items[0]);
}

// Tries the class part of WM_CLASS, then its instance name, then the command name the kernel keeps
// for the process. An empty result makes windows() drop the window. After a successful
// XGetClassHint both strings belong to the caller, so both are freed whichever one was used.
String applicationOf(Display* display, Window window, long pid) {
    XClassHint hint{};
    String app;
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_class != nullptr && *hint.res_class != '\0')
            app = String(hint.res_class);
        else if (hint.res_name != nullptr)
            app = String(hint.res_name);
        if (hint.res_name != nullptr)
            XFree(hint.res_name);
        if (hint.res_class != nullptr)
            XFree(hint.res_class);
    }
    if (app.isEmpty() && pid > 0) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (std::getline(comm, name))
            app = String(name);
    }
    return app;
}

// Ordinary application windows: no window type, or the normal one.
bool isNormalWindow(Display* display, Window window) {
    // A window may list several types, and a normal one anywhere among them is enough. An empty
    // result counts as ordinary, since many programs never set the property.
    const Property types = readProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM);
    if (types.items.empty())
        return true;
    const Atom normal = atom(display, "_NET_WM_WINDOW_TYPE_NORMAL");
    return std::find(types.items.begin(), types.items.end(), normal) != types.items.end();
}

// The top-level windows, frontmost first: the window manager's stacking list, or the root's
// children when no window manager runs.
std::vector<Window> topLevelWindows(Display* display, Window root) {
    std::vector<Window> windows;
    const Property stacking = readProperty(display, root, atom(display, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    // The test is for presence, not for items: a window manager that reports no windows gives an
    // empty result, and does not fall through to the root's children, which would include its own
    // frames.
    if (stacking.present()) {
        windows.assign(stacking.items.begin(), stacking.items.end());
    } else {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
            windows.assign(children, children + count);
            XFree(children);
        }
    }
    // Both the stacking list and XQueryTree give the bottom window first, so one reversal serves
    // either source.
    std::reverse(windows.begin(), windows.end());
    return windows;
}

bool builtInOutput(const char* name) {
    // Only the start of the connector's name is compared, with case, so "eDP-1" matches and
    // "HDMI-1" does not.
    const std::string_view text(name);
    return text.starts_with("eDP") || text.starts_with("LVDS") || text.starts_with("DSI");
}

std::vector<ScreenCaptureSource> displays(Display* display, Window root) {
    std::vector<ScreenCaptureSource> list;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
        // Reads the configuration the server already holds, without probing the outputs again. It
        // only serves the names, so a null result costs no more than the built-in suffix.
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        // When no monitor is marked primary, the first one is taken as the main display, so a
        // filled list has a main entry either way.
        bool anyPrimary = false;
        for (int i = 0; i < count; ++i)
            anyPrimary = anyPrimary || monitors[i].primary;
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& monitor = monitors[i];
            ScreenCaptureSource source;
            // open() calls this function again and looks the display up by this id, so the way it
            // is derived must stay the same for listing and opening. A monitor without outputs is
            // identified by its name atom instead.
            source.id = std::uint32_t(monitor.noutput > 0 ? monitor.outputs[0] : monitor.name);
            bool builtIn = false;
            if (resources != nullptr && monitor.noutput > 0) {
                if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, monitor.outputs[0])) {
                    builtIn = output->name != nullptr && builtInOutput(output->name);
                    XRRFreeOutputInfo(output);
                }
            }
            source.name = fmt::format("Display {}{}", i + 1, builtIn ? " (built-in)" : "");
            source.x = monitor.x;
            source.y = monitor.y;
            source.width = monitor.width;
            source.height = monitor.height;
            source.isMain = anyPrimary ? bool(monitor.primary) : i == 0;
            list.push_back(source);
        }
        if (resources != nullptr)
            XRRFreeScreenResources(resources);
        if (monitors != nullptr)
            XRRFreeMonitors(monitors);
    }
    // Without RandR, or when it reports no monitors, the whole default screen stands as one
    // display under the root window's id. The list is therefore never empty, and open() can find
    // this entry in the same way.
    if (list.empty()) {
        ScreenCaptureSource source;
        source.id = std::uint32_t(root);
        source.name = "Display 1";
        const int screen = DefaultScreen(display);
        source.width = DisplayWidth(display, screen);
        source.height = DisplayHeight(display, screen);
        source.isMain = true;
        list.push_back(source);
    }
    return list;
}

// Keeps the front-to-back order of topLevelWindows. The trap is built anew for each window, which
// clears the error code, so one window that closes does not discard those after it. The helpers
// called in the loop run under this trap and must not take their own.
std::vector<ScreenCaptureSource> windows(Display* display, Window root) {
    std::vector<ScreenCaptureSource> list;
    const long self = long(::getpid());
    for (const Window window : topLevelWindows(display, root)) {
        ErrorTrap trap(display);  // a window may close while it is looked at
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0 || trap.failed())
            continue;
        // Override-redirect windows bypass the window manager, as menus and tool tips do, and
        // input-only windows have no pixels. The property lookup comes last, since it needs
        // further requests to the server.
        if (attributes.map_state != IsViewable || attributes.override_redirect || attributes.c_class != InputOutput ||
            attributes.width < kMinWindowWidth || attributes.height < kMinWindowHeight ||
            !isNormalWindow(display, window))
            continue;
        const long pid = windowProcess(display, window);
        if (pid == self)
            continue;
        const String app = applicationOf(display, window, pid);
        if (app.isEmpty())
            continue;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes' position is relative to the parent, which may be a window manager's
        // frame, so the position on screen has to be asked for. The point (0, 0) is the corner
        // inside the border: with a 2-pixel border, an answer of (102, 52) becomes (100, 50)
        // below.
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        // Also covers the property reads since the last check. The title is read afterwards, so a
        // window that closes at that point is still listed, under its application's name.
        if (trap.failed())
            continue;
        // The frame's corner, outside the border.
        x -= attributes.border_width;
        y -= attributes.border_width;
        ScreenCaptureSource source;
        source.kind = 1;
        source.id = std::uint32_t(window);
        const String title = windowTitle(display, window);
        source.name = title.isEmpty() ? app : title;
        source.app = app;
        source.x = x;
        source.y = y;
        source.width = attributes.width;
        source.height = attributes.height;
        list.push_back(source);
    }
    return list;
}

}  // namespace

// Displays come first, then windows from front to back. The connection is used for this call alone
// and closes on return; the call fails only when the display cannot be opened, as displays() has a
// fallback for a missing RandR.
Result<std::vector<ScreenCaptureSource>> listScreenSources() {
    auto connection = connect();
    if (!connection)
        return Result<std::vector<ScreenCaptureSource>>::fail(connection.error());
    Display* display = connection.getValue()->display;
    const Window root = DefaultRootWindow(display);
    std::vector<ScreenCaptureSource> list = displays(display, root);
    const std::vector<ScreenCaptureSource> more = windows(display, root);
    list.insert(list.end(), more.begin(), more.end());
    return Result<std::vector<ScreenCaptureSource>>::ok(std::move(list));
}

struct ScreenGrabber::State {
    std::unique_ptr<Connection> connection;
    Display* display = nullptr;
    Window root = 0;
    Window window = 0;  // 0 for a display area
    int x = 0, y = 0;   // the area in the root window
    // Set once by open() and kept for the grabber's life, because the caller sizes its buffer by
    // them. A window that changes size later is fitted into this size by grab().
    int width = 0, height = 0;
    bool cursor = false;
    bool redirected = false;
    // The display is composed without this process's windows from the top-level windows' own
    // pixels, which the server keeps off screen while they are redirected.
    bool leaveOwnOut = false;
    // Whose each top-level window is, asked once per window: a frame asks for every one.
    std::map<Window, bool> ownTopLevels;

    XImage* image = nullptr;  // the last grab's pixels, of the last drawable size
    XShmSegmentInfo shared{};
    bool useShm = false;

    // The body runs before the members are destroyed, so the connection is still open for these
    // requests and closes last.
    ~State() {
        releaseImage();
        if (redirected) {
            ErrorTrap trap(display);  // the window may be gone
            XCompositeUnredirectWindow(display, window, CompositeRedirectAutomatic);
        }
        if (leaveOwnOut)
            XCompositeUnredirectSubwindows(display, root, CompositeRedirectAutomatic);
    }

    // Whether the top-level window, or a client window a window manager framed in it, belongs
    // to this process.
    bool ownWindow(Window topLevel, int depth = 0) {
        if (windowProcess(display, topLevel) == long(getpid()))
            return true;
        // The search stops at the grandchildren: depth 0 is the top-level window itself, 1 its
        // children and 2 theirs. This bounds the number of requests for windows with deep trees.
        // The caller must hold a trap, since a window may vanish between two requests.
        if (depth == 2)
            return false;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, topLevel, &rootReturn, &parent, &children, &count) == 0 || children == nullptr)
            return false;
        bool own = false;
        for (unsigned i = 0; i < count && !own; ++i)
            own = ownWindow(children[i], depth + 1);
        XFree(children);
        return own;
    }

    struct Shown {
        Window id;
        XRectangle bounds;  // on screen, borders included
        bool own;
    };

    // The viewable top-level windows, bottom first.
    std::vector<Shown> shownWindows() {
        std::vector<Shown> shown;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0 || children == nullptr)
            return shown;
        // Two separate traps are used per window, each in its own scope, because they cannot nest.
        // A window that goes away during either is skipped.
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            {
                ErrorTrap trap(display);  // it may go meanwhile
                if (XGetWindowAttributes(display, children[i], &a) == 0 || trap.failed())
                    continue;
            }
            if (a.map_state != IsViewable || a.c_class == InputOnly)
                continue;
            const XRectangle bounds = rectangle(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
            auto known = ownTopLevels.find(children[i]);
            // The answer is stored only when no error came up, so a window that failed while it
            // was asked is asked again on the next frame if it is still there.
            if (known == ownTopLevels.end()) {
                ErrorTrap trap(display);  // it, or a window inside it, may go while it is asked
                const bool own = ownWindow(children[i]);
                if (trap.failed())
                    continue;
                known = ownTopLevels.emplace(children[i], own).first;
            }
            shown.push_back({children[i], bounds, known->second});
        }
        XFree(children);
        return shown;
    }

    // The part of `window` within the screen rectangle into the grab's pixels.
    void copyWindow(Window window, const XRectangle& bounds, const XRectangle& part, std::uint8_t* pixels,
                    std::ptrdiff_t stride) {
        ErrorTrap trap(display);
        XImage* got = XGetImage(display, window, part.x - bounds.x, part.y - bounds.y, part.width, part.height,
                                AllPlanes, ZPixmap);
        if (got == nullptr || trap.failed() || got->bits_per_pixel != 32) {
            if (got != nullptr)
                XDestroyImage(got);
            return;
        }
        // The destination is counted from the grab's top-left corner, so the part must lie inside
        // the grabbed area, which leaveOwnWindowsOut ensures by clipping. With a grab starting at
        // x = 1920, a part at x = 2000 begins (2000 - 1920) * 4 = 320 bytes into the row. Alpha is
        // set to 255 because the source's fourth byte need not hold one.
        for (int row = 0; row < part.height; ++row) {
            std::uint8_t* to = pixels + (part.y - y + row) * stride + (part.x - x) * 4;
            std::memcpy(to, got->data + row * got->bytes_per_line, std::size_t(part.width) * 4);
            for (int column = 0; column < part.width; ++column)
                to[column * 4 + 3] = 255;
        }
        XDestroyImage(got);
    }

    // Where this process's windows show, the grab is composed again from the other windows,
    // bottom first, over the root's background (black).
    void leaveOwnWindowsOut(std::uint8_t* pixels, std::ptrdiff_t stride) {
        // For each of our windows the covered area is cleared and painted again from all the
        // others, bottom to top, so the topmost of them wins. Windows above ours are painted again
        // as well, since clearing removed them too. A window that cannot be read leaves what was
        // painted below it. No trap may be held here, because shownWindows and copyWindow take
        // their own.
        const std::vector<Shown> shown = shownWindows();
        const XRectangle grabbed = rectangle(x, y, width, height);
        for (const Shown& own : shown) {
            if (!own.own)
                continue;
            const XRectangle area = overlap(own.bounds, grabbed);
            if (area.width == 0 || area.height == 0)
                continue;
            for (int row = 0; row < area.height; ++row)
                std::memset(pixels + (area.y - y + row) * stride + (area.x - x) * 4, 0, std::size_t(area.width) * 4);
            for (const Shown& other : shown) {
                const XRectangle part = overlap(other.bounds, area);
                if (!other.own && part.width > 0 && part.height > 0)
                    copyWindow(other.id, other.bounds, part, pixels, stride);
            }
        }
    }

    // The common part of two rectangles, or an all-zero one when they only touch or lie apart. For
    // (100, 100) sized 400 by 300 and (0, 0) sized 300 by 200, the edges are left 100, top 100,
    // right 300 and bottom 200, which gives (100, 100) sized 200 by 100.
    static XRectangle overlap(const XRectangle& a, const XRectangle& b) {
        const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
        const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
        if (right <= left || bottom <= top)
            return {};
        return rectangle(left, top, right - left, bottom - top);
    }

    // XRectangle has 16-bit fields, so positions must lie within -32768 to 32767 and sizes within
    // 0 to 65535; the casts do not check this.
    static XRectangle rectangle(int left, int top, int w, int h) {
        return {static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(w),
                static_cast<unsigned short>(h)};
    }

    void releaseImage() {
        if (image == nullptr)
            return;
        // Only shared images are kept, and their data is the segment's, not the heap's.
        XShmDetach(display, &shared);
        // Waits until the server has handled the detach before the segment is unmapped on this
        // side.
        XSync(display, False);
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(shared.shmaddr);
        image = nullptr;
    }

    // An image of the size, in shared memory when the server can reach it.
    bool makeImage(int w, int h) {
        // Returning before the cached image is touched matters to grab(), which clears useShm for
        // a moment and expects the image to survive.
        if (!useShm)
            return false;
        if (image != nullptr && image->width == w && image->height == h)
            return true;
        releaseImage();
        const int screen = DefaultScreen(display);
        Visual* visual = DefaultVisual(display, screen);
        const unsigned depth = unsigned(DefaultDepth(display, screen));
        {
            image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shared, unsigned(w), unsigned(h));
            if (image != nullptr) {
                // The size comes from the image's own line length, which may include padding. At
                // 1920 by 1080 with 32 bits per pixel and no padding it is 7680 * 1080 = 8294400
                // bytes.
                shared.shmid =
                    shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(h), IPC_CREAT | 0600);
                bool attached = false;
                if (shared.shmid >= 0) {
                    shared.shmaddr = image->data = static_cast<char*>(shmat(shared.shmid, nullptr, 0));
                    shared.readOnly = False;
                    if (shared.shmaddr != reinterpret_cast<char*>(-1)) {
                        ErrorTrap trap(display);
                        // The check in failed() also waits for the server, so the attach has been
                        // carried out before the segment is marked for removal below. An attach
                        // can fail although the extension exists, for instance when the server
                        // runs on another machine.
                        attached = XShmAttach(display, &shared) != 0 && !trap.failed();
                    }
                    // Marked for removal now, so that the segment goes with the last detach.
                    shmctl(shared.shmid, IPC_RMID, nullptr);
                    if (!attached && shared.shmaddr != reinterpret_cast<char*>(-1))
                        shmdt(shared.shmaddr);
                }
                if (attached && image->bits_per_pixel == 32)
                    return true;
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
            // Shared memory is not tried again by this grabber after one failure; later grabs go
            // straight to XGetImage.
            useShm = false;
        }
        return false;  // XGetImage makes its own image each time
    }

    // The pixels of the drawable's area into `pixels`; the part outside the drawable black.
    bool grabFrom(Drawable drawable, int fromX, int fromY, int w, int h, std::uint8_t* pixels, std::ptrdiff_t stride) {
        const bool shared = makeImage(w, h);  // before the trap, which it takes itself
        ErrorTrap trap(display);
        XImage* grabbed = nullptr;
        if (shared) {
            if (XShmGetImage(display, drawable, image, fromX, fromY, AllPlanes) == 0 || trap.failed())
                return false;
            grabbed = image;
        } else {
            grabbed = XGetImage(display, drawable, fromX, fromY, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
            if (grabbed == nullptr || trap.failed()) {
                if (grabbed != nullptr)
                    XDestroyImage(grabbed);
                return false;
            }
        }
        // Only 32-bit pixels are handled, as the copy assumes 4 bytes each; any other layout makes
        // the grab fail. Rows are copied one by one because the image's line length and the
        // caller's stride may differ.
        const bool ok = grabbed->bits_per_pixel == 32;
        if (ok) {
            for (int row = 0; row < h; ++row) {
                const auto* from = reinterpret_cast<const std::uint8_t*>(grabbed->data + row * grabbed->bytes_per_line);
                std::uint8_t* to = pixels + row * stride;
                std::memcpy(to, from, std::size_t(w) * 4);
                for (int column = 0; column < w; ++column)
                    to[column * 4 + 3] = 255;
            }
        }
        // The shared image is kept for the next grab, while one made by XGetImage is used once and
        // freed here.
        if (grabbed != image)
            XDestroyImage(grabbed);
        return ok;
    }

    // The cursor drawn over the pixels of the area whose top-left is at (left, top) on screen.
    void drawCursor(int left, int top, std::uint8_t* pixels, std::ptrdiff_t stride) {
        XFixesCursorImage* cursorImage = XFixesGetCursorImage(display);
        if (cursorImage == nullptr)
            return;
        // The cursor's position is that of its hot spot, so the hot spot's offset is taken off to
        // find the image's corner. The result may be negative near the edges, and the loops skip
        // the pixels that fall outside the grab.
        const int originX = cursorImage->x - cursorImage->xhot - left;
        const int originY = cursorImage->y - cursorImage->yhot - top;
        for (int row = 0; row < cursorImage->height; ++row) {
            const int y = originY + row;
            if (y < 0 || y >= height)
                continue;
            for (int column = 0; column < cursorImage->width; ++column) {
                const int x = originX + column;
                if (x < 0 || x >= width)
                    continue;
                // Premultiplied ARGB in the low 32 bits of each long.
                const auto argb = std::uint32_t(cursorImage->pixels[row * cursorImage->width + column]);
                const std::uint32_t alpha = argb >> 24;
                if (alpha == 0)
                    continue;
                std::uint8_t* to = pixels + y * stride + x * 4;
                // The colour is already multiplied by its alpha, so only the pixel below is
                // scaled. With alpha 128, a cursor value of 64 over 200 gives 64 + 200 * 127 / 255
                // = 64 + 99 = 163. The cap at 255 keeps the byte from wrapping. The fourth byte is
                // left as the grab wrote it.
                for (int channel = 0; channel < 3; ++channel) {
                    const std::uint32_t source = (argb >> (8 * channel)) & 0xff;
                    to[channel] =
                        std::uint8_t(std::min<std::uint32_t>(255, source + to[channel] * (255 - alpha) / 255));
                }
            }
        }
        XFree(cursorImage);
    }
};

// A source of kind 1 is a window and anything else is a display. The region applies to displays
// only, relative to the display's corner, as does leaving out our own windows. Missing XFixes,
// XShm or XComposite is no error: the grabber then works without the cursor, shared memory or
// redirection.
Result<std::unique_ptr<ScreenGrabber>> ScreenGrabber::open(const ScreenCaptureSource& source,
                                                           const ScreenRecorder::Region& region, bool cursor,
                                                           bool leaveOwnWindowsOut) {
    using Opened = Result<std::unique_ptr<ScreenGrabber>>;
    auto connection = connect();
    if (!connection)
        return Opened::fail(connection.error());
    auto state = std::make_unique<State>();
    state->connection = std::move(connection.getValue());
    state->display = state->connection->display;
    state->root = DefaultRootWindow(state->display);
    int majorOpcode = 0, eventBase = 0, errorBase = 0;
    state->cursor = cursor && XQueryExtension(state->display, "XFIXES", &majorOpcode, &eventBase, &errorBase);
    state->useShm = XShmQueryExtension(state->display) != 0;

    if (source.kind == 1) {
        const auto window = Window(source.id);
        ErrorTrap trap(state->display);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(state->display, window, &attributes) == 0 || trap.failed() ||
            attributes.map_state != IsViewable)
            return Opened::fail(kWindowGone);
        state->window = window;
        state->width = attributes.width;
        state->height = attributes.height;
        // Redirected windows are drawn off screen by the server, so their pixels can be read even
        // while other windows cover them. Automatic mode keeps the server painting them on screen.
        // If redirection fails, grab() reads the window itself.
        if (XCompositeQueryExtension(state->display, &eventBase, &errorBase)) {
            XCompositeRedirectWindow(state->display, window, CompositeRedirectAutomatic);
            state->redirected = !trap.failed();
        }
    } else {
        const Window root = state->root;
        const std::vector<ScreenCaptureSource> known = displays(state->display, root);
        const auto found =
            std::find_if(known.begin(), known.end(), [&](const ScreenCaptureSource& d) { return d.id == source.id; });
        if (found == known.end())
            return Opened::fail(kDisplayGone);
        int left = found->x, top = found->y, w = found->width, h = found->height;
        // The region is clipped to the display, and one without width or height means the whole
        // display. The right and bottom edges are computed first because they need the unchanged
        // corner. For a display at x = 1920, 1920 wide, a region at -100 of width 500 gives right
        // 2320 and left 1920, so the width is 400.
        if (region.width > 0 && region.height >= 1) {
            const int right = std::min(left + w, left + region.x + region.width);
            const int bottom = std::min(top + h, top + region.y + region.height);
            left = std::max(left, left + region.x);
            top = std::max(top, top + region.y);
            w = right - left;
            h = bottom - top;
        }
        // A region entirely outside the display ends here too: at x = 2000 on a display 1920 wide
        // starting at 0, right is 1920 and left 2000, so the width is -80.
        if (w < 1 || h < 1)
            return Opened::fail(kDisplayGone);
        state->x = left;
        state->y = top;
        state->width = w;
        state->height = h;
        if (leaveOwnWindowsOut && XCompositeQueryExtension(state->display, &eventBase, &errorBase)) {
            ErrorTrap trap(state->display);
            XCompositeRedirectSubwindows(state->display, root, CompositeRedirectAutomatic);
            state->leaveOwnOut = !trap.failed();
        }
    }
    return Opened::ok(std::unique_ptr<ScreenGrabber>(new ScreenGrabber(std::move(state))));
}

ScreenGrabber::ScreenGrabber(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here, where State is complete, because destroying a unique_ptr needs the full type.
ScreenGrabber::~ScreenGrabber() = default;

int ScreenGrabber::width() const {
    return state_->width;
}

int ScreenGrabber::height() const {
    return state_->height;
}

// The buffer must hold height() rows of stride bytes, with at least width() * 4 bytes in each. Own
// windows are removed after the screen is read, and the cursor is drawn last so that neither step
// paints over it. On failure the buffer may already have been changed.
bool ScreenGrabber::grab(std::uint8_t* pixels, std::ptrdiff_t stride) {
    State& s = *state_;
    int left = s.x, top = s.y;
    if (s.window == 0) {
        if (!s.grabFrom(s.root, s.x, s.y, s.width, s.height, pixels, stride))
            return false;
        if (s.leaveOwnOut)
            s.leaveOwnWindowsOut(pixels, stride);
    } else {
        XWindowAttributes attributes{};
        {
            ErrorTrap trap(s.display);
            Window child = 0;
            if (XGetWindowAttributes(s.display, s.window, &attributes) == 0 || trap.failed() ||
                XTranslateCoordinates(s.display, s.window, s.root, 0, 0, &left, &top, &child) == 0 || trap.failed())
                return false;
        }
        // A window that changed size is read where it overlaps the first size; the rest is black.
        const int w = std::min(s.width, attributes.width), h = std::min(s.height, attributes.height);
        // Opened at 800 by 600 and now 640 by 700, a window gives w = 640 and h = 600, so the
        // right 160 columns stay zero. A window that only grew is cut to its top-left part and
        // takes the direct path below.
        if (w != s.width || h != s.height)
            for (int row = 0; row < s.height; ++row)
                std::memset(pixels + row * stride, 0, std::size_t(s.width) * 4);
        Pixmap pixmap = 0;
        if (s.redirected) {
            ErrorTrap trap(s.display);
            // Named anew for each grab, since the server gives a window a new pixmap when it
            // changes size and an old name would keep showing the old contents. Each name is freed
            // once the pixels are read. If naming fails, the window itself is read.
            pixmap = XCompositeNameWindowPixmap(s.display, s.window);
            if (trap.failed())
                pixmap = 0;
        }
        if (w != s.width || h != s.height) {
            // Shared memory images must match the area exactly; a smaller window goes the slow way.
            std::vector<std::uint8_t> part(std::size_t(w) * std::size_t(h) * 4);
            const bool shm = s.useShm;
            // Turned off only for this call, so that makeImage leaves the cached full-size image
            // alone; it is ready again when the window returns to its first size.
            s.useShm = false;
            const bool ok =
                w > 0 && h > 0 && s.grabFrom(pixmap != 0 ? pixmap : s.window, 0, 0, w, h, part.data(), w * 4);
            s.useShm = shm;
            for (int row = 0; ok && row < h; ++row)
                std::memcpy(pixels + row * stride, part.data() + std::size_t(row) * std::size_t(w) * 4,
                            std::size_t(w) * 4);
            if (pixmap != 0)
                XFreePixmap(s.display, pixmap);
            if (!ok)
                return false;
        } else {
            const bool ok = s.grabFrom(pixmap != 0 ? pixmap : s.window, 0, 0, w, h, pixels, stride);
            if (pixmap != 0)
                XFreePixmap(s.display, pixmap);
            if (!ok)
                return false;
        }
    }
    if (s.cursor)
        s.drawCursor(left, top, pixels, stride);
    return true;
}

}  // namespace morvel::platform
