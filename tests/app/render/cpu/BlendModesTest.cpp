// Blend modes against ImageMagick's composite, against a double-precision transcription of the
// W3C general formula, and on the edge cases the definitions state.
#include "app/render/cpu/BlendModes.h"

#include <gtest/gtest.h>

#include "tests/app/render/RenderTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;

// Blends premultiplied ARGB layers into canvases with blendLayer and checks the stored bytes.
// Hand-worked cases use one-pixel images, while larger pictures go as raw bytes to a Python model
// and as PNG files to ImageMagick, both of which may differ by one level. Since blendLayer writes
// its result into the canvas it is given, each mode starts from a new copy of the canvas.
Image single(std::uint32_t pixel) {
    Image image(Image::ARGB, 1, 1, true);
    // The word is stored as it stands, without conversion from a straight colour, so test pixels
    // have to be premultiplied already: 0x80402010 keeps each channel at or below its alpha.
    reinterpret_cast<std::uint32_t*>(image.getBitmapData().data)[0] = pixel;
    return image;
}

std::uint32_t pixelOf(const Image& image, int x = 0, int y = 0) {
    return reinterpret_cast<const std::uint32_t*>(image.getBitmapDataForReading().getLinePointer(y))[x];
}

std::uint32_t blended(std::uint32_t canvas, std::uint32_t layer, int mode) {
    Image c = single(canvas);
    // The cast lets a test pass numbers that name no mode, such as 42.
    blendLayer(c, single(layer), BlendMode(mode));
    return pixelOf(c);
}

TEST(BlendModes, StatedCases) {
    // Whatever the mode, a fully transparent layer leaves the canvas alone, and a fully
    // transparent canvas takes the layer's pixel unchanged.
    for (int mode = 0; mode <= 10; ++mode) {
        EXPECT_EQ(blended(0xFF123456, 0x00000000, mode), 0xFF123456u) << mode;
        EXPECT_EQ(blended(0x00000000, 0x80402010, mode), 0x80402010u) << mode;
    }
    EXPECT_EQ(blended(0xFF123456, 0xFFFFFFFF, 1), 0xFF123456u);
    EXPECT_EQ(blended(0xFF123456, 0xFF000000, 2), 0xFF123456u);
    // Equal colours cancel to black, but the alpha has to stay full.
    EXPECT_EQ(blended(0xFF123456, 0xFF123456, 7), 0xFF000000u);
    EXPECT_EQ(blended(0xFF646464, 0xFFC8C8C8, 4), 0xFFFFFFFFu);
    // The backdrop 64 / 128 is exactly 0.5: overlay takes the screen branch, 1 − 2(1 − 1)(0.5).
    EXPECT_EQ(blended(0x80404040, 0xFFFFFFFF, 3), 0xFFFFFFFFu);
    // Half a white layer dissolved over black in gamma 2.2 light: 0.5^(1/2.2) · 255 = 186.08.
    EXPECT_EQ(blended(0xFF000000, 0x80808080, 9), 0xFFBABABAu);
    // Plain covering: 128 + 0 · (1 − 128 / 255) = 128 in the colours, while alpha fills up to 255.
    EXPECT_EQ(blended(0xFF000000, 0x80808080, 0), 0xFF808080u);
    // An unknown mode number gives what mode 0 would: the opaque layer covers the canvas.
    EXPECT_EQ(blended(0xFF102030, 0xFF405060, 42), 0xFF405060u);
}

TEST(BlendModes, OnlyTheOverlapIsBlended) {
    Image canvas(Image::ARGB, 4, 2, true);
    canvas.clear(canvas.getBounds(), morvel::Colour(0xFF202020));
    // One row taller than the canvas and two columns narrower, so the overlap is 2 x 2: (1, 1) is
    // its last pixel and (2, 0) the first beyond it.
    Image layer(Image::ARGB, 2, 3, true);
    layer.clear(layer.getBounds(), morvel::Colour(0xFFFFFFFF));
    blendLayer(canvas, layer, BlendMode::screen);
    EXPECT_EQ(pixelOf(canvas, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixelOf(canvas, 2, 0), 0xFF202020u);
    // Now the layer is larger both ways; white multiplied in leaves the one pixel at 0x20.
    Image narrow(Image::ARGB, 1, 1, true);
    narrow.clear(narrow.getBounds(), morvel::Colour(0xFF202020));
    blendLayer(narrow, layer, BlendMode::multiply);
    EXPECT_EQ(pixelOf(narrow), 0xFF202020u);
}

TEST(BlendModes, MatchTheGeneralFormulaInDoublePrecision) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    const int w = 97, h = 41;
    const Image canvas = test::randomImage(w, h, 21), layer = test::randomImage(w, h, 22, {0, 1, 40, 128, 200, 255});
    for (int mode = 0; mode <= 9; ++mode) {
        SCOPED_TRACE(mode);
        Image ours = canvas.createCopy();
        blendLayer(ours, layer, BlendMode(mode));
        // Canvas and layer arrive as one run of bytes, so the width and height arguments are what
        // tells the model where the second picture starts.
        const auto model = test::run({test::kPython, test::renderScript("cpu/blend_modes.py").string(),
                                      std::to_string(mode), std::to_string(w), std::to_string(h)},
                                     test::pixelBytes(canvas) + test::pixelBytes(layer));
        ASSERT_EQ(model.exitCode, 0);
        EXPECT_LE(test::maxByteDifference(ours, test::imageFromBytes(model.output, w, h)), 1);
    }
}

TEST(BlendModes, MatchImageMagickOnOpaqueCanvases) {
    if (!test::haveProgram("composite") || !test::havePythonModules({"numpy", "PIL"}))
        GTEST_SKIP() << "ImageMagick and Pillow judge this";
    const test::TempDir dir;
    const int w = 80, h = 60;
    // Straight colours as PNGs; ours get the same pixels premultiplied.
    const auto made = test::runPython(R"(
import sys, numpy as np
from PIL import Image
w, h, d = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rng = np.random.default_rng(5)
canvas = rng.integers(0, 256, (h, w, 4), dtype=np.uint8); canvas[..., 3] = 255
layer = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
layer[..., 3] = rng.choice([0, 30, 90, 128, 170, 230, 255], (h, w))
# Low values in a band of rows keep "Plus" sums below 1.
canvas[:20, :, :3] //= 3; layer[:20, :, :3] //= 3
Image.fromarray(canvas, 'RGBA').save(d + '/canvas.png')
Image.fromarray(layer, 'RGBA').save(d + '/layer.png')
def premul(im):
    a = im[..., 3:4].astype(np.float64)
    c = np.floor(im[..., :3] * a / 255 + 0.5)
    return np.concatenate([c[..., ::-1], a], -1).astype(np.uint8).tobytes()
open(d + '/canvas.bgra', 'wb').write(premul(canvas))
open(d + '/layer.bgra', 'wb').write(premul(layer))
)",
                                      {std::to_string(w), std::to_string(h), dir.path().string()});
    ASSERT_EQ(made.exitCode, 0);
    // The script wrote B, G, R, A with rounded premultiplication: 200 at alpha 128 is 100.39,
    // stored as 100.
    const Image canvas = test::imageFromBytes(test::readFile(dir / "canvas.bgra"), w, h);
    const Image layer = test::imageFromBytes(test::readFile(dir / "layer.bgra"), w, h);
    const struct {
        BlendMode mode;
        const char* compose;
        // How many rows from the top are compared. "Plus" stops at the 20 dimmed rows, where
        // colours reach at most 85 + 85 = 170 and no sum is clipped.
        int rows;
    } modes[] = {{BlendMode::multiply, "Multiply", h}, {BlendMode::screen, "Screen", h},
                 {BlendMode::overlay, "Overlay", h},   {BlendMode::darken, "Darken", h},
                 {BlendMode::lighten, "Lighten", h},   {BlendMode::difference, "Difference", h},
                 {BlendMode::add, "Plus", 20},         {BlendMode::normal, "Over", h}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.compose);
        Image ours = canvas.createCopy();
        blendLayer(ours, layer, m.mode);
        const std::string out = (dir / "out.png").string();
        // composite takes the overlay first and the background second, the reverse of blendLayer's
        // arguments.
        ASSERT_EQ(test::run({"composite", "-compose", m.compose, (dir / "layer.png").string(),
                             (dir / "canvas.png").string(), "-depth", "8", out})
                      .exitCode,
                  0);
        test::writeFile(dir / "ours.bgra", test::pixelBytes(ours));
        // The canvas is opaque, so the results are too, and premultiplied bytes equal the straight
        // ones in the PNG; only the channel order needs changing.
        const auto diff = test::runPython(
            R"(
import sys, numpy as np
from PIL import Image
w, h, rows = map(int, sys.argv[3:6])
ours = np.fromfile(sys.argv[1], np.uint8).reshape(h, w, 4)[:rows, :, [2, 1, 0, 3]].astype(int)
theirs = np.asarray(Image.open(sys.argv[2]).convert('RGBA')).astype(int)[:rows]
print(np.abs(ours - theirs).max())
)",
            {(dir / "ours.bgra").string(), out, std::to_string(w), std::to_string(h), std::to_string(m.rows)});
        // Checked before parsing, because std::stoi throws on the empty output of a failed script.
        ASSERT_EQ(diff.exitCode, 0);
        EXPECT_LE(std::stoi(diff.output), 1);
    }
}

}  // namespace
}  // namespace ardel
