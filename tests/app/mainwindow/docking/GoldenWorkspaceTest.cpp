// The untouched workspace over test panels at 1600 x 960 against its golden picture (at most
// 0.1 % of the pixels differing by more than 2 %, by ImageMagick), and probes at the layout's
// own coordinates: strip colours, the closing line, dividers, the active frame's outline and the
// underlines of the active and an inactive frame.
#include <gtest/gtest.h>

#include "framework/graphics/raster/Graphics.h"
#include "tests/app/mainwindow/docking/DockingFixture.h"
#include "tests/app/ui/UiTestImages.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

TEST(GoldenWorkspace, TheUntouchedWorkspace) {
    test::dock::Fixture f;
    morvel::Image picture(morvel::Image::ARGB, 1600, 960, true);
    {
        morvel::Graphics g(picture);
        f.workspace->paintEntireComponent(g, false);
    }
    EXPECT_LE(uitest::differingFromGolden(picture, test::dataDir() / "mainwindow" / "workspace-1600x960.png"), 0.001);

    // rightSplit 0.8 of 1596 -> 1277 | 4 | 319; mainSplit 0.5 of 956 -> 478 | 4 | 478;
    // topSplit 0.5 of 1273 -> 637 | 4 | 636; bottomSplit 0.3 of 1273 -> 382 | 4 | 891; the
    // strip: tools 46, gap 4, timeline 773, gap 4, meters 64.
    const auto at = [&](int x, int y) { return picture.getPixelAt(x, y).getARGB(); };
    EXPECT_EQ(f.workspace->timelineFrame().getScreenBounds().x - f.window.getScreenBounds().x, 436);
    EXPECT_EQ(at(641 + 600, 3), 0xff1e1e1eu);    // topRight's strip past its one tab
    EXPECT_EQ(at(641 + 600, 25), 0xff2a2a2au);   // the strip's closing line
    EXPECT_EQ(at(641 + 300, 300), 0xff1e1e1eu);  // a panel that paints nothing shows the frame
    EXPECT_EQ(at(1278, 300), 0xff0f0f0fu);       // rightSplit's divider
    EXPECT_EQ(at(300, 479), 0xff0f0f0fu);        // mainSplit's divider
    EXPECT_EQ(at(436, 482 + 200), 0xff2d8cebu);  // the active timeline frame's outline, left
    EXPECT_EQ(at(436 + 772, 482 + 200), 0xff2d8cebu);
    EXPECT_EQ(at(436 + 10 + 8, 482 + 24), 0xff2d8cebu);  // the timeline tab's accent underline
    EXPECT_EQ(at(10 + 8, 24), 0xff6a6a6au);              // the inactive topLeft's "Source" underline
    EXPECT_EQ(at(0, 200), 0xff1e1e1eu);                  // and no outline around it
}

}  // namespace
}  // namespace ardel
