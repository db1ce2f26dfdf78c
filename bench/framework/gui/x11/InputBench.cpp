// Input end to end: an XTEST pointer motion from another client until our listener hears of
// it (the server, the connection, the event translation), against a plain Xlib client waiting
// for the same motion over its own window. And the pacer: the spread of its 60 Hz intervals,
// and that an idle window stops waking after its 31st idle tick.
#include <benchmark/benchmark.h>

#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/framework/gui/x11/BenchServer.h"
#include "framework/gui/x11/FramePacer.h"
#include "framework/gui/x11/X11View.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CountingListener : morvel::NativeViewListener {
    void onMouseMove(float, float, morvel::Modifiers) override { ++moves; }
    void onResize(float, float, float) override {}
    void onFrame() override { ++frames; }
    int moves = 0, frames = 0;
};

void pumpMs(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
        morvel::MessageLoop::getInstance().runFor(5);
}

struct Input {
    CountingListener listener;
    std::unique_ptr<morvel::x11::X11View> view;
    ::Display* fake = nullptr;  // the XTEST client
    ::Display* peer = nullptr;  // the plain Xlib client
    ::Window peerWindow = 0;
    Input() {
        x11bench::server();
        morvel::WindowOptions o;
        o.x = 0;
        o.y = 0;
        o.popup = true;
        view = std::make_unique<morvel::x11::X11View>(0, o, &listener);
        view->show();
        pumpMs(200);
        fake = XOpenDisplay(nullptr);
        peer = XOpenDisplay(nullptr);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = PointerMotionMask;
        peerWindow = XCreateWindow(peer, DefaultRootWindow(peer), 1000, 0, 400, 300, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        XMapWindow(peer, peerWindow);
        XSync(peer, False);
    }
};

Input& input() {
    static Input i;
    // Other benchmarks' windows may cover these: the pointer must land on them.
    XRaiseWindow(morvel::x11::Display::get().handle(), i.view->window());
    XSync(morvel::x11::Display::get().handle(), False);
    XRaiseWindow(i.peer, i.peerWindow);
    XSync(i.peer, False);
    return i;
}

// Alternates between two neighbouring points, so that every fake motion moves the pointer.
int nextX(int base) {
    static int step = 0;
    return base + (++step % 2);
}

void MotionOurs(benchmark::State& state) {
    Input& in = input();
    ::Display* ours = morvel::x11::Display::get().handle();
    for (auto _ : state) {
        const int before = in.listener.moves;
        XTestFakeMotionEvent(in.fake, -1, nextX(100), 100, 0);
        XFlush(in.fake);
        while (in.listener.moves == before) {
            pollfd p{ConnectionNumber(ours), POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) {
                state.SkipWithError("no motion arrived");
                return;
            }
            morvel::x11::Display::get().dispatchPending();
        }
    }
}

void MotionXlib(benchmark::State& state) {
    Input& in = input();
    for (auto _ : state) {
        XTestFakeMotionEvent(in.fake, -1, nextX(1100), 100, 0);
        XFlush(in.fake);
        for (XEvent e;;) {
            pollfd p{ConnectionNumber(in.peer), POLLIN, 0};
            if (XPending(in.peer) == 0 && poll(&p, 1, 1000) <= 0) {
                state.SkipWithError("no motion arrived");
                return;
            }
            XNextEvent(in.peer, &e);
            if (e.type == MotionNotify)
                break;
        }
    }
}

void PacerInterval(benchmark::State& state) {
    x11bench::server();
    std::vector<Clock::time_point> ticks;
    morvel::x11::FramePacer pacer([&] { ticks.push_back(Clock::now()); });
    pacer.setRefreshRate(60.0);
    double spreadMs = 0, meanMs = 0;
    for (auto _ : state) {
        ticks.clear();
        pacer.start();
        while (ticks.size() < 61)
            morvel::MessageLoop::getInstance().runFor(5);
        pacer.stop();
        std::vector<double> intervals;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            intervals.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
        double sum = 0, squares = 0;
        for (const double v : intervals)
            sum += v;
        meanMs = sum / double(intervals.size());
        for (const double v : intervals)
            squares += (v - meanMs) * (v - meanMs);
        spreadMs = std::sqrt(squares / double(intervals.size()));
    }
    state.counters["interval_ms"] = meanMs;
    state.counters["stddev_ms"] = spreadMs;
}

void IdleWakes(benchmark::State& state) {
    Input& in = input();
    std::uint64_t toStop = 0, afterStop = 0;
    for (auto _ : state) {
        const std::uint64_t start = in.view->pacer().wakes();
        in.view->requestFrame();
        while (in.view->pacer().running())
            morvel::MessageLoop::getInstance().runFor(5);
        toStop = in.view->pacer().wakes() - start;
        const std::uint64_t stopped = in.view->pacer().wakes();
        pumpMs(500);
        afterStop = in.view->pacer().wakes() - stopped;
    }
    state.counters["wakes_to_stop"] = double(toStop);
    state.counters["wakes_after_stop"] = double(afterStop);
}

}  // namespace

BENCHMARK(MotionOurs)->Name("XTestMotionToListener:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(MotionXlib)->Name("XTestMotionToListener:xlib")->Unit(benchmark::kMicrosecond);
BENCHMARK(PacerInterval)->Name("PacerInterval60Hz:morvel")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleWakes)->Name("IdleWindowWakes:morvel")->Iterations(1)->Unit(benchmark::kMillisecond);
