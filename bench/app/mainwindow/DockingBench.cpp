// The docking workspace's costs with sixteen panels that paint nothing: a 1920 x 1080 window
// resized (relayout of the whole docking tree and the repaint of every frame, strip and
// divider; aim: within one 60 Hz frame, 16.7 ms), and applyLayout of a layout with 8 dock
// frames over the 16 panels (aim: under 2 ms). No peer: paints go straight into an image.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include <fmt/format.h>

#include "app/mainwindow/docking/DockingWorkspace.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/mainwindow/StandInPanels.h"

namespace {

using ardel::DockEdge;
using ardel::DockingWorkspace;

struct Scene : ardel::test::dock::StandInPanels {
    Scene() {
        DockingWorkspace::Panels p = standIns();
        p.timelineTitle = "Sequence 01";
        p.icon = [](morvel::Component*) { return ardel::theme::Icon::timeline; };
        workspace = std::make_unique<DockingWorkspace>(std::move(p));
        workspace->setBounds(0, 34, 1920, 1046);
    }
    std::unique_ptr<DockingWorkspace> workspace;
};

// Eight dock frames: two beside each of the four standard frames.
DockingWorkspace::Layout eightDocks(DockingWorkspace& w) {
    ardel::PanelFrame* targets[] = {&w.topLeft(), &w.bottomLeft(), &w.right(), &w.topRight()};
    ardel::PanelFrame* sources[] = {&w.topLeft(), &w.topLeft(), &w.right(), &w.right()};
    for (int i = 0; i < 4; ++i) {
        w.dockTab(*targets[i], w.bottomLeft(), 0, DockEdge::bottom);
        w.dockTab(*targets[i], *sources[i], 0, DockEdge::right);
    }
    return w.captureLayout();
}

void ResizeAndRepaint(benchmark::State& state) {
    Scene s;
    eightDocks(*s.workspace);
    morvel::Image frame(morvel::Image::ARGB, 1920, 1046, true);
    int step = 0;
    for (auto _ : state) {
        const int shrink = (step++ % 2) * 40;
        s.workspace->setBounds(0, 34, 1920 - shrink, 1046 - shrink);
        morvel::Graphics g(frame);
        s.workspace->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(500, 300));
    }
    state.counters["aim_ms"] = 1000.0 / 60.0;
    state.SetLabel(fmt::format("{} dock frames", s.workspace->dockFrames().size()));
}
BENCHMARK(ResizeAndRepaint)->Unit(benchmark::kMillisecond);

void ApplyLayout(benchmark::State& state) {
    Scene s;
    const DockingWorkspace::Layout layout = eightDocks(*s.workspace);
    for (auto _ : state)
        s.workspace->applyLayout(layout);
    state.counters["aim_ms"] = 2.0;
    state.SetLabel(fmt::format("{} dock frames", s.workspace->dockFrames().size()));
}
BENCHMARK(ApplyLayout)->Unit(benchmark::kMillisecond);

}  // namespace
