#include "framework/gui/x11/Platform.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <array>
#include <string>

#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/FramePacer.h"
#include "framework/gui/x11/X11View.h"
#include "framework/gui/x11/internal/DesktopFacts.h"

namespace morvel::x11 {

namespace {

struct CursorKind {
    const char* name;
    unsigned fontShape;
};

// clang-format off
constexpr std::array<CursorKind, 11> kCursors{{
    {"default", XC_left_ptr},       {"pointer", XC_hand2},                {"text", XC_xterm},
    {"grab", XC_hand1},             {"grabbing", XC_fleur},               {"ew-resize", XC_sb_h_double_arrow},
    {"ns-resize", XC_sb_v_double_arrow}, {"nwse-resize", XC_bottom_right_corner},
    {"nesw-resize", XC_bottom_left_corner}, {"crosshair", XC_crosshair}, {"not-allowed", XC_X_cursor},
}};
// clang-format on

std::size_t cursorIndex(morvel::Cursor cursor) {
    const auto i = std::size_t(cursor);
    return i < kCursors.size() ? i : 0;
}

// A window property of 32-bit items (longs in Xlib); empty when missing or of another format.
std::vector<long> readCardinals(::Display* d, ::Window w, Atom property, long maxItems) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(d, w, property, 0, maxItems, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        format == 32 && data != nullptr)
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data != nullptr)
        XFree(data);
    return out;
}

std::optional<Rectangle<int>> workArea(::Display* d) {
    Display& x = Display::get();
    const std::vector<long> desktop = readCardinals(d, x.root(), x.atom("_NET_CURRENT_DESKTOP"), 1);
    const long index = desktop.empty() ? 0 : desktop.front();
    // Four cardinals a desktop; a window manager with many desktops still stays small.
    constexpr long kMaxDesktops = 64;
    if (index < 0 || index >= kMaxDesktops)
        return std::nullopt;
    const std::vector<long> areas = readCardinals(d, x.root(), x.atom("_NET_WORKAREA"), 4 * kMaxDesktops);
    if (areas.size() < std::size_t(4 * (index + 1)))
        return std::nullopt;
    const long* a = areas.data() + 4 * index;
    if (a[2] <= 0 || a[3] <= 0)
        return std::nullopt;
    return Rectangle<int>{int(a[0]), int(a[1]), int(a[2]), int(a[3])};
}

// A monitor's picture and its refresh rate (0 when its mode has no timings).
struct ShownMode {
    Rectangle<int> area;
    double refreshHz = 0.0;
};

// What the server last said of the desktop, kept while the display reports no change of it:
// setting up one window asks for these many times, and each answer is a round trip.
struct DesktopFacts {
    std::optional<std::uint64_t> generation;
    std::optional<std::vector<Monitor>> monitors;
    std::optional<std::vector<XSettingEntry>> settings;
    std::optional<std::optional<double>> dpi;
    std::optional<std::vector<ShownMode>> modes;
};

DesktopFacts& desktopFacts() {
    static DesktopFacts kept;
    const std::uint64_t generation = Display::get().desktopGeneration();
    if (kept.generation != generation) {
        kept = DesktopFacts{};
        kept.generation = generation;
    }
    return kept;
}

// The entries of the XSETTINGS manager's property; empty without a manager or when malformed.
std::vector<XSettingEntry> readXSettingsOf(::Display* d) {
    Display& x = Display::get();
    const std::string selection = "_XSETTINGS_S" + std::to_string(x.screen());
    const ::Window owner = XGetSelectionOwner(d, x.atom(selection.c_str()));
    // Watched before the read, so that a change after it is reported.
    x.watchDesktopWindow(owner);
    if (owner == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<XSettingEntry> out;
    constexpr long kMaxSettingsLongs = 1 << 16;
    const std::uint64_t errors = x.errorCount();
    if (XGetWindowProperty(d, owner, x.atom("_XSETTINGS_SETTINGS"), 0, kMaxSettingsLongs, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        format == 8 && data != nullptr && x.errorCount() == errors)
        if (auto entries = readXSettings({data, count}))
            out = std::move(*entries);
    if (data != nullptr)
        XFree(data);
    return out;
}

const std::vector<XSettingEntry>& xsettings(::Display* d) {
    DesktopFacts& facts = desktopFacts();
    if (!facts.settings)
        facts.settings = readXSettingsOf(d);
    return *facts.settings;
}

std::optional<std::int32_t> xsettingIntegerOf(::Display* d, const char* name) {
    for (const XSettingEntry& e : xsettings(d))
        if (e.name == name && std::holds_alternative<std::int32_t>(e.value))
            return std::get<std::int32_t>(e.value);
    return std::nullopt;
}

std::optional<double> readDesktopDpi(::Display* d) {
    if (const char* resources = XResourceManagerString(d))
        if (auto dpi = xftDpiFromResources(resources))
            return dpi;
    // The XSETTINGS manager's Xft/DPI, in 1024ths.
    if (const auto value = xsettingIntegerOf(d, "Xft/DPI"); value && *value > 0)
        return *value / 1024.0;
    return std::nullopt;
}

std::optional<double> desktopDpi(::Display* d) {
    DesktopFacts& facts = desktopFacts();
    if (!facts.dpi)
        facts.dpi = readDesktopDpi(d);
    return *facts.dpi;
}

std::vector<Monitor> readMonitors(::Display* d) {
    std::vector<Monitor> out;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(d, &eventBase, &errorBase)) {
        int count = 0;
        if (XRRMonitorInfo* info = XRRGetMonitors(d, Display::get().root(), True, &count)) {
            for (int i = 0; i < count; ++i)
                out.push_back({{info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary != 0});
            XRRFreeMonitors(info);
        }
    }
    if (out.empty()) {
        const int s = Display::get().screen();
        out.push_back({{0, 0, DisplayWidth(d, s), DisplayHeight(d, s)}, true});
    }
    return out;
}

// A copy: a later question may find the kept facts outdated and drop them.
std::vector<Monitor> monitors(::Display* d) {
    DesktopFacts& facts = desktopFacts();
    if (!facts.monitors)
        facts.monitors = readMonitors(d);
    return *facts.monitors;
}

// The CRTCs that show a mode, in the server's order.
std::vector<ShownMode> readShownModes(::Display* d) {
    std::vector<ShownMode> out;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase))
        return out;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, Display::get().root());
    if (resources == nullptr)
        return out;
    for (int c = 0; c < resources->ncrtc; ++c) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, resources, resources->crtcs[c]);
        if (crtc == nullptr)
            continue;
        if (crtc->mode != None) {
            ShownMode shown{{crtc->x, crtc->y, int(crtc->width), int(crtc->height)}};
            for (int m = 0; m < resources->nmode; ++m) {
                const XRRModeInfo& mode = resources->modes[m];
                if (mode.id == crtc->mode)
                    shown.refreshHz =
                        refreshRateOfMode(mode.dotClock, mode.hTotal, mode.vTotal,
                                          (mode.modeFlags & RR_DoubleScan) != 0, (mode.modeFlags & RR_Interlace) != 0);
            }
            out.push_back(shown);
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return out;
}

Point<int> primaryOrigin(::Display* d) {
    const std::vector<Monitor> all = monitors(d);  // never empty
    for (const Monitor& m : all)
        if (m.primary)
            return {m.area.x, m.area.y};
    return {all.front().area.x, all.front().area.y};
}

}  // namespace

Platform& Platform::get() {
    static Platform platform;
    return platform;
}

std::vector<NativeDisplay> Platform::displays() {
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return {};
    return arrangeDisplays(monitors(d), workArea(d), scaleFromDpi(desktopDpi(d)));
}

Point<float> Platform::mousePosition() {
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return {};
    ::Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d, Display::get().root(), &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask))
        return {};
    const Point<int> origin = primaryOrigin(d);
    return {float(rootX - origin.x), float(rootY - origin.y)};
}

std::vector<unsigned long> iconCardinals(const Image& icon) {
    std::vector<unsigned long> out;
    if (icon.isNull())
        return out;
    const int w = icon.getWidth(), h = icon.getHeight();
    out.reserve(2 + std::size_t(w) * std::size_t(h));
    out.push_back(unsigned(w));
    out.push_back(unsigned(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(icon.getPixelAt(x, y).getARGB());
    return out;
}

void Platform::setApplicationIdentity(const String& name, const Image& icon) {
    Display& x = Display::get();
    if (x.handle() == nullptr)
        return;
    const std::vector<unsigned long> cardinals = iconCardinals(icon);
    const std::string className = name.toStdString();
    std::string instanceName = name.toLowerCase().toStdString();
    x.setTopLevelDecorator([cardinals, className, instanceName](::Window window) mutable {
        Display& x = Display::get();
        ::Display* d = x.handle();
        if (d == nullptr)
            return;
        if (!cardinals.empty())
            XChangeProperty(d, window, x.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(cardinals.data()), int(cardinals.size()));
        if (!className.empty()) {
            XClassHint hint;
            hint.res_name = instanceName.data();
            hint.res_class = const_cast<char*>(className.c_str());
            XSetClassHint(d, window, &hint);
        }
    });
    XFlush(x.handle());
}

float desktopScale() {
    ::Display* d = Display::get().handle();
    return d != nullptr ? scaleFromDpi(desktopDpi(d)) : 1.0f;
}

Point<int> desktopOrigin() {
    ::Display* d = Display::get().handle();
    return d != nullptr ? primaryOrigin(d) : Point<int>{};
}

Rectangle<int> monitorAt(Point<int> rootPoint) {
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return {};
    const std::vector<Monitor> all = monitors(d);
    for (const Monitor& m : all)
        if (m.area.contains(rootPoint))
            return m.area;
    for (const Monitor& m : all)
        if (m.primary)
            return m.area;
    return all.front().area;
}

double refreshRateAt(Point<int> rootPoint) {
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return 0.0;
    DesktopFacts& facts = desktopFacts();
    if (!facts.modes)
        facts.modes = readShownModes(d);
    for (const ShownMode& shown : *facts.modes)
        if (shown.refreshHz != 0.0 && shown.area.contains(rootPoint))
            return shown.refreshHz;
    return 0.0;
}

std::optional<std::int32_t> xsettingInteger(const char* name) {
    ::Display* d = Display::get().handle();
    return d != nullptr ? xsettingIntegerOf(d, name) : std::nullopt;
}

bool windowManagerSupports(const char* atomName) {
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return false;
    Display& x = Display::get();
    // A window manager that has gone leaves its root properties behind, not its check window.
    const Atom check = x.atom("_NET_SUPPORTING_WM_CHECK");
    const std::vector<long> wm = readCardinals(d, x.root(), check, 1);
    if (wm.empty() || readCardinals(d, ::Window(wm.front()), check, 1) != wm)
        return false;
    constexpr long kMaxSupported = 4096;
    const std::vector<long> supported = readCardinals(d, x.root(), x.atom("_NET_SUPPORTED"), kMaxSupported);
    const long wanted = long(x.atom(atomName));
    return std::find(supported.begin(), supported.end(), wanted) != supported.end();
}

bool compositingManagerRunning() {
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return false;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(Display::get().screen());
    return XGetSelectionOwner(d, Display::get().atom(selection.c_str())) != None;
}

bool Platform::supportsTransparentWindows() {
    return compositingManagerRunning();
}

std::unique_ptr<NativeView> Platform::createWindow(const WindowOptions& options, NativeViewListener* listener) {
    if (Display::get().handle() == nullptr)
        return nullptr;
    auto view = std::make_unique<X11View>(0, options, listener);
    if (view->window() == 0)
        return nullptr;
    return view;
}

std::unique_ptr<NativeView> Platform::createChild(void* parentView, float width, float height,
                                                  NativeViewListener* listener) {
    const auto parent = ::Window(reinterpret_cast<std::uintptr_t>(parentView));
    if (Display::get().handle() == nullptr || parent == 0)
        return nullptr;
    WindowOptions options;
    options.title = "Morvel";
    options.width = width;
    options.height = height;
    options.resizable = true;
    options.titleBar = true;
    auto view = std::make_unique<X11View>(parent, options, listener);
    if (view->window() == 0)
        return nullptr;
    return view;
}

void Platform::setModalShown(bool shown) {
    X11View::setModalShown(shown);
}

void Platform::simulateAppActivation(bool active) {
    // Sent to each window of ours and taken back through the same translation as real focus.
    Display& x = Display::get();
    ::Display* d = x.handle();
    if (d == nullptr)
        return;
    for (const ::Window window : x.topLevels()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = x.atom(kActivationMessage);
        event.xclient.format = 32;
        event.xclient.data.l[0] = active ? 1 : 0;
        XSendEvent(d, window, False, NoEventMask, &event);
    }
    XFlush(d);
}

const char* cursorName(morvel::Cursor cursor) {
    return kCursors[cursorIndex(cursor)].name;
}

::Cursor nativeCursor(morvel::Cursor cursor) {
    static std::array<::Cursor, kCursors.size()> made{};
    static ::Display* madeFor = nullptr;
    ::Display* d = Display::get().handle();
    if (d == nullptr)
        return 0;
    if (madeFor != d) {
        made.fill(0);
        madeFor = d;
    }
    const std::size_t i = cursorIndex(cursor);
    if (made[i] == 0) {
        ::Cursor c = XcursorLibraryLoadCursor(d, kCursors[i].name);
        if (c == 0)
            c = XCreateFontCursor(d, kCursors[i].fontShape);
        // Named, so that other clients (and tests) can tell which cursor is shown.
        int eventBase = 0, errorBase = 0;
        if (c != 0 && XFixesQueryExtension(d, &eventBase, &errorBase))
            XFixesSetCursorName(d, c, kCursors[i].name);
        made[i] = c;
    }
    return made[i];
}

}  // namespace morvel::x11
