// The splash benchmark's peer: a bare Xlib program that maps a 640 x 420 ARGB window and puts
// one image in it on the first exposure, then waits to be ended.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Opens a 32-bit window on the default screen, maps it and fills a gradient in client memory while
// the exposure is pending. The event loop then blocks until the last expose event of a batch,
// whose count is 0, and sends the whole picture with one XPutImage. Without a display or a 32-bit
// TrueColor visual it returns 1 before creating anything.
int main() {
    constexpr int kWidth = 640, kHeight = 420;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    const int screen = DefaultScreen(display);
    XVisualInfo info;
    if (XMatchVisualInfo(display, screen, 32, TrueColor, &info) == 0)
        return 1;
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
    // A border pixel is given because a window whose depth differs from its parent's cannot
    // inherit the parent's border pixmap; leaving it out can end in BadMatch.
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 640, 330, kWidth, kHeight, 0, 32, InputOutput, info.visual,
                      CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    XMapWindow(display, window);
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    // Red grows with x and green with y in integer steps: x 320, y 210 gives 127 for both, so
    // 0xff7f7f60.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[std::size_t(y) * kWidth + std::size_t(x)] =
                0xff000000u | std::uint32_t(x * 255 / kWidth) << 16 | std::uint32_t(y * 255 / kHeight) << 8 | 0x60u;
    XImage* image = XCreateImage(display, info.visual, 32, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), kWidth,
                                 kHeight, 32, 0);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(display, window, gc, image, 0, 0, 0, 0, kWidth, kHeight);
            XFlush(display);
            break;
        }
    }
    // XDestroyImage would also free the data, but the vector owns these pixels, so the pointer is
    // cleared first.
    image->data = nullptr;
    XDestroyImage(image);
    pause();
    return 0;
}
