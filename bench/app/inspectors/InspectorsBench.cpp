// The effect controls panel's frames: selecting each of 100 clips (Motion, Opacity, a title and
// five keyed effects) rebuilds, lays out and paints the panel (aim: within a 16.7 ms frame; the
// median and the worst selection are reported as counters), a playhead move over 150 rows
// refreshes them and repaints the 1000 px panel (aim: under 2 ms), and a lane curve over 1,000 keys on a 1920 px
// lane paints one row (aim: under 1 ms). No peer: paints go straight into an image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/inspectors/internal/EffectControlRows.h"
#include "app/model/values/ClipFactory.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

// Title clips of 300 frames, each with five keyed effects after Motion and Opacity.
std::vector<std::int32_t> addClips(Editor& editor, int count, int keyedEffects) {
    std::vector<std::int32_t> ids;
    editor.modifyWithoutUndo([&](Sequence& s) {
        if (s.video.empty())
            s.video.emplace_back();
        const EffectType types[] = {EffectType::gaussianBlur, EffectType::brightnessContrast, EffectType::vignette,
                                    EffectType::sharpen, EffectType::crop};
        for (int i = 0; i < count; ++i) {
            Clip c = makeClip(s, ClipKind::text);
            c.start = 300 * i;
            c.dur = 300;
            for (int k = 0; k < keyedEffects; ++k) {
                Effect e = Effect::make(types[k % 5]);
                for (Param& p : e.params)
                    p.keys = {{0, p.value}, {150, p.value + 1}, {299, p.value}};
                c.effects.push_back(e);
            }
            ids.push_back(c.id);
            s.video[0].clips.push_back(c);
        }
    });
    return ids;
}

void paintInto(morvel::Component& c, morvel::Image& image) {
    morvel::Graphics g(image);
    c.paintEntireComponent(g, false);
}

void SelectEachOf100Clips(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    const auto ids = addClips(*editor, 100, 5);
    EffectControlsPanel panel(*editor);
    panel.setSize(1000, 900);
    morvel::Image image(morvel::Image::ARGB, 1000, 900, true);
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor->select({ids[next++ % ids.size()]}, false);
        paintInto(panel, image);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
    state.counters["rows"] = double(panel.rows().size());
}

void PlayheadMoveOver150Rows(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    const auto ids = addClips(*editor, 1, 32);
    EffectControlsPanel panel(*editor);
    panel.setSize(1400, 1000);
    editor->select({ids[0]}, false);
    morvel::Image image(morvel::Image::ARGB, 1400, 1000, true);
    std::int64_t frame = 0;
    for (auto _ : state) {
        editor->setPlayhead(frame++ % 300);
        paintInto(panel, image);
    }
    state.counters["rows"] = double(panel.rows().size());
}

void LaneCurveOf1000Keys(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    const auto ids = addClips(*editor, 1, 0);
    editor->modifyWithoutUndo([&](Sequence& s) {
        Clip* c = s.clip(ids[0]);
        c->dur = 10000;
        auto& keys = c->effects[1].params[0].keys;
        for (int k = 0; k < 1000; ++k)
            keys.push_back({10 * k, double(k % 100), false, k % 2 == 0, k % 3 == 0});
    });
    EffectControlsPanel panel(*editor);
    // A lane of 1920 px: the split at 0.58 leaves 42 % of the width.
    panel.setSize(4572, 900);
    editor->select({ids[0]}, false);
    EffectControlsPanel::ParamRow* row = nullptr;
    for (const auto& r : panel.rows())
        if (auto* p = dynamic_cast<EffectControlsPanel::ParamRow*>(r.get()); p != nullptr && p->effectIndex == 1)
            row = p;
    if (row == nullptr) {
        state.SkipWithError("no Opacity row");
        return;
    }
    morvel::Image image(morvel::Image::ARGB, row->getWidth(), row->getHeight(), true);
    morvel::Graphics g(image);
    for (auto _ : state)
        row->paint(g);
    state.counters["lane_px"] = double(panel.visibleWidth() - panel.splitX());
}

BENCHMARK(SelectEachOf100Clips)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(PlayheadMoveOver150Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(LaneCurveOf1000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
