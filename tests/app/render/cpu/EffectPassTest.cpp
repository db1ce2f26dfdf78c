// The CPU effect pass: when it runs at all, Crop, Flip and Transform on their stated cases and
// Transform against ImageMagick's -distort SRT, Warp Stabilizer with and without an analysis,
// and effects limited by the masks that follow them.
#include "app/model/values/EffectParams.h"
#include "app/render/cpu/EffectPass.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/render/RenderTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using morvel::makePixelARGB;
using T = EffectType;

std::uint32_t pixelOf(const Image& image, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.getBitmapDataForReading().getLinePointer(y))[x];
}

Effect effectWith(T type, std::vector<double> values) {
    Effect e = Effect::make(type);
    for (std::size_t i = 0; i < values.size() && i < e.params.size(); ++i)
        e.params[i].value = values[i];
    return e;
}

Clip clipWith(std::vector<Effect> effects) {
    Clip c;
    c.dur = 100;
    c.effects = std::move(effects);
    return c;
}

Image opaque(int w, int h, std::uint32_t seed) {
    return test::randomImage(w, h, seed, {255});
}

// An effect mask over a rectangle of the picture (mask units = image pixels at scale 1).
Effect rectangleMask(double cx, double cy, double w, double h) {
    return effectWith(T::mask, {1, cx, cy, w, h, 0, 0, 0, 0, 100, 100, 2, 1});
}

int clearedCount(const Image& image) {
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += pixelOf(image, x, y) == 0;
    return n;
}

TEST(EffectPass, RunsOnlyForPixelEffects) {
    Effect blurOff = Effect::make(T::gaussianBlur);
    blurOff.on = false;
    const Clip none = clipWith({Effect::make(T::motion), Effect::make(T::opacity), Effect::make(T::gain),
                                Effect::make(T::dropShadow), blurOff});
    EXPECT_FALSE(hasPixelEffects(none));
    Image rgb(Image::RGB, 4, 4, true);
    const auto data = rgb.getData();
    applyVideoEffects(rgb, none, 0, 1);
    EXPECT_EQ(rgb.getData(), data);  // untouched, still RGB
    EXPECT_TRUE(rgb.isRGB());

    const Clip timing = clipWith({Effect::make(T::timeRemapping), Effect::make(T::trackMatteKey)});
    EXPECT_TRUE(hasPixelEffects(timing));
    applyVideoEffects(rgb, timing, 0, 1);
    EXPECT_TRUE(rgb.isARGB());  // converted, no pixel changed
    EXPECT_EQ(pixelOf(rgb, 2, 2), 0xFF000000u);
    Image null;
    applyVideoEffects(null, timing, 0, 1);
    EXPECT_TRUE(null.isNull());
}

TEST(EffectPass, Crop) {
    const struct {
        int w, h;
        std::vector<double> edges;  // left, top, right, bottom
        int cleared;
    } cases[] = {
        {100, 10, {10, 0, 0, 0}, 100},       {100, 10, {10, 20, 5, 0}, 10 * 100 - 85 * 8},
        {100, 10, {60, 0, 50, 0}, 1000},  // the edges cross: nothing is left
        {10, 1000, {0, 0.04, 0, 0}, 0},   // 0.4 rows round to none
        {10, 1000, {0, 0.05, 0, 0}, 10},  // 0.5 rounds up
        {10, 10, {100, 100, 100, 100}, 100}, {10, 10, {-50, std::nan(""), 1e300, 0}, 100},
    };
    for (const auto& c : cases) {
        Image image = opaque(c.w, c.h, 1);
        applyVideoEffects(image, clipWith({effectWith(T::crop, c.edges)}), 0, 1);
        EXPECT_EQ(clearedCount(image), c.cleared) << c.edges[0] << " " << c.edges[1] << " " << c.edges[2];
    }
    Image image = opaque(100, 10, 2);
    const std::uint32_t kept = pixelOf(image, 50, 5);
    applyVideoEffects(image, clipWith({effectWith(T::crop, {10, 20, 5, 0})}), 0, 1);
    EXPECT_EQ(pixelOf(image, 9, 5), 0u);
    EXPECT_EQ(pixelOf(image, 10, 1), 0u);
    EXPECT_NE(pixelOf(image, 94, 5), 0u);
    EXPECT_EQ(pixelOf(image, 95, 5), 0u);
    EXPECT_EQ(pixelOf(image, 50, 5), kept);
}

TEST(EffectPass, Flip) {
    const Image source = opaque(3, 2, 3);
    const auto flipped = [&source](double direction, bool keyframed = false) {
        Image image = source.createCopy();
        Effect e = effectWith(T::flip, {direction});
        if (keyframed)
            e.params[FlipParam::direction].keys = {{0, 1}, {10, 1}};  // only the static value counts
        applyVideoEffects(image, clipWith({e}), 5, 1);
        return image;
    };
    const Image h = flipped(0), v = flipped(1), both = flipped(2), none = flipped(3), rounded = flipped(1.5),
                keyed = flipped(0, true);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelOf(h, x, y), pixelOf(source, 2 - x, y));
            EXPECT_EQ(pixelOf(v, x, y), pixelOf(source, x, 1 - y));
            EXPECT_EQ(pixelOf(both, x, y), pixelOf(source, 2 - x, 1 - y));
            EXPECT_EQ(pixelOf(rounded, x, y), pixelOf(both, x, y));
            EXPECT_EQ(pixelOf(none, x, y), pixelOf(source, x, y));
            EXPECT_EQ(pixelOf(keyed, x, y), pixelOf(h, x, y));
        }
    Image one = opaque(1, 1, 4);
    const std::uint32_t p = pixelOf(one, 0, 0);
    applyVideoEffects(one, clipWith({effectWith(T::flip, {2})}), 0, 1);
    EXPECT_EQ(pixelOf(one, 0, 0), p);
    Image odd = opaque(2, 3, 5);
    const std::uint32_t middle = pixelOf(odd, 0, 1);
    applyVideoEffects(odd, clipWith({effectWith(T::flip, {1})}), 0, 1);
    EXPECT_EQ(pixelOf(odd, 0, 1), middle);
}

TEST(EffectPass, TransformCases) {
    // A single white pixel at (20, 10) of a black 64 × 48 picture.
    Image dot = test::randomImage(64, 48, 1, {255});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<std::uint32_t*>(dot.getBitmapData().getLinePointer(y))[x] =
                x == 20 && y == 10 ? 0xFFFFFFFFu : 0xFF000000u;
    Image moved = dot.createCopy();
    applyVideoEffects(moved, clipWith({effectWith(T::transform, {20, -4, 100, 0, 100})}), 0, 0.5);
    EXPECT_EQ(pixelOf(moved, 30, 8), 0xFFFFFFFFu);  // Position 20, −4 at half size: 10, −2 pixels
    EXPECT_EQ(pixelOf(moved, 20, 10), 0xFF000000u);
    EXPECT_EQ(pixelOf(moved, 5, 0), 0u);  // uncovered on the left: transparent

    Image gone = opaque(16, 16, 2);
    applyVideoEffects(gone, clipWith({effectWith(T::transform, {0, 0, 0, 0, 100})}), 0, 1);
    EXPECT_EQ(clearedCount(gone), 256);

    Image half = opaque(16, 16, 3);
    const Image before = half.createCopy();
    applyVideoEffects(half, clipWith({effectWith(T::transform, {0, 0, 100, 0, 50})}), 0, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_NEAR(int(morvel::pixelAlpha(pixelOf(half, x, y))), 128, 1);
            ASSERT_NEAR(int(morvel::pixelRed(pixelOf(half, x, y))), morvel::pixelRed(pixelOf(before, x, y)) / 2.0, 1);
        }
}

TEST(EffectPass, TransformMatchesImageMagick) {
    ASSERT_TRUE(test::haveProgram("convert"));
    constexpr int w = 160, h = 120;
    const auto input = test::run({"convert", "-size", "160x120", "-seed", "5", "plasma:", "-blur", "0x1", "-alpha",
                                  "opaque", "-depth", "8", "bgra:-"});
    ASSERT_EQ(input.exitCode, 0);
    const Image source = test::imageFromBytes(input.output, w, h);
    const struct {
        double x, y, scale, rotation, layerScale;
    } cases[] = {{0, 0, 100, 30, 1}, {12, -7, 80, -15, 1}, {40, 20, 130, 45, 0.5}, {0, 0, 50, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.scale << " " << c.rotation);
        Image ours = source.createCopy();
        applyVideoEffects(ours, clipWith({effectWith(T::transform, {c.x, c.y, c.scale, c.rotation, 100})}), 0,
                          c.layerScale);
        // -distort SRT "X,Y Scale Angle NewX,NewY" with bilinear lookups and no area filter.
        const std::string srt = fmt::format("{},{} {} {} {},{}", w / 2.0, h / 2.0, c.scale / 100, c.rotation,
                                            w / 2.0 + c.x * c.layerScale, h / 2.0 + c.y * c.layerScale);
        const auto theirs =
            test::run({"convert", "-size", "160x120", "-depth", "8", "bgra:-", "-virtual-pixel", "transparent",
                       "-interpolate", "bilinear", "-filter", "point", "-distort", "SRT", srt, "-depth", "8", "bgra:-"},
                      input.output);
        ASSERT_EQ(theirs.exitCode, 0);
        ASSERT_EQ(theirs.output.size(), std::size_t(w * h * 4));
        // The resampling where both are opaque; along the edges ImageMagick blends with
        // transparent pixels half a pixel out, our renderer covers the outline exactly, so there
        // only the covered area is compared.
        const std::string got = test::pixelBytes(ours);
        double sum = 0, ourArea = 0, theirArea = 0;
        int n = 0;
        for (std::size_t i = 0; i < got.size(); i += 4) {
            const int a = std::uint8_t(got[i + 3]), b = std::uint8_t(theirs.output[i + 3]);
            ourArea += a;
            theirArea += b;
            if (a < 255 || b < 255)
                continue;
            for (std::size_t k = 0; k < 3; ++k) {
                const double d = double(std::uint8_t(got[i + k])) - std::uint8_t(theirs.output[i + k]);
                sum += d * d;
                ++n;
            }
        }
        ASSERT_GT(n, w * h / 4);
        EXPECT_GE(10 * std::log10(255.0 * 255.0 / std::max(sum / n, 1e-9)), 40);
        EXPECT_NEAR(ourArea / theirArea, 1, 0.01);
    }
}

Effect stabilizerWith(std::vector<float> data) {
    Effect e = Effect::make(T::warpStabilizer);
    e.params[WarpStabilizerParam::smoothness].value = 0;  // no smoothing: the correction undoes the whole path
    e.params[WarpStabilizerParam::framing].value = 1;     // "Stabilize Only"
    e.data = std::move(data);
    return e;
}

TEST(EffectPass, WarpStabilizer) {
    Image image = opaque(40, 20, 6);
    const Image before = image.createCopy();
    applyVideoEffects(image, clipWith({stabilizerWith({})}), 0, 1);
    EXPECT_EQ(test::pixelBytes(image), test::pixelBytes(before));
    // Frame 1 of a path that moved 0.1 of the width right: without smoothing the path is its
    // own smooth path and nothing moves; with a window far wider than the clip every frame is
    // pulled back to the first, 4 pixels to the left.
    Clip clip = clipWith({stabilizerWith({1, 30, 0, 30, 2, 0, 0, 0, 0.1f, 0, 0})});
    applyVideoEffects(image, clip, 1, 1);
    EXPECT_EQ(test::pixelBytes(image), test::pixelBytes(before));
    clip.effects[0].params[WarpStabilizerParam::smoothness].value = 1e6;
    Image shifted = before.createCopy();
    applyVideoEffects(shifted, clip, 1, 1);
    for (int x = 0; x < 36; ++x)
        for (int shift = 0; shift < 32; shift += 8)
            ASSERT_NEAR(int((pixelOf(shifted, x, 10) >> shift) & 255), int((pixelOf(before, x + 4, 10) >> shift) & 255),
                        1)
                << x;
}

TEST(EffectPass, MasksLimitTheEffectBeforeThem) {
    const Image source = opaque(40, 20, 7);
    // The left half masked: inverting changes the left half only.
    Image limited = source.createCopy();
    applyVideoEffects(limited, clipWith({effectWith(T::invert, {100}), rectangleMask(-10, 0, 20, 20)}), 0, 1);
    const auto inverted = [](std::uint32_t p) { return p ^ 0x00FFFFFFu; };
    EXPECT_EQ(pixelOf(limited, 5, 10), inverted(pixelOf(source, 5, 10)));
    EXPECT_EQ(pixelOf(limited, 30, 10), pixelOf(source, 30, 10));

    // The effect off: the mask limits nothing and masks nothing.
    Effect off = effectWith(T::invert, {100});
    off.on = false;
    Image untouched = source.createCopy();
    applyVideoEffects(untouched, clipWith({off, rectangleMask(-10, 0, 20, 20)}), 0, 1);
    EXPECT_EQ(test::pixelBytes(untouched), test::pixelBytes(source));

    // Two steps, each with its own mask, in list order: invert the left half, then crop
    // everything that the right-hand mask covers.
    Image two = source.createCopy();
    applyVideoEffects(two,
                      clipWith({effectWith(T::invert, {100}), rectangleMask(-10, 0, 20, 20),
                                effectWith(T::crop, {0, 0, 100, 0}), rectangleMask(15, 0, 10, 20)}),
                      0, 1);
    EXPECT_EQ(pixelOf(two, 5, 10), inverted(pixelOf(source, 5, 10)));
    EXPECT_EQ(pixelOf(two, 22, 10), pixelOf(source, 22, 10));
    EXPECT_EQ(pixelOf(two, 35, 10), 0u);

    // A "Mask" on the clip with a two-vertex outline keeps the clip whole.
    Effect line = effectWith(T::mask, {2});
    line.data = {1, 1, 2, 0, 0, 0, 0, 0, 0, 5, 5, 0, 0, 0, 0};
    Image whole = source.createCopy();
    applyVideoEffects(whole, clipWith({line}), 0, 1);
    EXPECT_EQ(test::pixelBytes(whole), test::pixelBytes(source));
    // And a rectangle on the clip cuts it out.
    Effect cut = rectangleMask(-10, 0, 20, 20);
    cut.params[MaskParam::applyTo].value = 0;
    Image cutOut = source.createCopy();
    applyVideoEffects(cutOut, clipWith({cut}), 0, 1);
    EXPECT_EQ(pixelOf(cutOut, 5, 10), pixelOf(source, 5, 10));
    EXPECT_EQ(pixelOf(cutOut, 30, 10), 0u);
}

}  // namespace
}  // namespace ardel
