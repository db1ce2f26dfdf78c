// Opening a 400 x 300 dialog with launchAsync over a main window until the dialog's window is
// mapped and its first frame presented, against a bare Xlib program on the same server that
// creates, maps and fills a window of that size. Closing is not timed.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/framework/gui/x11/BenchServer.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/widgets/DialogWindow.h"

using namespace morvel;

namespace {

using Clock = std::chrono::steady_clock;

bool viewable(::Display* d, ::Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

void LaunchDialogOurs(benchmark::State& state) {
    x11bench::server();
    NativePlatform::set(&x11::Platform::get());
    ::Display* d = x11::Display::get().handle();
    // The window a dialog opens from stays, as the main window does.
    DocumentWindow main("Main", Colour(0xff1b1d22), DocumentWindow::allButtons, false);
    main.setSize(1200, 800);
    main.setVisible(true);
    for (int i = 0; i < 20; ++i)
        MessageLoop::getInstance().runFor(5);
    for (auto _ : state) {
        const auto start = Clock::now();
        DialogWindow::LaunchOptions o;
        o.content = std::make_unique<Component>();
        o.content->setSize(400, 300);
        o.parentComponent = &main;
        DialogWindow* dialog = o.launchAsync();
        ComponentPeer* peer = dialog->getPeer();
        const ::Window w = dynamic_cast<x11::X11View*>(peer->getView())->window();
        while (peer->getFrameCount() == 0 || !viewable(d, w))
            MessageLoop::getInstance().runFor(1);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        dialog->exitModalState(0);
        for (int i = 0; i < 3; ++i)
            MessageLoop::getInstance().dispatchPending();
    }
    NativePlatform::set(nullptr);
}

void LaunchDialogXlib(benchmark::State& state) {
    ::Display* d = XOpenDisplay(x11bench::server().display().c_str());
    if (d == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const int screen = DefaultScreen(d);
    for (auto _ : state) {
        const auto start = Clock::now();
        const ::Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 100, 100, 400, 300, 0, 0, 0);
        XSelectInput(d, w, StructureNotifyMask);
        XMapWindow(d, w);
        XEvent e;
        do
            XWindowEvent(d, w, StructureNotifyMask, &e);
        while (e.type != MapNotify);
        const GC gc = XCreateGC(d, w, 0, nullptr);
        XSetForeground(d, gc, 0x2a2c33);
        XFillRectangle(d, w, gc, 0, 0, 400, 300);
        XFreeGC(d, gc);
        XSync(d, False);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        XDestroyWindow(d, w);
        XSync(d, False);
    }
    XCloseDisplay(d);
}

}  // namespace

BENCHMARK(LaunchDialogOurs)->Name("LaunchDialog400x300:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LaunchDialogXlib)->Name("LaunchDialog400x300:xlib")->UseManualTime()->Unit(benchmark::kMillisecond);
