// The program monitor's overlay on a 1920 × 1080 video area (the transform box, four masks and
// the engine badge) over grey, as the software renderer paints it, against a golden in
// tests/data/monitors: ImageMagick's count of pixels differing by more than 2 % may be at most
// 0.1 % of the picture. ARDEL_GOLDEN_DUMP writes the picture.
#include <gtest/gtest.h>

#include <cmath>

#include "app/model/values/EffectParams.h"
#include "app/monitors/ProgramMonitor.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/app/ui/UiTestImages.h"

namespace ardel {
namespace {

using OverlayGolden = test::monitors::MonitorTest;

TEST_F(OverlayGolden, BoxFourMasksAndBadgeMatchTheirGolden) {
    editor.newColorMatte(0xff3060c0u);
    const std::int32_t id = editor.sequence.video.at(0).clips.at(0).id;
    editor.select({id}, false);
    editor.setPlayhead(editor.sequence.clip(id)->start + 1);
    for (int m = 0; m < 4; ++m) {
        MaskPath path;
        for (int i = 0; i < 200; ++i) {
            const double a = 2 * M_PI * i / 200;
            path.vertices.push_back({float(-400 + 250 * m + 200 * std::cos(a)), float(150 * std::sin(a)), 1, 0, -1, 0});
        }
        editor.addMask(id, int(MaskShape::bezier), path.toData(), -1);
    }
    ProgramMonitor monitor(editor);
    monitor.setSize(1932, 1170);
    const morvel::Rectangle<int> area = monitor.getVideoArea();
    ASSERT_EQ(area.getWidth(), 1920);
    ASSERT_EQ(area.getHeight(), 1080);
    ASSERT_TRUE(monitor.selectionHandles().valid);

    morvel::Image picture(morvel::Image::ARGB, area.width, area.height, true);
    {
        morvel::Graphics g(picture);
        g.fillAll(morvel::Colour(0xff404040u));
        g.addTransform(morvel::AffineTransform::translation(-float(area.x), -float(area.y)));
        monitor.paintOverlay(g);
        monitor.paintOverlayInfo(g);
    }
    EXPECT_LE(uitest::differingFromGolden(picture, test::dataDir() / "monitors" / "overlay-1920.png"), 0.001);
}

}  // namespace
}  // namespace ardel
