// The export panel's budgets on the headless platform: refreshPresets over 1,000 user presets
// under 10 ms, and over 10,000 in ten times that (the preset list and the combo box's items
// are linear in their count); the panel built, laid out and first painted within one frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <unistd.h>

#include "app/dialogs/internal/ExportPanel.h"
#include "app/editor/Editor.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

Editor& panelEditor() {
    static const std::unique_ptr<Editor> editor = [] {
        auto e = test::editor::headlessEditor();
        e->sequence = test::editor::smallProject(1);
        return e;
    }();
    return *editor;
}

// A presets file of that many user presets, named for the process.
void usePresets(int count) {
    std::vector<ExportPreset> presets;
    for (int i = 0; i < count; ++i) {
        ExportPreset p;
        p.name = fmt::format("Preset {}", i);
        p.format = i % 9;
        p.width = 1280 + i % 7;
        p.height = 720;
        presets.push_back(p);
    }
    const auto path = std::filesystem::temp_directory_path() / fmt::format("ardel-bench-presets-{}.json", ::getpid());
    saveUserPresets(presets, morvel::File(morvel::String(path.string())));
    ::setenv("ARDEL_PRESETS_FILE", path.c_str(), 1);
}

void RefreshPresets(benchmark::State& state) {
    usePresets(int(state.range(0)));
    ExportPanel panel(panelEditor(), true);
    for (auto _ : state) {
        panel.refreshPresets();
        benchmark::DoNotOptimize(panel.presetBox.getNumItems());
    }
    std::filesystem::remove(std::getenv("ARDEL_PRESETS_FILE"));
}

void BuildAndPaint(benchmark::State& state) {
    usePresets(0);
    morvel::Image frame(morvel::Image::ARGB, 560, 482, true);
    for (auto _ : state) {
        ExportPanel panel(panelEditor(), true);
        panel.resized();
        morvel::Graphics g(frame);
        panel.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(20, 20));
    }
}

}  // namespace

BENCHMARK(RefreshPresets)->Arg(1000)->Name("ExportPanelRefreshPresets1000:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshPresets)->Arg(10000)->Name("ExportPanelRefreshPresets10000:ardel")->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndPaint)->Name("ExportPanelBuildAndPaint:ardel")->Unit(benchmark::kMillisecond);
