#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/graphics/image/Image.h"

using morvel::Colour;
using morvel::Image;

TEST(Image, ConstructionAndStrides) {
    EXPECT_TRUE(Image(Image::ARGB, 0, 10, true).isNull());
    EXPECT_TRUE(Image(Image::UnknownFormat, 10, 10, true).isNull());
    EXPECT_TRUE(Image(Image::ARGB, 10, -1, true).isNull());
    EXPECT_TRUE(Image(Image::ARGB, 0x1FFFFFFD, 1, true).isNull());  // row wider than the limit
    EXPECT_EQ(Image(Image::RGB, 5, 2, false).getBitmapDataForReading().lineStride, 16);
    EXPECT_EQ(Image(Image::SingleChannel, 5, 2, false).getBitmapDataForReading().lineStride, 8);
    EXPECT_EQ(Image(Image::ARGB, 5, 2, false).getBitmapDataForReading().lineStride, 20);
    const Image a(Image::ARGB, 3, 3, false), b(Image::ARGB, 3, 3, false);
    EXPECT_GT(b.getUniqueId(), a.getUniqueId());
    EXPECT_EQ(a.getPixelAt(1, 1).getARGB(), 0u);  // always starts cleared
    const Image null;
    EXPECT_EQ(null.getBitmapData().data, nullptr);
    EXPECT_EQ(null.getWidth(), 0);
    EXPECT_TRUE(null.createCopy().isNull());
}

TEST(Image, PixelAccessAndChangeCount) {
    Image image(Image::ARGB, 4, 3, true);
    const auto before = image.getChangeCount();
    EXPECT_EQ(image.getPixelAt(-1, 0).getARGB(), 0u);
    EXPECT_EQ(image.getPixelAt(4, 0).getARGB(), 0u);
    image.setPixelAt(4, 0, Colour(0xFFFFFFFF));
    image.setPixelAt(0, -1, Colour(0xFFFFFFFF));
    EXPECT_EQ(image.getChangeCount(), before);
    image.setPixelAt(1, 2, Colour(0x80FF8000));
    EXPECT_EQ(image.getChangeCount(), before + 1);
    EXPECT_EQ(image.getBitmapDataForReading().getPixelARGB(1, 2), 0x80804000u);
    EXPECT_EQ(image.getPixelAt(1, 2), Colour(0x80FF8000));
    (void)image.getBitmapDataForReading();
    EXPECT_EQ(image.getChangeCount(), before + 1);

    Image grey(Image::SingleChannel, 2, 2, true);
    grey.setPixelAt(0, 0, Colour(0x7F123456));
    EXPECT_EQ(grey.getPixelAt(0, 0).getARGB(), 0x7FFFFFFFu);
    EXPECT_EQ(grey.getBitmapDataForReading().getPixelARGB(0, 0), 0x7F7F7F7Fu);
    Image rgb(Image::RGB, 2, 2, true);
    rgb.setPixelAt(1, 1, Colour(0x10203040));
    EXPECT_EQ(rgb.getPixelAt(1, 1).getARGB(), 0xFF203040u);
}

TEST(Image, SharingAndDuplication) {
    Image a(Image::ARGB, 2, 2, true);
    Image b = a;
    a.setPixelAt(0, 0, Colour(0xFF00FF00));
    EXPECT_EQ(b.getPixelAt(0, 0).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(a.getReferenceCount(), 2);
    b.duplicateIfShared();
    EXPECT_NE(a.getUniqueId(), b.getUniqueId());
    a.setPixelAt(0, 0, Colour(0xFFFF0000));
    EXPECT_EQ(b.getPixelAt(0, 0).getARGB(), 0xFF00FF00u);
    const auto id = b.getUniqueId();
    b.duplicateIfShared();  // not shared: nothing happens
    EXPECT_EQ(b.getUniqueId(), id);
    Image c = std::move(b);
    EXPECT_TRUE(b.isNull());  // NOLINT: moved-from images are null
    EXPECT_EQ(c.getUniqueId(), id);
    Image d;
    d = std::move(c);
    EXPECT_TRUE(c.isNull());  // NOLINT
    EXPECT_EQ(d.getUniqueId(), id);
}

TEST(Image, ClearReplacesWithinTheImage) {
    for (auto format : {Image::ARGB, Image::RGB, Image::SingleChannel}) {
        Image image(format, 70, 4, true);
        const auto count = image.getChangeCount();
        image.clear({100, 100, 5, 5}, Colour(0xFFFFFFFF));
        EXPECT_EQ(image.getChangeCount(), count);
        image.clear({-5, 1, 200, 2}, Colour(0x80FF0000));
        EXPECT_EQ(image.getChangeCount(), count + 1);
        const Colour expected = format == Image::ARGB  ? Colour(0x80FF0000)
                                : format == Image::RGB ? Colour(0xFFFF0000)
                                                       : Colour(0x80FFFFFF);
        EXPECT_EQ(image.getPixelAt(69, 2), expected) << format;
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), format == Image::RGB ? 255 : 0) << format;
        EXPECT_EQ(image.getPixelAt(0, 3).getAlpha(), format == Image::RGB ? 255 : 0) << format;
    }
}

TEST(Image, AlphaAndDesaturation) {
    Image rgb(Image::RGB, 3, 1, true);
    rgb.setPixelAt(0, 0, Colour(0xFFFF8001));
    Image shared = rgb;
    rgb.multiplyAllAlphas(1.0f);
    EXPECT_TRUE(rgb.isRGB());
    rgb.multiplyAllAlphas(0.5f);
    ASSERT_TRUE(rgb.isARGB());
    EXPECT_EQ(rgb.getBitmapDataForReading().getPixelARGB(0, 0), 0x80804001u);
    EXPECT_TRUE(shared.isRGB());  // the old pixels are left to their other owners
    Image argb(Image::ARGB, 1, 1, true);
    argb.setPixelAt(0, 0, Colour(0xFFFFFFFF));
    argb.multiplyAllAlphas(0.25f);
    EXPECT_EQ(argb.getBitmapDataForReading().getPixelARGB(0, 0), 0x40404040u);
    Image colour(Image::ARGB, 1, 1, true);
    colour.setPixelAt(0, 0, Colour(0xFF0000FF));
    colour.desaturate();
    EXPECT_EQ(colour.getBitmapDataForReading().getPixelARGB(0, 0), 0xFF121212u);  // 19·255 >> 8
}

TEST(Image, FormatConversionAndClipping) {
    Image argb(Image::ARGB, 2, 2, true);
    argb.getBitmapData().setPixelColour(0, 0, Colour::fromPixelARGB(0x80800000u));
    const Image rgb = argb.convertedToFormat(Image::RGB);
    const auto* p = rgb.getBitmapDataForReading().data;
    EXPECT_EQ(p[0], 0x80);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(argb.convertedToFormat(Image::ARGB).getUniqueId(), argb.getUniqueId());
    Image mask(Image::SingleChannel, 1, 1, true);
    mask.setPixelAt(0, 0, Colour(0x40000000));
    EXPECT_EQ(mask.convertedToFormat(Image::ARGB).getBitmapDataForReading().getPixelARGB(0, 0), 0x40404040u);
    EXPECT_EQ(mask.convertedToFormat(Image::RGB).getPixelAt(0, 0).getARGB(), 0xFF404040u);
    EXPECT_EQ(rgb.convertedToFormat(Image::SingleChannel).getPixelAt(1, 1).getAlpha(), 255);

    Image big(Image::RGB, 10, 10, true);
    big.setPixelAt(7, 8, Colour(0xFF010203));
    const Image part = big.getClippedImage({5, 5, 10, 10});
    EXPECT_EQ(part.getWidth(), 5);
    EXPECT_EQ(part.getHeight(), 5);
    EXPECT_EQ(part.getPixelAt(2, 3).getARGB(), 0xFF010203u);
    EXPECT_TRUE(big.getClippedImage({20, 20, 3, 3}).isNull());
}

// An image over memory it does not own: writes land in that memory at its stride, the image
// never frees it (ASan reports a free of a vector's buffer), copies own their pixels, and a
// detach moves every sharer onto a heap copy before the memory goes.
TEST(Image, WrappingOutsideMemory) {
    alignas(4) std::uint8_t word[8] = {};
    struct Refused {
        Image::Format format;
        int width, height, stride;
        std::uint8_t* pixels;
    };
    for (const Refused& r : {Refused{Image::ARGB, 2, 1, 8, nullptr}, Refused{Image::UnknownFormat, 2, 1, 8, word},
                             Refused{Image::ARGB, 0, 1, 8, word}, Refused{Image::ARGB, 2, 0, 8, word},
                             Refused{Image::ARGB, 2, 1, 4, word}, Refused{Image::RGB, 2, 1, 6, word},
                             Refused{Image::ARGB, 1, 1, 4, word + 1}, Refused{Image::ARGB, 0x1FFFFFFD, 1, 8, word}})
        EXPECT_TRUE(Image::wrapping(r.format, r.width, r.height, r.stride, r.pixels).isNull())
            << r.width << "x" << r.height << " stride " << r.stride;

    auto outside = std::make_unique<std::vector<std::uint32_t>>(6 * 2, 0xDEADBEEFu);  // 2 rows of 6 words
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(outside->data());
    Image wrapped = Image::wrapping(Image::ARGB, 4, 2, 24, bytes);
    ASSERT_FALSE(wrapped.isNull());
    EXPECT_TRUE(wrapped.wrapsOutsideMemory());
    EXPECT_EQ(wrapped.getBitmapDataForReading().data, bytes);
    EXPECT_EQ(wrapped.getBitmapDataForReading().lineStride, 24);
    wrapped.clear({1, 1, 2, 1}, Colour(0xFF102030));
    EXPECT_EQ((*outside)[6 + 1], 0xFF102030u);
    EXPECT_EQ((*outside)[6 + 3], 0xDEADBEEFu);  // outside the cleared area
    EXPECT_EQ((*outside)[4], 0xDEADBEEFu);      // the padding past a row is never written
    (*outside)[0] = 0xFF405060u;
    EXPECT_EQ(wrapped.getPixelAt(0, 0).getARGB(), 0xFF405060u);

    Image copy = wrapped.createCopy();
    EXPECT_FALSE(copy.wrapsOutsideMemory());
    EXPECT_EQ(copy.getPixelAt(1, 1).getARGB(), 0xFF102030u);
    Image shared = wrapped;
    shared.duplicateIfShared();
    EXPECT_FALSE(shared.wrapsOutsideMemory());
    EXPECT_TRUE(wrapped.wrapsOutsideMemory());
    EXPECT_EQ(wrapped.convertedToFormat(Image::ARGB).getData(), wrapped.getData());
    EXPECT_FALSE(wrapped.convertedToFormat(Image::RGB).wrapsOutsideMemory());

    Image holder = wrapped;
    EXPECT_TRUE(wrapped.detachFromOutsideMemory());
    EXPECT_FALSE(holder.wrapsOutsideMemory());
    EXPECT_NE(holder.getBitmapDataForReading().data, bytes);
    outside.reset();  // the owner frees its memory: the holders read their copy
    EXPECT_EQ(holder.getPixelAt(0, 0).getARGB(), 0xFF405060u);
    EXPECT_EQ(holder.getPixelAt(2, 1).getARGB(), 0xFF102030u);
    EXPECT_TRUE(holder.detachFromOutsideMemory());  // heap pixels: nothing to do

    std::vector<std::uint8_t> padded(4 * 2, 7);
    Image grey = Image::wrapping(Image::SingleChannel, 3, 2, 4, padded.data());
    ASSERT_FALSE(grey.isNull());
    grey = Image();  // never frees the vector's bytes
    EXPECT_EQ(padded[5], 7);
}
