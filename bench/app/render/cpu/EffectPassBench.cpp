// The effect pass on a 1080p layer with a blur limited by two masks (a feathered ellipse and
// a feathered free-drawn outline), as playback sees it with the planes cached and as a moving
// mask sees it with new planes every frame. No peer: the figure to watch from run to run.
#include <benchmark/benchmark.h>

#include "app/model/values/EffectParams.h"
#include "app/render/cpu/EffectPass.h"
#include "bench/app/render/BenchPictures.h"

namespace {

ardel::Effect mask(double shape, double centerX) {
    ardel::Effect e = ardel::Effect::make(ardel::EffectType::mask);
    const double values[] = {shape, centerX, 40, 700, 500, 60, 0, 0, 10, 100, 100, 2, 1};
    for (std::size_t i = 0; i < std::size(values); ++i)
        e.params[i].value = values[i];
    if (shape == 2)
        e.data = {1,  1,   4,   -300, -200, 0, 0, 120,  -80, 250, -150, -60, -60, 60,
                  60, 320, 220, 0,    0,    0, 0, -280, 180, 40,  90,   0,   0};
    return e;
}

ardel::Clip clipWith(double centerX) {
    ardel::Clip clip;
    clip.dur = 1000;
    ardel::Effect blur = ardel::Effect::make(ardel::EffectType::gaussianBlur);
    blur.params[ardel::GaussianBlurParam::blurriness].value = 20;
    clip.effects = {blur, mask(0, centerX), mask(2, -centerX)};
    return clip;
}

void pass(benchmark::State& state, bool moving) {
    const morvel::Image source = benchpeer::picture(1920, 1080);
    morvel::Image work = source.createCopy();
    double x = 0;
    for (auto _ : state) {
        benchpeer::restore(state, source, work);
        ardel::applyVideoEffects(work, clipWith(moving ? (x += 1) : 0), 0, 1);
    }
}

}  // namespace

BENCHMARK_CAPTURE(pass, cached, false)->Name("EffectPassTwoMasks1080p:ardel/cached")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pass, moving, true)->Name("EffectPassTwoMasks1080p:ardel/moving")->Unit(benchmark::kMillisecond);
