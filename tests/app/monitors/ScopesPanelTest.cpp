// The scopes panel without a display: the level graticule against renderScope's rows, the
// labels and the description by size, the analysis sizes, a picture per type, and the
// vectorscope's 75 % targets against smptebars with the positions computed in Python.
#include <gtest/gtest.h>

#include "app/monitors/ScopesPanel.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel {
namespace {

using test::monitors::MonitorTest;
using test::monitors::pumpUntil;

class ScopesPanelTest : public MonitorTest {
protected:
    std::unique_ptr<ScopesPanel> makePanel(int width, int height) {
        auto panel = std::make_unique<ScopesPanel>(editor);
        panel->setSize(width, height);
        panel->addToDesktop(0);
        panel->setVisible(true);
        return panel;
    }
    static morvel::Image painted(ScopesPanel& panel) {
        morvel::Image image(morvel::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        morvel::Graphics g(image);
        panel.paint(g);
        return image;
    }
    // Whether any pixel of the area differs from the colour.
    static bool drawnIn(const morvel::Image& image, morvel::Rectangle<int> area, std::uint32_t background) {
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                if (image.getPixelAt(x, y).getARGB() != background)
                    return true;
        return false;
    }
    guitest::RecordingPlatform platform;
};

// A flat grey frame of 8-bit level v draws its waveform trace in row 255 - v of 256, the row
// whose centre the graticule gives level L = v / 2.55.
TEST_F(ScopesPanelTest, GraticuleRowsSitWhereRenderScopePutsTheLevels) {
    for (const int level : {0, 20, 40, 60, 80, 100}) {
        const int v = level * 255 / 100;
        morvel::Image grey(morvel::Image::ARGB, 64, 36, true);
        grey.clear({0, 0, 64, 36}, morvel::Colour::fromRGB(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
        const morvel::Image trace = renderScope(ScopeType::waveform, grey, 64, 256);
        // The trace's brightest row in the middle column.
        int row = -1, brightest = -1;
        for (int y = 0; y < 256; ++y)
            if (const int lum = trace.getPixelAt(32, y).getGreen(); lum > brightest) {
                brightest = lum;
                row = y;
            }
        const float ly = ScopesPanel::levelY(0.0f, 256.0f, level);
        EXPECT_EQ(row, int(std::floor(ly))) << level;
        EXPECT_NEAR(ly - std::floor(ly), 0.5f, 1e-4) << level;  // the row's centre
    }
}

TEST_F(ScopesPanelTest, LabelsAndTheDescriptionFollowTheSize) {
    // Plot heights 150 and 149: the label "10" is written only at the first.
    for (const auto& [height, labelled] : {std::pair{196, true}, std::pair{195, false}}) {
        auto panel = makePanel(600, height);
        const float ly = ScopesPanel::levelY(36.0f, float(height - 46), 10);
        EXPECT_EQ(drawnIn(painted(*panel), {0, int(ly) - 6, 32, 12}, 0xff1e1e1eu), labelled) << height;
    }
    for (const auto& [width, shown] : {std::pair{533, true}, std::pair{532, false}}) {
        auto panel = makePanel(width, 300);
        EXPECT_EQ(drawnIn(painted(*panel), {382, 4, width - 382 - 12, 20}, 0xff1e1e1eu), shown) << width;
    }
    EXPECT_EQ(ScopesPanel::analysisSize(1920, 1080), (std::pair{640, 360}));
    EXPECT_EQ(ScopesPanel::analysisSize(1080, 1920), (std::pair{640, 1137}));
    EXPECT_EQ(ScopesPanel::analysisSize(0, 1080), (std::pair{0, 0}));
}

TEST_F(ScopesPanelTest, EachTypeShowsItsOwnPictureAndATabSwitchEmptiesThePlot) {
    makeProject("320x180", 25, 1.0);
    auto panel = makePanel(640, 400);
    AnyCompositor oracle(editor.mediaPool, false);
    const auto [fw, fh] = ScopesPanel::analysisSize(editor.sequence.width, editor.sequence.height);
    const morvel::Image frame =
        oracle.render(*editor.snapshot(), 0, fw, fh, Compositor::Options{Compositor::Options::kPreview});
    for (const ScopeType t : {ScopeType::vectorscope, ScopeType::histogram, ScopeType::rgbParade}) {
        // A click on the tab, as the user does it.
        const float tabX = 6 + 92 * float(int(t)) + 40;
        panel->mouseDown(morvel::MouseEvent({tabX, 12}, {}, panel.get(), panel.get(), 0.0, {tabX, 12}, 0.0, 1, false));
        EXPECT_EQ(panel->type, t);
        EXPECT_EQ(panel->scope, nullptr);  // emptied until its own picture arrives
        ASSERT_TRUE(pumpUntil([&] { return panel->scope != nullptr; }));
        const auto [pw, ph] = panel->pictureSize();
        EXPECT_EQ(test::monitors::compareImages(*panel->scope, renderScope(t, frame, pw, ph), "AE"), "0");
    }
    // Not showing: no request.
    const int before = panel->requests;
    panel->setVisible(false);
    editor.setPlayhead(5);
    EXPECT_EQ(panel->requests, before);
}

TEST_F(ScopesPanelTest, SmpteBarsFallInsideTheSeventyFivePercentTargets) {
    const auto bars = scratch / "bars.png";
    const auto made = test::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "smptebars=s=640x360",
                                 "-frames:v", "1", bars.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    morvel::Image frame = morvel::ImageFileFormat::loadFrom(morvel::File(morvel::String(bars.string())));
    ASSERT_FALSE(frame.isNull());
    const morvel::Image top = frame.getClippedImage({0, 0, 640, 200});  // the seven 75 % bars
    const morvel::Image scope = renderScope(ScopeType::vectorscope, top, 512, 512);
    widgettest::writePpm(scope, scratch / "scope.ppm");
    const auto checked =
        test::run({test::kPython, test::testScript("app/monitors/check_vectorscope_targets.py").string(),
                   (scratch / "scope.ppm").string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

}  // namespace
}  // namespace ardel
