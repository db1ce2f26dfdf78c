#pragma once
// What the widget windows' opening benchmarks share: the main window they open over, waiting
// for an opened window's first frame on the screen, and their peer, a bare Xlib program on the
// benchmarks' server that creates a window, maps it and fills it, each iteration timed until
// the server has it all (the window is destroyed untimed).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/framework/gui/x11/BenchServer.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/system/linux/LinuxNativeLoop.h"
#include "framework/widgets/windows/DocumentWindow.h"

namespace x11bench {

// A 1200 x 800 main window on the X11 platform, shown and settled; the platform goes with it.
struct MainWindow {
    MainWindow() {
        server();
        morvel::NativePlatform::set(&morvel::x11::Platform::get());
        window.setSize(1200, 800);
        window.setVisible(true);
        for (int i = 0; i < 20; ++i)
            morvel::MessageLoop::getInstance().runFor(5);
    }
    ~MainWindow() { morvel::NativePlatform::set(nullptr); }
    morvel::DocumentWindow window{"Main", morvel::Colour(0xff1b1d22), morvel::DocumentWindow::allButtons, false};
};

// One pass of the message loop: runFor would wait out its whole time.
inline void runOnePass() {
    morvel::platform::LinuxNativeLoop::getInstance().waitOnce(1);
}

// Runs the message loop until the peer's window is viewable and its first frame presented.
inline void waitUntilPresented(morvel::ComponentPeer& peer) {
    ::Display* d = morvel::x11::Display::get().handle();
    const ::Window w = dynamic_cast<morvel::x11::X11View*>(peer.getView())->window();
    const auto viewable = [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
    };
    while (peer.getFrameCount() == 0 || !viewable())
        runOnePass();
}

// The server's answers to what closed (the exposure of what was under it) taken in, untimed.
inline void settle() {
    ::Display* d = morvel::x11::Display::get().handle();
    for (int i = 0; i < 2; ++i) {
        XSync(d, False);
        morvel::x11::Display::get().dispatchPending();
    }
    XSync(d, False);
}

inline void timeBareWindows(benchmark::State& state, int x, int y, int width, int height, bool overrideRedirect) {
    ::Display* d = XOpenDisplay(server().display().c_str());
    if (d == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.background_pixel = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ::Window w =
            XCreateWindow(d, RootWindow(d, screen), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XSelectInput(d, w, StructureNotifyMask);
        XMapWindow(d, w);
        XEvent e;
        do
            XWindowEvent(d, w, StructureNotifyMask, &e);
        while (e.type != MapNotify);
        const GC gc = XCreateGC(d, w, 0, nullptr);
        XSetForeground(d, gc, 0x2a2c33);
        XFillRectangle(d, w, gc, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(d, gc);
        XSync(d, False);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        XDestroyWindow(d, w);
        XSync(d, False);
    }
    XCloseDisplay(d);
}

}  // namespace x11bench
