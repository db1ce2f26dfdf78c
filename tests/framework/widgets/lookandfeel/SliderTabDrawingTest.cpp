// The default drawing of sliders and tab bars: the thumb radius by the track's extent, the tab
// lengths, pixel probes where the drawing is axis-aligned or solid, and one sheet of every
// slider style and all four tab orientations at scales 1 and 2 against the committed pictures
// (tests/data/widgets/; ARDEL_WRITE_GOLDEN=1 writes them anew, for a commit that says why); a
// rotary knob against cairo drawing the same arcs, disc and pointer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/raster/Graphics.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/File.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "tests/framework/gui/gl/CairoReference.h"
#include "tests/framework/gui/gl/ImageCompare.h"
#include "tests/framework/widgets/SliderTabSheet.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace morvel;

namespace {

Image render(Component& c, float scale) {
    Image image(Image::ARGB, int(float(c.getWidth()) * scale), int(float(c.getHeight()) * scale), true);
    Graphics g(image);
    g.addTransform(AffineTransform::scale(scale));
    c.paintEntireComponent(g, false);
    return image;
}

Colour theme(int id) {
    return LookAndFeel::getDefaultLookAndFeel().findColour(id);
}

}  // namespace

TEST(SliderTabDrawing, ThumbRadiusFollowsTheTracksExtent) {
    const struct {
        int across, radius;
    } cases[] = {{4, 4}, {11, 4}, {12, 5}, {13, 5}, {14, 6}, {17, 7}, {18, 8}, {60, 8}};
    for (const auto& c : cases) {
        Slider horizontal(Slider::linearHorizontal, Slider::noTextBox);
        horizontal.setBounds(0, 0, 200, c.across);
        Slider vertical(Slider::linearVertical, Slider::noTextBox);
        vertical.setBounds(0, 0, c.across, 200);
        EXPECT_EQ(lookAndFeelOf(horizontal).getSliderThumbRadius(horizontal), c.radius) << c.across;
        EXPECT_EQ(lookAndFeelOf(vertical).getSliderThumbRadius(vertical), c.radius) << c.across;
    }
    // A text box takes its part first: the track of a 100-high vertical slider beside an
    // 80-wide box on a 90-wide slider is 10 across.
    Slider boxed(Slider::linearVertical, Slider::textBoxLeft);
    boxed.setBounds(0, 0, 90, 100);
    EXPECT_EQ(lookAndFeelOf(boxed).getSliderThumbRadius(boxed), 4);
}

TEST(SliderTabDrawing, TabLengthsAreTheCaptionAndItsMarginsOrTheDepth) {
    TabbedButtonBar bar(TabbedButtonBar::tabsAtTop);
    bar.addTab("", Colour(0), -1);
    bar.addTab("Effects", Colour(0), -1);
    LookAndFeel& lf = lookAndFeelOf(bar);
    const int caption = int(std::ceil(Font(LookAndFeel::kDefaultFontHeight).getStringWidth("Effects")));
    EXPECT_EQ(lf.getTabButtonBestWidth(*bar.getTabButton(0), 20), 32);
    EXPECT_EQ(lf.getTabButtonBestWidth(*bar.getTabButton(0), 80), 80);
    EXPECT_EQ(lf.getTabButtonBestWidth(*bar.getTabButton(1), 30), caption + 32);
    EXPECT_EQ(lf.getTabButtonBestWidth(*bar.getTabButton(1), caption + 40), caption + 40);
}

TEST(SliderTabDrawing, SolidPartsAreWhereTheDesignPutsThem) {
    widgettest::SliderTabSheet sheet;
    const Image image = render(sheet, 1.0f);
    const auto at = [&](int x, int y) { return image.getPixelAt(x, y).getARGB(); };

    // The front tab's indicator: the bottom 2 rows with tabs at the top, the right 2 columns
    // with tabs at the left; the bar's outline along the same side.
    const TabBarButton& top = *sheet.bars[0]->getTabButton(1);
    const Rectangle<int> t = top.getBoundsInParent().translated(sheet.bars[0]->getX(), sheet.bars[0]->getY());
    EXPECT_EQ(at(t.x + t.width / 2, t.getBottom() - 1), theme(ColourId::tabFrontIndicator).getARGB());
    EXPECT_EQ(at(t.x + t.width / 2, t.getBottom() - 2), theme(ColourId::tabFrontIndicator).getARGB());
    const TabBarButton& left = *sheet.bars[2]->getTabButton(1);
    const Rectangle<int> l = left.getBoundsInParent().translated(sheet.bars[2]->getX(), sheet.bars[2]->getY());
    EXPECT_EQ(at(l.getRight() - 1, l.y + l.height / 2), theme(ColourId::tabFrontIndicator).getARGB());
    EXPECT_EQ(at(l.getRight() - 2, l.y + 2), theme(ColourId::tabFrontIndicator).getARGB());
    const TabbedButtonBar& leftBar = *sheet.bars[2];
    EXPECT_EQ(at(leftBar.getRight() - 1, leftBar.getBottom() - 2), theme(ColourId::tabBarOutline).getARGB());
    // A front tab with its own colour fills with it.
    const TabBarButton& coloured = *sheet.bars[1]->getTabButton(2);
    const Rectangle<int> c = coloured.getBoundsInParent().translated(sheet.bars[1]->getX(), sheet.bars[1]->getY());
    EXPECT_EQ(at(c.x + 3, c.getBottom() - 3), 0xff2a4d3au);

    // Thumb centres in the thumb colour (one disabled, at 0.45 over the sheet); a rotary knob's
    // centre lifted by 0.08; the bar's unfilled end in the track colour.
    const Slider& linear = *sheet.sliders[0];
    const Point<int> thumb{int(sheet.sliders[0]->getLinearSliderPos(6.5)) + linear.getX(), linear.getY() + 12};
    EXPECT_EQ(at(thumb.x, thumb.y), theme(ColourId::sliderThumb).getARGB());
    const Slider& knob = *sheet.sliders[5];
    EXPECT_EQ(at(knob.getX() + 30, knob.getY() + 30), theme(ColourId::sliderTrack).brighter(0.08f).getARGB());
    const Slider& bar = *sheet.sliders[3];
    EXPECT_EQ(at(bar.getRight() - 10, bar.getY() + 10), theme(ColourId::sliderTrack).getARGB());
}

TEST(SliderTabDrawing, TheSheetMatchesItsGoldenPictures) {
    if (!ardel::test::haveProgram("compare"))
        GTEST_SKIP() << "ImageMagick's compare is not installed";
    widgettest::SliderTabSheet sheet;
    for (const float scale : {1.0f, 2.0f}) {
        const Image ours = render(sheet, scale);
        const std::string name = "sliders-tabs-" + std::to_string(int(scale)) + ".png";
        const File golden((ardel::test::dataDir() / "widgets" / name).string());
        if (const char* write = std::getenv("ARDEL_WRITE_GOLDEN"); write != nullptr && *write == '1') {
            ASSERT_TRUE(ImageFileFormat::saveTo(ours, golden));
        }
        const Image theirs = ImageFileFormat::loadFrom(golden);
        ASSERT_TRUE(theirs.isValid()) << name;
        ASSERT_EQ(theirs.getWidth(), ours.getWidth());
        EXPECT_GE(gltest::psnr(ours, theirs, name), 40.0) << name;
    }
}

TEST(SliderTabDrawing, ABarsValuePartIsFullUnderTheMouse) {
    widgettest::Host host(200, 20);
    Slider bar(Slider::linearBar, Slider::noTextBox);
    bar.setBounds(0, 0, 200, 20);
    bar.setValue(5.0, noNotification);
    host.addAndMakeVisible(bar);
    const Colour track = theme(ColourId::sliderTrack), value = theme(ColourId::sliderValueTrack);
    ASSERT_TRUE(track.isOpaque() && value.isOpaque());
    EXPECT_NE(render(bar, 1.0f).getPixelAt(50, 10).getARGB(), value.getARGB());  // at 0.85 over the track
    host.move(150.0f, 10.0f);
    ASSERT_TRUE(bar.isMouseOver());
    EXPECT_EQ(render(bar, 1.0f).getPixelAt(50, 10).getARGB(), value.getARGB());
    EXPECT_EQ(render(bar, 1.0f).getPixelAt(150, 10).getARGB(), track.getARGB());
}

TEST(SliderTabDrawing, ARotaryKnobAsCairoDrawsIt) {
    if (!ardel::test::haveProgram("compare"))
        GTEST_SKIP() << "ImageMagick's compare is not installed";
    Slider knob(Slider::rotary, Slider::noTextBox);
    knob.setBounds(0, 0, 100, 100);
    knob.setValue(6.0, noNotification);
    const Image ours = render(knob, 1.0f);

    // The design's numbers: R 46, line 6.44, arc radius 42.78, knob radius 35.05, pointer 0.8 of it.
    const float start = knob.getRotaryStartAngle(), end = knob.getRotaryEndAngle();
    const float value = start + 0.6f * (end - start);
    const double r = 46.0, lw = std::max(0.14 * r, 2.5), ar = r - lw / 2.0, kr = ar - 1.2 * lw, pl = 0.8 * kr;
    const Image theirs = gltest::drawWithCairo(100, 100, [&](cairo_t* cr) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, lw);
        const auto arc = [&](double to, int id) {  // 0 is up here, +x in cairo
            cairo_new_path(cr);
            cairo_arc(cr, 50.0, 50.0, ar, start - M_PI / 2.0, to - M_PI / 2.0);
            gltest::setCairoColour(cr, theme(id));
            cairo_stroke(cr);
        };
        arc(end, ColourId::sliderArcTrack);
        arc(value, ColourId::sliderArcFill);
        cairo_new_path(cr);
        cairo_arc(cr, 50.0, 50.0, kr, 0.0, 2.0 * M_PI);
        gltest::setCairoColour(cr, theme(ColourId::sliderTrack).brighter(0.08f));
        cairo_fill(cr);
        cairo_set_line_width(cr, std::max(0.6 * lw, 2.0));
        cairo_move_to(cr, 50.0 + std::sin(value) * 0.35 * pl, 50.0 - std::cos(value) * 0.35 * pl);
        cairo_line_to(cr, 50.0 + std::sin(value) * pl, 50.0 - std::cos(value) * pl);
        gltest::setCairoColour(cr, theme(ColourId::sliderThumb));
        cairo_stroke(cr);
    });
    EXPECT_GE(gltest::psnr(ours, theirs, "rotary"), 35.0);
}
