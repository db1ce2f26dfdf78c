// The default look: the sheet of every drawing at scales 1 and 2 against the committed PNGs
// (ImageMagick's PSNR), exact pixels where the design gives axis-aligned fills (square corners
// by edge flags, the progress fill, the table header's line, a highlighted inactive item), the
// stripes moving with the phase, the icon discs, and the fonts and tooltip places as tables.
//
// ARDEL_UPDATE_GOLDENS=1 writes the sheets as the new goldens (a commit that changes them says
// why).
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "tests/framework/gui/gl/CairoReference.h"
#include "tests/framework/gui/gl/ImageCompare.h"
#include "tests/framework/widgets/DrawingSheet.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;
using ardel::test::run;

namespace {

// Checks what the default look draws in three ways: whole sheets against stored pictures, single
// pixels against colours worked out from the theme, and a few shapes against cairo. The fixture
// puts a sheet on a desktop and focuses its editor before a test takes a picture. Pixel tests then
// read that picture with at() and mostly compare it with over(), which blends the expected colour
// onto the sheet's background. The metric and cairo tests use no sheet and make their own
// LookAndFeel.
class DefaultDrawing : public ::testing::Test {
public:
    DefaultDrawing() {
        sheet.setVisible(true);
        sheet.addToDesktop(0);
        sheet.focusEditor();
    }
    Image picture(float scale = 1.0f) { return sheet.createComponentSnapshot(sheet.getLocalBounds(), true, scale); }
    Colour colour(int id) { return lookAndFeelOf(sheet).findColour(id); }

    // Must stay above the sheet: members are built in this order and destroyed in reverse, so the
    // platform exists for addToDesktop() and outlives the sheet.
    guitest::RecordingPlatform platform;
    DrawingSheet sheet;
};

// Drops the alpha byte, so two colours compare equal when their red, green and blue agree.
std::uint32_t rgb(Colour c) {
    return c.getARGB() & 0xffffff;
}

std::uint32_t at(const Image& image, Point<int> p) {
    return rgb(image.getPixelAt(p.x, p.y));
}

// Opaque colour c over the sheet's background, as the pixel shows it.
std::uint32_t over(Colour c) {
    return rgb(DrawingSheet::kBackground.overlaidWith(c));
}

}  // namespace

TEST_F(DefaultDrawing, SheetsMatchTheGoldens) {
    for (const int scale : {1, 2}) {
        const Image image = picture(float(scale));
        const auto golden = ardel::test::dataDir() / "widgets" / ("default-drawing-" + std::to_string(scale) + ".png");
        ardel::test::TempDir dir;
        ardel::test::writeFile(dir / "sheet.ppm", gltest::asPortablePixmap(image));
        // The golden is replaced before the comparison, so an updating run still compares the
        // sheet with the PNG just written.
        if (const char* update = std::getenv("ARDEL_UPDATE_GOLDENS"); update != nullptr && *update == '1') {
            ASSERT_EQ(run({"convert", (dir / "sheet.ppm").string(), golden.string()}).exitCode, 0);
        }
        const auto result =
            run({"compare", "-metric", "PSNR", (dir / "sheet.ppm").string(), golden.string(), "null:"}, {}, true);
        // ImageMagick's compare exits with 0 for similar and 1 for dissimilar pictures, and both
        // come with a metric. Other codes mean that it failed, so there is no number to read.
        ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.output;
        // Identical pictures have an infinite PSNR, printed as "inf", which becomes 1e9 and passes
        // the limit. Otherwise strtod takes the leading number; text without one gives 0 and
        // fails.
        const double db = result.output.rfind("inf", 0) == 0 ? 1e9 : std::strtod(result.output.c_str(), nullptr);
        EXPECT_GE(db, 40.0) << "scale " << scale << ": " << result.output;
    }
}

TEST_F(DefaultDrawing, ButtonCornersAreSquareWhereConnected) {
    const Image image = picture();
    // A square corner has the outline's colour in its outermost pixel. A round one leaves that
    // pixel uncovered or only partly covered, so it differs.
    const std::uint32_t outline = over(colour(ColourId::textEditorOutline));
    // Corners top-left, top-right, bottom-right, bottom-left: square (the outline) or round.
    const struct {
        int row;
        bool square[4];
    } rows[] = {{0, {false, false, false, false}}, {1, {true, true, true, true}}, {2, {true, true, false, false}}};
    for (const auto& r : rows) {
        const Rectangle<int> b = DrawingSheet::kButtons.translated(0, r.row * 32);
        // getRight() and getBottom() lie one past the last pixel, hence the - 1 to stay on the
        // button.
        const Point<int> corners[] = {
            {b.x, b.y}, {b.getRight() - 1, b.y}, {b.getRight() - 1, b.getBottom() - 1}, {b.x, b.getBottom() - 1}};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(at(image, corners[k]) == outline, r.square[k]) << "row " << r.row << " corner " << k;
    }
    // The face of each state: plain, brighter when over, darker when down.
    const Colour face = colour(ColourId::textButtonBackground);
    const Colour faces[] = {face, face.brighter(0.12f), face.darker(0.15f)};
    // The states sit 76 pixels apart in the first row. Probing 4 pixels in from the top-left
    // misses the outline; the third button, for example, is read at x + 2 * 76 + 4 = x + 156.
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(at(image, {DrawingSheet::kButtons.x + col * 76 + 4, DrawingSheet::kButtons.y + 4}), over(faces[col]))
            << col;
}

TEST_F(DefaultDrawing, ProgressFillsStripesAndTheHeaderLine) {
    const Image image = picture();
    const Rectangle<int> p = DrawingSheet::kProgress;
    const std::uint32_t track = over(colour(ColourId::progressBarBackground)),
                        fill = over(colour(ColourId::progressBarFill));
    // Reads the pixel at a fraction of the bar's width, two rows below the top of the given bar.
    // Bars are 22 pixels apart, so bar 2 is read at p.y + 46.
    const auto probe = [&](int bar, float fraction) {
        return at(image, {p.x + int(fraction * float(p.width)), p.y + 22 * bar + 2});
    };
    EXPECT_EQ(probe(0, 0.1f), track);
    // Filled at a quarter and bare at three quarters: the fill of bar 1 has to end between the two
    // probes.
    EXPECT_EQ(probe(1, 0.25f), fill);
    EXPECT_EQ(probe(1, 0.75f), track);
    EXPECT_EQ(probe(2, 0.9f), fill);  // 1.0 is a full bar, not stripes
    // The two stripe rows differ where the phase moved them.
    int differing = 0;
    // Compares bars 3 and 4 column by column along their eighth pixel row, at p.y + 73 and p.y +
    // 95.
    for (int x = 0; x < p.width; ++x)
        differing += at(image, {p.x + x, p.y + 22 * 3 + 7}) != at(image, {p.x + x, p.y + 22 * 4 + 7});
    // Asking for more than a quarter of the columns keeps a few differing edge pixels from passing
    // as a moved pattern.
    EXPECT_GT(differing, p.width / 4);

    const Rectangle<int> h = DrawingSheet::kTableHeader;
    EXPECT_EQ(at(image, {h.x + 2, h.getBottom() - 1}), over(colour(ColourId::tableHeaderOutline)));
    EXPECT_EQ(at(image, {h.x + 2, h.y + 2}), over(colour(ColourId::tableHeaderBackground)));
}

TEST_F(DefaultDrawing, AHighlightedInactiveItemHasNoFill) {
    const Image image = picture();
    const Rectangle<int> m = DrawingSheet::kMenu;
    const std::uint32_t background = over(colour(ColourId::popupMenuBackground));
    // These offsets repeat the layout of the sheet's menu: the highlighted item starts 60 pixels
    // below the menu's top and the inactive one at 84. Adding 12 probes the middle of a 24-pixel
    // item, at 72 and 96. A changed item order or height in the sheet must be followed here.
    const int highlightedTop = m.y + 14 + 22 + 24, inactiveTop = highlightedTop + 24;
    EXPECT_EQ(at(image, {m.x + 6, highlightedTop + 12}), over(colour(ColourId::popupMenuHighlight)));
    EXPECT_EQ(at(image, {m.x + 6, inactiveTop + 12}), background);
}

TEST_F(DefaultDrawing, AlertIconsAndTheirTitles) {
    const Image image = picture();
    // Indexed by alert; entry 0 only fills the place of the alert without a disc and is not
    // compared.
    const std::uint32_t discs[] = {0, 0x4f8cff, 0xf5a524, 0x3ccf91};
    for (int i = 0; i < 4; ++i) {
        // The alerts have to be the last four children of the sheet: i = 0 takes the fourth from
        // the end, i = 3 the last. A child of another type there makes the cast null, which the
        // assertion catches.
        auto* alert = dynamic_cast<AlertWindow*>(sheet.getChildComponent(sheet.getNumChildComponents() - 4 + i));
        ASSERT_NE(alert, nullptr);
        // The box is relative to its alert, while the picture is in sheet coordinates, so the
        // alert's position is added.
        const Rectangle<int> box = alert->getBoxBounds().translated(alert->getX(), alert->getY());
        // Inside the disc's left edge, clear of its letter; above the title where there is none.
        if (i == 0)
            EXPECT_EQ(at(image, {box.x + 35, box.y + 21}), over(colour(ColourId::alertBackground)));
        else
            EXPECT_EQ(at(image, {box.x + 27, box.y + 31}), discs[i]) << i;
    }
}

TEST(DefaultMetrics, FontsAndSizes) {
    LookAndFeel lf;
    TextButton button;
    EXPECT_FLOAT_EQ(lf.getTextButtonFont(button, 10).getHeight(), 6.0f);
    // Four times the button height gives 15, not 24, so the font stops growing in proportion to
    // the button.
    EXPECT_FLOAT_EQ(lf.getTextButtonFont(button, 40).getHeight(), 15.0f);
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize("", true, 20, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 9);
    lf.getIdealPopupMenuItemSize("Open", false, 0, w, h);
    EXPECT_EQ(w, int(std::ceil(lf.getPopupMenuFont().getStringWidth("Open"))) + 52);
    EXPECT_EQ(h, 24);
}

TEST(DefaultMetrics, TooltipPlaces) {
    LookAndFeel lf;
    const Rectangle<int> parent{100, 50, 800, 600};
    const Rectangle<int> free = lf.getTooltipBounds("Tip", {300, 200}, parent);
    EXPECT_EQ(free.getPosition(), (Point<int>{300, 200}));
    // Takes the tooltip's margins off again, 18 across and 10 down, leaving the size of the text
    // alone.
    const int tw = free.width - 18, th = free.height - 10;
    EXPECT_GE(th, int(std::ceil(Font(13.0f).getHeight())));
    // Near the bottom-right corner: above and to the left of the mouse.
    const Rectangle<int> corner = lf.getTooltipBounds("Tip", {895, 645}, parent);
    // With the margins back in, the right edge is 900 - 20 + 18 = 898, two pixels inside the
    // parent, and the bottom edge is 645 - 34 + 10 = 621, which is 24 above the mouse.
    EXPECT_EQ(corner.getPosition(), (Point<int>{900 - tw - 20, 645 - th - 34}));
    // A parent area too small for it: never past its top-left corner.
    const Rectangle<int> tiny = lf.getTooltipBounds("Tip", {105, 55}, {100, 50, 10, 10});
    EXPECT_EQ(tiny.getPosition(), (Point<int>{100, 50}));
    // Long texts wrap at 380 pixels.
    const Rectangle<int> longText = lf.getTooltipBounds(String(std::string(2000, 'w')), {0, 0}, {0, 0, 4000, 4000});
    EXPECT_LE(longText.width, 380 + 18);
    EXPECT_GT(longText.height, 100);
}

// A few shapes against cairo drawing the design's numbers with its own arcs and strokes.
TEST(DefaultDrawingShapes, MatchCairo) {
    LookAndFeel lf;
    TextButton owner;
    const Colour panel = lf.findColour(ColourId::popupMenuBackground), edge = lf.findColour(ColourId::comboBoxOutline);
    const Colour on = lf.findColour(ColourId::textButtonBackgroundOn),
                 tick = owner.findColour(ColourId::toggleButtonTick);
    // Cairo's angles grow clockwise on screen because y points down, so the arcs run from the
    // top-right corner round to the top-left. cairo_arc itself adds the straight side from the
    // previous arc's end.
    const auto roundedPath = [](cairo_t* cr, double x, double y, double w, double h, double r) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    };
    const struct {
        const char* name;
        std::function<void(Graphics&)> ours;
        gltest::CairoDrawing cairo;
    } cases[] = {
        {"the popup menu's panel", [&](Graphics& g) { lf.drawPopupMenuBackground(g, 120, 80); },
         [&](cairo_t* cr) {
             roundedPath(cr, 0, 0, 120, 80, 5);
             gltest::setCairoColour(cr, panel);
             cairo_fill(cr);
             // Moved in by half a pixel so that the 1-wide line, centred on the path, covers
             // exactly the outermost pixels. On whole coordinates it would straddle two rows and
             // be blurred.
             roundedPath(cr, 0.5, 0.5, 119, 79, 5);
             gltest::setCairoColour(cr, edge);
             cairo_set_line_width(cr, 1);
             cairo_stroke(cr);
         }},
        {"a ticked box",
         [&](Graphics& g) {
             lf.drawTickBox(g, owner, {4, 4, 32, 32}, true, true, false, false);
         },
         [&](cairo_t* cr) {
             roundedPath(cr, 4, 4, 32, 32, 3);
             gltest::setCairoColour(cr, on);
             cairo_fill(cr);
             // The tick's points are fractions of the 32-pixel box, offset by its origin at 4: the
             // first is (11.68, 20.64). The line is 0.12 * 32 = 3.84 wide.
             cairo_move_to(cr, 4 + 0.24 * 32, 4 + 0.52 * 32);
             cairo_line_to(cr, 4 + 0.43 * 32, 4 + 0.71 * 32);
             cairo_line_to(cr, 4 + 0.77 * 32, 4 + 0.31 * 32);
             cairo_set_line_width(cr, 0.12 * 32);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
             gltest::setCairoColour(cr, tick);
             cairo_stroke(cr);
         }},
    };
    for (const auto& c : cases) {
        Image ours(Image::ARGB, 120, 80, true);
        {
            // The inner scope ends the renderer and its Graphics before the picture is compared.
            SoftwareRenderer renderer(ours, {}, 1.0f);
            Graphics g(renderer);
            c.ours(g);
        }
        const Image theirs = gltest::drawWithCairo(120, 80, c.cairo);
        EXPECT_GE(gltest::psnr(ours, theirs, c.name), 40.0) << c.name;
    }
}
