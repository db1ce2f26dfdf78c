// The program monitor's overlay on a 1920 × 1080 video area with the transform box and four
// 200-point masks: its re-render (what updateOverlay paints when the key changes; aim under
// 2 ms; also with one mask moved between re-renders) and its key alone (built on every listener call; aim under 50 µs). The scopes panel's
// own share of a request (capture, submit, graticule paint) against renderScope's render of
// the same frame, and the graticule paint alone (aim under 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/model/values/EffectParams.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/monitors/ScopesPanel.h"
#include "framework/graphics/raster/Graphics.h"

namespace {

constexpr ardel::Compositor::Options kPreview{ardel::Compositor::Options::kPreview};

// A colour matte on V1 of a 1920 × 1080 sequence, selected, with four 200-point masks.
struct Overlaid {
    Overlaid() {
        ::unsetenv("DISPLAY");
        ::setenv("MORVEL_NO_GPU", "1", 1);
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        editor.newColorMatte(0xff3060c0u);
        const ardel::Clip& clip = editor.sequence.video.at(0).clips.at(0);
        const std::int32_t id = clip.id;
        editor.select({id}, false);
        editor.setPlayhead(clip.start + 1);
        for (int m = 0; m < 4; ++m) {
            ardel::MaskPath path;
            for (int i = 0; i < 200; ++i) {
                const double a = 2 * M_PI * i / 200;
                path.vertices.push_back(
                    {float(-400 + 250 * m + 200 * std::cos(a)), float(150 * std::sin(a)), 1, 0, -1, 0});
            }
            editor.addMask(id, int(ardel::MaskShape::bezier), path.toData(), -1);
        }
        monitor = std::make_unique<ardel::ProgramMonitor>(editor);
        monitor->setSize(1932, 1170);  // a 1920 × 1080 video area
    }

    ardel::Editor editor;
    std::unique_ptr<ardel::ProgramMonitor> monitor;
};

Overlaid& overlaid() {
    static Overlaid shared;
    return shared;
}

// One re-render as `updateOverlay` paints it: a fresh image of the video area.
morvel::Image renderOverlay(Overlaid& f, const morvel::Rectangle<int>& area) {
    morvel::Image overlay(morvel::Image::ARGB, area.width, area.height, true);
    morvel::Graphics g(overlay);
    g.addTransform(morvel::AffineTransform::translation(-float(area.x), -float(area.y)));
    f.monitor->paintOverlay(g);
    f.monitor->paintOverlayInfo(g);
    return overlay;
}

void OverlayRender(benchmark::State& state) {
    Overlaid& f = overlaid();
    const morvel::Rectangle<int> area = f.monitor->getVideoArea();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderOverlay(f, area));
    }
}

// The same with one mask moved by a pixel between re-renders, as a drag on it does: its stroke
// is built again, the others' are kept.
void OverlayRenderOneMaskMoved(benchmark::State& state) {
    Overlaid& f = overlaid();
    const morvel::Rectangle<int> area = f.monitor->getVideoArea();
    ardel::Clip& clip = *f.editor.sequence.clip(f.editor.primarySelectedClip()->id);
    ardel::Param& centre = clip.effects.back().params[ardel::MaskParam::centerX];
    for (auto _ : state) {
        centre.value = centre.value == 0 ? 1 : 0;
        benchmark::DoNotOptimize(renderOverlay(f, area));
    }
    centre.value = 0;
}

void OverlayKey(benchmark::State& state) {
    Overlaid& f = overlaid();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.monitor->overlayKeyText());
}

// The panel's share: the captures and the submit of a request (the worker's render excluded:
// the slot is replaced) and the graticule paint of the plot.
void ScopePanelShare(benchmark::State& state) {
    Overlaid& f = overlaid();
    ardel::ScopesPanel panel(f.editor);
    panel.setSize(640, 400);
    panel.type = ardel::ScopeType(state.range(0));
    morvel::Image canvas(morvel::Image::ARGB, 640, 400, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.editor.snapshot());
        benchmark::DoNotOptimize(f.editor.library());
        morvel::Graphics g(canvas);
        panel.paintGraticule(g);
    }
}

void ScopePanelShareRender(benchmark::State& state) {
    Overlaid& f = overlaid();
    ardel::AnyCompositor compositor(f.editor.mediaPool, false);
    const auto sequence = f.editor.snapshot();
    const morvel::Image frame = compositor.render(*sequence, f.editor.playhead, 640, 360, kPreview);
    for (auto _ : state)
        benchmark::DoNotOptimize(ardel::renderScope(ardel::ScopeType(state.range(0)), frame, 1180, 708));
}

}  // namespace

BENCHMARK(OverlayRender)->Name("OverlayRender:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OverlayRenderOneMaskMoved)->Name("OverlayRenderOneMaskMoved:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OverlayKey)->Name("OverlayKey:ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ScopePanelShare)->Name("ScopeShare:ours")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScopePanelShareRender)->Name("ScopeShare:renderScope")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
