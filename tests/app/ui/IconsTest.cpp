// The icon painter against librsvg: every icon made of lines, rectangles, ellipses, polygons and
// quadratic curves is written as SVG by icons_svg.py from the same table and drawn by
// rsvg-convert; the others (text, arcs, sparkles, the colour wheel) against goldens. Fitting
// into wide and tall rectangles (judged by ImageMagick's trim), the colour left current, the
// out-of-range icon, the fonts and the flat-button backdrop.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/ui/Theme.h"
#include "tests/app/ui/UiTestImages.h"
#include "tests/support/TestSupport.h"

namespace ardel::theme {
namespace {

using morvel::Colour;
using morvel::Image;
using test::run;
using namespace uitest;

// The icons left to goldens: text, arcs, the sparkles and the colour wheel.
const std::set<int> kGoldenIcons = {31, 45, 46, 55, 63, 65, 66, 67};

Image iconImage(int icon, int size, Colour colour = Colour(0xffffffff)) {
    Image image(Image::ARGB, size, size, true);
    morvel::Graphics g(image);
    g.fillAll(Colour(0xff000000));
    g.setFont(font(0.6f * float(size)));  // what "solo" draws its letter with
    drawIcon(g, Icon(icon), {0.0f, 0.0f, float(size), float(size)}, colour);
    return image;
}

TEST(Icons, TheGeometricIconsMatchTheirSvgTwinsDrawnByLibrsvg) {
    ASSERT_TRUE(test::haveProgram("rsvg-convert"));
    for (const int size : {16, 24, 64}) {
        test::TempDir dir;
        const auto made = test::runPythonScript("app/ui/icons_svg.py", {dir.path().string(), std::to_string(size)});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        std::istringstream numbers(made.output);
        int count = 0;
        for (int icon = 0; numbers >> icon; ++count) {
            EXPECT_FALSE(kGoldenIcons.contains(icon));
            const auto ours = dir / (std::to_string(icon) + "-ours.ppm");
            const Image picture = iconImage(icon, size);
            writePpm(picture, ours);
            dump(picture, "svg-" + std::to_string(icon) + "-" + std::to_string(size) + ".png");
            const double psnr = psnrOf(ours, dir / (std::to_string(icon) + ".png"));
            EXPECT_GE(psnr, 30.0) << "icon " << icon << " at " << size << " px";
        }
        EXPECT_EQ(count, kIconCount - int(kGoldenIcons.size()));
    }
}

TEST(Icons, TextArcsSparklesAndTheWheelMatchTheirGoldens) {
    for (const int size : {16, 24, 64})
        for (const int icon : kGoldenIcons) {
            const std::string name = "icon-" + std::to_string(icon) + "-" + std::to_string(size) + ".png";
            const Image ours = iconImage(icon, size);
            EXPECT_GE(psnrAgainstGolden(ours, name), 40.0) << name;
        }
}

TEST(Icons, AWideOrTallRectangleGetsTheIconInItsCentredSquare) {
    test::TempDir dir;
    // ImageMagick's trimmed box of the ink: along the long side it lies within the square.
    const auto inkAlong = [&](int icon, int width, int height) {
        Image image(Image::ARGB, width, height, true);
        {
            morvel::Graphics g(image);
            g.fillAll(Colour(0xff000000));
            g.setFont(font(12.0f));
            drawIcon(g, Icon(icon), {0.0f, 0.0f, float(width), float(height)}, Colour(0xffffffff));
        }
        writePpm(image, dir / "fit.ppm");
        const auto trimmed = run({"convert", (dir / "fit.ppm").string(), "-trim", "-format", "%X %Y %w %h", "info:"});
        int x = -1, y = -1, w = -1, h = -1;
        std::istringstream(trimmed.output) >> x >> y >> w >> h;
        return width > height ? std::pair{x, x + w} : std::pair{y, y + h};
    };
    for (int icon = 0; icon < kIconCount; ++icon) {
        const auto [left, right] = inkAlong(icon, 40, 20);
        EXPECT_GE(left, 10) << "icon " << icon;
        EXPECT_LE(right, 30) << "icon " << icon;
        if (icon == int(Icon::waveform))
            continue;  // its bars reach above and below the square by design
        const auto [top, bottom] = inkAlong(icon, 20, 40);
        EXPECT_GE(top, 10) << "icon " << icon;
        EXPECT_LE(bottom, 30) << "icon " << icon;
    }
}

TEST(Icons, ThePassedColourStaysCurrentAndAnIndexOutOfRangeDrawsNothing) {
    const Colour red(0x80ff2000);
    for (int icon = -1; icon <= kIconCount; ++icon) {
        Image image(Image::ARGB, 24, 24, true);
        morvel::Graphics g(image);
        g.setColour(Colour(0xff00ff00));
        drawIcon(g, Icon(icon), {0.0f, 0.0f, 24.0f, 24.0f}, red);
        EXPECT_EQ(g.getFillType().colour, red) << "icon " << icon;
        bool inked = false;
        for (int y = 0; y < 24 && !inked; ++y)
            for (int x = 0; x < 24 && !inked; ++x)
                inked = image.getPixelAt(x, y).getAlpha() != 0;
        EXPECT_EQ(inked, icon >= 0 && icon < kIconCount) << "icon " << icon;
    }
    // The wheel's wedges take the colour's alpha; its ring is the colour itself.
    const Image half = iconImage(int(Icon::colourWheel), 64, Colour(0x80ffffff));
    const Image full = iconImage(int(Icon::colourWheel), 64, Colour(0xffffffff));
    const Colour wedgeHalf = half.getPixelAt(44, 32), wedgeFull = full.getPixelAt(44, 32);
    EXPECT_NEAR(wedgeHalf.getRed(), (wedgeFull.getRed() + 1) / 2, 2);
    EXPECT_GT(wedgeFull.getRed(), 200);
}

TEST(Icons, FontsAndTheFlatBackdrop) {
    const morvel::Font mono = monoFont(14.0f);
    EXPECT_EQ(mono.getStringWidth("0000000000"), mono.getStringWidth("1111111111"));
    EXPECT_EQ(mono.getStringWidth("::::"), mono.getStringWidth("MMMM"));
    EXPECT_TRUE(mono.getTypeface()->getFont().isMonospaced()) << mono.getTypefaceName().toStdString();
    EXPECT_TRUE(font(12.0f, true).isBold());
    EXPECT_EQ(font(12.0f).getTypefaceName(), morvel::Font(12.0f).getTypefaceName());

    struct Case {
        bool over, down;
        std::uint32_t centre;
    };
    for (const Case c : {Case{false, false, 0xff000000}, Case{true, false, 0xff2e2e2e}, Case{false, true, 0xff3a3a3a},
                         Case{true, true, 0xff3a3a3a}}) {
        Image image(Image::ARGB, 20, 20, true);
        morvel::Graphics g(image);
        g.fillAll(Colour(0xff000000));
        drawFlatButton(g, {2.0f, 2.0f, 16.0f, 16.0f}, c.over, c.down);
        EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), c.centre) << c.over << c.down;
        EXPECT_EQ(image.getPixelAt(0, 0).getARGB(), 0xff000000u);
    }
}

}  // namespace
}  // namespace ardel::theme
