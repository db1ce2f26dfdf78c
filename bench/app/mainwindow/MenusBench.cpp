// The menu bar's full rebuild, which runs on every selection change (a marquee drag rebuilds on
// each mouse move): NativeMenuBar::rebuildNow with the main component as the model, on the
// editor benchmarks' 10,000-clip project with 32 buses, a multi-camera clip under the playhead
// and a recent list of 50 projects of which 25 are missing (aim: under 1 ms for all eight
// menus). Each menu is also built on its own, and the file status calls of the recent list are
// timed apart from the menus.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "app/mainwindow/window/MainComponent.h"
#include "bench/app/editor/EditorBenchSupport.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
namespace fs = std::filesystem;

struct Scene {
    Scene() {
        test::editor::goHeadless();
        fs::create_directories(folder);
        std::ofstream list(folder / "RecentProjects.json");
        list << "[";
        for (int i = 0; i < 50; ++i) {
            const fs::path p = folder / fmt::format("Project {:02}.ardel", i);
            if (i % 2 == 0)
                std::ofstream(p) << "{}";
            recent.push_back(p);
            list << (i > 0 ? "," : "") << '"' << p.string() << '"';
        }
        list << "]";
        list.close();
        setenv("ARDEL_RECENT_FILE", (folder / "RecentProjects.json").c_str(), 1);
        setenv("ARDEL_WORKSPACES_FILE", (folder / "Workspaces.json").c_str(), 1);

        editor = bench::editorFor(bench::large(), 0);
        for (int i = 0; i < 32; ++i)
            editor->sequence.buses.push_back({morvel::String(fmt::format("Bus {}", i + 1)), {}, 0.0, false});
        // A multi-camera sequence of three angles nested under the playhead on a track of its own.
        Sequence cameras = Sequence::makeDefault();
        cameras.id = 900;
        cameras.multicam = true;
        cameras.video.resize(3);
        editor->sequences.push_back(cameras);
        Track top = editor->sequence.video.back();
        top.clips.clear();
        Clip nest;
        nest.id = 999000;
        nest.kind = ClipKind::nest;
        nest.sequence = cameras.id;
        nest.angle = 1;
        nest.start = 0;
        nest.dur = 500;
        top.clips.push_back(nest);
        editor->sequence.video.push_back(top);
        editor->notify(&Editor::Listener::sequenceChanged);
        editor->setPlayhead(100);
        main = std::make_unique<MainComponent>(*editor);
        main->setBounds(0, 0, 1920, 1080);
        morvel::NativeMenuBar::setModel(main.get());
    }
    ~Scene() {
        morvel::NativeMenuBar::setModel(nullptr);
        main.reset();
        editor.reset();
        fs::remove_all(folder);
    }
    fs::path folder = fs::temp_directory_path() / fmt::format("ardel-menus-bench-{}", ::getpid());
    std::vector<fs::path> recent;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<MainComponent> main;
};

Scene& scene() {
    static Scene s;
    return s;
}

void RebuildAllEightMenus(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state)
        morvel::NativeMenuBar::rebuildNow();
    state.counters["aim_ms"] = 1.0;
    std::size_t clips = 0;
    for (const auto* tracks : {&s.editor->sequence.video, &s.editor->sequence.audio})
        for (const Track& t : *tracks)
            clips += t.clips.size();
    state.SetLabel(fmt::format("{} clips, {} buses", clips, s.editor->sequence.buses.size()));
}
BENCHMARK(RebuildAllEightMenus)->Unit(benchmark::kMillisecond);

void BuildOneMenu(benchmark::State& state) {
    Scene& s = scene();
    const int index = int(state.range(0));
    const morvel::String name = s.main->getMenuBarNames()[std::size_t(index)];
    std::size_t items = 0;
    for (auto _ : state) {
        morvel::PopupMenu m = s.main->getMenuForIndex(index, name);
        items = m.getItems().size();
        benchmark::DoNotOptimize(m);
    }
    state.SetLabel(fmt::format("{}: {} items", name.toStdString(), items));
}
BENCHMARK(BuildOneMenu)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// What "Open Recent" asks of the file system for 50 entries, half of them gone.
void RecentFileStatus(benchmark::State& state) {
    Scene& s = scene();
    int missing = 0;
    for (auto _ : state) {
        missing = 0;
        for (const fs::path& p : s.recent) {
            std::error_code error;
            const fs::file_status status = fs::status(p, error);
            missing += (error || !fs::exists(status)) ? 1 : 0;
        }
    }
    state.SetLabel(fmt::format("{} status calls, {} missing", s.recent.size(), missing));
}
BENCHMARK(RecentFileStatus)->Unit(benchmark::kMicrosecond);

}  // namespace
