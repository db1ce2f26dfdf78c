// The grading panel's frames: the colour wheels row repainted with its discs cached (aim: under
// 0.5 ms) against cairo drawing the same 2,160 triangles (the row pair ColourWheels), and a
// rebuild of the panel for a clip that holds all five grading kinds (aim: within a 16.7 ms
// frame). No peer window: paints go straight into an image.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/inspectors/VovaravPanel.h"
#include "app/inspectors/internal/VovaravRows.h"
#include "bench/support/CairoPeer.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

// A clip with every grading kind, selected, in a 300 px panel.
struct GradingScene {
    GradingScene() : editor(test::editor::stoppedHeadlessEditor()) {
        editor->modifyWithoutUndo([](Sequence& s) {
            Clip c;
            c.id = 1;
            c.kind = ClipKind::video;
            c.dur = 100;
            c.name = "Graded";
            for (const EffectType t : {EffectType::motion, EffectType::opacity, EffectType::dadaduzOzare,
                                       EffectType::rgbCurves, EffectType::colorWheels, EffectType::vignette})
                c.effects.push_back(Effect::make(t));
            for (const float role : {1.0f, 2.0f}) {
                Effect lut = Effect::make(EffectType::lut);
                lut.data = {role};
                lut.text = "/luts/Grade.cube";
                c.effects.push_back(lut);
            }
            c.effects[4].params[1].value = 60;
            s.video[0].clips = {c};
        });
        editor->select({1}, false);
        panel = std::make_unique<VovaravPanel>(*editor);
        panel->setSize(300, 3000);
    }
    std::unique_ptr<Editor> editor;
    std::unique_ptr<VovaravPanel> panel;
};

constexpr int kWheelsWidth = 288;

void WheelsOurs(benchmark::State& state) {
    GradingScene scene;
    auto* wheels = dynamic_cast<VovaravPanel::WheelsRow*>(scene.panel->rowByLabel("wheels"));
    if (wheels == nullptr) {
        state.SkipWithError("no wheels row");
        return;
    }
    morvel::Image image(morvel::Image::ARGB, wheels->getWidth(), wheels->getHeight(), true);
    morvel::Graphics g(image);
    wheels->paint(g);  // the discs are made once per diameter
    for (auto _ : state)
        wheels->paint(g);
}

void WheelsCairo(benchmark::State& state) {
    const double d = std::min(std::max((kWheelsWidth - 44) / 3.0, 56.0), 110.0), r = d / 2;
    const double gap = (kWheelsWidth - 3 * d) / 4;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWheelsWidth, int(d) + 58);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            const double cx = gap + i * (d + gap) + r, cy = r + 22;
            for (int n = 10; n >= 1; --n)
                for (int j = 1; j <= 72; ++j) {
                    const double a0 = (j - 1) / 72.0 * 2 * M_PI, a1 = j / 72.0 * 2 * M_PI, rn = r * n / 10;
                    // The colour of hue (j - 0.5) / 72, saturation 0.075 n, brightness 0.62.
                    const double h = (j - 0.5) / 72 * 6, s = 0.075 * n, v = 0.62;
                    const int k = int(h) % 6;
                    const double f = h - std::floor(h), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
                    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
                    cairo_set_source_rgb(cr, rgb[k][0], rgb[k][1], rgb[k][2]);
                    cairo_move_to(cr, cx, cy);
                    cairo_line_to(cr, cx + rn * std::cos(a0), cy - rn * std::sin(a0));
                    cairo_line_to(cr, cx + rn * std::cos(a1), cy - rn * std::sin(a1));
                    cairo_close_path(cr);
                    cairo_fill(cr);
                }
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void RebuildAllFive(benchmark::State& state) {
    GradingScene scene;
    for (auto _ : state) {
        scene.panel->rebuild();
        // The old rows go on the posted message: their deletion counts too.
        morvel::MessageLoop::getInstance().dispatchPending();
        benchmark::DoNotOptimize(scene.panel->rowByLabel("wheels"));
    }
}

}  // namespace

BENCHMARK(WheelsOurs)->Name("ColourWheels:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK(WheelsCairo)->Name("ColourWheels:cairo")->Unit(benchmark::kMicrosecond);
BENCHMARK(RebuildAllFive)->Name("GradingRebuildAllFive:morvel")->Unit(benchmark::kMicrosecond);
