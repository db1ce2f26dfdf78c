// The X11 view's event translation: X events in, the listener's calls out (points with a
// top-left origin, Modifiers, Key).
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <utility>

#include "framework/core/Unicode.h"
#include "framework/gui/x11/KeyMapping.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/gui/x11/internal/InputContext.h"
#include "framework/gui/x11/internal/ViewBackend.h"

namespace morvel::x11 {

namespace {

// Routes the events of the window to the listener, with handleEvent as the single entry. Core and
// XInput 2 pointer events first pass the edge resizing and then meet in onPointerButton and
// onPointerMotion, so both kinds get the same scaling and click counting. Input handlers announce
// changed modifiers through noteModifiers before the event that carries them. A listener call may
// destroy the view, so code that goes on afterwards tests a weak copy of alive_ first. The
// simulate methods send real X events to the window, which come back through handleEvent.
bool isModifierKeysym(KeySym keysym) {
    return (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_ISO_Level3_Shift || keysym == XK_Mode_switch;
}

// What text input passes on: characters above 31, not DEL, and none of the private-use codes
// a function key may carry.
std::string filterText(const std::string& utf8) {
    std::string out;
    // The loop has no step of its own: decodeUTF8 moves i past the character it reads. Return's
    // text, code 13, is dropped here, while "é" passes whole.
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t code = unicode::decodeUTF8(utf8, i);
        if (code > 31 && code != 127 && !(code >= 0xF700 && code <= 0xF8FF))
            unicode::appendUTF8(out, code);
    }
    return out;
}

}  // namespace

void X11View::handleEvent(XEvent& event) {
    // The serial the next request will get. If it has moved by the end, say from 120 to 123, three
    // requests were queued during the handling and are flushed.
    const unsigned long firstRequest = NextRequest(d_);
    // Only key events matter to an input method; each filtered one is its own step.
    if (event.type == kKeyPressEvent || event.type == kKeyReleaseEvent) {
        // Called for its effect, not its result: the input context has to exist before the filter
        // sees the key. A key that the input method takes ends here and never reaches onKey.
        inputContext();
        if (InputContext::filter(event))
            return;
    }
    const std::weak_ptr<int> alive = alive_;
    switch (event.type) {
        case MotionNotify:
            // True means that an edge drag consumed the motion. Otherwise edgeMotion has at most
            // changed the cursor, and the listener still hears of the move.
            if (!edgeMotion(event.xmotion.x, event.xmotion.y, event.xmotion.x_root, event.xmotion.y_root,
                            event.xmotion.state))
                onPointerMotion(event.xmotion.x, event.xmotion.y, event.xmotion.state);
            break;
        case EnterNotify:
            noteModifiers(event.xcrossing.state);
            // Crossings with another mode come from a grab that starts or ends, not from the
            // pointer moving, so they count neither as an entry nor, below, as a leave.
            if (alive.expired() || event.xcrossing.mode != NotifyNormal)
                break;
            // Scroll valuators are running totals that also advance while other windows get the
            // wheel. With the old values kept, a device left at 120 and found at 600 on return
            // would scroll by the 480 in between.
            scroll_.reset();
            onPointerMotion(event.xcrossing.x, event.xcrossing.y, event.xcrossing.state);
            break;
        case LeaveNotify:
            noteModifiers(event.xcrossing.state);
            if (alive.expired() || event.xcrossing.mode != NotifyNormal)
                break;
            // Makes the next motion or entry call enterCursor, which sets the plain cursor;
            // hoverEdges_ is cleared with it, so that an edge's cursor is defined anew when the
            // pointer comes back to that edge.
            cursorInside_ = false;
            hoverEdges_ = 0;
            scroll_.reset();
            if (listener_ != nullptr)
                listener_->onMouseExit();
            break;
        case ButtonPress:
        case ButtonRelease:
            if (!edgeButton(event.xbutton.button, event.xbutton.x, event.xbutton.y, event.xbutton.x_root,
                            event.xbutton.y_root, event.xbutton.time, event.type == ButtonPress, 0))
                onPointerButton(event.xbutton.button, event.xbutton.x, event.xbutton.y, event.xbutton.state,
                                event.xbutton.time, event.type == ButtonPress);
            break;
        case GenericEvent:
            onXInput(event.xcookie);
            break;
        case kKeyPressEvent:
            onKey(event.xkey, true);
            break;
        case kKeyReleaseEvent:
            onKey(event.xkey, false);
            break;
        case FocusIn:
            // The modifiers may have changed while another client held the keyboard (a window
            // manager's Alt+Tab takes the release of Alt): as the server's state events tell.
            noteQueriedModifiers();
            if (!alive.expired())
                onFocusChange(event.xfocus, true);
            break;
        case FocusOut:
            onFocusChange(event.xfocus, false);
            break;
        case ConfigureNotify:
            onConfigure(event.xconfigure);
            break;
        case ReparentNotify:
            // Decides how onConfigure finds the position: inside a frame the event's coordinates
            // are relative to that frame, not to the root.
            if (event.xreparent.window == window_)
                reparented_ = event.xreparent.parent != Display::get().root();
            break;
        case Expose:
            // The count tells how many Expose events of the series follow. Events with counts 2, 1
            // and 0 are gathered into one call with three areas, and exchange empties the store
            // for the next series before that call runs.
            exposed_.push_back({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
            if (event.xexpose.count == 0) {
                const std::vector<Rectangle<int>> areas = std::exchange(exposed_, {});
                handleExposed(event.xany.serial, areas);
            }
            break;
        case MapNotify:
            mapped_ = true;
            // X refuses a grab on a window that is not viewable, so one wanted earlier is taken
            // now.
            if (grabWanted_)
                grabInput();
            handleExposed(event.xany.serial);
            // Giving the focus to a window that is not viewable is an X error, so a request made
            // before the map is carried out here, unless the show itself is still pending.
            if (!alive.expired() && focusWanted_ && !showPending_)
                focus();
            break;
        case UnmapNotify:
            mapped_ = false;
            updatePacer();
            // A window hidden under a held button loses the pointer: its release goes elsewhere.
            if (!alive.expired() && listener_ != nullptr)
                listener_->onPointerGrabLost();
            break;
        case VisibilityNotify: {
            const bool obscured = event.xvisibility.state == VisibilityFullyObscured;
            // Only a change to or from fully covered counts; moving between partly covered and
            // uncovered does nothing. Being uncovered asks for a repaint, being covered just lets
            // the pacer be decided again.
            if (obscured != obscured_) {
                obscured_ = obscured;
                if (!obscured_)
                    handleExposed(event.xany.serial);
                else
                    updatePacer();
            }
            break;
        }
        case ClientMessage:
            onClientMessage(event.xclient);
            break;
        case PropertyNotify:
            onProperty(event.xproperty);
            break;
        case SelectionNotify:
            onXdndSelection(event.xselection);
            break;
        default:
            if (backend_ != nullptr)
                backend_->handleEvent(event);
            break;
    }
    // What the handling asked of the server goes at once.
    if (!alive.expired() && window_ != 0 && NextRequest(d_) != firstRequest)
        XFlush(d_);
}

void X11View::enterCursor() {
    cursorInside_ = true;
    XDefineCursor(d_, window_, nativeCursor(cursor_));
}

void X11View::onConfigure(const XConfigureEvent& event) {
    if (event.window != window_)
        return;
    if (!isChild_) {
        if (reparented_ || event.send_event) {
            // A reparenting window manager reports the position in the frame: ask the root.
            ::Window child = 0;
            XTranslateCoordinates(d_, window_, Display::get().root(), 0, 0, &rootX_, &rootY_, &child);
        } else {
            // On the root itself the server's own report is the position.
            rootX_ = event.x + event.border_width;
            rootY_ = event.y + event.border_width;
        }
        updateMonitor();
    }
    // A plain move ends here. The new size must be stored before handleResize runs, and the stored
    // size is also what later events are compared with.
    if (event.width == pixelWidth_ && event.height == pixelHeight_)
        return;
    pixelWidth_ = std::max(event.width, 1);
    pixelHeight_ = std::max(event.height, 1);
    handleResize();
}

// Tells the listener only when the flags differ from those it was told last, so callers can pass
// the state of every event without flooding it.
void X11View::noteModifiers(unsigned state) {
    const Modifiers modifiers = modifiersFromState(state);
    if (listener_ == nullptr || modifiers.toFlags() == announcedModifiers_)
        return;
    // Stored before the call, so that an event handled inside the callback does not announce the
    // same flags again. Nothing of the view is touched after the listener returns, as it may have
    // destroyed it.
    announcedModifiers_ = modifiers.toFlags();
    listener_->onModifiersChanged(modifiers);
}

void X11View::noteQueriedModifiers() {
    if (const std::optional<unsigned> state = Display::get().modifierState()) {
        noteModifiers(*state);
        return;
    }
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The fallback when the display has no state to give: the pointer query's mask holds the
    // modifiers too. It fails when the pointer is on another screen, and then nothing is
    // announced.
    if (XQueryPointer(d_, window_, &root, &child, &rootX, &rootY, &x, &y, &mask))
        noteModifiers(mask);
}

void X11View::onPointerMotion(int x, int y, unsigned state) {
    const std::weak_ptr<int> alive = alive_;
    noteModifiers(state);
    if (alive.expired())
        return;
    if (!cursorInside_)
        enterCursor();
    if (listener_ != nullptr)
        listener_->onMouseMove(float(x) / scale(), float(y) / scale(), modifiersFromState(state));
}

void X11View::onPointerButton(unsigned button, int x, int y, unsigned state, Time time, bool press) {
    const std::weak_ptr<int> alive = alive_;
    noteModifiers(state);
    if (alive.expired())
        return;
    const ButtonMeaning meaning = meaningOfButton(button);
    const Modifiers modifiers = modifiersFromState(state);
    const float px = float(x) / scale(), py = float(y) / scale();
    if (meaning.kind == ButtonMeaning::Kind::wheel) {
        // A notch is a press and a release: the press counts.
        if (press && listener_ != nullptr) {
            // Scrolling between two presses breaks the run, so that the second press is not taken
            // for a double click.
            clicks_.reset();
            // The false marks a wheel notch; onXInput passes true for the deltas of smooth
            // scrolling.
            listener_->onWheelAt(px, py, meaning.dx, meaning.dy, false, modifiers);
        }
        return;
    }
    if (meaning.kind != ButtonMeaning::Kind::button || listener_ == nullptr)
        return;
    if (press) {
        // The counter gets raw pixels and the server's time, not points and the time of handling,
        // so a slow frame between two presses does not stretch the interval it judges.
        const int count = clicks_.press(meaning.button, x, y, std::uint32_t(time));
        listener_->onMouseDown(meaning.button, px, py, modifiers, count);
    } else {
        listener_->onMouseUp(meaning.button, px, py, modifiers);
    }
}

void X11View::learnDevice(int device) {
    // The query below is a round trip to the server, too slow to repeat for each motion.
    if (scroll_.knows(device))
        return;
    std::vector<ScrollValuator> valuators;
    int count = 0;
    if (XIDeviceInfo* info = XIQueryDevice(d_, device, &count)) {
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < info[i].num_classes; ++c)
                if (info[i].classes[c]->type == XIScrollClass) {
                    const auto* scroll = reinterpret_cast<const XIScrollClassInfo*>(info[i].classes[c]);
                    // The increment is how far the valuator moves for one notch, which is what
                    // turns its raw values into wheel steps.
                    valuators.push_back(
                        {scroll->number, scroll->scroll_type == XIScrollTypeVertical, scroll->increment});
                }
        XIFreeDeviceInfo(info);
    }
    // Set even when the list is empty, which is how a device without scroll valuators, or one
    // whose query failed, is recorded.
    scroll_.setDevice(device, valuators);
}

void X11View::onXInput(const XGenericEventCookie& cookie) {
    const auto* e = static_cast<const XIDeviceEvent*>(cookie.data);
    // The cookie has no data unless it was fetched, and an event reported for another window has
    // coordinates that mean nothing here.
    if (e == nullptr || e->event != window_)
        return;
    // The core state: effective modifiers and the held buttons (1 to 5).
    unsigned state = unsigned(e->mods.effective);
    // Bit b of the device's mask becomes the core mask for that button: b = 3 shifts Button1Mask
    // by 2, which is Button3Mask. The length is in bytes, so the test keeps the read inside the
    // mask.
    for (int b = 1; b <= 5; ++b)
        if (b < e->buttons.mask_len * 8 && XIMaskIsSet(e->buttons.mask, b))
            state |= Button1Mask << (b - 1);
    // Floor, not a cast: -0.5 lies outside the window and must become -1, where a cast would give
    // pixel 0.
    const int x = int(std::floor(e->event_x)), y = int(std::floor(e->event_y));
    const int rootX = int(std::floor(e->root_x)), rootY = int(std::floor(e->root_y));
    const std::weak_ptr<int> alive = alive_;
    noteModifiers(state);
    if (alive.expired())
        return;
    // The source is the physical device. Its valuators are what counts, since the master pointer
    // changes its own whenever another device is used.
    learnDevice(e->sourceid);
    switch (cookie.evtype) {
        case XI_ButtonPress:
        case XI_ButtonRelease:
            // The wheel buttons a smooth-scrolling device also sends: its valuators told it.
            if ((e->flags & XIPointerEmulated) != 0 && scroll_.scrolls(e->sourceid))
                return;
            // Here it is deviceid, not sourceid: edgeButton ungrabs this device to let the window
            // manager take the pointer over.
            if (edgeButton(unsigned(e->detail), x, y, rootX, rootY, e->time, cookie.evtype == XI_ButtonPress,
                           e->deviceid))
                return;
            onPointerButton(unsigned(e->detail), x, y, state, e->time, cookie.evtype == XI_ButtonPress);
            break;
        case XI_Motion: {
            if (edgeMotion(x, y, rootX, rootY, state))
                return;
            std::vector<std::pair<int, double>> values;
            const double* value = e->valuators.values;
            // The values are packed: there is one for each set bit, not one for each valuator.
            // With bits 0 and 3 set, the second value belongs to valuator 3, so the pointer
            // advances only on a set bit.
            for (int v = 0; v < e->valuators.mask_len * 8; ++v)
                if (XIMaskIsSet(e->valuators.mask, v))
                    values.emplace_back(v, *value++);
            // One motion event can carry a scroll and a move. The scroll is told first, then the
            // move goes on to onPointerMotion if the view still exists.
            if (const auto delta = scroll_.motion(e->sourceid, values); delta && listener_ != nullptr) {
                listener_->onWheelAt(float(x) / scale(), float(y) / scale(), delta->first, delta->second, true,
                                     modifiersFromState(state));
                if (alive.expired())
                    return;
            }
            onPointerMotion(x, y, state);
            break;
        }
        default:
            break;
    }
}

void X11View::onKey(XKeyEvent& event, bool press) {
    const std::weak_ptr<int> alive = alive_;
    KeySym keysym = NoSymbol;
    std::string text;
    // Text is looked up for presses alone, as Xlib's input method lookup is not defined for a
    // release.
    if (press)
        text = inputContext().lookup(event, keysym);
    else
        keysym = XkbKeycodeToKeysym(d_, KeyCode(event.keycode), 0, 0);
    // X has no event for modifier changes: a modifier key's press or release is one, and
    // every key tells the modifiers held.
    unsigned state = event.state;
    if (isModifierKeysym(XkbKeycodeToKeysym(d_, KeyCode(event.keycode), 0, 0))) {
        const unsigned bit = Display::get().modifierBitOfKeycode(event.keycode);
        // An X event carries the state from before it happened. Pressing Shift arrives without the
        // Shift bit, so it is added; releasing it arrives with the bit still set, so it is
        // removed.
        state = press ? (state | bit) : (state & ~bit);
    }
    noteModifiers(state);
    if (alive.expired())
        return;
    // Taken from the event, not from the corrected state: onKey for Shift itself reports the
    // modifiers held before it went down.
    const Modifiers modifiers = modifiersFromState(event.state);
    const Key key = keyFromKeycode(d_, event.keycode);
    // Detectable auto-repeat makes a held key a run of presses and one release.
    const bool repeat = press && keysDown_.count(event.keycode) != 0;
    if (press)
        keysDown_.insert(event.keycode);
    else
        keysDown_.erase(event.keycode);
    // A press without a Key skips this call but may still deliver text below.
    if (key != Key::none && listener_ != nullptr)
        listener_->onKey(key, press, repeat, modifiers);
    if (alive.expired() || !press || listener_ == nullptr)
        return;
    // Shortcuts give no text: Control is the Command key here, Super is Control.
    if ((event.state & (ControlMask | Mod4Mask)) != 0)
        return;
    if (const std::string filtered = filterText(text); !filtered.empty())
        listener_->onText(filtered);
}

void X11View::onFocusChange(const XFocusChangeEvent& event, bool in) {
    // Grabs (a menu, a window manager's key binding) and pointer-root moves are not focus
    // changes of the window.
    if (event.mode != NotifyNormal && event.mode != NotifyWhileGrabbed)
        return;
    if (event.detail == NotifyPointer || event.detail == NotifyInferior)
        return;
    // Remembered apart from input_, since the input context may be created only after the window
    // got the focus.
    focused_ = in;
    if (input_ != nullptr)
        input_->setFocus(in);
    // Keys released while another window had the focus never told us: start afresh.
    keysDown_.clear();
    if (in) {
        setAppActive(true);
    } else {
        // Another window of ours may take it next: decide once the events so far are read.
        Display::get().callBeforeWait([] {
            ::Display* d = Display::get().handle();
            if (d == nullptr)
                return;
            ::Window focused = 0;
            int revert = 0;
            XGetInputFocus(d, &focused, &revert);
            // None and PointerRoot are special values, not windows. The cast also rules out a
            // focused window whose owner is an event target of another kind.
            X11View::setAppActive(focused != None && focused != PointerRoot &&
                                  dynamic_cast<X11View*>(Display::get().getOwner(focused)) != nullptr);
        });
    }
    if (listener_ != nullptr)
        listener_->onFocus(in);
}

void X11View::onClientMessage(const XClientMessageEvent& event) {
    Display& x = Display::get();
    if (event.message_type == x.atom("WM_PROTOCOLS") && Atom(event.data.l[0]) == x.atom("_NET_WM_PING")) {
        // Answered from the loop: the window manager sees the application alive.
        XEvent reply{};
        // The reply is the same message with its window changed to the root, which is how the
        // window manager matches it to its ping.
        reply.xclient = event;
        reply.xclient.window = x.root();
        XSendEvent(d_, x.root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        return;
    }
    if (event.message_type == x.atom("WM_PROTOCOLS") && Atom(event.data.l[0]) == x.atom("WM_DELETE_WINDOW")) {
        // The listener decides; the window manager never closes the window itself.
        if (listener_ != nullptr && listener_->onCloseRequest())
            close();
        return;
    }
    if (event.message_type == x.atom(kActivationMessage)) {
        setAppActive(event.data.l[0] != 0);
        return;
    }
    static constexpr std::pair<const char*, XdndKind> kXdnd[] = {{"XdndEnter", XdndKind::enter},
                                                                 {"XdndPosition", XdndKind::position},
                                                                 {"XdndLeave", XdndKind::leave},
                                                                 {"XdndDrop", XdndKind::drop}};
    // The format is tested because onXdndMessage reads the data as five longs, which holds for
    // format 32 alone.
    for (const auto& [name, kind] : kXdnd)
        if (event.message_type == x.atom(name) && event.format == 32) {
            onXdndMessage(kind, event);
            return;
        }
}

void X11View::onProperty(const XPropertyEvent& event) {
    Display& x = Display::get();
    if (event.atom == x.atom("WM_STATE")) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool iconic = false;
        // The atom is passed as the expected type as well, because WM_STATE is its own type. The
        // first item is the state; a property that is missing or has another type leaves iconic
        // false.
        if (XGetWindowProperty(d_, window_, event.atom, 0, 2, False, event.atom, &type, &format, &count, &after,
                               &data) == Success &&
            format == 32 && count >= 1 && data != nullptr)
            iconic = reinterpret_cast<long*>(data)[0] == IconicState;
        if (data != nullptr)
            XFree(data);
        // A notification that repeats the known state does nothing. Coming back from the icon
        // needs a repaint, going to it only a new decision about the pacer.
        if (iconic != minimised_) {
            minimised_ = iconic;
            if (!minimised_)
                handleExposed(event.serial);
            else
                updatePacer();
        }
    } else if (event.atom == x.atom("_NET_WM_STATE") && titled_ && mapped_) {
        // The window manager's word (before the map the property is our own): it may refuse
        // or leave full screen itself.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool fullScreen = false;
        constexpr long kMaxStates = 64;
        // The property lists the states in force, so full screen is on exactly when its atom is
        // found among the first 64. A missing property or a failed read counts as not full screen.
        if (XGetWindowProperty(d_, window_, event.atom, 0, kMaxStates, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            format == 32 && data != nullptr)
            for (unsigned long i = 0; i < count; ++i)
                fullScreen = fullScreen || Atom(reinterpret_cast<long*>(data)[i]) == x.atom("_NET_WM_STATE_FULLSCREEN");
        if (data != nullptr)
            XFree(data);
        netFullScreen_ = fullScreen;
    }
}

// ---- Synthetic events: sent to the window itself, so they pass the same translation ----

void X11View::simulateMouseEvent(int type, float x, float y, Modifiers modifiers) {
    if (window_ == 0 || isChild_)
        return;
    XEvent event{};
    // Points become pixels, the reverse of the translation on arrival: 10.5 at scale 2 is 21.
    const int px = int(x * scale()), py = int(y * scale());
    const unsigned state = stateFromModifiers(modifiers);
    // Type 1 is a press and 2 a release of the first button; 3 is a motion with that button held,
    // and other values are a plain motion.
    if (type == 1 || type == 2) {
        event.xbutton.type = type == 1 ? ButtonPress : ButtonRelease;
        event.xbutton.window = window_;
        event.xbutton.root = Display::get().root();
        event.xbutton.x = px;
        event.xbutton.y = py;
        event.xbutton.x_root = rootX_ + px;
        event.xbutton.y_root = rootY_ + py;
        // As in real events the state is the one before the event: a release still has its button
        // set, a press does not.
        event.xbutton.state = state | (type == 2 ? Button1Mask : 0);
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
    } else {
        event.xmotion.type = MotionNotify;
        event.xmotion.window = window_;
        event.xmotion.root = Display::get().root();
        event.xmotion.x = px;
        event.xmotion.y = py;
        event.xmotion.x_root = rootX_ + px;
        event.xmotion.y_root = rootY_ + py;
        event.xmotion.state = state | (type == 3 ? Button1Mask : 0);
        event.xmotion.same_screen = True;
    }
    // With an empty event mask X delivers the event to the client that created the window,
    // whatever events it has selected. It then waits in the queue, so the listener is not called
    // from within this method.
    XSendEvent(d_, window_, False, NoEventMask, &event);
    XFlush(d_);
}

void X11View::simulateKeyEvent(bool down, int keyCode, const char* chars, Modifiers modifiers) {
    if (window_ == 0 || isChild_)
        return;
    XEvent event{};
    event.xkey.type = down ? kKeyPressEvent : kKeyReleaseEvent;
    event.xkey.window = window_;
    event.xkey.root = Display::get().root();
    event.xkey.state = stateFromModifiers(modifiers);
    // A key code outside X's range takes the key of the first character.
    unsigned code = keyCode >= 8 && keyCode <= 255 ? unsigned(keyCode) : 0;
    // For ASCII the keysym equals the character's code: "a" looks up 97. Just the first byte is
    // read, and Shift is not derived from it, so a capital letter needs Shift in modifiers. A
    // character that no key produces gives key code 0.
    if (code == 0 && chars != nullptr && chars[0] != '\0')
        code = XKeysymToKeycode(d_, KeySym(static_cast<unsigned char>(chars[0])));
    event.xkey.keycode = code;
    event.xkey.same_screen = True;
    event.xkey.time = CurrentTime;
    XSendEvent(d_, window_, False, NoEventMask, &event);
    XFlush(d_);
}

}  // namespace morvel::x11
