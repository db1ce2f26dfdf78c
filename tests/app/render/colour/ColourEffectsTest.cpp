// The colour and key rules against a numpy transcription of their definitions, on random
// premultiplied pictures; the values the definitions state exactly; and the GPU uniform.
#include "app/render/colour/ColourEffects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "app/render/colour/ToneCurves.h"
#include "tests/app/render/RenderTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using morvel::makePixelARGB;

Effect effectWith(EffectType type, std::vector<double> values) {
    Effect e = Effect::make(type);
    for (std::size_t i = 0; i < values.size() && i < e.params.size(); ++i)
        e.params[i].value = values[i];
    return e;
}

std::string jsonList(const std::vector<double>& values) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i ? "," : "") + fmt::format("{}", values[i]);
    return s + "]";
}

std::string jsonCurves(const CurveSet& set) {
    std::string s = "[";
    bool firstCurve = true;
    for (const auto* curve : {&set.master, &set.red, &set.green, &set.blue}) {
        s += firstCurve ? "[" : ",[";
        firstCurve = false;
        for (std::size_t i = 0; i < curve->size(); ++i)
            s += fmt::format("{}[{},{}]", i ? "," : "", (*curve)[i].x, (*curve)[i].y);
        s += "]";
    }
    return s + "]";
}

Image modelled(const std::string& rule, const std::string& params, const Image& input) {
    const auto result = test::run({test::kPython, test::renderScript("colour/colour_rules.py").string(), rule, params,
                                   std::to_string(input.getWidth()), std::to_string(input.getHeight())},
                                  test::pixelBytes(input));
    EXPECT_EQ(result.exitCode, 0) << rule;
    return test::imageFromBytes(result.output, input.getWidth(), input.getHeight());
}

struct RuleCase {
    const char* name;
    Effect effect;
    std::string rule;
    std::string params;
};

std::vector<RuleCase> ruleCases(const std::string& lutFile) {
    using T = EffectType;
    CurveSet curves = CurveSet::identity();
    curves.master = {{0, 0.05f}, {0.4f, 0.5f}, {1, 0.95f}};
    curves.red = {{0, 0}, {0.3f, 0.2f}, {0.7f, 0.85f}, {1, 1}};
    curves.blue = {{0, 0.1f}, {0.5f, 0.9f}, {1, 0.2f}};
    Effect curvesEffect = Effect::make(T::rgbCurves);
    curvesEffect.data = curves.toData();
    Effect lut = effectWith(T::lut, {70});
    lut.text = lutFile;
    std::vector<double> grade = {0.4, 25, -30, 40, 35, -20, 100, 0, 20, -15, 0, 210, 0, 40, 0, 30, 0, 20, 0, 0, 0};
    std::vector<double> saturated = {0, 0, 0, 0, 0, 0, 160, 45, 0, 0, 30};
    std::vector<double> split = {-0.3, 0, 0, 0, 0, 10, 100, 0, 0, 0, 0, 200, 60, 40, 80};
    std::vector<double> secondary = {0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 120, 40, 30, 70, 40, -30};
    std::vector<double> wheels = {220, 60, -20, 30, 40, 10, 90, 70, 15};
    return {
        {"black and white", Effect::make(T::blackAndWhite), "blackAndWhite", "[]"},
        {"invert", effectWith(T::invert, {100}), "invert", "[100]"},
        {"invert part way", effectWith(T::invert, {37.5}), "invert", "[37.5]"},
        {"vignette", effectWith(T::vignette, {50, 50}), "vignette", "[50,50]"},
        {"vignette at midpoint 0", effectWith(T::vignette, {90, 0}), "vignette", "[90,0]"},
        {"brightness and contrast", effectWith(T::brightnessContrast, {30, 40}), "brightnessContrast", "[30,40]"},
        {"flattening contrast", effectWith(T::brightnessContrast, {-20, -60}), "brightnessContrast", "[-20,-60]"},
        {"grade defaults", Effect::make(T::dadaduzOzare), "dadaduzOzare", "[]"},
        {"grade tone and balance", effectWith(T::dadaduzOzare, grade), "dadaduzOzare", jsonList(grade)},
        {"grade saturation", effectWith(T::dadaduzOzare, saturated), "dadaduzOzare", jsonList(saturated)},
        {"grade split toning", effectWith(T::dadaduzOzare, split), "dadaduzOzare", jsonList(split)},
        {"grade HSL secondary", effectWith(T::dadaduzOzare, secondary), "dadaduzOzare", jsonList(secondary)},
        {"curves", curvesEffect, "rgbCurves", jsonCurves(curves)},
        {"colour wheels", effectWith(T::colorWheels, wheels), "colorWheels", jsonList(wheels)},
        {"LUT", lut, "lut", fmt::format(R"({{"file": "{}", "intensity": 70}})", lutFile)},
        {"chroma key", Effect::make(T::chromaKey), "chromaKey", jsonList({double(0xFF00B140u), 25, 10, 50})},
        {"blue key", effectWith(T::chromaKey, {double(0xFF2030F0u), 40, 30, 100}), "chromaKey",
         jsonList({double(0xFF2030F0u), 40, 30, 100})},
        {"posterize", effectWith(T::posterize, {6}), "posterize", "[6]"},
        {"posterize 32", effectWith(T::posterize, {32}), "posterize", "[32]"},
        {"tint", effectWith(T::tint, {double(0xFF102040u), double(0xFFF0E0A0u), 80}), "tint",
         jsonList({double(0xFF102040u), double(0xFFF0E0A0u), 80})},
    };
}

std::string makeLutFile(const test::TempDir& dir) {
    const std::string path = (dir / "look.cube").string();
    const auto made = test::runPython(R"(
import sys, numpy as np
n = 9
g = np.linspace(0, 1, n)
b, gg, r = np.meshgrid(g, g, g, indexing='ij')
out = np.stack([r ** 0.8, 0.2 + 0.7 * gg * (1 - 0.3 * b), np.sqrt(b) * 0.9 + 0.05 * r], -1)
with open(sys.argv[1], 'w') as f:
    f.write('TITLE "look"\nLUT_3D_SIZE 9\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n')
    for t in out.reshape(-1, 3):
        f.write('%.6f %.6f %.6f\n' % tuple(t))
)",
                                      {path});
    EXPECT_EQ(made.exitCode, 0);
    return path;
}

TEST(ColourRules, MatchTheNumpyTranscriptionWithinOneLevel) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    const test::TempDir dir;
    const std::string lutFile = makeLutFile(dir);
    const Image input = test::randomImage(61, 37, 7, {0, 1, 128, 255});
    for (const RuleCase& c : ruleCases(lutFile)) {
        SCOPED_TRACE(c.name);
        Image ours = input.createCopy();
        // Transparent pixels keep even colour bytes that premultiplication would not allow.
        ours.getBitmapData().getPixelPointer(0, 0)[0] = 0;
        reinterpret_cast<std::uint32_t*>(ours.getBitmapData().getLinePointer(0))[0] = 0x0000FF7F;
        Image reference = ours.createCopy();
        ASSERT_TRUE(applyColourEffect(ours, c.effect, 0));
        EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(ours.getBitmapDataForReading().getLinePointer(0))[0],
                  0x0000FF7Fu);
        const Image expected = modelled(c.rule, c.params, reference);
        EXPECT_LE(test::maxByteDifference(ours, expected), 1);
    }
}

std::uint32_t applied(EffectType type, std::vector<double> values, std::uint32_t pixel) {
    Image image(Image::ARGB, 1, 1, true);
    reinterpret_cast<std::uint32_t*>(image.getBitmapData().data)[0] = pixel;
    applyColourEffect(image, effectWith(type, std::move(values)), 0);
    return reinterpret_cast<const std::uint32_t*>(image.getBitmapDataForReading().data)[0];
}

TEST(ColourRules, StatedValuesHoldExactly) {
    using T = EffectType;
    struct Case {
        const char* name;
        EffectType type;
        std::vector<double> values;
        std::uint32_t in, out;
    };
    const Case cases[] = {
        {"neutral brightness and contrast", T::brightnessContrast, {0, 0}, 0xFF0A7BF0, 0xFF0A7BF0},
        {"contrast -100 gives 127.5", T::brightnessContrast, {0, -100}, 0xFF00FF40, 0xFF808080},
        {"brightness 100 adds 127.5", T::brightnessContrast, {100, 0}, 0xFF0A8000, 0xFF8AFF80},
        {"invert", T::invert, {100}, 0xFF0A141E, 0xFFF5EBE1},
        {"invert half way", T::invert, {50}, 0xFF00FF0A, 0xFF808080},
        {"invert keeps alpha", T::invert, {100}, 0x80402010, 0x80406070},
        {"posterize 1.4 is two levels", T::posterize, {1.4}, 0xFF7F80FF, 0xFF00FFFF},
        {"posterize six levels", T::posterize, {6}, 0xFF1A4D80, 0xFF336699},
        {"tint to the luma grey", T::tint, {double(0xFF000000u), double(0xFFFFFFFFu), 100}, 0xFFFF0000, 0xFF363636},
        {"no tint", T::tint, {double(0xFF000000u), double(0xFF00FF00u), 0}, 0xFF123456, 0xFF123456},
        {"default key colour is keyed out", T::chromaKey, {}, 0xFF00B140, 0x00000000},
        {"far from the key keeps its alpha", T::chromaKey, {}, 0xFFFF00FF, 0xFFFF00FF},
        {"black and white", T::blackAndWhite, {}, 0xFF00FF00, 0xFFB6B6B6},
        {"vignette without amount", T::vignette, {0, 50}, 0x80402010, 0x80402010},
        {"colour beyond 32 bits reads as black", T::tint, {-5, 1e20, 100}, 0xFFFFFFFF, 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applied(c.type, c.values, c.in), c.out) << c.name;
}

// Wide opaque runs take the eight-at-a-time path; each pixel must still come out as it does alone.
TEST(ColourRules, ARowMapsEachPixelAsALonePixel) {
    Image image = test::randomImage(70, 3, 11, {255});
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.getBitmapData().data);
    const std::size_t stride = std::size_t(image.getBitmapData().lineStride) / 4;
    pixels[12] = 0x80402010;               // stops a run inside a row
    pixels[stride + 40] = 0x00000000;      // transparent, left alone
    pixels[2 * stride + 66] = 0x01010101;  // in the row's last few pixels
    const Image before = image.createCopy();
    ASSERT_TRUE(applyColourEffect(image, effectWith(EffectType::brightnessContrast, {20, 30}), 0));
    const auto in = before.getBitmapDataForReading(), out = image.getBitmapDataForReading();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 70; ++x) {
            const std::uint32_t p = in.getPixelARGB(x, y);
            ASSERT_EQ(out.getPixelARGB(x, y), p == 0 ? 0 : applied(EffectType::brightnessContrast, {20, 30}, p))
                << x << "," << y;
        }
}

TEST(ColourRules, KeyChannelFollowsTheKeyColour) {
    // A blue key keeps blue from rising above the other channels; a grey key picks green.
    EXPECT_EQ(applied(EffectType::chromaKey, {double(0xFF0000FFu), 0, 0, 100}, 0xFF2040C0), 0xFF204040u);
    EXPECT_EQ(applied(EffectType::chromaKey, {double(0xFF808080u), 0, 0, 100}, 0xFF20C040), 0xFF204040u);
}

TEST(ColourRules, NeutralSettingsLeaveTheImageUntouched) {
    Image image = test::randomImage(8, 8, 3);
    const auto before = image.getChangeCount();
    const std::string bytes = test::pixelBytes(image);
    ASSERT_TRUE(applyColourEffect(image, Effect::make(EffectType::rgbCurves), 0));
    ASSERT_TRUE(applyColourEffect(image, Effect::make(EffectType::lut), 0));
    Effect missing = Effect::make(EffectType::lut);
    missing.text = "/no/such/file.cube";
    ASSERT_TRUE(applyColourEffect(image, missing, 0));
    EXPECT_EQ(image.getChangeCount(), before);
    EXPECT_EQ(test::pixelBytes(image), bytes);
    EXPECT_FALSE(applyColourEffect(image, Effect::make(EffectType::gaussianBlur), 0));
}

TEST(ColourRules, ColourStageRunsOnlyWhenItChangesSomething) {
    const Image input = test::randomImage(16, 16, 5, {255, 128});
    const auto graded = [&](std::vector<double> values) {
        Image image = input.createCopy();
        applyColourEffect(image, effectWith(EffectType::dadaduzOzare, std::move(values)), 0);
        return test::pixelBytes(image);
    };
    const std::string neutral = graded({});
    EXPECT_NE(graded({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 210, 50}), neutral);
    EXPECT_EQ(graded({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 210, 0, 40, 0, 30, 0, 90, 120, 50, 50}), neutral);
}

TEST(ColourRules, ThreadsGiveTheBytesOfOneThread) {
    const Image input = test::randomImage(96, 64, 11);
    const Effect effects[] = {effectWith(EffectType::dadaduzOzare, {0.5, 20, 0, 0, 30, 0, 130, 20, 0, 0, 10, 0, 40}),
                              effectWith(EffectType::chromaKey, {double(0xFF00B140u), 30, 20, 60}),
                              effectWith(EffectType::vignette, {70, 30})};
    const auto run = [&] {
        Image image = input.createCopy();
        for (const Effect& e : effects)
            applyColourEffect(image, e, 0);
        return test::pixelBytes(image);
    };
    const std::string single = run();
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r, &run] { r = run(); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, single);
}

TEST(ColourFxUniform, PacksPosterizeTintAndFlip) {
    using U = ColourFxUniform;
    EXPECT_EQ(colourFxUniform(effectWith(EffectType::posterize, {6.5}), 0, 640, 360),
              (U{1, 7, 640, 360, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(colourFxUniform(effectWith(EffectType::posterize, {90}), 0, 2, 3), (U{1, 32, 2, 3}));
    EXPECT_EQ(colourFxUniform(effectWith(EffectType::tint, {double(0xFF3366FFu), double(0xFFFF0000u), 150}), 0, 4, 5),
              (U{2, 1, 4, 5, 0.2f, 0.4f, 1, 1, 1, 0, 0, 1}));
    EXPECT_EQ(colourFxUniform(effectWith(EffectType::flip, {1.5}), 0, 8, 9), (U{3, 2, 8, 9}));
    EXPECT_EQ(colourFxUniform(Effect::make(EffectType::invert), 0, 8, 9), (U{0, 0, 8, 9}));
}

}  // namespace
}  // namespace ardel
