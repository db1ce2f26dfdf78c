// The scopes panel without a display: the level graticule against renderScope's rows, the
// labels and the description by size, the analysis sizes, a picture per type, and the
// vectorscope's 75 % targets against smptebars with the positions computed in Python.
#include <gtest/gtest.h>

#include <future>

#include "app/monitors/ScopesPanel.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel {
namespace {

using test::monitors::holdWorker;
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

// The inked pixels of an area, told from the panel's background, and the brightest of them.
struct Ink {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    morvel::Colour brightest;
    bool any() const { return right >= 0; }
    float centreX() const { return float(left + right + 1) / 2; }
    float centreY() const { return float(top + bottom + 1) / 2; }
};

Ink inkIn(const morvel::Image& image, morvel::Rectangle<int> area) {
    Ink ink;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, image.getHeight()); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, image.getWidth()); ++x)
            if (const morvel::Colour c = image.getPixelAt(x, y); c.getARGB() != 0xff1e1e1eu) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                if (c.getRed() + c.getGreen() + c.getBlue() >
                    ink.brightest.getRed() + ink.brightest.getGreen() + ink.brightest.getBlue())
                    ink.brightest = c;
            }
    return ink;
}

// Whether the brightest pixel is the label colour laid over the background at some coverage:
// the glyphs' stems at 9.5 px cover no pixel whole, but each channel is covered alike.
bool inkedIn(const Ink& ink, std::uint32_t argb) {
    const morvel::Colour c(argb), bg(0xff1e1e1eu);
    const double a = double(ink.brightest.getBlue() - bg.getBlue()) / double(c.getBlue() - bg.getBlue());
    const auto channel = [&](int shown, int label, int back) { return std::abs(shown - (back + a * (label - back))); };
    return a > 0.3 && a < 1.02 && channel(ink.brightest.getRed(), c.getRed(), bg.getRed()) < 2.5 &&
           channel(ink.brightest.getGreen(), c.getGreen(), bg.getGreen()) < 2.5;
}

constexpr std::uint32_t kLabelMajor = 0xffc4c8d0u, kLabelMinor = 0xff8a8f99u;

// Each level label ends 6 px left of the plot, centred on its line, bright at 0, 50 and 100;
// the histogram's "0" starts at the plot's left, "255" ends at its last column, the others are
// centred on their lines, bright at 0, 128 and 255.
TEST_F(ScopesPanelTest, LabelsSitByTheirLinesInTheirColours) {
    auto panel = makePanel(640, 196);  // a plot 150 high: every level labelled
    const morvel::Image levels = painted(*panel);
    const morvel::Rectangle<float> plot = panel->plotRect();
    for (int level = 0; level <= 100; level += 10) {
        const float ly = ScopesPanel::levelY(plot.y, plot.height, level);
        const Ink ink = inkIn(levels, {0, int(std::floor(ly)) - 7, int(plot.x) - 3, 14});  // not the outline
        ASSERT_TRUE(ink.any()) << level;
        EXPECT_NEAR(ink.right + 1, plot.x - 6, 1.5) << level;
        EXPECT_NEAR(ink.centreY(), ly, 2.5) << level;  // digits sit above the text's centre
        const bool major = level == 0 || level == 50 || level == 100;
        EXPECT_TRUE(inkedIn(ink, major ? kLabelMajor : kLabelMinor))
            << level << " " << std::hex << ink.brightest.getARGB();
    }

    panel->setType(ScopeType::histogram);
    const morvel::Image histogram = painted(*panel);
    const morvel::Rectangle<float> p = panel->plotRect();
    const int ty = int(p.y + p.height + 4);
    for (const int v : {0, 64, 128, 191, 255}) {
        const float lx = p.x + (p.width - 1) * float(v) / 255.0f;
        const Ink ink = inkIn(histogram, {int(lx) - 24, ty, 48, 14});
        ASSERT_TRUE(ink.any()) << v;
        if (v == 0)
            EXPECT_NEAR(ink.left, p.x, 1.5);
        else if (v == 255)
            EXPECT_NEAR(ink.right + 1, p.x + p.width - 1, 1.5);
        else
            EXPECT_NEAR(ink.centreX(), lx, 1.5) << v;
        const bool major = v == 0 || v == 128 || v == 255;
        EXPECT_TRUE(inkedIn(ink, major ? kLabelMajor : kLabelMinor)) << v << " " << std::hex << ink.brightest.getARGB();
    }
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

// The vectorscope's picture is rendered but not yet delivered when the histogram tab is chosen;
// the worker is then held by a gate, so the only picture that can arrive is the late one: it is
// dropped, and the plot stays empty until the histogram's own arrives.
TEST_F(ScopesPanelTest, ALatePictureAfterATabSwitchIsDropped) {
    makeProject("320x180", 25, 1.0);
    auto panel = makePanel(640, 400);
    panel->setType(ScopeType::vectorscope);
    ASSERT_TRUE(test::waitUntil([&] { return !panel->worker.busy(); }));  // the message loop not run
    std::promise<void> gate;
    holdWorker(panel->worker, gate);
    panel->setType(ScopeType::histogram);
    for (int i = 0; i < 3; ++i)
        morvel::MessageLoop::getInstance().dispatchPending();
    EXPECT_EQ(panel->scope, nullptr);
    gate.set_value();
    ASSERT_TRUE(pumpUntil([&] { return panel->scope != nullptr; }));
    AnyCompositor oracle(editor.mediaPool, false);
    const auto [fw, fh] = ScopesPanel::analysisSize(editor.sequence.width, editor.sequence.height);
    const morvel::Image frame =
        oracle.render(*editor.snapshot(), 0, fw, fh, Compositor::Options{Compositor::Options::kPreview});
    const auto [pw, ph] = panel->pictureSize();
    EXPECT_EQ(test::monitors::compareImages(*panel->scope, renderScope(ScopeType::histogram, frame, pw, ph), "AE"),
              "0");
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
