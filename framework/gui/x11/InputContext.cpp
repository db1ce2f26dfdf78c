#include "framework/gui/x11/internal/InputContext.h"

#include <clocale>
#include <vector>

#include "framework/core/Unicode.h"
#include "framework/gui/x11/internal/SelectionText.h"

namespace morvel::x11 {

struct InputContext::Method {
    explicit Method(::Display* d) : display(d) {
        // The locale's input method ("@im=" from XMODIFIERS), else the local one.
        if (XSupportsLocale() && XSetLocaleModifiers("") != nullptr)
            im = XOpenIM(d, nullptr, nullptr, nullptr);
        if (im == nullptr && XSetLocaleModifiers("@im=none") != nullptr)
            im = XOpenIM(d, nullptr, nullptr, nullptr);
    }
    ~Method() {
        if (im != nullptr)
            XCloseIM(im);
    }
    ::Display* display;
    XIM im = nullptr;
};

namespace {

std::shared_ptr<InputContext::Method> sharedMethod(::Display* d) {
    static std::weak_ptr<InputContext::Method> shared;
    auto method = shared.lock();
    if (method == nullptr || method->display != d) {
        method = std::make_shared<InputContext::Method>(d);
        shared = method;
    }
    return method;
}

}  // namespace

InputContext::InputContext(::Display* display, ::Window window) : method_(sharedMethod(display)) {
    if (method_->im == nullptr)
        return;
    context_ = XCreateIC(method_->im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                         XNFocusWindow, window, nullptr);
    if (context_ != nullptr)
        XGetICValues(context_, XNFilterEvents, &filterEvents_, nullptr);
}

InputContext::~InputContext() {
    if (context_ != nullptr)
        XDestroyIC(context_);
}

void InputContext::setFocus(bool focused) {
    if (context_ == nullptr)
        return;
    if (focused)
        XSetICFocus(context_);
    else
        XUnsetICFocus(context_);
}

bool InputContext::filter(XEvent& event) {
    return XFilterEvent(&event, None) == True;
}

std::string InputContext::lookup(XKeyEvent& event, KeySym& keysym) {
    keysym = NoSymbol;
    if (context_ == nullptr) {
        char buffer[32];
        const int n = XLookupString(&event, buffer, int(sizeof buffer), &keysym, nullptr);
        return latin1ToUtf8(std::string_view(buffer, std::size_t(n > 0 ? n : 0)));
    }
    std::vector<char> buffer(64);
    Status status = 0;
    int n = Xutf8LookupString(context_, &event, buffer.data(), int(buffer.size()), &keysym, &status);
    if (status == XBufferOverflow) {
        buffer.resize(std::size_t(n) + 1);
        n = Xutf8LookupString(context_, &event, buffer.data(), int(buffer.size()), &keysym, &status);
    }
    if (status != XLookupChars && status != XLookupBoth)
        return {};
    // The method's bytes are another client's: only valid UTF-8 goes on.
    return unicode::toValidUTF8(std::string_view(buffer.data(), std::size_t(n > 0 ? n : 0)));
}

}  // namespace morvel::x11
