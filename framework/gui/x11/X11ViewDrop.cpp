// The X11 view as an XDND (version 5) drop target: the drag state is XdndTarget's; here are
// its messages on the wire, the selection that carries the text/uri-list, and the listener's
// calls.
#include <chrono>

#include "framework/gui/x11/X11View.h"
#include "framework/system/Timer.h"

namespace morvel::x11 {

namespace {

// Turns a drag's client messages into listener calls and protocol replies. A message is decoded in
// onXdndMessage and fed to xdnd_, whose Reply goes to answerXdnd, which asks for the list, sends a
// status or finishes the drop. The list arrives later in onXdndSelection, or a timer runs
// pollXdnd, and both end in answerXdnd again. The replies go to xdndSource_, so it is set before
// xdnd_ handles the message. Listener calls may destroy the view, hence the checks of the alive_
// token around them.
constexpr const char* kDropProperty = "_MORVEL_XDND_LIST";
// Bit 0: the drop is accepted; bit 1: keep sending positions, there is no quiet rectangle.
constexpr long kStatusAccept = 1, kStatusSendPositions = 2;

}  // namespace

// Reads the source's full list of offered types, at most 256 atoms. The window belongs to another
// client and may be gone already, so an X error counted during the read discards the result and
// the list comes back empty.
std::vector<std::uint32_t> X11View::xdndTypeList(::Window source) {
    std::vector<std::uint32_t> types;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    constexpr long kMaxTypes = 256;
    Display& x = Display::get();
    const std::uint64_t errors = x.errorCount();
    if (XGetWindowProperty(d_, source, x.atom("XdndTypeList"), 0, kMaxTypes, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        format == 32 && data != nullptr && x.errorCount() == errors)
        for (unsigned long i = 0; i < count; ++i)
            types.push_back(std::uint32_t(reinterpret_cast<long*>(data)[i]));
    if (data != nullptr)
        XFree(data);
    return types;
}

void X11View::onXdndMessage(XdndKind kind, const XClientMessageEvent& event) {
    std::array<long, 5> data{};
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = event.data.l[i];
    const std::optional<XdndMessage> message = decodeXdndMessage(kind, data);
    if (!message)
        return;
    std::vector<std::uint32_t> offers;
    // The types come with the enter message alone: up to three inside it, with 0 for an unused
    // slot, or the property on the source window when there are more.
    if (kind == XdndKind::enter) {
        if (message->moreThanThreeTypes)
            offers = xdndTypeList(::Window(message->source));
        else
            for (const std::uint32_t t : message->types)
                if (t != 0)
                    offers.push_back(t);
    }
    if (kind == XdndKind::drop || kind == XdndKind::position)
        dropTime_ = message->time;
    // Kept for the reply: a drop ends the drag's state before it is answered.
    if (kind == XdndKind::enter || message->source == xdnd_.source())
        xdndSource_ = ::Window(message->source);
    answerXdnd(xdnd_.handle(*message, offers, std::chrono::steady_clock::now()));
}

void X11View::onXdndSelection(const XSelectionEvent& event) {
    Display& x = Display::get();
    // A notification for another selection, or one that comes when no list is awaited any more,
    // must not disturb the drag's state.
    if (event.selection != x.atom("XdndSelection") || !xdnd_.waitingForList())
        return;
    std::optional<std::string> list;
    // Property None means that the source could not convert the selection. The list then stays
    // empty and listArrived is still called, so that the drag moves on instead of waiting for the
    // timeout.
    if (event.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // One byte past the cap, so that a longer list is seen as too long and refused.
        const long longs = long(kMaxUriListBytes / 4 + 1);
        if (XGetWindowProperty(d_, window_, event.property, 0, longs, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && format == 8 && type != x.atom("INCR"))
            list = std::string(reinterpret_cast<const char*>(data), count + (after > 0 ? 1 : 0));
        if (data != nullptr)
            XFree(data);
        // The read deletes the property only when it reached the end with the type accepted; this
        // removes what a partial read leaves behind.
        XDeleteProperty(d_, window_, event.property);
    }
    answerXdnd(xdnd_.listArrived(list ? std::optional<std::string_view>(*list) : std::nullopt));
}

void X11View::pollXdnd() {
    answerXdnd(xdnd_.poll(std::chrono::steady_clock::now()));
}

void X11View::answerXdnd(XdndTarget::Reply reply) {
    Display& x = Display::get();
    const ::Window source = xdndSource_;
    const float s = scale();
    // Root pixels become points of the view: a pointer at 500 with the content's left at 300 and
    // scale 2 gives (500 - 300) / 2 = 100.
    const float px = float(xdnd_.lastRootX() - rootX_) / s, py = float(xdnd_.lastRootY() - rootY_) / s;
    const auto send = [&](::Window to, const char* type, long d1, long d2, long d3, long d4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = to;
        event.xclient.message_type = x.atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(window_);
        event.xclient.data.l[1] = d1;
        event.xclient.data.l[2] = d2;
        event.xclient.data.l[3] = d3;
        event.xclient.data.l[4] = d4;
        XSendEvent(d_, to, False, NoEventMask, &event);
    };
    // The token expires with the view. It is tested after listener calls, before members are
    // touched again, and by the timer, which may fire after the view is gone.
    const std::weak_ptr<int> alive = alive_;
    switch (reply) {
        case XdndTarget::Reply::none:
            break;
        case XdndTarget::Reply::requestList: {
            XConvertSelection(d_, x.atom("XdndSelection"), x.atom("text/uri-list"), x.atom(kDropProperty), window_,
                              dropTime_ != 0 ? Time(dropTime_) : CurrentTime);
            // A source that never answers is given up once the bound has passed.
            const int waitMs = int(kXdndDataTimeout.count()) + 10;
            Timer::callAfterDelay(waitMs, [this, alive] {
                if (!alive.expired())
                    pollXdnd();
            });
            break;
        }
        case XdndTarget::Reply::status: {
            // The window's answer for this point, then the source is told it.
            bool accepts = xdnd_.accepts();
            if (accepts && listener_ != nullptr) {
                dragFiles_.assign(xdnd_.files().begin(), xdnd_.files().end());
                accepts = listener_->onFilesDragMove(dragFiles_, px, py);
                if (alive.expired())
                    return;
                requestFrame();
            }
            // An accepted point sends flags 3 and the copy action, a refused one flags 2 and None.
            // The two zeros are the empty rectangle.
            send(source, "XdndStatus", (accepts ? kStatusAccept : 0) | kStatusSendPositions, 0, 0,
                 accepts ? long(x.atom("XdndActionCopy")) : long(None));
            break;
        }
        case XdndTarget::Reply::finished: {
            bool dropped = xdnd_.dropped();
            if (dropped)
                dragFiles_.assign(xdnd_.files().begin(), xdnd_.files().end());
            if (listener_ != nullptr && xdnd_.hoverEnded())
                listener_->onFilesHover(false);
            if (alive.expired())
                return;
            if (listener_ != nullptr && dropped)
                dropped = listener_->onFilesDropped(dragFiles_, px, py);
            if (alive.expired())
                return;
            // Sent for a failed drop too, with 0 and None, since the source waits for this message
            // to end its side of the drag.
            send(source, "XdndFinished", dropped ? 1 : 0, dropped ? long(x.atom("XdndActionCopy")) : long(None), 0, 0);
            requestFrame();
            break;
        }
    }
    // A leave ends the hover without a reply.
    if (reply == XdndTarget::Reply::none && xdnd_.hoverEnded() && listener_ != nullptr)
        listener_->onFilesHover(false);
    if (!alive.expired())
        XFlush(d_);
}

}  // namespace morvel::x11
