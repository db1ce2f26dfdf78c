// A viewport over a list of 100,000 rows of 20 pixels that paints only its visible rows: one
// wheel notch with the repaint of the view (aim: under 4 ms), against the same list of 1,000
// rows (the ratio: within 1.2, so the length of the list costs nothing).
#include <benchmark/benchmark.h>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/containers/Viewport.h"

using namespace morvel;

namespace {

constexpr int kRowHeight = 20;

// Rows of text; only those in the clip are painted.
class Rows final : public Component {
public:
    explicit Rows(int count) { setSize(600, count * kRowHeight); }
    void paint(Graphics& g) override {
        const Rectangle<int> clip = g.getClipBounds();
        const int first = std::max(clip.y / kRowHeight, 0);
        const int last = std::min(clip.getBottom() / kRowHeight, getHeight() / kRowHeight - 1);
        g.setFont(14.0f);
        for (int row = first; row <= last; ++row) {
            g.setColour(Colour(row % 2 == 0 ? 0xff202228 : 0xff2a2d35));
            g.fillRect(Rectangle<int>{0, row * kRowHeight, getWidth(), kRowHeight});
            g.setColour(Colour(0xffe8e9ed));
            g.drawSingleLineText("Row " + std::to_string(row), 8.0f, float(row * kRowHeight + 15));
        }
    }
};

void WheelNotch(benchmark::State& state, int rows) {
    Viewport viewport;
    viewport.setSize(600, 400);
    viewport.setScrollBarsShown(true, false);
    Rows list(rows);
    viewport.setViewedComponent(&list, false);
    Image frame(Image::ARGB, 600, 400, true);
    const MouseEvent event({10, 10}, ModifierKeys(), &viewport, &viewport, 0.0, {10, 10}, 0.0, 1, false);
    float direction = -1.0f;
    const int bottom = list.getHeight() - 400;
    for (auto _ : state) {
        if (viewport.getViewPosition().y >= std::min(bottom, 600 * kRowHeight))
            direction = 1.0f;
        else if (viewport.getViewPosition().y <= 0)
            direction = -1.0f;
        viewport.mouseWheelMove(event, MouseWheelDetails{0.0f, direction, false});
        Graphics g(frame);
        viewport.paintEntireComponent(g, true);
    }
}

}  // namespace

BENCHMARK_CAPTURE(WheelNotch, long, 100000)->Name("ViewportWheelNotch:morvel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WheelNotch, short, 1000)->Name("ViewportWheelNotch:thousand_rows")->Unit(benchmark::kMicrosecond);
