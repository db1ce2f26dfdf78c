// The X11 view: construction, window operations and frame scheduling. Event translation is
// in X11ViewInput.cpp, file drops in X11ViewDrop.cpp.
#include "framework/gui/x11/X11View.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/core/Unicode.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/internal/InputContext.h"
#include "framework/gui/x11/internal/SelectionText.h"
#include "framework/gui/x11/internal/ViewBackend.h"
#include "framework/system/Logger.h"

namespace morvel::x11 {

namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | VisibilityChangeMask | FocusChangeMask | KeyPressMask |
                            KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | PropertyChangeMask;
// Until the map: each of our own property writes while the window is made would come back as
// an event, and only the window manager's, which start at the map, matter.
constexpr long kEventMaskBeforeMap = kEventMask & ~PropertyChangeMask;
// The native level of a floating window (the counterpart of the platform's floating level).
constexpr std::int64_t kFloatingLevel = 3;
constexpr long kNetWmStateRemove = 0, kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;
// Motif hints: the decorations field is valid; no decorations.
constexpr unsigned long kMotifHintsDecorations = 2;

bool gAppActive = false;
bool gPanelShown = false;
bool gModalShown = false;

const char* windowTypeName(bool popup, WindowKind kind, bool ownedOrModal) {
    // A tooltip is a pop-up too; its own type lets compositors treat it as one.
    if (kind == WindowKind::tooltip)
        return "_NET_WM_WINDOW_TYPE_TOOLTIP";
    if (popup)
        return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    switch (kind) {
        case WindowKind::dialog:
            return "_NET_WM_WINDOW_TYPE_DIALOG";
        case WindowKind::splash:
            return "_NET_WM_WINDOW_TYPE_SPLASH";
        case WindowKind::tooltip:
            return "_NET_WM_WINDOW_TYPE_TOOLTIP";
        case WindowKind::normal:
            break;
    }
    return ownedOrModal ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL";
}

int toPixels(float points, float scale) {
    const double pixels = std::ceil(double(points) * double(scale));
    return int(std::clamp(pixels, 1.0, 32767.0));
}

}  // namespace

bool X11View::isAppActive() {
    return gAppActive;
}

X11View::X11View(::Window parent, const WindowOptions& options, NativeViewListener* listener)
    : listener_(listener), parent_(parent), isChild_(parent != 0), xdnd_(0) {
    Display& x = Display::get();
    d_ = x.handle();
    if (d_ == nullptr)
        return;
    isPopup_ = !isChild_ && options.popup;
    titled_ = !isChild_ && !options.popup && options.titleBar;
    const bool titleLess = !options.popup && !options.titleBar;
    borderless_ = !isChild_ && (titleLess || options.popup);
    resizable_ = options.resizable;
    kind_ = options.kind;
    modal_ = !isChild_ && !isPopup_ && options.modal;
    transparent_ = options.transparent;
    background_ = options.background;
    minWidth_ = options.minWidth;
    minHeight_ = options.minHeight;
    xdnd_ = XdndTarget(std::uint32_t(x.atom("text/uri-list")));

    const float s = scale();
    pixelWidth_ = toPixels(options.width, s);
    pixelHeight_ = toPixels(options.height, s);

    // A see-through window needs a visual with alpha, and its own colour map.
    XVisualInfo info{};
    visual_ = DefaultVisual(d_, x.screen());
    depth_ = DefaultDepth(d_, x.screen());
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBitGravity | CWBackPixmap | CWBorderPixel;
    if (transparent_ && XMatchVisualInfo(d_, x.screen(), 32, TrueColor, &info)) {
        visual_ = info.visual;
        depth_ = 32;
        colormap_ = XCreateColormap(d_, x.root(), visual_, AllocNone);
        attributes.colormap = colormap_;
        mask |= CWColormap;
    }
    attributes.event_mask = kEventMaskBeforeMap;
    attributes.bit_gravity = NorthWestGravity;
    attributes.background_pixmap = None;  // no flash of a background before the first frame
    attributes.border_pixel = 0;
    if (isPopup_) {
        attributes.override_redirect = True;
        attributes.save_under = True;
        mask |= CWOverrideRedirect | CWSaveUnder;
    }

    // Centred on the primary monitor unless placed; desktop coordinates start at its origin.
    const Point<int> origin = desktopOrigin();
    if (!isChild_ && (std::isnan(options.x) || std::isnan(options.y))) {
        const Rectangle<int> monitor = monitorAt(origin);
        rootX_ = monitor.x + (monitor.width - pixelWidth_) / 2;
        rootY_ = monitor.y + (monitor.height - pixelHeight_) / 2;
    } else if (!isChild_) {
        rootX_ = origin.x + int(std::lround(double(options.x) * s));
        rootY_ = origin.y + int(std::lround(double(options.y) * s));
    }

    const std::uint64_t errors = x.errorCount();
    window_ = XCreateWindow(d_, isChild_ ? parent : x.root(), isChild_ ? 0 : rootX_, isChild_ ? 0 : rootY_,
                            unsigned(pixelWidth_), unsigned(pixelHeight_), 0, depth_, InputOutput, visual_, mask,
                            &attributes);
    // A parent that is no window (or went away) refuses the child: asked at once. The root
    // takes a window of its own screen's visuals, so a top-level window costs no round trip.
    if (isChild_) {
        XSync(d_, False);
        if (x.errorCount() != errors) {
            window_ = 0;
            return;
        }
    }
    x.setOwner(window_, this);
    if (const auto ms = xsettingInteger("Net/DoubleClickTime"); ms && *ms > 0)
        clicks_.setDoubleClickMs(std::uint32_t(*ms));

    // XInput 2 gives the pointer's smooth-scroll valuators; its device events then replace the
    // core button and motion events of the window.
    if (x.xinput2Opcode() != 0) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_Motion);
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(d_, window_, &mask, 1);
    }

    if (options.ignoresMouse) {
        // An empty input shape: clicks reach whatever is below.
        const XserverRegion empty = XFixesCreateRegion(d_, nullptr, 0);
        XFixesSetWindowShapeRegion(d_, window_, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(d_, empty);
    }

    // Every window takes file drops.
    const long version = kXdndVersion;
    XChangeProperty(d_, window_, x.atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);

    if (!isChild_) {
        // With the ping, a window manager tells a hung application from a busy one.
        Atom protocols[] = {x.atom("WM_DELETE_WINDOW"), x.atom("_NET_WM_PING")};
        XSetWMProtocols(d_, window_, protocols, 2);
        const long pid = getpid();
        XChangeProperty(d_, window_, x.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
            XSetWMClientMachine(d_, window_, &machine);
        }
        // The program's name until the application names itself.
        XClassHint hint;
        std::string instance = program_invocation_short_name;
        std::string className = instance;
        if (!className.empty())
            className[0] = char(std::toupper(static_cast<unsigned char>(className[0])));
        hint.res_name = instance.data();
        hint.res_class = className.data();
        XSetClassHint(d_, window_, &hint);
        setWindowType();
        if (modal_)
            setWmStateProperty();
        writeTitle(options.title);
        setNormalHints();
        if (borderless_)
            setMotifDecorations(false);
        XWMHints wm{};
        wm.flags = InputHint | StateHint;
        wm.input = True;
        wm.initial_state = NormalState;
        XSetWMHints(d_, window_, &wm);
        x.addTopLevel(window_);
    }

    backend_ = ViewBackend::create(options.surface, {window_, visual_, depth_});
    pacer_ = std::make_unique<FramePacer>([this] { tick(); });
    // A top-level window's first frame is put with its map, unpaced: its monitor's refresh
    // rate (two round trips) is asked for after that.
    if (isChild_)
        updateMonitor();
    applyTransparency();
    // Raised at least to the level of the given view's window.
    if (options.parentView != nullptr && !isChild_ && !isPopup_)
        if (const auto* above =
                dynamic_cast<X11View*>(x.getOwner(::Window(reinterpret_cast<std::uintptr_t>(options.parentView))));
            above != nullptr && above->queryNativeState().floating) {
            floating_ = true;
            setWmStateProperty();
        }
    XFlush(d_);
    handleResize();
}

X11View::~X11View() {
    if (d_ == nullptr || window_ == 0)
        return;
    releaseGrab();
    Display& x = Display::get();
    pacer_.reset();
    backend_.reset();
    input_.reset();
    if (x.handle() != nullptr) {
        x.setOwner(window_, nullptr);
        x.removeTopLevel(window_);
        XDestroyWindow(d_, window_);
        if (colormap_ != 0)
            XFreeColormap(d_, colormap_);
        XFlush(d_);
    }
}

InputContext& X11View::inputContext() {
    // Made at the first key, given the focus the window has: its set-up costs round trips
    // that a new window's first frame need not wait for.
    if (input_ == nullptr) {
        input_ = std::make_unique<InputContext>(d_, window_);
        if (input_->filterEvents() != 0)
            XSelectInput(d_, window_, eventMask());
        if (focused_)
            input_->setFocus(true);
    }
    return *input_;
}

// ---- Geometry ----

void* X11View::nativeHandle() const {
    return reinterpret_cast<void*>(std::uintptr_t(window_));
}

float X11View::scale() const {
    if (scaleOverride_ > 0)
        return scaleOverride_;
    return desktopScale();
}

float X11View::width() const {
    return float(pixelWidth_) / scale();
}

float X11View::height() const {
    return float(pixelHeight_) / scale();
}

void X11View::setSize(float w, float h) {
    if (window_ == 0)
        return;
    const float s = scale();
    // A fixed size is the new one before the window manager sees the request.
    setNormalHints(toPixels(w, s), toPixels(h, s));
    XResizeWindow(d_, window_, unsigned(toPixels(w, s)), unsigned(toPixels(h, s)));
    XFlush(d_);
}

void X11View::setMinSize(float w, float h) {
    minWidth_ = w;
    minHeight_ = h;
    if (setNormalHints())
        XFlush(d_);
}

void X11View::setResizable(bool resizable) {
    if (!titled_ && !borderless_)
        return;
    if (isPopup_ || resizable_ == resizable)
        return;
    resizable_ = resizable;
    if (setNormalHints())
        XFlush(d_);
}

void X11View::setAspectRatio(float ratio) {
    aspect_ = ratio > 0 && std::isfinite(ratio) ? ratio : 0.0f;
    if (setNormalHints())
        XFlush(d_);
}

bool X11View::setNormalHints() {
    return setNormalHints(pixelWidth_, pixelHeight_);
}

bool X11View::setNormalHints(int pixelWidth, int pixelHeight) {
    if (window_ == 0 || isChild_)
        return false;
    XSizeHints hints{};
    // A position given by us is the content's top-left: StaticGravity.
    hints.flags = PWinGravity | PPosition | USPosition;
    hints.win_gravity = StaticGravity;
    hints.x = rootX_;
    hints.y = rootY_;
    const float s = scale();
    if (!resizable_) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = pixelWidth;
        hints.min_height = hints.max_height = pixelHeight;
    } else if (minWidth_ > 0 || minHeight_ > 0) {
        hints.flags |= PMinSize;
        hints.min_width = minWidth_ > 0 ? toPixels(minWidth_, s) : 1;
        hints.min_height = minHeight_ > 0 ? toPixels(minHeight_, s) : 1;
    }
    if (aspect_ > 0) {
        // The ratio as a fraction of integers.
        constexpr int kDenominator = 10000;
        hints.flags |= PAspect;
        hints.min_aspect.x = hints.max_aspect.x = int(std::lround(double(aspect_) * kDenominator));
        hints.min_aspect.y = hints.max_aspect.y = kDenominator;
    }
    // Only we write them: the same hints again would tell the window manager nothing. (Both
    // are zeroed before their fields are set, padding included.)
    if (writtenHints_ && std::memcmp(&*writtenHints_, &hints, sizeof hints) == 0)
        return false;
    XSetWMNormalHints(d_, window_, &hints);
    writtenHints_ = hints;
    return true;
}

void X11View::setMotifDecorations(bool decorated) {
    // flags, functions, decorations, input mode, status
    const unsigned long hints[5] = {kMotifHintsDecorations, 0, decorated ? 1ul : 0ul, 0, 0};
    const Atom atom = Display::get().atom("_MOTIF_WM_HINTS");
    XChangeProperty(d_, window_, atom, atom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
}

void X11View::setTitle(const std::string& title) {
    if (window_ == 0 || isChild_)
        return;
    writeTitle(title);
    XFlush(d_);
}

void X11View::writeTitle(const std::string& title) {
    Display& x = Display::get();
    const std::string utf8 = unicode::toValidUTF8(title);
    XChangeProperty(d_, window_, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    // The ICCCM name for older window managers: Latin-1.
    const std::string latin1 = utf8ToLatin1(utf8);
    XChangeProperty(d_, window_, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
}

Point<float> X11View::position() const {
    if (window_ == 0 || isChild_)
        return {};
    const Point<int> origin = desktopOrigin();
    const float s = scale();
    return {float(rootX_ - origin.x) / s, float(rootY_ - origin.y) / s};
}

void X11View::setPosition(float x, float y) {
    if (window_ == 0 || isChild_)
        return;
    const Point<int> origin = desktopOrigin();
    const float s = scale();
    rootX_ = origin.x + int(std::lround(double(x) * s));
    rootY_ = origin.y + int(std::lround(double(y) * s));
    setNormalHints();
    XMoveWindow(d_, window_, rootX_, rootY_);
    XFlush(d_);
}

void X11View::setScaleOverride(float value) {
    scaleOverride_ = std::max(value, 0.0f);
    handleResize();
}

// ---- Window state ----

bool X11View::isVisibleOnScreen() const {
    return window_ != 0 && mapped_ && !obscured_ && !minimised_;
}

void X11View::show() {
    if (window_ == 0)
        return;
    if (isChild_) {
        map(false);
    } else if (isVisibleOnScreen()) {
        if (isPopup_)
            XRaiseWindow(d_, window_);
        else
            focus();
    } else {
        showPending_ = true;
    }
    frameRequested_ = true;
    updatePacer();
    scheduleSyncFrame();
    XFlush(d_);
}

void X11View::setMinimised(bool minimised) {
    if (window_ == 0 || isChild_)
        return;
    if (minimised) {
        // A later ask wins over a focus still waiting for the map: taken then, it would bring
        // the window back.
        focusWanted_ = false;
        XIconifyWindow(d_, window_, Display::get().screen());
    } else {
        map(false);
        sendToWindowManager(Display::get().atom("_NET_ACTIVE_WINDOW"), kSourceApplication, CurrentTime);
    }
    XFlush(d_);
}

bool X11View::isMinimised() const {
    return minimised_;
}

void X11View::setFullScreen(bool fullScreen) {
    if (window_ == 0 || isChild_ || isPopup_)
        return;
    Display& x = Display::get();
    if (titled_) {
        if (fullScreen == netFullScreen_)
            return;
        netFullScreen_ = fullScreen;
        sendWmState(fullScreen, x.atom("_NET_WM_STATE_FULLSCREEN"));
        XFlush(d_);
        return;
    }
    if (fullScreen == fakeFullScreen_)
        return;
    fakeFullScreen_ = fullScreen;
    if (fullScreen) {
        savedFrame_ = {short(rootX_), short(rootY_), static_cast<unsigned short>(pixelWidth_),
                       static_cast<unsigned short>(pixelHeight_)};
        const Rectangle<int> monitor = monitorAt({rootX_ + pixelWidth_ / 2, rootY_ + pixelHeight_ / 2});
        rootX_ = monitor.x;
        rootY_ = monitor.y;
        setNormalHints(monitor.width, monitor.height);
        XMoveResizeWindow(d_, window_, monitor.x, monitor.y, unsigned(monitor.width), unsigned(monitor.height));
        XRaiseWindow(d_, window_);
    } else {
        rootX_ = savedFrame_.x;
        rootY_ = savedFrame_.y;
        setNormalHints(savedFrame_.width, savedFrame_.height);
        XMoveResizeWindow(d_, window_, savedFrame_.x, savedFrame_.y, savedFrame_.width, savedFrame_.height);
    }
    applyLevel();
    XFlush(d_);
}

bool X11View::isFullScreen() const {
    return titled_ ? netFullScreen_ : fakeFullScreen_;
}

void X11View::close() {
    showPending_ = false;
    focusWanted_ = false;
    releaseGrab();
    if (window_ != 0) {
        if (isChild_)
            XUnmapWindow(d_, window_);
        else
            XWithdrawWindow(d_, window_, Display::get().screen());
        XFlush(d_);
    }
    if (pacer_)
        pacer_->stop();
}

void X11View::focus() {
    if (window_ == 0 || isPopup_)
        return;
    // Asked before the map has been drawn or seen (a window shown and brought to the front at
    // once): taken when it is.
    if (showPending_ || !mapped_) {
        focusWanted_ = true;
        return;
    }
    focusWanted_ = false;
    if (!isChild_) {
        XRaiseWindow(d_, window_);
        sendToWindowManager(Display::get().atom("_NET_ACTIVE_WINDOW"), kSourceApplication, CurrentTime);
    }
    // Only a viewable window can take the focus; the request before mapping is an error. A
    // mapped window of the root is viewable, which spares a new window's map a round trip.
    XWindowAttributes attributes{};
    if ((!isChild_ && !reparented_) ||
        (XGetWindowAttributes(d_, window_, &attributes) && attributes.map_state == IsViewable))
        XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
    XFlush(d_);
}

void X11View::sendToWindowManager(Atom type, long d0, long d1, long d2, long d3, long d4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    event.xclient.data.l[3] = d3;
    event.xclient.data.l[4] = d4;
    XSendEvent(d_, Display::get().root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11View::sendWmState(bool add, Atom first, Atom second) {
    // A window manager reads the property when the window is mapped, and the client message
    // while it is: both are kept in step.
    sendToWindowManager(Display::get().atom("_NET_WM_STATE"), add ? kNetWmStateAdd : kNetWmStateRemove, long(first),
                        long(second), kSourceApplication);
    if (!mapped_)
        setWmStateProperty();
}

void X11View::setWmStateProperty() {
    Display& x = Display::get();
    std::vector<Atom> states;
    if (floating_)
        states.push_back(x.atom("_NET_WM_STATE_ABOVE"));
    if (netFullScreen_)
        states.push_back(x.atom("_NET_WM_STATE_FULLSCREEN"));
    if (modal_)
        states.push_back(x.atom("_NET_WM_STATE_MODAL"));
    XChangeProperty(d_, window_, x.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
}

void X11View::setLevel(WindowLevel level) {
    level_ = level;
    applyLevel();
}

void X11View::applyLevel() {
    if (window_ == 0 || isChild_ || isPopup_)
        return;
    const bool floating =
        !gPanelShown && !gModalShown &&
        (level_ == WindowLevel::onTop || (level_ == WindowLevel::onTopWhileActive && gAppActive) || fakeFullScreen_);
    if (floating == floating_)
        return;
    floating_ = floating;
    sendWmState(floating, Display::get().atom("_NET_WM_STATE_ABOVE"));
    if (!floating && level_ == WindowLevel::onTopWhileActive && mapped_ && ownerWindow_ != 0) {
        // Dropped just above the owner rather than to the bottom of the stack.
        XWindowChanges changes{};
        changes.sibling = ownerWindow_;
        changes.stack_mode = Above;
        XReconfigureWMWindow(d_, window_, Display::get().screen(), CWSibling | CWStackMode, &changes);
    }
    XFlush(d_);
}

void X11View::setAppActive(bool active) {
    if (gAppActive == active)
        return;
    gAppActive = active;
    for (const ::Window window : Display::get().topLevels())
        if (auto* view = dynamic_cast<X11View*>(Display::get().getOwner(window))) {
            view->applyLevel();
            // Pop-ups go with the application, as menus do.
            if (!active && view->isPopup_ && view->mapped_)
                XUnmapWindow(view->d_, view->window_);
        }
}

void X11View::setPanelShown(bool shown) {
    if (gPanelShown == shown)
        return;
    gPanelShown = shown;
    applyLevels();
}

void X11View::setModalShown(bool shown) {
    if (gModalShown == shown)
        return;
    gModalShown = shown;
    applyLevels();
}

void X11View::applyLevels() {
    for (const ::Window window : Display::get().topLevels())
        if (auto* view = dynamic_cast<X11View*>(Display::get().getOwner(window)))
            view->applyLevel();
}

void X11View::setOwner(NativeView* owner) {
    ownerHandle_ = owner != nullptr ? owner->nativeHandle() : nullptr;
    const ::Window previous = ownerWindow_;
    ownerWindow_ = ::Window(reinterpret_cast<std::uintptr_t>(ownerHandle_));
    if (window_ == 0 || isChild_)
        return;
    if (ownerWindow_ != 0)
        XSetTransientForHint(d_, window_, ownerWindow_);
    else
        XDeleteProperty(d_, window_, XA_WM_TRANSIENT_FOR);
    if ((previous != 0) != (ownerWindow_ != 0))
        setWindowType();
    XFlush(d_);
}

void X11View::setModal(bool modal) {
    if (window_ == 0 || isChild_)
        return;
    if (isPopup_) {
        // A modal pop-up holds the pointer and the keyboard (it never takes the focus).
        grabWanted_ = modal;
        if (modal && mapped_)
            grabInput();
        else if (!modal)
            releaseGrab();
        return;
    }
    if (modal == modal_)
        return;
    modal_ = modal;
    setWindowType();
    sendWmState(modal, Display::get().atom("_NET_WM_STATE_MODAL"));
    XFlush(d_);
}

void X11View::grabInput() {
    if (grabbed_ || window_ == 0 || Display::get().handle() == nullptr)
        return;
    constexpr unsigned kPointerEvents =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    const int pointer =
        XGrabPointer(d_, window_, True, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    const int keyboard =
        pointer == GrabSuccess ? XGrabKeyboard(d_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) : pointer;
    if (pointer == GrabSuccess && keyboard == GrabSuccess) {
        grabbed_ = true;
    } else {
        if (pointer == GrabSuccess)
            XUngrabPointer(d_, CurrentTime);
        Logger::writeToLog(
            "X11: the server refused the menu's pointer and keyboard grab (another client holds "
            "one); the menu stays open without it");
    }
    XFlush(d_);
}

void X11View::releaseGrab() {
    grabWanted_ = false;
    if (!grabbed_)
        return;
    grabbed_ = false;
    if (Display::get().handle() != nullptr) {
        XUngrabKeyboard(d_, CurrentTime);
        XUngrabPointer(d_, CurrentTime);
        XFlush(d_);
    }
}

void X11View::setWindowType() {
    Display& x = Display::get();
    const Atom atom = x.atom(windowTypeName(isPopup_, kind_, ownerWindow_ != 0 || modal_));
    XChangeProperty(d_, window_, x.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atom), 1);
}

void X11View::setShape(const std::vector<Rectangle<int>>& pixels) {
    if (window_ == 0)
        return;
    if (pixels.empty()) {
        XShapeCombineMask(d_, window_, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rectangles;
        rectangles.reserve(pixels.size());
        for (const Rectangle<int>& r : pixels)
            rectangles.push_back({short(r.x), short(r.y), (unsigned short)(r.width), (unsigned short)(r.height)});
        XShapeCombineRectangles(d_, window_, ShapeBounding, 0, 0, rectangles.data(), int(rectangles.size()), ShapeSet,
                                YXBanded);
    }
    XFlush(d_);
}

void X11View::setTransparent(bool transparent) {
    if (transparent == transparent_)
        return;
    transparent_ = transparent;
    applyTransparency();
}

void X11View::applyTransparency() {
    if (backend_ != nullptr) {
        // Only a depth-32 visual can show it; others present opaque.
        backend_->setTransparent(transparent_ && depth_ == 32);
        backend_->setBackground(transparent_ ? 0 : background_);
    }
    frameRequested_ = true;
    updatePacer();
}

void X11View::setAlpha(float alpha) {
    if (window_ == 0 || isChild_)
        return;
    alpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f;
    const Atom atom = Display::get().atom("_NET_WM_WINDOW_OPACITY");
    if (alpha_ >= 1.0f) {
        // A window that never had the property (a new one) has nothing to delete.
        if (!opacityWritten_)
            return;
        XDeleteProperty(d_, window_, atom);
        opacityWritten_ = false;
    } else {
        const unsigned long opacity = static_cast<unsigned long>(std::lround(double(alpha_) * 0xFFFFFFFFu));
        XChangeProperty(d_, window_, atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&opacity), 1);
        opacityWritten_ = true;
    }
    XFlush(d_);
}

NativeWindowState X11View::queryNativeState() const {
    NativeWindowState state;
    if (window_ == 0 || isChild_)
        return state;
    state.hasWindow = true;
    state.level = isPopup_ || floating_ ? kFloatingLevel : 0;
    state.floating = state.level > 0;
    state.opaque = (!transparent_ || depth_ != 32) && (backend_ == nullptr || backend_->isOpaque());
    state.alpha = alpha_;
    state.owner = ownerHandle_;
    return state;
}

void X11View::setCursor(Cursor cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    if (cursorInside_ && window_ != 0 && hoverEdges_ == 0) {
        XDefineCursor(d_, window_, nativeCursor(cursor_));
        XFlush(d_);
    }
}

void X11View::updateMonitor() {
    if (window_ == 0 || pacer_ == nullptr)
        return;
    pacer_->setRefreshRate(refreshRateAt({rootX_ + pixelWidth_ / 2, rootY_ + pixelHeight_ / 2}));
}

// ---- Surfaces ----

NativeSurface X11View::surface() const {
    return backend_ != nullptr ? backend_->surface() : NativeSurface::software;
}

bool X11View::supportsSurface(NativeSurface) const {
    return true;
}

void X11View::setSurface(NativeSurface s) {
    if (inRender_) {
        surfaceChangePending_ = true;
        pendingSurface_ = s;
        return;
    }
    if (window_ == 0 || (backend_ != nullptr && backend_->surface() == s))
        return;
    backend_.reset();
    backend_ = ViewBackend::create(s, {window_, visual_, depth_});
    if (backend_ != nullptr)
        backend_->viewChanged();
    applyTransparency();
}

NativeFramePresenter* X11View::framePresenter() {
    return backend_ != nullptr ? backend_->presenter() : nullptr;
}

double X11View::lastSwapSeconds() const {
    return backend_ != nullptr ? backend_->lastSwapSeconds() : 0.0;
}

void X11View::makeCurrent() {
    if (backend_ != nullptr)
        backend_->makeCurrent();
}

void* X11View::glProcAddress(const char* name) const {
    return backend_ != nullptr ? backend_->glProc(name) : nullptr;
}

// ---- Frames ----

void X11View::setContinuousFrames(bool continuous) {
    continuousFrames_ = continuous;
    updatePacer();
}

void X11View::requestFrame() {
    frameRequested_ = true;
    updatePacer();
}

void X11View::updatePacer() {
    if (pacer_ == nullptr)
        return;
    if (showPending_ || ((continuousFrames_ || frameRequested_) && isVisibleOnScreen()))
        pacer_->start();
    else
        pacer_->stop();
}

void X11View::tick() {
    if (showPending_) {
        flushSyncFrame();
        return;
    }
    if (!isVisibleOnScreen()) {
        pacer_->stop();
        return;
    }
    if (continuousFrames_ || frameRequested_) {
        idleTicks_ = 0;
        if (skipNextTick_) {
            skipNextTick_ = false;
            return;
        }
        render(false);
        skipNextTick_ = backend_ != nullptr && backend_->frameWaitedForDisplay();
        return;
    }
    // Thirty idle ticks ride out a pause between frames; the 31st stops the timer.
    if (++idleTicks_ > 30) {
        idleTicks_ = 0;
        pacer_->stop();
    }
}

void X11View::render(bool synchronous) {
    if (backend_ == nullptr || window_ == 0 || inRender_)
        return;
    inRender_ = true;
    frameRequested_ = false;
    const std::weak_ptr<int> alive = alive_;
    backend_->beginFrame(synchronous);
    if (listener_ != nullptr)
        listener_->onFrame();
    if (alive.expired())
        return;
    backend_->endFrame();
    inRender_ = false;
    if (surfaceChangePending_) {
        surfaceChangePending_ = false;
        setSurface(pendingSurface_);
    }
}

bool X11View::renderNow() {
    if (backend_ == nullptr || window_ == 0 || inRender_)
        return false;
    render(true);
    return true;
}

void X11View::scheduleSyncFrame() {
    if (syncFrameScheduled_)
        return;
    syncFrameScheduled_ = true;
    const std::weak_ptr<int> alive = alive_;
    Display::get().callBeforeWait([this, alive] {
        if (!alive.expired())
            flushSyncFrame();
    });
}

long X11View::eventMask() const {
    return (mappedOnce_ ? kEventMask : kEventMaskBeforeMap) | (input_ != nullptr ? input_->filterEvents() : 0);
}

void X11View::map(bool raised) {
    if (!mappedOnce_) {
        mappedOnce_ = true;
        XSelectInput(d_, window_, eventMask());
    }
    if (raised)
        XMapRaised(d_, window_);
    else
        XMapWindow(d_, window_);
}

void X11View::flushSyncFrame() {
    syncFrameScheduled_ = false;
    if (showPending_ && window_ != 0) {
        showPending_ = false;
        // Drawn before the map, so that the window never appears empty, and put right after
        // it: a put before the map is lost, and the exposures the map makes need none again.
        if (backend_ != nullptr)
            backend_->holdPresents();
        render(true);
        map(isPopup_);
        if (backend_ != nullptr)
            backend_->releasePresents();
        if (focusWanted_ && mapped_)
            focus();
        XFlush(d_);
        updateMonitor();
    } else if (isVisibleOnScreen() && (frameRequested_ || continuousFrames_) && backend_ != nullptr) {
        render(true);
    }
    updatePacer();
}

void X11View::handleResize() {
    if (backend_ != nullptr)
        backend_->viewChanged();
    const float w = width(), h = height(), s = scale();
    if (w != lastWidth_ || h != lastHeight_ || s != lastScale_) {
        lastWidth_ = w;
        lastHeight_ = h;
        lastScale_ = s;
        const std::weak_ptr<int> alive = alive_;
        if (listener_ != nullptr)
            listener_->onResize(w, h, s);
        if (alive.expired())
            return;
    }
    if (window_ == 0)
        return;
    // Each size change is drawn at once, so the content keeps up with a dragged edge.
    if (isVisibleOnScreen() && backend_ != nullptr && !inRender_) {
        render(true);
        updatePacer();
    } else {
        frameRequested_ = true;
        updatePacer();
        scheduleSyncFrame();
    }
}

void X11View::handleExposed(unsigned long serial, std::span<const Rectangle<int>> areas) {
    if (isVisibleOnScreen() && backend_ != nullptr) {
        backend_->viewChanged();
        // A presenter puts the exposed areas back from the frame it keeps, or a whole put on
        // its way covers them: no frame to ask for, which would put the whole window again.
        NativeFramePresenter* presenter = backend_->presenter();
        if (backend_->losesHiddenFrames()) {
            if (listener_ != nullptr)
                listener_->onResize(width(), height(), scale());
            frameRequested_ = true;
        } else if (presenter == nullptr) {
            frameRequested_ = true;
        } else if (!backend_->repaintsExposureOf(serial)) {
            if (!areas.empty())
                backend_->presentExposed(areas);
            else
                presenter->presentAgain();
        }
    }
    updatePacer();
}

}  // namespace morvel::x11
