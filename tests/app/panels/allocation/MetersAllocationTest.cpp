// The master meters' tick and paint allocate nothing: they run 30 times a second for the whole
// life of the window, playing or not.
#include <gtest/gtest.h>

#include "app/panels/AudioMeters.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/support/FailingAllocator.h"

namespace ardel {
namespace {

TEST(MetersAllocation, NoneInTickOrPaint) {
    auto editor = test::editor::headlessEditor();
    test::panels::FakePeaks engine;
    AudioMeters meters(*editor, &engine);
    meters.stopTimer();
    meters.setSize(64, 400);
    morvel::Image image(morvel::Image::ARGB, 64, 400, true);
    morvel::Graphics g(image);
    // The first paint may fill the shared glyph cache for the label font.
    engine.master = {1.5f, 0.4f};
    meters.timerCallback();
    meters.paint(g);

    const std::size_t before = test::alloc::allocationCount();
    for (int t = 0; t < 60; ++t) {
        engine.master = {t % 7 == 0 ? 1.2f : 0.0f, float(t % 5) * 0.2f};
        meters.timerCallback();
        meters.paint(g);
    }
    EXPECT_EQ(test::alloc::allocationCount(), before);
}

}  // namespace
}  // namespace ardel
