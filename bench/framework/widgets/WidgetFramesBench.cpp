// Frames of a drag: one mouse report and the widget painted whole into its window-sized image.
// A colour selector's hue drag draws its 184 x 216 square again each frame (aim: under 2 ms);
// a saturation drag draws it from the cache; a slider drag with its text box (aim: under 1 ms).
#include <benchmark/benchmark.h>

#include <chrono>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/sliders/ColourSelector.h"
#include "framework/widgets/sliders/Slider.h"

using namespace morvel;

namespace {

using Clock = std::chrono::steady_clock;

MouseEvent dragAt(Component& c, float x, float y) {
    return MouseEvent({x, y}, ModifierKeys(ModifierKeys::leftButtonModifier), &c, &c, 0.0, {x, y}, 0.0, 1, true);
}

void paintInto(Component& c, const Image& image) {
    Graphics g(image);
    c.paintEntireComponent(g, false);
}

double millisecondsEach(const benchmark::State& state, Clock::time_point start) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return state.iterations() > 0 ? ms / double(state.iterations()) : 0.0;
}

// x: the column dragged over (the hue strip or the square), y from 40 to 249 and back.
void SelectorDrag(benchmark::State& state, float x) {
    ColourSelector selector(ColourSelector::showHexField | ColourSelector::showAlpha | ColourSelector::showColourSpace,
                            6, 6);
    selector.setBounds(0, 0, 240, 260);
    const Image image(Image::ARGB, 240, 260, true);
    selector.mouseDown(dragAt(selector, x, 40.0f));
    int step = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const float y = 40.0f + float(step < 210 ? step : 420 - step);
        step = (step + 1) % 420;
        selector.mouseDrag(dragAt(selector, x, y));
        paintInto(selector, image);
    }
    state.counters["ms_per_frame"] = millisecondsEach(state, start);
}

void SliderDrag(benchmark::State& state) {
    Slider slider(Slider::linearHorizontal, Slider::textBoxLeft);
    slider.setRange(0.0, 100.0, 0.0);
    slider.setBounds(0, 0, 300, 24);
    const Image image(Image::ARGB, 300, 24, true);
    slider.mouseDown(dragAt(slider, 100.0f, 12.0f));
    int step = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        slider.mouseDrag(dragAt(slider, 90.0f + float(step < 200 ? step : 400 - step), 12.0f));
        step = (step + 1) % 400;
        paintInto(slider, image);
    }
    state.counters["ms_per_frame"] = millisecondsEach(state, start);
}

}  // namespace

BENCHMARK_CAPTURE(SelectorDrag, hue, 203.0f)->Name("ColourSelectorHueDragFrame:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelectorDrag, saturation, 60.0f)
    ->Name("ColourSelectorSaturationDragFrame:morvel")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SliderDrag)->Name("SliderDragFrame:morvel")->Unit(benchmark::kMillisecond);
