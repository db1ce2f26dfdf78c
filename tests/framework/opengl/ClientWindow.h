#pragma once
// What the window-surface tests share: a mapped window made by a connection of the test's own
// (as the GUI makes windows that another client's EGL display draws into), read back one pixel
// at a time, and the wait for an X server that was killed to refuse connections.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

#include "framework/opengl/linux/EglDisplay.h"

namespace gltest {

class ClientWindow {
public:
    ClientWindow(const std::string& display, int width, int height) : x_(XOpenDisplay(display.c_str())) {
        if (x_ == nullptr)
            return;
        window_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
        XMapWindow(x_, window_);
        XSync(x_, False);
        visual_ = XVisualIDFromVisual(DefaultVisual(x_, DefaultScreen(x_)));
    }
    ~ClientWindow() { close(); }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    bool ok() const { return x_ != nullptr; }
    unsigned long window() const { return window_; }
    unsigned long visual() const { return visual_; }
    // The pixel's red, green and blue as 0xRRGGBB; 0 when it cannot be read.
    unsigned long pixelAt(int x, int y) const {
        unsigned long pixel = 0;
        if (XImage* image = XGetImage(x_, window_, x, y, 1, 1, AllPlanes, ZPixmap)) {
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
        }
        return pixel;
    }
    // Closes the connection (before the server is ended: Xlib would end the process after).
    void close() {
        if (x_ != nullptr)
            XCloseDisplay(x_);
        x_ = nullptr;
    }

private:
    ::Display* x_;
    Window window_ = 0;
    unsigned long visual_ = 0;
};

// Waits (30 s at most) until the server DISPLAY names refuses a new connection.
inline void waitUntilTheServerIsGone() {
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (morvel::platform::EglDisplay::withOwnX11Connection().succeeded() && std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace gltest
