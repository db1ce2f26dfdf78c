// The software renderer: its state stack and clip sharing, clip operations, transparency
// layers, and the exact results of rectangle, image and line drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/graphics/raster/SoftwareRenderer.h"

using morvel::AffineTransform;
using morvel::Colour;
using morvel::FillType;
using morvel::Image;
using morvel::Path;
using morvel::PixelARGB;
using morvel::Rectangle;
using morvel::SoftwareRenderer;

namespace {

PixelARGB pixel(const Image& image, int x, int y) {
    return image.getBitmapDataForReading().getPixelARGB(x, y);
}

int alphaAt(const Image& image, int x, int y) {
    return int(pixel(image, x, y) >> 24);
}

Image filled(int w, int h, Colour colour, Image::Format format = Image::ARGB) {
    Image image(format, w, h, true);
    image.clear(image.getBounds(), colour);
    return image;
}

void setColour(SoftwareRenderer& r, Colour c) {
    r.setFill(FillType(c));
}

}  // namespace

TEST(SoftwareRendererState, SaveClipRestoreReusesRegions) {
    Image image(Image::ARGB, 20, 20, true);
    SoftwareRenderer r(image);
    EXPECT_EQ(r.getClipsInUse(), 1u);
    r.saveState();
    r.saveState();
    EXPECT_EQ(r.getClipsInUse(), 1u);  // saving alone copies nothing
    EXPECT_TRUE(r.clipToRectangle({2, 2, 5, 5}));
    EXPECT_EQ(r.getClipsInUse(), 2u);  // one region copied for two saves
    r.restoreState();
    EXPECT_EQ(r.getClipsInUse(), 1u);
    EXPECT_EQ(r.getClipBounds(), (Rectangle<int>{0, 0, 20, 20}));
    const std::size_t regions = r.getNumClipRegions();
    r.clipToRectangle({1, 1, 3, 3});
    EXPECT_EQ(r.getNumClipRegions(), regions);  // the spare region is reused
    r.restoreState();
    r.restoreState();  // only the base state is left: nothing happens
    EXPECT_EQ(r.getNumStates(), 1u);
    EXPECT_EQ(r.getClipBounds(), (Rectangle<int>{0, 0, 20, 20}));
}

TEST(SoftwareRendererClip, RectanglesUnderTransforms) {
    Image image(Image::ARGB, 200, 200, true);
    {
        SoftwareRenderer r(image);
        r.addTransform(AffineTransform::scale(1.5f));
        r.clipToRectangle({1, 1, 3, 3});  // device 1.5 … 6 rounds to 2 … 6
        EXPECT_EQ(r.getCurrentClip().getBounds(), (Rectangle<int>{2, 2, 4, 4}));
        EXPECT_FALSE(r.getCurrentClip().hasMask());
    }
    {
        SoftwareRenderer r(image);
        r.addTransform(AffineTransform::rotation(0.3f, 50, 50));
        r.clipToRectangle({20, 20, 60, 60});
        EXPECT_TRUE(r.getCurrentClip().hasMask());  // an anti-aliased path clip
    }
    {
        SoftwareRenderer r(image);
        r.setOrigin({10.6f, 0.4f});
        r.excludeClipRectangle({0, 0, 10, 10});  // moved by the rounded offset (11, 0)
        EXPECT_TRUE(r.getCurrentClip().rects.containsPoint(10, 5));
        EXPECT_FALSE(r.getCurrentClip().rects.containsPoint(11, 9));
        EXPECT_TRUE(r.getCurrentClip().rects.containsPoint(21, 9));
    }
    {
        Image small(Image::ARGB, 101, 101, true);
        SoftwareRenderer r(small);
        r.addTransform(AffineTransform::scale(2));
        EXPECT_EQ(r.getClipBounds(), (Rectangle<int>{0, 0, 51, 51}));
        r.clipToPath(Path(), {});
        EXPECT_TRUE(r.isClipEmpty());
        EXPECT_TRUE(r.getClipBounds().isEmpty());
    }
}

TEST(SoftwareRendererClip, PathAndImageAlphaClips) {
    Image image(Image::ARGB, 16, 8, true);
    SoftwareRenderer r(image);
    Path left;
    left.addRectangle(0, 0, 8.5f, 8);
    r.clipToPath(left, {});
    Image alpha(Image::SingleChannel, 4, 4, true);
    alpha.clear(alpha.getBounds(), Colour(0x80FFFFFFu));
    r.clipToImageAlpha(alpha, AffineTransform::scale(3));  // 12 × 12 device pixels
    setColour(r, Colour(0xFFFFFFFFu));
    r.fillRect(Rectangle<int>{0, 0, 16, 8}, false);
    EXPECT_EQ(alphaAt(image, 0, 0), 128);
    EXPECT_EQ(alphaAt(image, 8, 7), 64);  // half covered by the path, half by the image
    EXPECT_EQ(alphaAt(image, 9, 0), 0);
    EXPECT_EQ(alphaAt(image, 5, 7), 128);
}

// A clip path wholly outside the clip leaves nothing to draw, whether the clip was one
// rectangle or several (an empty mask has no bytes to clear or copy).
TEST(SoftwareRendererClip, APathOutsideTheClipEmptiesIt) {
    for (const bool severalRectangles : {false, true}) {
        Image image(Image::ARGB, 16, 16, true);
        SoftwareRenderer r(image);
        r.clipToRectangle({0, 0, 8, 8});
        if (severalRectangles)
            r.excludeClipRectangle({2, 2, 2, 2});
        Path far;
        far.addRectangle(10, 10, 4, 4);
        r.clipToPath(far, {});
        EXPECT_TRUE(r.isClipEmpty()) << severalRectangles;
        setColour(r, Colour(0xFFFFFFFFu));
        r.fillRect(Rectangle<int>{0, 0, 16, 16}, false);
        EXPECT_EQ(alphaAt(image, 1, 1), 0);
        EXPECT_EQ(alphaAt(image, 11, 11), 0);
    }
}

// The same drawing through an all-covering path clip (mask form) and through the rectangle
// it covers (list form) gives the same pixels: both span-clipping routes agree.
TEST(SoftwareRendererClip, MaskAndListRoutesAgree) {
    auto draw = [](bool throughMask) {
        Image image = filled(40, 30, Colour(0xFF204060u));
        SoftwareRenderer r(image);
        if (throughMask) {
            Path p;
            p.addRectangle(3, 2, 30, 25);
            r.clipToPath(p, {});
        } else {
            r.clipToRectangle({3, 2, 30, 25});
        }
        setColour(r, Colour(0xC0FF8000u));
        r.fillRect(Rectangle<float>{0.5f, 1.25f, 20.3f, 10.6f});
        Path tri;
        tri.addTriangle({5, 5}, {39, 12}, {12, 29});
        r.fillPath(tri, {});
        morvel::ColourGradient g(Colour(0xFF0000FFu), {0, 0}, Colour(0x8000FF00u), {40, 30}, false);
        FillType gradient;
        gradient.kind = FillType::gradient;
        gradient.gradientFill = std::make_shared<const morvel::ColourGradient>(g);
        r.setFill(gradient);
        r.fillRect(Rectangle<float>{10.7f, 14.2f, 25.0f, 8.9f});
        r.fillRect(Rectangle<int>{28, 0, 12, 30}, true);
        return image;
    };
    const Image a = draw(true), b = draw(false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixel(a, x, y), pixel(b, x, y)) << x << ", " << y;
}

TEST(SoftwareRendererLayers, CompositedAtTheirOpacityThroughTheirClip) {
    Image image(Image::ARGB, 10, 10, true);
    {
        SoftwareRenderer r(image);
        r.clipToRectangle({0, 0, 5, 10});
        r.beginTransparencyLayer(0.5f);
        EXPECT_EQ(r.getNumLayers(), 2u);
        setColour(r, Colour(0xFFFFFFFFu));
        r.clipToRectangle({0, 0, 10, 2});
        r.fillRect(Rectangle<int>{0, 0, 10, 10}, false);
        r.restoreState();  // ends the layer
        EXPECT_EQ(r.getNumLayers(), 1u);
        EXPECT_EQ(r.getNumStates(), 1u);
        EXPECT_EQ(r.getClipBounds(), (Rectangle<int>{0, 0, 5, 10}));
    }
    EXPECT_EQ(pixel(image, 1, 1), 0x80808080u);
    EXPECT_EQ(pixel(image, 1, 3), 0u);
    EXPECT_EQ(pixel(image, 6, 1), 0u);

    // Destroyed with two layers open: the inner one reaches the outer one, which reaches the
    // target: 255 × 0.5 × 0.5.
    Image nested(Image::ARGB, 4, 4, true);
    {
        SoftwareRenderer r(nested);
        r.beginTransparencyLayer(0.5f);
        r.beginTransparencyLayer(0.5f);
        setColour(r, Colour(0xFF000000u));
        r.fillRect(Rectangle<int>{0, 0, 4, 4}, false);
    }
    EXPECT_EQ(alphaAt(nested, 2, 2), 64);
}

TEST(SoftwareRendererFill, RectangleCoverageIsExact) {
    Image image(Image::ARGB, 30, 30, true);
    SoftwareRenderer r(image);
    setColour(r, Colour(0xFF000000u));
    r.fillRect(Rectangle<float>{10.5f, 10, 5, 5});
    for (int y = 10; y < 15; ++y) {
        EXPECT_EQ(alphaAt(image, 10, y), 128);
        for (int x = 11; x < 15; ++x)
            EXPECT_EQ(alphaAt(image, x, y), 255);
        EXPECT_EQ(alphaAt(image, 15, y), 128);
        EXPECT_EQ(alphaAt(image, 9, y), 0);
        EXPECT_EQ(alphaAt(image, 16, y), 0);
    }
    EXPECT_EQ(alphaAt(image, 12, 15), 0);
    r.fillRect(Rectangle<float>{20.25f, 20.25f, 0.5f, 0.5f});
    EXPECT_EQ(alphaAt(image, 20, 20), 64);
    // Far off to the left: rasterised (not the aligned path), same exact right edge.
    r.fillRect(Rectangle<float>{-2000000.0f, 25, 2000005.5f, 1});
    EXPECT_EQ(alphaAt(image, 0, 25), 255);
    EXPECT_EQ(alphaAt(image, 4, 25), 255);
    EXPECT_EQ(alphaAt(image, 5, 25), 128);
    EXPECT_EQ(alphaAt(image, 6, 25), 0);
}

TEST(SoftwareRendererFill, ReplaceAndTransparentFills) {
    Image image = filled(8, 8, Colour(0xFF336699u));
    SoftwareRenderer r(image);
    setColour(r, Colour(0x00000000u));
    r.fillRect(Rectangle<float>{0, 0, 4, 4});
    EXPECT_EQ(pixel(image, 1, 1), 0xFF336699u);
    r.fillRect(Rectangle<int>{0, 0, 4, 4}, true);
    EXPECT_EQ(pixel(image, 1, 1), 0u);
    EXPECT_EQ(pixel(image, 5, 5), 0xFF336699u);
    // Overlapping rectangles of a list are filled once.
    setColour(r, Colour(0x80FFFFFFu));
    r.fillRectList({{4, 4, 3, 3}, {5, 5, 3, 3}});
    EXPECT_EQ(pixel(image, 6, 6), pixel(image, 4, 4));
}

// A solid fill through one clip rectangle, inside the target, is blended straight from the
// rasteriser's spans; through a mask clip it goes span by span through the clip. Every kind of
// colour and both winding rules must give the same pixels either way.
TEST(SoftwareRendererFill, SolidPathsAgreeAcrossClipRoutes) {
    auto draw = [](bool throughMask, Colour colour, bool nonZero) {
        Image image = filled(48, 36, Colour(0xFF406080u));
        SoftwareRenderer r(image);
        if (throughMask) {
            Path all;
            all.addRectangle(0, 0, 48, 36);
            r.clipToPath(all, {});
        } else {
            r.clipToRectangle({0, 0, 48, 36});
        }
        setColour(r, colour);
        Path shapes;
        shapes.setUsingNonZeroWinding(nonZero);
        shapes.addEllipse(3.3f, 2.6f, 30.0f, 22.5f);
        shapes.addEllipse(12.1f, 8.4f, 30.0f, 20.0f);  // overlaps: winding 2 inside both
        shapes.addRoundedRectangle(20.5f, 4.5f, 24.0f, 9.0f, 4.0f, 4.0f);
        r.fillPath(shapes, {});
        Path outside;  // reaches past the target: never the direct route
        outside.addTriangle({-6.5f, 30.2f}, {52.3f, 20.7f}, {30.1f, 41.9f});
        r.fillPath(outside, {});
        return image;
    };
    for (const Colour colour : {Colour(0xFFE0A030u), Colour(0x80FF2010u), Colour(0x10FFFFFFu)})
        for (const bool nonZero : {true, false}) {
            const Image direct = draw(false, colour, nonZero), general = draw(true, colour, nonZero);
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 48; ++x)
                    ASSERT_EQ(pixel(direct, x, y), pixel(general, x, y))
                        << std::hex << colour.getARGB() << std::dec << " nonZero " << nonZero << " at " << x << ", "
                        << y;
        }
}

TEST(SoftwareRendererImages, WholePixelCopiesAndResampling) {
    Image source(Image::ARGB, 3, 2, true);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.setPixelAt(
                x, y, Colour::fromRGBA(std::uint8_t(40 * x), std::uint8_t(90 * y), 200, std::uint8_t(255 - 60 * x)));
    Image exact(Image::ARGB, 10, 10, true);
    {
        SoftwareRenderer r(exact);
        r.drawImage(source, AffineTransform::translation(3, 4));
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel(exact, 3 + x, 4 + y), pixel(source, x, y));
    Image shifted(Image::ARGB, 10, 10, true);
    {
        SoftwareRenderer r(shifted);
        r.drawImage(source, AffineTransform::translation(3.5f, 4));
    }
    EXPECT_NE(pixel(shifted, 4, 4), pixel(source, 1, 0));
    EXPECT_NE(pixel(shifted, 3, 4), 0u);

    // State opacity halves every pixel; the fill's own opacity does not count.
    Image half = filled(4, 4, Colour(0xFF000000u));
    {
        SoftwareRenderer r(half);
        FillType f(Colour(0xFF00FF00u));
        f.opacity = 0.1f;
        r.setFill(f);
        r.setOpacity(0.5f);
        r.drawImage(filled(2, 2, Colour(0xFFFFFFFFu)), {});
    }
    EXPECT_EQ(pixel(half, 0, 0), 0xFF808080u);

    // An RGB image replaces with opaque pixels; a single-channel one is a mask of the fill.
    Image target(Image::ARGB, 4, 4, true);
    {
        SoftwareRenderer r(target);
        r.drawImage(filled(2, 2, Colour(0xFF123456u), Image::RGB), {});
        Image mask(Image::SingleChannel, 2, 2, true);
        mask.setPixelAt(1, 1, Colour(0x80FFFFFFu));
        setColour(r, Colour(0xFFFF0000u));
        r.drawImage(mask, AffineTransform::translation(2, 2));
    }
    EXPECT_EQ(pixel(target, 1, 1), 0xFF123456u);
    EXPECT_EQ(pixel(target, 3, 3), 0x80800000u);
    EXPECT_EQ(pixel(target, 2, 2), 0u);
}

TEST(SoftwareRendererFormats, OtherTargetsThroughTheGenericBlend) {
    Image rgb = filled(6, 2, Colour(0xFF000000u), Image::RGB);
    {
        SoftwareRenderer r(rgb);
        setColour(r, Colour(0x80FFFFFFu));
        r.fillRect(Rectangle<float>{0.5f, 0, 3, 2});
    }
    const auto bd = rgb.getBitmapDataForReading();
    EXPECT_EQ(rgb.getPixelAt(0, 0).getARGB(), 0xFF404040u);
    EXPECT_EQ(rgb.getPixelAt(1, 1).getARGB(), 0xFF808080u);
    EXPECT_EQ(bd.getPixelARGB(5, 0) >> 24, 255u);

    Image alpha(Image::SingleChannel, 4, 1, true);
    {
        SoftwareRenderer r(alpha);
        setColour(r, Colour(0xFF000000u));
        r.fillRect(Rectangle<float>{1, 0, 1.5f, 1});
    }
    EXPECT_EQ(alpha.getBitmapDataForReading().getLinePointer(0)[1], 255);
    EXPECT_EQ(alpha.getBitmapDataForReading().getLinePointer(0)[2], 128);
}

TEST(SoftwareRendererLines, OneDevicePixelWide) {
    Image image(Image::ARGB, 40, 40, true);
    SoftwareRenderer r(image);
    r.addTransform(AffineTransform::scale(4));
    setColour(r, Colour(0xFF000000u));
    r.drawLine({1, 2.5f, 9, 2.5f});
    for (int x = 4; x < 36; ++x) {
        EXPECT_EQ(alphaAt(image, x, 9), 128) << x;
        EXPECT_EQ(alphaAt(image, x, 10), 128) << x;
        EXPECT_EQ(alphaAt(image, x, 8), 0) << x;
    }
}
