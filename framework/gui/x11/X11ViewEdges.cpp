// Resizing a borderless window by its edges: it has no frame for the window manager to grab,
// so a press within kEdge pixels of a side hands the drag to the manager (_NET_WM_MOVERESIZE)
// when it offers that, or resizes the window here while the button is held. The edges show
// their resize cursors.
#include <algorithm>
#include <cmath>

#include <X11/extensions/XInput2.h>

#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"

namespace morvel::x11 {

namespace {

constexpr int kEdge = 4;
constexpr int kLeft = 1, kRight = 2, kTop = 4, kBottom = 8;
constexpr int kMaxPixels = 32767;
constexpr long kSourceApplication = 1;

// _NET_WM_MOVERESIZE's direction for the edges: 0 top-left, then clockwise to 7 left.
long moveResizeDirection(int edges) {
    switch (edges) {
        case kTop | kLeft:
            return 0;
        case kTop:
            return 1;
        case kTop | kRight:
            return 2;
        case kRight:
            return 3;
        case kBottom | kRight:
            return 4;
        case kBottom:
            return 5;
        case kBottom | kLeft:
            return 6;
        default:
            return 7;
    }
}

morvel::Cursor edgeCursor(int edges) {
    if (edges == (kTop | kLeft) || edges == (kBottom | kRight))
        return morvel::Cursor::resizeNorthWestSouthEast;
    if (edges == (kTop | kRight) || edges == (kBottom | kLeft))
        return morvel::Cursor::resizeNorthEastSouthWest;
    return (edges & (kLeft | kRight)) != 0 ? morvel::Cursor::resizeLeftRight : morvel::Cursor::resizeUpDown;
}

}  // namespace

int X11View::edgesAt(int x, int y) const {
    if (!borderless_ || isPopup_ || isChild_ || !resizable_ || isFullScreen())
        return 0;
    int edges = 0;
    if (x < kEdge)
        edges |= kLeft;
    else if (x >= pixelWidth_ - kEdge)
        edges |= kRight;
    if (y < kEdge)
        edges |= kTop;
    else if (y >= pixelHeight_ - kEdge)
        edges |= kBottom;
    return edges;
}

void X11View::showEdgeCursor(int edges) {
    if (edges == hoverEdges_)
        return;
    hoverEdges_ = edges;
    XDefineCursor(d_, window_, nativeCursor(edges != 0 ? edgeCursor(edges) : cursor_));
}

bool X11View::edgeButton(unsigned button, int x, int y, int rootX, int rootY, Time time, bool press, int device) {
    if (resizingEdges_ != 0) {
        if (!press && button == Button1)
            resizingEdges_ = 0;
        return true;
    }
    const int edges = press && button == Button1 ? edgesAt(x, y) : 0;
    if (edges == 0)
        return false;
    if (windowManagerSupports("_NET_WM_MOVERESIZE")) {
        // The manager takes the pointer over from our implicit grab (XInput 2's, when the press
        // came that way).
        if (device != 0)
            XIUngrabDevice(d_, device, time);
        else
            XUngrabPointer(d_, time);
        sendToWindowManager(Display::get().atom("_NET_WM_MOVERESIZE"), rootX, rootY, moveResizeDirection(edges),
                            Button1, kSourceApplication);
        return true;
    }
    resizingEdges_ = edges;
    resizeFrom_ = {rootX_, rootY_, pixelWidth_, pixelHeight_};
    resizeFromPointer_ = {rootX, rootY};
    return true;
}

bool X11View::edgeMotion(int x, int y, int rootX, int rootY, unsigned state) {
    if (resizingEdges_ == 0) {
        constexpr unsigned kButtons = Button1Mask | Button2Mask | Button3Mask;
        if ((state & kButtons) == 0)
            showEdgeCursor(edgesAt(x, y));
        return false;
    }
    const int dx = rootX - resizeFromPointer_.x, dy = rootY - resizeFromPointer_.y;
    const Rectangle<int>& from = resizeFrom_;
    int w = from.width, h = from.height;
    if ((resizingEdges_ & kRight) != 0)
        w += dx;
    if ((resizingEdges_ & kLeft) != 0)
        w -= dx;
    if ((resizingEdges_ & kBottom) != 0)
        h += dy;
    if ((resizingEdges_ & kTop) != 0)
        h -= dy;
    const float s = scale();
    const int minW = minWidth_ > 0 ? int(std::ceil(minWidth_ * s)) : 1;
    const int minH = minHeight_ > 0 ? int(std::ceil(minHeight_ * s)) : 1;
    w = std::clamp(w, minW, kMaxPixels);
    h = std::clamp(h, minH, kMaxPixels);
    if (aspect_ > 0) {
        if ((resizingEdges_ & (kTop | kBottom)) != 0)
            w = std::clamp(int(std::lround(double(h) * aspect_)), 1, kMaxPixels);
        else
            h = std::clamp(int(std::lround(double(w) / aspect_)), 1, kMaxPixels);
    }
    const int left = (resizingEdges_ & kLeft) != 0 ? from.getRight() - w : from.x;
    const int top = (resizingEdges_ & kTop) != 0 ? from.getBottom() - h : from.y;
    XMoveResizeWindow(d_, window_, left, top, unsigned(w), unsigned(h));
    return true;
}

}  // namespace morvel::x11
