// The box blur against a numpy model (bit-exact) and ffmpeg's boxblur, its vector kernel
// against the portable one, and "Gaussian Blur" and "Sharpen" on their stated cases.
#include "app/render/cpu/Blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "app/render/cpu/internal/BoxBlurKernels.h"
#include "tests/app/render/RenderTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;

// Tests the blur at three depths: blurRadius on its own, the boxblur kernels on bare sample
// buffers, and blurImage, applySharpen and applyGaussianBlur on whole pictures. The kernel buffers
// interleave kLanes independent byte lanes, so sample i of lane 0 lies at i * kLanes. The image
// functions change the picture handed to them, which is why comparisons against the input work on
// copies. The radius that blurRadius derives is also what the outside models are given, so those
// comparisons judge the filtering and not the choice of radius.
Effect effectWith(EffectType type, double value) {
    Effect e = Effect::make(type);
    // Sets the first parameter alone; the others keep the values Effect::make gives them.
    e.params[0].value = value;
    return e;
}

std::uint32_t pixelOf(const Image& image, int x, int y) {
    // Returns the stored word, so colours read through this are premultiplied.
    return reinterpret_cast<const std::uint32_t*>(image.getBitmapDataForReading().getLinePointer(y))[x];
}

TEST(Blur, RadiusFollowsSigmaAndIsCapped) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // NaN and negative sigmas give no blur, and the smallest sigma that blurs, 0.5, already gets
    // radius 1. The cap is four times the longer side: 4 · 64 = 256 for the infinite sigma and 4 ·
    // 900 = 3600 for 1e12. On a picture 2000 wide a sigma of 200 stays well under it.
    const struct {
        double sigma;
        int w, h;
        std::uint32_t radius;
    } cases[] = {{0.49, 10, 10, 0}, {0.5, 10, 10, 1}, {2.5, 10, 10, 1},   {3, 10, 10, 2},       {5, 10, 10, 3},
                 {nan, 10, 10, 0},  {-4, 10, 10, 0},  {inf, 64, 48, 256}, {1e12, 3, 900, 3600}, {200, 2000, 10, 116}};
    for (const auto& c : cases)
        EXPECT_EQ(blurRadius(c.sigma, c.w, c.h), c.radius) << c.sigma;
}

TEST(Blur, MatchesTheIntegerModelExactly) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    // Covers a single pixel, single rows and columns, and windows far wider than the picture,
    // where most samples are repeated edges.
    const struct {
        int w, h;
        double sigma;
    } cases[] = {{1, 1, 3},   {1, 9, 2},    {9, 1, 2},     {2, 5, 6},    {37, 23, 0.5},
                 {37, 23, 5}, {40, 31, 60}, {64, 20, 250}, {150, 40, 3}, {33, 70, 1e9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
        // The seed comes from the size alone, so both 37 x 23 cases blur the same picture.
        const Image input = test::randomImage(c.w, c.h, std::uint32_t(c.w * 131 + c.h));
        Image ours = input.createCopy();
        blurImage(ours, c.sigma);
        const std::uint32_t r = blurRadius(c.sigma, c.w, c.h);
        const auto model = test::run({test::kPython, test::renderScript("cpu/box_blur.py").string(),
                                      std::to_string(c.w), std::to_string(c.h), std::to_string(r)},
                                     test::pixelBytes(input));
        ASSERT_EQ(model.exitCode, 0);
        EXPECT_EQ(test::pixelBytes(ours), model.output);
    }
}

TEST(Blur, VectorKernelGivesThePortableBytes) {
    // Null where the vector kernels cannot be used; the test is then skipped, not failed.
    const boxblur::Kernels* avx2 = boxblur::avx2Kernels();
    if (avx2 == nullptr)
        GTEST_SKIP() << "no AVX2 here";
    std::mt19937 rng(3);
    for (const std::size_t count : {1u, 2u, 3u, 17u, 300u})
        for (const std::uint32_t radius : {1u, 2u, 7u, 8u, 9u, 127u, 128u, 400u})
            for (const std::size_t bytes : {boxblur::kLanes, std::size_t(12)}) {
                std::vector<std::uint8_t> samples(count * boxblur::kLanes);
                for (auto& s : samples)
                    s = std::uint8_t(rng());
                // Both outputs start out filled with 7, so any bytes that a call 12 lanes wide
                // leaves alone have to match as well.
                std::vector<std::uint8_t> a(count * boxblur::kLanes, 7), b = a;
                boxblur::portableKernels().pass(samples.data(), count, radius, a.data(), boxblur::kLanes, bytes);
                avx2->pass(samples.data(), count, radius, b.data(), boxblur::kLanes, bytes);
                EXPECT_EQ(a, b) << count << " " << radius << " " << bytes;
                // Working space for rows, one sum per lane. The second call gets it as the first
                // left it, so the vector kernel must not count on zeros at entry.
                std::vector<std::uint32_t> sums(boxblur::kLanes);
                std::vector<std::uint8_t> c(samples.size(), 7), d = c;
                boxblur::portableKernels().rows(samples.data(), boxblur::kLanes, count, radius, c.data(),
                                                boxblur::kLanes, bytes, sums.data());
                avx2->rows(samples.data(), boxblur::kLanes, count, radius, d.data(), boxblur::kLanes, bytes,
                           sums.data());
                EXPECT_EQ(c, d) << "rows " << count << " " << radius << " " << bytes;
                // With a stride of kLanes, going down the rows visits the same samples as pass
                // does along its lanes, so both directions must give identical bytes.
                EXPECT_EQ(c, a) << "rows and lanes " << count << " " << radius << " " << bytes;
            }
}

TEST(Blur, MultiplyingDividesExactly) {
    // The kernel's claims for every box they cover and every sum it can meet: 24-bit multipliers
    // on 32-bit sums up to kMaxMultiplyDivisor samples, 16-bit ones on 16-bit sums up to
    // kMaxNarrowDivisor.
    const struct {
        std::uint32_t maxDivisor, shift;
    } cases[] = {{boxblur::kMaxMultiplyDivisor, 24}, {boxblur::kMaxNarrowDivisor, 16}};
    for (const auto& c : cases)
        for (std::uint32_t d = 1; d <= c.maxDivisor; d += 2) {
            // The multiplier is 2^shift / d rounded up. For d = 3 and shift 16 it is 21846, and a
            // sum of 5 gives 109230 >> 16 = 1, the same as 5 / 3. Box widths are 2r + 1, hence the
            // odd divisors only.
            const std::uint64_t m = ((std::uint64_t(1) << c.shift) + d - 1) / d;
            // The largest sum, d samples of 255, must not overflow 32 bits once multiplied, or the
            // vector lanes would wrap.
            ASSERT_LT(255 * d * m, std::uint64_t(1) << 32);
            // The 64-bit counter keeps the product exact here, so the comparison tests the formula
            // and not the test's own arithmetic.
            for (std::uint64_t n = 0; n <= 255 * d; ++n)
                ASSERT_EQ((n * m) >> c.shift, n / d) << n << " / " << d << " shift " << c.shift;
        }
    // 255 · 257 = 65535 is the largest such sum that 16 bits can hold.
    EXPECT_LE(255 * boxblur::kMaxNarrowDivisor, 0xFFFFu);
}

TEST(Blur, PassEdges) {
    const auto pass = [](std::vector<std::uint8_t> values, std::uint32_t radius) {
        std::vector<std::uint8_t> samples(values.size() * boxblur::kLanes), out(samples.size());
        // The values travel in lane 0 and the other lanes stay zero, so a leak between lanes would
        // alter the result.
        for (std::size_t i = 0; i < values.size(); ++i)
            samples[i * boxblur::kLanes] = values[i];
        boxblur::activeKernels().pass(samples.data(), values.size(), radius, out.data(), boxblur::kLanes,
                                      boxblur::kLanes);
        std::vector<int> result;
        for (std::size_t i = 0; i < values.size(); ++i)
            result.push_back(out[i * boxblur::kLanes]);
        return result;
    };
    // The first window holds four 0s and three 255s, 765 / 7 = 109.28; the second has three and
    // four, 1020 / 7 = 145.71. Both drop the fraction.
    EXPECT_EQ(pass({0, 255}, 3), (std::vector<int>{109, 145}));       // 7 samples, the edges repeated
    EXPECT_EQ(pass({255, 255, 255, 254, 255, 255, 255}, 3)[3], 254);  // 254.86 drops its fraction
    // A flat run survives any radius, as 401 samples of 77 divided by 401 give 77 exactly.
    EXPECT_EQ(pass({77, 77, 77, 77, 77}, 200), (std::vector<int>{77, 77, 77, 77, 77}));
}

TEST(Blur, ShapesOfTheResult) {
    // The odd size puts the dot at the exact centre, so column x has its mirror image at 20 − x.
    Image dot(Image::ARGB, 21, 21, true);
    dot.setPixelAt(10, 10, morvel::Colour(0xFFFFFFFF));
    blurImage(dot, 4);
    int lit = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            const std::uint32_t p = pixelOf(dot, x, y);
            const std::uint32_t a = p >> 24;
            // Premultiplied white has four equal channels, and they stay equal only if alpha is
            // blurred exactly like the colours.
            EXPECT_TRUE(((p >> 16) & 0xff) == a && ((p >> 8) & 0xff) == a && (p & 0xff) == a) << x << "," << y;
            EXPECT_EQ(p, pixelOf(dot, 20 - x, y));
            lit += a > 0 ? 1 : 0;
        }
    // More than a 3 x 3 patch must be lit, so the dot has really spread.
    EXPECT_GT(lit, 9);

    Image one(Image::ARGB, 1, 1, true);
    one.setPixelAt(0, 0, morvel::Colour(0x80FF0000));
    const std::uint32_t before = pixelOf(one, 0, 0);
    // With edges repeated, every sample of a one-pixel picture is that pixel, so even translucent
    // red comes back unchanged.
    blurImage(one, 10);
    EXPECT_EQ(pixelOf(one, 0, 0), before);

    Image column(Image::RGB, 1, 5, true);
    column.setPixelAt(0, 2, morvel::Colour(0xFFFFFFFF));
    blurImage(column, 2);
    // An RGB picture is turned into ARGB on the way, so callers must not rely on its format
    // afterwards.
    EXPECT_TRUE(column.isARGB());
    EXPECT_EQ(pixelOf(column, 0, 0), pixelOf(column, 0, 4));
    EXPECT_GT(pixelOf(column, 0, 0) & 0xff, 0u);
}

// ffmpeg rounds each pass where ours drops the fraction, as written: six passes leave ours up to
// about three levels darker on a photograph, never brighter beyond a level of fixed-point slack.
TEST(Blur, MatchesFfmpegBoxblurAwayFromTheBorders) {
    if (!test::haveProgram("ffmpeg") || !test::haveProgram("convert") || !test::havePythonModules({"numpy", "PIL"}))
        GTEST_SKIP() << "ffmpeg, ImageMagick and Pillow judge this";
    const test::TempDir dir;
    const std::string png = (dir / "photo.png").string();
    ASSERT_EQ(test::run({"convert", "rose:", "-resize", "300%", png}).exitCode, 0);
    // Merging the planes as blue, green, red, alpha gives the byte order of the pictures here; the
    // printed size is parsed below.
    const auto size = test::runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
r, g, b = im.split()
open(sys.argv[2], 'wb').write(Image.merge('RGBA', (b, g, r, Image.new('L', im.size, 255))).tobytes())
print(im.size[0], im.size[1])
)",
                                      {png, (dir / "in.bgra").string()});
    const int w = std::stoi(size.output), h = std::stoi(size.output.substr(size.output.find(' ')));
    const Image input = test::imageFromBytes(test::readFile(dir / "in.bgra"), w, h);
    ASSERT_FALSE(input.isNull());
    for (const double sigma : {1.5, 3.0, 8.0}) {
        const std::uint32_t r = blurRadius(sigma, w, h);
        Image ours = input.createCopy();
        blurImage(ours, sigma);
        const std::string radius = std::to_string(r);
        // The gbrp format makes ffmpeg blur colour planes instead of luma and chroma. Its luma and
        // chroma settings then apply to different colour planes, so both get the same radius and
        // three passes.
        const auto theirs = test::run({"ffmpeg", "-v", "error", "-i", png, "-vf",
                                       "format=gbrp,boxblur=" + radius + ":3:" + radius + ":3", "-f", "rawvideo",
                                       "-pix_fmt", "rgb24", "-"});
        ASSERT_EQ(theirs.exitCode, 0);
        const std::string ourBytes = test::pixelBytes(ours);
        // Three passes of radius r reach 3r pixels, so pixels further in do not depend on how
        // either side treats borders; r = 5 leaves out 16.
        const int margin = int(3 * r + 1);
        int darkest = 0, brightest = 0;
        double total = 0, count = 0;
        for (int y = margin; y < h - margin; ++y)
            for (int x = margin; x < w - margin; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Our bytes run B, G, R, A and ffmpeg's R, G, B, so 2 − c picks the same
                    // channel.
                    const int mine = std::uint8_t(ourBytes[std::size_t(y * w + x) * 4 + std::size_t(2 - c)]);
                    const int peer = std::uint8_t(theirs.output[std::size_t(y * w + x) * 3 + std::size_t(c)]);
                    darkest = std::min(darkest, mine - peer);
                    brightest = std::max(brightest, mine - peer);
                    total += mine - peer, count += 1;
                }
        EXPECT_GE(darkest, -4) << sigma;
        EXPECT_LE(brightest, 1) << sigma;
        // Dropping the fraction costs about half a level a pass more than rounding, so six passes
        // average about 3 at most.
        EXPECT_LT(std::fabs(total / count), 3.0) << sigma;
    }
}

TEST(Sharpen, LimitsToAlphaAndOvershootsEdges) {
    Image edge(Image::ARGB, 8, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            edge.setPixelAt(x, y, morvel::Colour(x < 4 ? 0xFF404040 : 0xFFC0C0C0));
    edge.setPixelAt(7, 2, morvel::Colour(0x00000000));
    // Written directly to leave colour under zero alpha, which is no valid premultiplied pixel;
    // sharpening has to bring it down to 0.
    reinterpret_cast<std::uint32_t*>(edge.getBitmapData().getLinePointer(2))[7] = 0x00FF00FF;
    Image sharpened = edge.createCopy();
    applySharpen(sharpened, effectWith(EffectType::sharpen, 200), 0);
    // The dark side of the edge gets darker and the light side lighter, while the flat pixel at
    // column 0 keeps its value.
    EXPECT_LT(pixelOf(sharpened, 3, 1) & 0xff, 0x40u);
    EXPECT_GT(pixelOf(sharpened, 4, 1) & 0xff, 0xC0u);
    EXPECT_EQ(pixelOf(sharpened, 0, 1), 0xFF404040u);
    EXPECT_EQ(pixelOf(sharpened, 7, 2), 0x00000000u);
    Image same = edge.createCopy();
    // An amount of 0 must leave the picture as it was.
    applySharpen(same, effectWith(EffectType::sharpen, 0), 0);
    EXPECT_EQ(pixelOf(same, 3, 1), 0xFF404040u);
    Image hard(Image::ARGB, 6, 1, true);
    for (int x = 0; x < 6; ++x)
        hard.setPixelAt(x, 0, morvel::Colour(x < 3 ? 0xFF000000 : 0x80FFFFFF));
    applySharpen(hard, effectWith(EffectType::sharpen, 200), 0);
    EXPECT_EQ(pixelOf(hard, 3, 0), 0x80808080u);  // white at alpha 128 cannot rise above its alpha
    EXPECT_EQ(pixelOf(hard, 2, 0), 0xFF000000u);  // nor black fall below 0
}

TEST(GaussianBlur, SigmaFollowsTheScale) {
    const Image input = test::randomImage(30, 20, 14);
    Image none = input.createCopy();
    applyGaussianBlur(none, effectWith(EffectType::gaussianBlur, 0), 0, 1);
    EXPECT_EQ(test::pixelBytes(none), test::pixelBytes(input));
    Image half = input.createCopy(), direct = input.createCopy();
    // The default blurriness at half scale must act as sigma 2.5: blurriness 10, half a pixel of
    // sigma per unit, times 0.5.
    applyGaussianBlur(half, Effect::make(EffectType::gaussianBlur), 0, 0.5);
    blurImage(direct, 2.5);
    EXPECT_EQ(test::pixelBytes(half), test::pixelBytes(direct));
    Image huge = input.createCopy(), capped = input.createCopy();
    // Both sigmas run into the radius cap, 4 · 30 = 120, so a huge blurriness has to end in the
    // same bytes and not overflow.
    applyGaussianBlur(huge, effectWith(EffectType::gaussianBlur, 1e300), 0, 1);
    blurImage(capped, 1e9);
    EXPECT_EQ(test::pixelBytes(huge), test::pixelBytes(capped));
}

}  // namespace
}  // namespace ardel
