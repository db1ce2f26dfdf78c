// Colour match: matched curves on the stated cases, and a photograph matched to a levelled
// copy of itself.
#include "app/render/colour/ColourMatch.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/render/colour/ColourEffects.h"
#include "tests/app/render/RenderTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;

Image filled(int w, int h, std::uint32_t argb) {
    Image image(Image::ARGB, w, h, true);
    image.clear(image.getBounds(), morvel::Colour(argb));
    return image;
}

// x must rise strictly while y may stay level, so a flat stretch passes but two points at the same
// x do not. Lists of no points or one point pass too, so a size check has to stand beside this
// one.
bool increasing(const std::vector<CurvePoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!(points[i].x > points[i - 1].x && points[i].y >= points[i - 1].y))
            return false;
    return true;
}

TEST(ColourMatch, MatchingItselfGivesTheDiagonal) {
    // Levels away from both ends, so that the curves are extended to 0 and 1.
    Image image = test::randomImage(64, 64, 17, {255});
    const auto bd = image.getBitmapData();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            auto& p = reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y))[x];
            // Squeezes each channel into 40 to 210 in whole numbers: 0 gives 40, and 255 gives 40
            // + 510 / 3 = 210. No pixel is left at 0 or 255, so the end points expected below
            // cannot be levels of the image.
            p = morvel::makePixelARGB(255, 40 + morvel::pixelRed(p) * 2 / 3, 40 + morvel::pixelGreen(p) * 2 / 3,
                                      40 + morvel::pixelBlue(p) * 2 / 3);
        }
    const CurveSet set = matchCurves(image, image);
    EXPECT_EQ(set.master, CurveSet::identity().master);
    for (const auto* curve : {&set.red, &set.green, &set.blue}) {
        // Two ends and at least one point between them. This has to be an ASSERT, since front()
        // and back() on an empty vector are undefined.
        ASSERT_GE(curve->size(), 3u);
        EXPECT_TRUE(increasing(*curve));
        for (const CurvePoint& p : *curve)
            EXPECT_EQ(p.x, p.y);
        EXPECT_EQ(curve->front(), (CurvePoint{0, 0}));
        EXPECT_EQ(curve->back(), (CurvePoint{1, 1}));
    }
}

TEST(ColourMatch, DarkerReferenceAndFlatFrames) {
    Image image = test::randomImage(64, 64, 18, {255}), darker = image.createCopy();
    darker.multiplyAllAlphas(1.0f);
    const auto bd = darker.getBitmapData();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            auto& p = reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y))[x];
            // No channel gets brighter: 255 becomes 153 in red and green and 127 in blue. That is
            // what lets the red curve be held to the diagonal or below it.
            p = morvel::makePixelARGB(255, morvel::pixelRed(p) * 3 / 5, morvel::pixelGreen(p) * 3 / 5,
                                      morvel::pixelBlue(p) / 2);
        }
    const CurveSet set = matchCurves(image, darker);
    EXPECT_TRUE(increasing(set.red));
    for (const CurvePoint& p : set.red)
        EXPECT_LE(p.y, p.x + 1e-6f);
    EXPECT_GE(set.blue.front().y, 0.0f);
    EXPECT_LE(set.blue.front().y, set.blue[1].y);

    // One level per channel: red goes from 0x40 = 64 to 0x80 = 128, which leaves a curve of two
    // ends and a single point between them.
    const CurveSet flat = matchCurves(filled(16, 16, 0xFF408000), filled(16, 16, 0xFF80C0FF));
    EXPECT_EQ(flat.red.size(), 3u);
    EXPECT_EQ(flat.red[0], (CurvePoint{0, 0}));
    // A level counts as the centre of its 1/256 step, so 64 is expected at 64.5 / 256 = 0.25195
    // and not at 64 / 255 = 0.25098.
    EXPECT_NEAR(flat.red[1].x, 64.5f / 256, 1e-6);
    EXPECT_NEAR(flat.red[1].y, 128.5f / 256, 1e-6);
    EXPECT_EQ(flat.blue, CurveSet::identity().blue);  // blue sits at 0

    // A reference with a gap holds its last y rather than falling.
    Image gapped = test::randomImage(32, 32, 19, {255});
    const CurveSet held = matchCurves(test::randomImage(32, 32, 20, {255}), gapped);
    EXPECT_TRUE(increasing(held.green));

    const Image rgb(Image::RGB, 8, 8, true), grey(Image::SingleChannel, 8, 8, true);
    // Images that are not ARGB give the identity instead of an error, and one such image of the
    // two is enough.
    EXPECT_EQ(matchCurves(rgb, rgb), CurveSet::identity());
    EXPECT_EQ(matchCurves(grey, image), CurveSet::identity());
    EXPECT_EQ(channelMeans(rgb), (std::array<double, 3>{0, 0, 0}));
}

TEST(ColourMatch, BringsAPhotographToItsLevelledCopy) {
    if (!test::haveProgram("convert") || !test::havePythonModules({"numpy", "PIL"}))
        GTEST_SKIP() << "ImageMagick and numpy judge this";
    const test::TempDir dir;
    const std::string photo = (dir / "photo.png").string(), levelled = (dir / "levelled.png").string();
    ASSERT_EQ(test::run({"convert", "rose:", "-resize", "400%", photo}).exitCode, 0);
    ASSERT_EQ(test::run({"convert", photo, "-level", "10%,90%", levelled}).exitCode, 0);
    // Python decodes the PNG and works out the means by itself, so they can judge channelMeans.
    // The raw file holds blue, green, red, alpha, the byte order of a little-endian ARGB word.
    const auto load = [&](const std::string& png, const std::string& raw) {
        const auto info = test::runPython(R"(
import sys, numpy as np
from PIL import Image
im = np.asarray(Image.open(sys.argv[1]).convert('RGB'))
bgra = np.concatenate([im[..., ::-1], np.full(im.shape[:2] + (1,), 255, np.uint8)], -1)
open(sys.argv[2], 'wb').write(bgra.tobytes())
print(im.shape[1], im.shape[0], *im.reshape(-1, 3).mean(0))
)",
                                          {png, raw});
        std::istringstream in(info.output);
        int w = 0, h = 0;
        std::array<double, 3> means{};
        in >> w >> h >> means[0] >> means[1] >> means[2];
        return std::make_pair(test::imageFromBytes(test::readFile(raw), w, h), means);
    };
    auto [image, imageMeans] = load(photo, (dir / "a.raw").string());
    const auto [reference, referenceMeans] = load(levelled, (dir / "b.raw").string());
    ASSERT_FALSE(image.isNull());
    const auto ours = channelMeans(image);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(ours[std::size_t(c)], imageMeans[std::size_t(c)], 1e-9);
    Effect curves = Effect::make(EffectType::rgbCurves);
    // The curves reach the effect through toData(), so the serialised form is tested along with
    // the match.
    curves.data = matchCurves(image, reference).toData();
    applyColourEffect(image, curves, 0);
    const auto matched = channelMeans(image);
    // Means are compared, not pixels, with two levels of 255 allowed.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(matched[std::size_t(c)], referenceMeans[std::size_t(c)], 2.0) << c;
}

}  // namespace
}  // namespace ardel
