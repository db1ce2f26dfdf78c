// The drawable base with a small drawable (a filled rectangle): where drawWithin puts it for
// each justification, its own transform, empty content, setBoundsToFitContent, and opacity
// against ImageMagick's drawing of the same rectangle.
#include <gtest/gtest.h>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/drawables/Drawable.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/TestSupport.h"

using namespace morvel;

namespace {

// Paints its area in its own coordinates and leaves placing, transform and opacity to the base
// class, which is what these tests look at.
struct Box : Drawable {
    Box(Rectangle<float> area, Colour colour) : area(area), colour(colour) {}
    Rectangle<float> getDrawableBounds() const override { return area; }
    std::unique_ptr<Drawable> createCopy() const override {
        auto copy = std::make_unique<Box>(area, colour);
        // The constructor takes just the area and colour, so the transform has to be carried over
        // by hand.
        copy->transform = transform;
        return copy;
    }
    void paintContent(Graphics& g) const override {
        g.setColour(colour);
        g.fillRect(area);
    }
    Rectangle<float> area;
    Colour colour;
};

Image blank(int w, int h) {
    // The background is opaque black, so paintedArea can take any other colour as paint.
    Image image(Image::ARGB, w, h, true);
    image.clear(image.getBounds(), Colour(0xff000000));
    return image;
}

// The smallest rectangle holding every pixel that is not black.
Rectangle<int> paintedArea(const Image& image) {
    // The search starts inside out, with left and top at the far edges and right and bottom at 0,
    // so the first painted pixel sets all four. Right and bottom are one past the last painted
    // pixel. If nothing is painted, right stays at 0 and the result is empty.
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((image.getPixelAt(x, y).getARGB() & 0xffffff) != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return right > left ? Rectangle<int>{left, top, right - left, bottom - top} : Rectangle<int>{};
}

}  // namespace

TEST(Drawable, DrawWithinPlacesTheContent) {
    struct Case {
        const char* name;
        Rectangle<float> content;
        AffineTransform transform;
        int justification;
        Rectangle<int> painted;
    };
    // Content of 100 x 50 in a 200 x 200 destination grows by the smaller of 2 and 4, to 200 x
    // 100, which leaves 100 rows spare: centred puts it at y 50, bottom at y 100. The painted
    // rectangles are measured from the destination's corner.
    const Case cases[] = {
        {"centred", {0, 0, 100, 50}, {}, 0x24, {0, 50, 200, 100}},
        {"left and top", {0, 0, 100, 50}, {}, 0x09, {0, 0, 200, 100}},
        {"right and bottom", {0, 0, 100, 50}, {}, 0x12, {0, 100, 200, 100}},
        {"content off the origin", {30, -20, 100, 50}, {}, 0x24, {0, 50, 200, 100}},
        {"through its transform", {0, 0, 400, 200}, AffineTransform::scale(0.25f), 0x24, {0, 50, 200, 100}},
        {"tall content, right", {0, 0, 50, 100}, {}, 0x12, {100, 0, 100, 200}},
        {"empty content", {0, 0, 0, 50}, {}, 0x24, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box box(c.content, Colour(0xffffffff));
        box.transform = c.transform;
        Image image = blank(220, 220);
        {
            Graphics g(image);
            box.drawWithin(g, {10, 10, 200, 200}, c.justification, 1.0f);
        }
        // The destination starts at (10, 10), so the wanted area is moved by that. An empty one is
        // left alone, because paintedArea reports emptiness as a rectangle at the origin and the
        // comparison includes the position.
        const Rectangle<int> want = c.painted.isEmpty() ? c.painted : c.painted.translated(10, 10);
        EXPECT_EQ(paintedArea(image), want);
    }
    // An empty destination draws nothing.
    Box box({0, 0, 10, 10}, Colour(0xffffffff));
    Image image = blank(20, 20);
    {
        Graphics g(image);
        box.drawWithin(g, {0, 0, 0, 20}, 0x24, 1.0f);
    }
    EXPECT_TRUE(paintedArea(image).isEmpty());
}

TEST(Drawable, BoundsFitTheContentAndPaintWhereDrawDoes) {
    Box box({-3.5f, 2.2f, 10, 10}, Colour(0xffff8000));
    box.setBoundsToFitContent();
    // The bounds grow outwards to whole pixels: x from -3.5 to 6.5 becomes -4 to 7, y from 2.2 to
    // 12.2 becomes 2 to 13, so both sides are 11.
    EXPECT_EQ(box.getBounds(), (Rectangle<int>{-4, 2, 11, 11}));
    // The offset is the negated corner of those bounds; it brings the content's origin back to its
    // place inside the component.
    EXPECT_EQ(box.originOffset, (Point<float>{4, -2}));
    EXPECT_FALSE(box.getInterceptsMouseClicks());

    box.transform = AffineTransform::translation(20.25f, 15.5f);
    box.setBoundsToFitContent();
    // With the move the left edge is 20.25 - 3.5 = 16.75, rounded down to 16, and the top 15.5 +
    // 2.2 = 17.7, rounded down to 17.
    EXPECT_EQ(box.getBounds(), (Rectangle<int>{16, 17, 11, 11}));
    Component parent;
    parent.setSize(40, 40);
    parent.addAndMakeVisible(box);
    Image asComponent = blank(40, 40), drawn = blank(40, 40);
    {
        Graphics g(asComponent);
        parent.paintEntireComponent(g, true);
    }
    {
        Graphics g(drawn);
        box.draw(g, 1.0f);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(asComponent.getPixelAt(x, y).getARGB(), drawn.getPixelAt(x, y).getARGB()) << x << "," << y;
    // Two blank images would also pass the comparison above, so this makes sure something was
    // painted.
    EXPECT_FALSE(paintedArea(drawn).isEmpty());

    const auto copy = box.createCopy();
    EXPECT_EQ(copy->transform, box.transform);
    EXPECT_EQ(copy->getBounds(), Rectangle<int>{});  // not its place on screen
}

TEST(Drawable, HalfOpacityAgainstImageMagick) {
    ardel::test::TempDir dir;
    Box box({10, 10, 40, 20}, Colour(0xffc86432));
    Image ours = blank(64, 64);
    {
        Graphics g(ours);
        box.draw(g, 0.5f);
    }
    widgettest::writePpm(ours, dir / "ours.ppm");
    // ImageMagick's rectangle includes its last corner, so 10,10 to 49,29 is the same 40 x 20
    // pixels as the box. Antialiasing is off to keep its edges hard.
    ASSERT_EQ(ardel::test::run({"convert", "-size", "64x64", "xc:black", "+antialias", "-fill", "rgba(200,100,50,0.5)",
                                "-draw", "rectangle 10,10 49,29", (dir / "theirs.ppm").string()})
                  .exitCode,
              0);
    // The AE metric is the number of pixels that differ, so the output must be exactly 0.
    const auto compared = ardel::test::run(
        {"compare", "-metric", "AE", (dir / "ours.ppm").string(), (dir / "theirs.ppm").string(), "null:"}, {}, true);
    EXPECT_EQ(compared.output, "0") << compared.output;
    // Half of 200, 100 and 50 over black is 100, 50 and 25, or 64, 32 and 19 in hex.
    EXPECT_EQ(ours.getPixelAt(20, 20).getARGB(), 0xff643219u);
}
