// The lane's key shapes with the value curve, the curve editor and the colour wheels as the
// software renderer paints them, against goldens in tests/data/inspectors: ImageMagick's count
// of pixels differing by more than 2 % may be at most 0.1 % of the picture; and pixel probes
// at the key positions that the lane mapping gives. ARDEL_GOLDEN_DUMP writes the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/inspectors/internal/EffectControlRows.h"
#include "app/render/colour/ToneCurves.h"
#include "tests/app/inspectors/InspectorTestSupport.h"
#include "tests/app/ui/UiTestImages.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using Panel = EffectControlsPanel;
using test::inspectors::PanelFixture;

double differingAgainstGolden(const morvel::Image& picture, const std::string& name) {
    return uitest::differingFromGolden(picture, test::dataDir() / "inspectors" / name);
}

morvel::Image pictureOf(morvel::Component& c) {
    return c.createComponentSnapshot(c.getLocalBounds());
}

TEST(InspectorGoldens, KeyShapesCurvesAndWheels) {
    PanelFixture f(900, 700);
    f.panel->viewport().setScrollBarsShown(false, false);
    const auto id = f.addClip(ClipKind::video, 0, 100);
    f.editor->addEffect(id, EffectType::rgbCurves);
    f.editor->addEffect(id, EffectType::colorWheels);
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        Clip& c = *s.clip(id);
        c.effects[1].params[0].keys = {{10, 20.0, true, false, false},
                                       {30, 80.0},
                                       {50, 40.0, false, true, false},
                                       {70, 90.0, false, false, true},
                                       {90, 10.0, false, true, true}};
        CurveSet curves = CurveSet::identity();
        curves.master = {{0, 0.1f}, {0.4f, 0.6f}, {1, 0.9f}};
        curves.red = {{0, 0}, {0.5f, 0.3f}, {1, 1}};
        c.effects[2].data = curves.toData();
        c.effects[3].params[1].value = 60;
        c.effects[3].params[4].value = 100;
        c.effects[3].params[6].value = 300;
        c.effects[3].params[7].value = 35;
    });
    f.editor->setPlayhead(30);
    Panel::ParamRow* opacity = nullptr;
    for (auto* r : f.rowsOf<Panel::ParamRow>())
        if (r->effectIndex == 1 && r->paramIndex == 0)
            opacity = r;
    ASSERT_NE(opacity, nullptr);
    const auto lane = pictureOf(*opacity);
    EXPECT_LE(differingAgainstGolden(lane, "lane-keys.png"), 0.001);
    // The key at the playhead is blue, the others light grey, at keyX and mid-height.
    for (const auto& [frame, argb] : {std::pair{30, 0xff2d8cebu}, {10, 0xffd8d8d8u}, {90, 0xffd8d8d8u}}) {
        const int x = int(f.panel->keyX(frame)), y = opacity->getHeight() / 2;
        EXPECT_EQ(lane.getPixelAt(x, y).getARGB(), argb) << frame;
    }
    // The same probes where Python puts the keys: 8 px into the lane, then frame / length of
    // the lane less 16 px; each pixel there is a key's colour.
    const auto keys = test::runPython(
        "import sys\ns, w, n = map(int, sys.argv[1:4])\n"
        "print(*[int(s + 8 + f / max(n, 1) * (w - s - 16)) for f in (10, 30, 50, 70, 90)])",
        {std::to_string(f.panel->splitX()), std::to_string(f.panel->visibleWidth()), "100"});
    ASSERT_EQ(keys.exitCode, 0) << keys.output;
    std::istringstream xs(keys.output);
    for (const std::uint32_t argb : {0xffd8d8d8u, 0xff2d8cebu, 0xffd8d8d8u, 0xffd8d8d8u, 0xffd8d8d8u}) {
        int x = 0;
        ASSERT_TRUE(xs >> x);
        EXPECT_EQ(lane.getPixelAt(x, opacity->getHeight() / 2).getARGB(), argb) << x;
    }
    // The value curve passes through the lane between the keys (held at 20 from frame 10 on).
    for (const auto& point : opacity->curvePoints())
        if (f.panel->relAtX(point.x) == 20) {
            EXPECT_NEAR(point.y, 35.0f - 0.2f * 32.0f, 1e-3);
            EXPECT_NE(lane.getPixelAt(int(point.x), int(std::lround(point.y))), lane.getPixelAt(int(point.x), 1));
        }
    auto curves = f.rowsOf<Panel::CurvesRow>();
    auto wheels = f.rowsOf<Panel::WheelsRow>();
    ASSERT_EQ(curves.size(), 1u);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_LE(differingAgainstGolden(pictureOf(*curves[0]), "curves.png"), 0.001);
    EXPECT_LE(differingAgainstGolden(pictureOf(*wheels[0]), "wheels.png"), 0.001);
}

}  // namespace
}  // namespace ardel
