// The project panel over 10,000 media items, 2,000 subclips and 200 bins: a paint of the
// visible rows, a wheel step, a hover move and a search keystroke (aim: each under 4 ms); the
// effects panel's rows with a paint (aim: under 0.5 ms); the history with 10,000 steps and the
// markers with 1,000 rows painted (aim: under 2 ms). No peer: paints go into an image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "app/panels/EffectsPanel.h"
#include "app/panels/ListPanels.h"
#include "app/panels/ProjectPanel.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

// The project shared by the four project panel benchmarks. The panel is a member built from an
// empty editor, and the constructor body fills the project afterwards, so the panel has to pick up
// the media from the editor later. Each benchmark makes its own copy outside the timed loop.
struct LargeProject {
    LargeProject() : editor(test::editor::stoppedHeadlessEditor()) {
        // The bins come first because the loop over the clips indexes into them.
        for (int b = 0; b < 200; ++b)
            editor->bins.push_back(fmt::format("Bin {}", b + 1));
        for (int i = 0; i < 10000; ++i) {
            // The clips are added as offline media under made-up paths, so their duration, frame
            // rate and size are filled in here instead of being read from a file.
            MediaInfo m;
            m.name = fmt::format("clip {:05}.mov", i);
            m.path = fmt::format("/nowhere/clip {:05}.mov", i);
            m.duration = 10.0;
            m.fps = 25.0;
            m.width = 1920;
            m.height = 1080;
            m.hasVideo = m.hasAudio = true;
            const std::int32_t id = editor->mediaPool.addOffline(m);
            // Only even clips are filed, so i % 200 is even too: clips 0, 200, 400 and so on land
            // in "Bin 1", clip 2 in "Bin 3". That puts 5,000 clips into 100 bins, 50 in each, and
            // leaves the other 100 bins empty.
            if (i % 2 == 0)
                editor->binItems[id] = editor->bins[std::size_t(i % 200)];
            // Every fifth clip gives the 2,000 subclips; both times lie within its 10 seconds.
            if (i % 5 == 0)
                editor->makeSubclip(id, 1.0, 3.0, fmt::format("sub {:05}", i));
        }
        panel.setSize(600, 900);
    }
    // Must stay declared before the panel: members are built in this order, and the panel's
    // initialiser dereferences the editor. Destruction runs in reverse, so the panel goes first.
    std::unique_ptr<Editor> editor;
    ProjectPanel panel{*editor};
    // The same size as the panel gets in the constructor; keep the two in step.
    morvel::Image image{morvel::Image::ARGB, 600, 900, true};
    morvel::MouseEvent event(float x, float y) {
        return morvel::MouseEvent({x, y}, {}, &panel, &panel, 0.0, {x, y}, 0.0, 1, false);
    }
};

void ProjectPaint(benchmark::State& state) {
    LargeProject p;
    morvel::Graphics g(p.image);
    for (auto _ : state)
        p.panel.paint(g);
}

void ProjectWheel(benchmark::State& state) {
    LargeProject p;
    float delta = -1.0f;
    for (auto _ : state) {
        p.panel.mouseWheelMove(p.event(100, 300), {0.0f, delta, false});
        // The direction flips after each step, so the steps cancel out instead of piling up
        // towards one end of the list.
        delta = -delta;
    }
}

void ProjectHover(benchmark::State& state) {
    LargeProject p;
    // The view is switched before the loop, so the switch is not part of the time.
    p.panel.setView(ProjectPanel::thumbnails);
    float x = 20.0f;
    for (auto _ : state) {
        p.panel.mouseMove(p.event(x, 80));
        // The pointer sweeps 20, 25 and so on up to 135, then jumps back to 20: 24 positions along
        // one line at y = 80.
        x = x > 130.0f ? 20.0f : x + 5.0f;
    }
}

void ProjectSearchKeystroke(benchmark::State& state) {
    LargeProject p;
    morvel::Graphics g(p.image);
    int i = 0;
    for (auto _ : state) {
        // The two texts alternate, like typing and deleting the last character, so each iteration
        // really changes the search. Ten clip names begin with "clip 0999" and a hundred with
        // "clip 099".
        p.panel.search().setText(i++ % 2 == 0 ? "clip 0999" : "clip 099");
        p.panel.paint(g);
    }
}

void EffectsRowsAndPaint(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    EffectsPanel panel(*editor);
    panel.setSize(300, 800);
    morvel::Image image(morvel::Image::ARGB, 300, 800, true);
    morvel::Graphics g(image);
    for (auto _ : state) {
        // Keeps the compiler from dropping the call, whose result is otherwise unused.
        benchmark::DoNotOptimize(panel.rows());
        panel.paint(g);
    }
}

void HistoryPaint10000(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    // Raised above the 10,000 edits, and before the first of them, so that the limit does not
    // discard steps.
    editor->undoLevels = 20000;
    for (int i = 0; i < 10000; ++i)
        editor->edit(fmt::format("Step {}", i), [](Sequence& s) { s.markers.push_back({}); });
    HistoryPanel panel(*editor);
    panel.setSize(300, 600);
    morvel::Image image(morvel::Image::ARGB, 300, 600, true);
    morvel::Graphics g(image);
    for (auto _ : state)
        panel.paint(g);
}

void MarkersPaint1000(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    // Written straight into the sequence, without an undo step for each; the first field climbs
    // from 0 to 9990 in tens.
    for (int i = 0; i < 1000; ++i)
        editor->sequence.markers.push_back({i * 10, fmt::format("Marker {}", i), 0xff3cb371, 5, "note"});
    MarkersPanel panel(*editor);
    panel.setSize(600, 600);
    morvel::Image image(morvel::Image::ARGB, 600, 600, true);
    morvel::Graphics g(image);
    for (auto _ : state)
        panel.paint(g);
}

}  // namespace

BENCHMARK(ProjectPaint)->Name("ProjectPanelPaint10000:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProjectWheel)->Name("ProjectPanelWheelStep10000:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProjectHover)->Name("ProjectPanelHoverMove10000:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(ProjectSearchKeystroke)->Name("ProjectPanelSearchKeystroke10000:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(EffectsRowsAndPaint)->Name("EffectsPanelRowsAndPaint:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(HistoryPaint10000)->Name("HistoryPanelPaint10000:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(MarkersPaint1000)->Name("MarkersPanelPaint1000:morvel")->Unit(benchmark::kMicrosecond);
