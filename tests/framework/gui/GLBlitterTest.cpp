// The OpenGL blitter under EGL without a surface (Mesa's software rasteriser), drawing into a
// frame buffer object that is read back and compared with the window image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/gl/GLBlitter.h"
#include "tests/framework/gui/gl/GLTestSupport.h"

using namespace morvel;

namespace {

std::uint32_t word(const Image& image, int x, int y) {
    return image.getBitmapDataForReading().getPixelARGB(x, y);
}

// Premultiplied pixels of every kind: opaque, half-transparent, fully transparent.
void paintPattern(Image& image, std::uint32_t seed) {
    const auto data = image.getBitmapData();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const std::uint32_t v = (std::uint32_t(x) * 2654435761u) ^ (std::uint32_t(y) * 40503u) ^ seed;
            const std::uint32_t a = (x + y) % 3 == 0 ? 255 : (x + y) % 3 == 1 ? 128 : 0;
            const std::uint32_t r = (v & 255) * a / 255, g = ((v >> 8) & 255) * a / 255,
                                b = ((v >> 16) & 255) * a / 255;
            *reinterpret_cast<std::uint32_t*>(data.getPixelPointer(x, y)) = (a << 24) | (r << 16) | (g << 8) | b;
        }
}

}  // namespace

TEST(GLBlitter, ReadBackEqualsTheWindowImage) {
    constexpr int kWidth = 37, kHeight = 23;
    REQUIRE_GL();
    const gltest::TargetBuffer target(kWidth, kHeight);
    GLBlitter blitter;
    ASSERT_TRUE(blitter.ensureReady(gltest::environment().lookup()));
    Image image(Image::ARGB, kWidth, kHeight, true);
    paintPattern(image, 1);
    blitter.upload(image, {5, 5, 1, 1});  // a new texture takes the whole image

    for (const bool keepAlpha : {true, false}) {
        blitter.draw(kWidth, kHeight, keepAlpha, target.name());
        const Image pixels = target.readBack();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t expected = keepAlpha ? word(image, x, y) : (word(image, x, y) | 0xFF000000u);
                ASSERT_EQ(word(pixels, x, y), expected) << "keepAlpha " << keepAlpha << " at " << x << "," << y;
            }
    }

    // A sub-rectangle: the texture takes only that area of the changed image, read with the
    // image's row length.
    Image changed(Image::ARGB, kWidth, kHeight, true);
    paintPattern(changed, 99);
    const Rectangle<int> area{9, 4, 13, 11};
    blitter.upload(changed, area);
    blitter.upload(changed, {kWidth, 0, 5, 5});  // outside the image: nothing
    blitter.draw(kWidth, kHeight, true, target.name());
    const Image pixels = target.readBack();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t expected = area.contains(x, y) ? word(changed, x, y) : word(image, x, y);
            ASSERT_EQ(word(pixels, x, y), expected) << x << "," << y;
        }
}

TEST(GLBlitter, NotReadyWithoutEntryPoints) {
    GLBlitter blitter;
    EXPECT_FALSE(blitter.ensureReady([](const char*) -> void* { return nullptr; }));
    EXPECT_FALSE(blitter.ensureReady({}));
    blitter.upload(Image(Image::ARGB, 4, 4, true), {0, 0, 4, 4});  // does nothing, touches no GL
    blitter.draw(4, 4, false, 0);
}
