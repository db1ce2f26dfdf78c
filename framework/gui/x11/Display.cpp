#include "framework/gui/x11/Display.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include "framework/gui/x11/internal/ShmSegments.h"
#include "framework/system/Logger.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/linux/LinuxNativeLoop.h"

namespace morvel::x11 {

namespace {

bool gBackground = false;

using Clock = std::chrono::steady_clock;

constexpr auto kDesktopReadInterval = std::chrono::milliseconds(1);

// What a new window's set-up, its first focus and the desktop's facts name: interned together
// at the connection's start, one round trip in place of one each.
constexpr const char* kStartAtoms[] = {
    "MANAGER",
    "_XSETTINGS_SETTINGS",
    "_NET_CURRENT_DESKTOP",
    "_NET_WORKAREA",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "text/uri-list",
    "XdndAware",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_PING",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_MOTIF_WM_HINTS",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_ICON",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_MODAL",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_ACTIVE_WINDOW",
    "WM_STATE",
};

}  // namespace

Display& Display::get() {
    static Display display;
    return display;
}

void Display::setBackground(bool background) {
    gBackground = background;
}

bool Display::isBackground() {
    return gBackground;
}

::Display* Display::handle() {
    if (display_ == nullptr && !triedToOpen_ && !gBackground)
        open();
    return lost_ ? nullptr : display_;
}

bool Display::open() {
    triedToOpen_ = true;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        Logger::writeToLog("X11: cannot open the display " + std::string(name));
        return false;
    }
    lost_ = false;
    ++openings_;
    XSetErrorHandler(&Display::onError);
    XSetIOErrorHandler(&Display::onIoError);
    XSetIOErrorExitHandler(display_, &Display::onIoErrorExit, this);
    ownerContext_ = XUniqueContext();

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    helper_ = XCreateWindow(display_, root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWOverrideRedirect | CWEventMask, &attributes);

    int opcode = 0, event = 0, error = 0, major = 2, minor = 1;
    if (XQueryExtension(display_, "XInputExtension", &opcode, &event, &error) &&
        XIQueryVersion(display_, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1)))
        xinput2Opcode_ = opcode;

    // A held key is then a run of presses and one release, not release-press pairs: the
    // setting is the connection's.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    // The modifiers follow the server's state events, so that a window taking the focus knows
    // them without asking (a window manager's Alt+Tab takes the release of Alt).
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    XkbStateRec state{};
    if (XkbQueryExtension(display_, &xkbOpcode, &xkbEventBase_, &xkbError, &xkbMajor, &xkbMinor) &&
        XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask, XkbModifierStateMask) &&
        XkbGetState(display_, XkbUseCoreKbd, &state) == Success)
        modifierState_ = state.mods;
    else
        xkbEventBase_ = -1;
    // What changes the desktop's facts: the root's size, RandR's screens, a new settings
    // manager (announced on the root).
    XSelectInput(display_, root(), StructureNotifyMask);
    int randrError = 0;
    if (XRRQueryExtension(display_, &randrEventBase_, &randrError))
        XRRSelectInput(display_, root(), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        randrEventBase_ = -1;
    internStartAtoms();
    managerAtom_ = atom("MANAGER");
    ++desktopGeneration_;

    auto& loop = platform::LinuxNativeLoop::getInstance();
    watch_ = loop.addWatch(ConnectionNumber(display_), POLLIN, [this](short) { dispatchPending(); });
    loop.setBeforeWaitHook([this] {
        if (display_ != nullptr && !lost_)
            dispatchPending();
        // What these run may queue more for the next wait, or events: drained once more.
        for (auto& function : std::exchange(beforeWait_, {}))
            function();
        if (display_ != nullptr && !lost_) {
            dispatchPending();
            XFlush(display_);
        }
    });
    return true;
}

void Display::close() {
    if (display_ == nullptr) {
        triedToOpen_ = false;
        return;
    }
    auto& loop = platform::LinuxNativeLoop::getInstance();
    loop.removeWatch(watch_);
    loop.setBeforeWaitHook({});
    dropSpareShmSegments();
    // A lost connection is still closed: that frees Xlib's side of it.
    if (!lost_)
        XDestroyWindow(display_, helper_);
    XCloseDisplay(display_);
    display_ = nullptr;
    helper_ = 0;
    watch_ = 0;
    xinput2Opcode_ = 0;
    randrEventBase_ = -1;
    xkbEventBase_ = -1;
    modifierState_.reset();
    modifierMap_.clear();
    managerAtom_ = None;
    desktopWindow_ = 0;
    lastDesktopSerial_ = 0;
    ++desktopGeneration_;
    triedToOpen_ = false;
    lost_ = false;
    topLevels_.clear();
    atoms_.clear();
    beforeWait_.clear();
}

::Window Display::root() const {
    return display_ != nullptr ? DefaultRootWindow(display_) : 0;
}

int Display::screen() const {
    return display_ != nullptr ? DefaultScreen(display_) : 0;
}

void Display::internStartAtoms() {
    const std::string screenNumber = std::to_string(screen());
    // Selections named after the screen: the settings manager and the compositing manager.
    std::vector<std::string> names = {"_XSETTINGS_S" + screenNumber, "_NET_WM_CM_S" + screenNumber};
    names.insert(names.end(), std::begin(kStartAtoms), std::end(kStartAtoms));
    std::vector<char*> pointers;
    for (std::string& name : names)
        pointers.push_back(name.data());
    std::vector<Atom> values(names.size(), None);
    // A name the server refused stays None here and is asked for again when used.
    XInternAtoms(display_, pointers.data(), int(pointers.size()), False, values.data());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (values[i] != None)
            atoms_.emplace_back(std::move(names[i]), values[i]);
}

Atom Display::atom(const char* name) {
    for (const auto& [known, value] : atoms_)
        if (known == name)
            return value;
    ::Display* d = handle();
    if (d == nullptr)
        return None;
    const Atom value = XInternAtom(d, name, False);
    atoms_.emplace_back(name, value);
    return value;
}

void Display::setOwner(::Window window, EventTarget* target) {
    if (display_ == nullptr || window == 0)
        return;
    if (target == nullptr)
        XDeleteContext(display_, window, ownerContext_);
    else
        XSaveContext(display_, window, ownerContext_, reinterpret_cast<XPointer>(target));
}

EventTarget* Display::getOwner(::Window window) const {
    XPointer found = nullptr;
    if (display_ == nullptr || XFindContext(display_, window, ownerContext_, &found) != 0)
        return nullptr;
    return reinterpret_cast<EventTarget*>(found);
}

void Display::addTopLevel(::Window window) {
    if (std::find(topLevels_.begin(), topLevels_.end(), window) != topLevels_.end())
        return;
    topLevels_.push_back(window);
    if (decorate_)
        decorate_(window);
}

void Display::removeTopLevel(::Window window) {
    topLevels_.erase(std::remove(topLevels_.begin(), topLevels_.end(), window), topLevels_.end());
}

void Display::setTopLevelDecorator(std::function<void(::Window)> decorate) {
    decorate_ = std::move(decorate);
    if (decorate_)
        for (const ::Window window : std::vector<::Window>(topLevels_))
            decorate_(window);
}

void Display::callBeforeWait(std::function<void()> function) {
    beforeWait_.push_back(std::move(function));
}

std::uint64_t Display::desktopGeneration() {
    if (display_ != nullptr && !lost_) {
        // What has arrived is read, at most once a millisecond (a window's set-up asks many
        // times): XFlush reads also when events are queued already, where XEventsQueued would
        // not. Then every queued event is looked at in order and left where it is: the peek
        // stops at the last one, so it never waits.
        if (const auto now = Clock::now(); now - lastDesktopRead_ >= kDesktopReadInterval) {
            lastDesktopRead_ = now;
            XFlush(display_);
        }
        if (const int queued = XQLength(display_); queued > 0) {
            struct Peek {
                Display* self;
                int left;
                static Bool test(::Display*, XEvent* event, XPointer arg) {
                    auto* peek = reinterpret_cast<Peek*>(arg);
                    peek->self->noteDesktopEvent(*event);
                    return --peek->left == 0 ? True : False;
                }
            };
            Peek peek{this, queued};
            XEvent last;
            XPeekIfEvent(display_, &last, &Peek::test, reinterpret_cast<XPointer>(&peek));
        }
    }
    return desktopGeneration_;
}

void Display::watchDesktopWindow(::Window window) {
    if (window == desktopWindow_ || display_ == nullptr || lost_)
        return;
    desktopWindow_ = window;
    if (window != 0)
        XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
}

bool Display::changesDesktop(const XEvent& event) const {
    if (randrEventBase_ >= 0 &&
        (event.type == randrEventBase_ + RRScreenChangeNotify || event.type == randrEventBase_ + RRNotify))
        return true;
    if (event.xany.window == root())
        return event.type == ConfigureNotify ||
               (event.type == ClientMessage && event.xclient.message_type == managerAtom_);
    return desktopWindow_ != 0 && event.xany.window == desktopWindow_ &&
           (event.type == PropertyNotify || event.type == DestroyNotify);
}

void Display::noteDesktopEvent(const XEvent& event) {
    // An event seen twice (queued, then dispatched) counts once. Events that share a serial
    // came before any request a reader made since, so counting the first is enough.
    if (changesDesktop(event) && (event.xany.serial > lastDesktopSerial_ || lastDesktopSerial_ == 0)) {
        lastDesktopSerial_ = event.xany.serial;
        ++desktopGeneration_;
    }
}

bool Display::noteKeyboardState(const XEvent& event) {
    if (xkbEventBase_ < 0 || event.type != xkbEventBase_)
        return false;
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    if (xkb.any.xkb_type == XkbStateNotify)
        modifierState_ = unsigned(xkb.state.mods);
    return true;
}

unsigned Display::modifierBitOfKeycode(unsigned keycode) {
    if (modifierMap_.empty() && display_ != nullptr && !lost_) {
        if (XModifierKeymap* map = XGetModifierMapping(display_)) {
            keysPerModifier_ = map->max_keypermod;
            modifierMap_.assign(map->modifiermap, map->modifiermap + 8 * keysPerModifier_);
            XFreeModifiermap(map);
        }
    }
    for (std::size_t i = 0; i < modifierMap_.size(); ++i)
        if (modifierMap_[i] != 0 && modifierMap_[i] == keycode)
            return 1u << (i / std::size_t(keysPerModifier_));
    return 0;
}

void Display::dispatch(XEvent& event) {
    if (noteKeyboardState(event))
        return;
    if (event.type == MappingNotify) {
        // A new map: Xlib's keysyms are read again, and ours the next time a modifier is pressed.
        if (event.xmapping.request != MappingPointer)
            modifierMap_.clear();
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (changesDesktop(event)) {
        noteDesktopEvent(event);
        if (event.type == randrEventBase_ + RRScreenChangeNotify)
            XRRUpdateConfiguration(&event);
        return;
    }
    if (event.type == GenericEvent) {
        // XInput 2 device events name their window in their data, read only now.
        if (xinput2Opcode_ == 0 || event.xcookie.extension != xinput2Opcode_ ||
            !XGetEventData(display_, &event.xcookie))
            return;
        const int type = event.xcookie.evtype;
        if (type == XI_Motion || type == XI_ButtonPress || type == XI_ButtonRelease)
            if (EventTarget* target = getOwner(static_cast<const XIDeviceEvent*>(event.xcookie.data)->event))
                target->handleEvent(event);
        // The handler may have closed the connection.
        if (display_ != nullptr)
            XFreeEventData(display_, &event.xcookie);
        return;
    }
    if (EventTarget* target = getOwner(event.xany.window))
        target->handleEvent(event);
}

void Display::dispatchPending() {
    if (modalSort_) {
        // A copy: a handler may open a nested panel, which sets a sorter of its own.
        const auto sort = modalSort_;
        if (display_ != nullptr && !lost_)
            XEventsQueued(display_, QueuedAfterReading);
        dispatchPendingNow(sort);
        return;
    }
    // A handler may close the connection: check it on every turn.
    while (display_ != nullptr && !lost_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        dispatch(event);
    }
}

void Display::dispatchPendingNow(const std::function<Fate(const XEvent&)>& sort) {
    using Sorter = std::function<Fate(const XEvent&)>;
    struct Predicate {
        static Bool test(::Display*, XEvent* event, XPointer arg) {
            return (*reinterpret_cast<const Sorter*>(arg))(*event) == Fate::hold ? False : True;
        }
    };
    const auto arg = reinterpret_cast<XPointer>(const_cast<void*>(static_cast<const void*>(&sort)));
    XEvent event;
    while (display_ != nullptr && !lost_ && XCheckIfEvent(display_, &event, &Predicate::test, arg)) {
        noteDesktopEvent(event);
        noteKeyboardState(event);
        if (sort(event) == Fate::now)
            dispatch(event);
        else if (event.type == GenericEvent && XGetEventData(display_, &event.xcookie))
            XFreeEventData(display_, &event.xcookie);
    }
}

std::function<Display::Fate(const XEvent&)> Display::exchangeModalSorter(std::function<Fate(const XEvent&)> sort) {
    return std::exchange(modalSort_, std::move(sort));
}

bool Display::waitForEvent(const std::function<bool(const XEvent&)>& wanted, XEvent& out, int timeoutMs) {
    ::Display* d = handle();
    if (d == nullptr)
        return false;
    struct Predicate {
        static Bool test(::Display*, XEvent* event, XPointer arg) {
            return (*reinterpret_cast<const std::function<bool(const XEvent&)>*>(arg))(*event) ? True : False;
        }
    };
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XFlush(d);
    while (!lost_) {
        if (XCheckIfEvent(d, &out, &Predicate::test,
                          reinterpret_cast<XPointer>(const_cast<void*>(static_cast<const void*>(&wanted)))))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        if (poll(&fd, 1, int(std::min<long long>(left, 1000))) > 0)
            XEventsQueued(d, QueuedAfterReading);  // reads what arrived, without blocking
    }
    return false;
}

void Display::sync() {
    if (::Display* d = handle())
        XSync(d, False);
}

int Display::onError(::Display*, XErrorEvent* error) {
    Display& self = get();
    ++self.errorCount_;
    self.lastErrorCode_ = error->error_code;
    return 0;
}

void Display::setLostHandler(std::function<void()> handler) {
    onLost_ = std::move(handler);
}

void Display::markLost() {
    if (lost_)
        return;
    lost_ = true;
    // A dead socket reads as ready for ever: watched, it would spin the loop.
    if (watch_ != 0)
        platform::LinuxNativeLoop::getInstance().removeWatch(watch_);
    watch_ = 0;
    // Inside Xlib's handler: the reaction runs after the call that failed has returned.
    if (onLost_)
        MessageLoop::getInstance().callAsync(onLost_);
}

int Display::onIoError(::Display* display) {
    // The handler is the process's: another connection's loss is not ours.
    Display& self = get();
    if (display != self.display_)
        return 0;
    self.markLost();
    Logger::writeToLog("X11: the connection to the display was lost");
    return 0;
}

void Display::onIoErrorExit(::Display*, void* self) {
    // Xlib would exit here; the application carries on without windows instead.
    static_cast<Display*>(self)->markLost();
}

}  // namespace morvel::x11
