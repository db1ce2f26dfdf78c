#pragma once
// The process's one X connection, opened on first need on the message thread. It is watched
// on the message loop, and before every wait the loop flushes it and drains what Xlib has
// already read (poll never sees events queued inside Xlib). Protocol errors are recorded,
// never fatal; a lost connection makes the display read as closed, leaves the loop's watch
// list (its socket would read as ready for ever) and posts the lost handler. With the
// background flag set nothing opens X, so a helper process runs without DISPLAY.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/x11/internal/Xlib.h"

namespace morvel::x11 {

// Receives the events of the X windows it owns.
class EventTarget {
public:
    virtual ~EventTarget() = default;
    virtual void handleEvent(XEvent& event) = 0;
};

class Display {
public:
    static Display& get();

    // Set before anything asks for the connection: nothing opens X afterwards.
    static void setBackground(bool background);
    static bool isBackground();

    // The connection, opened now if need be; null without a display (or in the background).
    ::Display* handle();
    bool isOpen() const { return display_ != nullptr; }
    // The connection when it is open and not lost; never opens one.
    ::Display* openHandle() const { return lost_ ? nullptr : display_; }
    // Connections opened so far: tells this one from an earlier one at the same address.
    std::uint64_t openings() const { return openings_; }
    ::Window root() const;
    int screen() const;
    Atom atom(const char* name);

    // The owner slot of a window: its events go to the target (null clears it).
    void setOwner(::Window window, EventTarget* target);
    EventTarget* getOwner(::Window window) const;

    // An unmapped window of our own: the clipboard's owner and requestor.
    ::Window helperWindow() const { return helper_; }

    // The top-level windows of the application, for the identity properties.
    void addTopLevel(::Window window);
    void removeTopLevel(::Window window);
    const std::vector<::Window>& topLevels() const { return topLevels_; }
    // Runs for each top-level window now and for each one added later (empty clears it).
    void setTopLevelDecorator(std::function<void(::Window)> decorate);

    // Runs once before the loop next waits, after the queued events (synchronous frames).
    void callBeforeWait(std::function<void()> function);

    // Reads what the server sent and dispatches every queued event.
    void dispatchPending();

    // What a nested modal wait does with an event: dispatch it now, keep it queued for the
    // loop once the wait is over, or drop it.
    enum class Fate { now, hold, drop };
    // Reads what the server sent and dispatches the queued events sorted as now, dropping
    // those sorted as drop; the held ones stay queued, in order, for dispatchPending. The
    // sorter runs inside Xlib and must not call it.
    void dispatchPendingNow(const std::function<Fate(const XEvent&)>& sort);
    // While a sorter is set, the loop's own dispatch sorts with it as dispatchPendingNow does,
    // so that a nested modal wait can run the whole message loop. Returns the one it replaces
    // (empty: none), for the wait to put back when it ends.
    std::function<Fate(const XEvent&)> exchangeModalSorter(std::function<Fate(const XEvent&)> sort);
    // Waits at most timeoutMs for an event the predicate takes, removing it from the queue
    // and leaving the others in order; false at the time-out or when the connection is lost.
    bool waitForEvent(const std::function<bool(const XEvent&)>& wanted, XEvent& out, int timeoutMs);

    // The XInput extension's major opcode when the server speaks version 2.1 or later (smooth
    // scrolling), else 0. Its events reach the owner of the window they name.
    int xinput2Opcode() const { return xinput2Opcode_; }

    // The keyboard's modifier bits (an event state's), kept from the server's XKB state events
    // as they come; nothing without XKB, whose server must be asked.
    std::optional<unsigned> modifierState() const { return modifierState_; }
    // The state bit a modifier key changes (0 for none), from the server's modifier map: asked
    // for once and kept until the server announces a new keyboard or modifier map.
    unsigned modifierBitOfKeycode(unsigned keycode);

    // Facts of the desktop (monitors, refresh rates, the settings manager's values) may be
    // kept by their readers while this stays the same. It moves on every event that changes
    // them, whether dispatched, dropped or still queued, and when the connection opens or
    // closes; asking reads what the server sent, without blocking.
    std::uint64_t desktopGeneration();
    // Also counts changes of this window's properties, and its end, as desktop changes (the
    // XSETTINGS manager's window; 0 watches none).
    void watchDesktopWindow(::Window window);

    // Protocol errors so far (every one is also kept as the last).
    std::uint64_t errorCount() const { return errorCount_; }
    int lastErrorCode() const { return lastErrorCode_; }
    // Round trip: errors of earlier requests are counted when it returns.
    void sync();

    // Posted to the message thread when the connection is lost (empty: nothing is).
    void setLostHandler(std::function<void()> handler);

    // Closes the connection (tests; the next handle() opens it again).
    void close();

private:
    Display() = default;
    bool open();
    void dispatch(XEvent& event);
    // True for an XKB state event, taken in.
    bool noteKeyboardState(const XEvent& event);
    bool changesDesktop(const XEvent& event) const;
    void noteDesktopEvent(const XEvent& event);
    void markLost();
    static int onError(::Display* display, XErrorEvent* error);
    static int onIoError(::Display* display);
    static void onIoErrorExit(::Display* display, void* self);

    ::Display* display_ = nullptr;
    bool triedToOpen_ = false;
    bool lost_ = false;
    XContext ownerContext_ = 0;
    ::Window helper_ = 0;
    int watch_ = 0;
    int xinput2Opcode_ = 0;
    int randrEventBase_ = -1;
    int xkbEventBase_ = -1;
    std::optional<unsigned> modifierState_;
    std::vector<KeyCode> modifierMap_;  // eight rows of keysPerModifier_; empty until asked
    int keysPerModifier_ = 0;
    Atom managerAtom_ = None;
    ::Window desktopWindow_ = 0;
    std::uint64_t openings_ = 0;
    std::uint64_t desktopGeneration_ = 0;
    unsigned long lastDesktopSerial_ = 0;  // of the last change counted
    std::chrono::steady_clock::time_point lastDesktopRead_;
    std::vector<::Window> topLevels_;
    std::function<void(::Window)> decorate_;
    std::vector<std::function<void()>> beforeWait_;
    std::function<void()> onLost_;
    std::function<Fate(const XEvent&)> modalSort_;
    std::uint64_t errorCount_ = 0;
    int lastErrorCode_ = 0;
    std::vector<std::pair<std::string, Atom>> atoms_;

    void internStartAtoms();
};

}  // namespace morvel::x11
