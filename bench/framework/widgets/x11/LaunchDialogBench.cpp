// Opening a 400 x 300 dialog with launchAsync over a main window until the dialog's window is
// mapped and its first frame presented, against a bare Xlib program on the same server that
// creates, maps and fills a window of that size. Closing is not timed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/framework/widgets/x11/WindowBenchSupport.h"
#include "framework/widgets/windows/DialogWindow.h"

using namespace morvel;

namespace {

using Clock = std::chrono::steady_clock;

void LaunchDialogOurs(benchmark::State& state) {
    // The window a dialog opens from stays, as the main window does.
    x11bench::MainWindow main;
    for (auto _ : state) {
        const auto start = Clock::now();
        DialogWindow::LaunchOptions o;
        o.content = std::make_unique<Component>();
        o.content->setSize(400, 300);
        o.parentComponent = &main.window;
        DialogWindow* dialog = o.launchAsync();
        x11bench::waitUntilPresented(*dialog->getPeer());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Nor what follows: the dialog deleted on a later turn, the main window exposed where it
        // was and shown again there.
        const Component::SafePointer<DialogWindow> closing(dialog);
        dialog->exitModalState(0);
        while (closing != nullptr)
            x11bench::runOnePass();
        x11bench::settle();
    }
}

void LaunchDialogXlib(benchmark::State& state) {
    x11bench::timeBareWindows(state, 100, 100, 400, 300, false);
}

}  // namespace

BENCHMARK(LaunchDialogOurs)->Name("LaunchDialog400x300:morvel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LaunchDialogXlib)->Name("LaunchDialog400x300:xlib")->UseManualTime()->Unit(benchmark::kMillisecond);
