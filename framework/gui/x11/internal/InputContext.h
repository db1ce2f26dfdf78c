#pragma once
// XIM text input for one window: the input method of the locale (the local one gives dead
// keys and compose sequences, a server such as ibus gives the rest), opened once for all
// windows and closed with the last of them. Without one, text is the key's own Latin-1.
#include <memory>
#include <string>

#include "framework/gui/x11/internal/Xlib.h"

namespace morvel::x11 {

class InputContext {
public:
    InputContext(::Display* display, ::Window window);
    ~InputContext();
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;

    // The events the input method wants on the window besides ours.
    long filterEvents() const { return filterEvents_; }
    void setFocus(bool focused);
    // True when the input method took the event (a dead key, a step of a compose sequence).
    static bool filter(XEvent& event);
    // The text of a key press as UTF-8 (empty for none) and its keysym.
    std::string lookup(XKeyEvent& event, KeySym& keysym);

    struct Method;

private:
    std::shared_ptr<Method> method_;
    XIC context_ = nullptr;
    long filterEvents_ = 0;
};

}  // namespace morvel::x11
