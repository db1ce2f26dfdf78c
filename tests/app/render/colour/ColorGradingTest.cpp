// The grading maths: normalised values, the tone function, the colour stage (its HSV steps
// against Python's colorsys), the hue direction and the wheel offsets.
#include "app/render/colour/ColorGrading.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

Effect grading(std::vector<double> values) {
    Effect e = Effect::make(EffectType::dadaduzOzare);
    for (std::size_t i = 0; i < values.size(); ++i)
        e.params[i].value = values[i];
    return e;
}

TEST(ColorGrading, ValuesAreNormalised) {
    const VovaravValues warm = vovaravValues(grading({1, 0, 0, 0, 100}), 0);
    EXPECT_EQ(warm.exposure, 1);
    EXPECT_EQ(warm.gain, (std::array<float, 3>{1.25f, 1, 0.75f}));
    const VovaravValues green = vovaravValues(grading({0, 0, 0, 0, 0, -100}), 0);
    EXPECT_EQ(green.gain, (std::array<float, 3>{0.95f, 1.2f, 0.95f}));
    Effect old = grading({});
    old.params.resize(3);
    old.params[1].value = 50;
    const VovaravValues v = vovaravValues(old, 0);
    EXPECT_EQ(v.contrast, 0.5);
    EXPECT_EQ(v.saturation, 1);
    EXPECT_EQ(v.hslHue, 30);
    EXPECT_EQ(v.hslSoftness, 20);
    EXPECT_EQ(v.shadowTint, (std::array<float, 3>{0, 0, 0}));
    Effect keyed = grading({});
    keyed.params[0].keys = {{0, 0.0}, {10, 2.0}};
    EXPECT_EQ(vovaravValues(keyed, 5).exposure, 1);
}

TEST(ColorGrading, ToneIsTheIdentityAtRestAndFadesFilm) {
    const VovaravValues neutral;
    for (int i = 0; i <= 100; ++i)
        EXPECT_NEAR(vovaravTone(i / 100.0, neutral), i / 100.0, 1e-15);
    EXPECT_EQ(vovaravTone(1.7, neutral), 1);
    EXPECT_EQ(vovaravTone(-0.2, neutral), 0);
    const VovaravValues faded = vovaravValues(grading({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100}), 0);
    EXPECT_NEAR(vovaravTone(0, faded), 0.14, 1e-12);
    EXPECT_NEAR(vovaravTone(1, faded), 0.90, 1e-12);
    VovaravValues wild;
    wild.contrast = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(vovaravTone(0.5, wild), 0);
}

TEST(ColorGrading, ShadowTintAtHueZeroPushesRed) {
    const VovaravValues v = vovaravValues(grading({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 100}), 0);
    EXPECT_NEAR(v.shadowTint[0], 0.2, 1e-7);
    EXPECT_NEAR(v.shadowTint[1], -0.1, 1e-7);
    EXPECT_NEAR(v.shadowTint[2], -0.1, 1e-7);
    EXPECT_TRUE(colourStageActive(v));
    float r = 0, g = 0, b = 0;
    vovaravColourStage(v, r, g, b);
    EXPECT_NEAR(r, 0.2f, 1e-7);
    EXPECT_NEAR(g, -0.1f, 1e-7);
    const VovaravValues none = vovaravValues(grading({0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_FALSE(colourStageActive(none));
}

TEST(ColorGrading, SecondaryNeedsARangeAndSaturation) {
    VovaravValues v;
    v.hslRange = 0, v.hslSoftness = 90, v.hslHueShift = 60;
    EXPECT_FALSE(colourStageActive(v));
    float r = 0.9f, g = 0.2f, b = 0.1f;
    vovaravColourStage(v, r, g, b);
    EXPECT_EQ(r, 0.9f);
    v.hslRange = 180, v.hslSoftness = 0;
    float grey = 0.4f, g2 = 0.4f, b2 = 0.4f;
    vovaravColourStage(v, grey, g2, b2);
    EXPECT_EQ(grey, 0.4f);
    EXPECT_EQ(b2, 0.4f);
    // S = 0.1 is half way up the saturation gate: half the shift.
    v.hslHueShift = 0, v.hslLuminance = 1;
    float r3 = 0.5f, g3 = 0.45f, b3 = 0.45f;
    vovaravColourStage(v, r3, g3, b3);
    EXPECT_NEAR(r3, 0.5f * (1 + 0.6f * 0.5f), 1e-6);
    // A shift carried below 0 wraps: hue 10 − 40 is hue 330.
    VovaravValues wrap;
    wrap.hslRange = 180, wrap.hslSoftness = 0, wrap.hslHueShift = -40;
    float r4 = 1, g4 = 1.0f / 6, b4 = 0;
    vovaravColourStage(wrap, r4, g4, b4);
    EXPECT_NEAR(r4, 1, 1e-6);
    EXPECT_NEAR(g4, 0, 1e-6);
    EXPECT_NEAR(b4, 0.5f, 1e-6);
}

TEST(ColorGrading, HsvStepsMatchColorsys) {
    // Fully selected, well saturated colours: the stage is RGB → HSV, shift, HSV → RGB.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(0, 1);
    std::ostringstream input;
    std::vector<std::array<float, 3>> ours;
    VovaravValues v;
    v.hslRange = 180, v.hslSoftness = 0;
    for (int i = 0; i < 400; ++i) {
        float r = unit(rng), g = unit(rng), b = unit(rng);
        const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
        if (mx <= 0.01f || (mx - mn) / mx < 0.2f)
            continue;
        v.hslHueShift = float(i % 7) * 50 - 150;
        v.hslSaturation = float(i % 5) * 0.2f - 0.4f;
        v.hslLuminance = float(i % 3) * 0.2f - 0.2f;
        input << fmt::format("{} {} {} {} {} {}\n", r, g, b, v.hslHueShift, v.hslSaturation, v.hslLuminance);
        vovaravColourStage(v, r, g, b);
        ours.push_back({r, g, b});
    }
    const auto result = test::runPython(R"(
import sys, colorsys
for line in sys.stdin:
    r, g, b, shift, sat, lum = map(float, line.split())
    h, s, v = colorsys.rgb_to_hsv(r, g, b)
    h = ((h * 360 + shift) % 360) / 360
    v = min(max(v * (1 + lum * 0.6), 0), 1)
    s = min(max(s * (1 + sat), 0), 1)
    print('%.9f %.9f %.9f' % colorsys.hsv_to_rgb(h, s, v))
)",
                                        {}, input.str());
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream lines(result.output);
    for (const auto& c : ours) {
        double r = 0, g = 0, b = 0;
        ASSERT_TRUE(lines >> r >> g >> b);
        EXPECT_NEAR(c[0], r, 1e-6);
        EXPECT_NEAR(c[1], g, 1e-6);
        EXPECT_NEAR(c[2], b, 1e-6);
    }
}

TEST(ColorGrading, HueDirectionAndWheelOffsets) {
    const struct {
        double degrees;
        std::array<float, 3> direction;
    } directions[] = {
        {0, {0.6666667f, -0.3333333f, -0.3333333f}},   {120, {-0.3333333f, 0.6666667f, -0.3333333f}},
        {240, {-0.3333333f, -0.3333333f, 0.6666667f}}, {90, {0, 0.5773503f, -0.5773503f}},
        {-60, {0.3333333f, -0.6666667f, 0.3333333f}},
    };
    for (const auto& d : directions) {
        const auto got = hueDirection(d.degrees);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[std::size_t(c)], d.direction[std::size_t(c)], 1e-6) << d.degrees;
        EXPECT_NEAR(got[0] + got[1] + got[2], 0, 1e-6);
    }
    Effect wheels = Effect::make(EffectType::colorWheels);
    EXPECT_EQ(wheelOffsets(wheels, 0), WheelOffsets{});
    wheels.params[2].value = 100;  // shadows level
    wheels.params[3].value = 0;    // midtones hue
    wheels.params[4].value = 100;  // midtones amount
    wheels.params[8].value = -40;  // highlights level
    const WheelOffsets o = wheelOffsets(wheels, 0);
    const float expected[9] = {0.25f, 0.25f, 0.25f, 0.1666667f, -0.0833333f, -0.0833333f, -0.1f, -0.1f, -0.1f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(o[std::size_t(i)], expected[i], 1e-6) << i;
}

}  // namespace
}  // namespace ardel
