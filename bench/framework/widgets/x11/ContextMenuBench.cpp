// Opening a 20-item context menu over a main window until its override-redirect window is
// mapped and its first frame presented (aim: within one 60 Hz frame, 16.7 ms; the share of
// openings that made it is printed), against a bare Xlib program on the same server that
// creates, maps and fills an override-redirect window of the menu's size. Closing is not timed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/framework/widgets/x11/WindowBenchSupport.h"
#include "framework/widgets/menus/PopupMenuWindow.h"

using namespace morvel;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameSeconds = 1.0 / 60.0;

void ContextMenuOurs(benchmark::State& state) {
    const x11bench::MainWindow main;
    PopupMenu menu;
    for (int i = 1; i <= 20; ++i)
        menu.addItem(i, "Context command " + std::to_string(i));
    PopupMenu::Options options;
    options.targetArea = {300, 300, 1, 1};
    int openings = 0, inTime = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        menu.showMenuAsync(options, [](int) {});
        x11bench::waitUntilPresented(*PopupMenuWindow::activeRoots().back()->getPeer());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        ++openings;
        inTime += seconds <= kFrameSeconds;
        PopupMenu::dismissAllActiveMenus();
        for (int i = 0; i < 3; ++i)
            MessageLoop::getInstance().dispatchPending();
    }
    state.counters["within_one_60Hz_frame"] = double(inTime) / double(std::max(openings, 1));
}

void ContextMenuXlib(benchmark::State& state) {
    x11bench::timeBareWindows(state, 300, 301, 220, 488, true);
}

}  // namespace

BENCHMARK(ContextMenuOurs)->Name("ContextMenu20Items:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ContextMenuXlib)->Name("ContextMenu20Items:xlib")->UseManualTime()->Unit(benchmark::kMillisecond);
