// Auto grade on the cases its definition lists.
#include "app/render/colour/AutoGrade.h"

#include <gtest/gtest.h>

#include <random>

namespace ardel {
namespace {

constexpr AutoGradeOptions kBoth{true, true};

std::vector<RgbSample> greys(int count, int from, int to) {
    std::vector<RgbSample> s;
    for (int i = 0; i < count; ++i) {
        const auto v = std::uint8_t(from + (to - from) * i / std::max(count - 1, 1));
        s.push_back({v, v, v});
    }
    return s;
}

// Mid-tones of one saturation, spread over most of the range.
std::vector<RgbSample> saturated(double saturation) {
    std::vector<RgbSample> s;
    for (int i = 0; i < 2000; ++i) {
        const double v = 0.2 + 0.75 * (i % 200) / 199.0;
        const auto hi = std::uint8_t(v * 255), lo = std::uint8_t(v * (1 - saturation) * 255);
        s.push_back(i % 2 ? RgbSample{hi, lo, lo} : RgbSample{lo, hi, lo});
    }
    return s;
}

TEST(AutoGrade, NeedsEnoughSamplesAndContrast) {
    const AutoGrade few = solveAutoGrade(greys(63, 0, 255), kBoth);
    EXPECT_FALSE(few.valid);
    EXPECT_EQ(few.saturation, 100);
    const AutoGrade flat = solveAutoGrade(greys(64, 128, 128), kBoth);
    EXPECT_TRUE(flat.valid);
    EXPECT_EQ(flat.exposure, 0);
    EXPECT_EQ(flat.contrast, 0);
    const AutoGrade narrow = solveAutoGrade(greys(500, 120, 124), kBoth);  // 0.0157 apart
    EXPECT_TRUE(narrow.valid);
    EXPECT_EQ(narrow.exposure, 0);
    EXPECT_EQ(narrow.temperature, 0);
    EXPECT_EQ(narrow.saturation, 100);
}

TEST(AutoGrade, WhiteBalance) {
    const AutoGrade neutral = solveAutoGrade(greys(1000, 10, 240), {false, true});
    EXPECT_EQ(neutral.temperature, 0);
    EXPECT_EQ(neutral.tint, 0);
    std::vector<RgbSample> blue = greys(1000, 20, 200);
    for (auto& s : blue)
        s[2] = std::uint8_t(std::min(255, s[2] * 5 / 4 + 8));
    const AutoGrade cast = solveAutoGrade(blue, {false, true});
    EXPECT_GT(cast.temperature, 0);
    EXPECT_LE(cast.temperature, 70);
    EXPECT_EQ(cast.exposure, 0);  // tone was not asked for
    std::vector<RgbSample> extremes = greys(400, 0, 0);
    for (int i = 0; i < 400; ++i)
        extremes.push_back({255, 200, 255});
    const AutoGrade none = solveAutoGrade(extremes, {false, true});
    EXPECT_EQ(none.temperature, 0);
    EXPECT_EQ(none.tint, 0);
}

TEST(AutoGrade, ToneSpreadsALowContrastPicture) {
    std::mt19937 rng(2);
    std::vector<RgbSample> dull;
    for (int i = 0; i < 5000; ++i) {
        const auto v = std::uint8_t(102 + rng() % 26);
        dull.push_back({v, v, v});
    }
    const AutoGrade g = solveAutoGrade(dull, {true, false});
    EXPECT_TRUE(g.valid);
    EXPECT_GT(g.contrast, 20);
    EXPECT_LE(g.contrast, 80);
    EXPECT_EQ(g.temperature, 0);
    EXPECT_EQ(g.exposure, std::round(g.exposure * 100) / 100);
    for (double v : {g.contrast, g.highlights, g.shadows, g.whites, g.blacks})
        EXPECT_TRUE(v == 0 || (std::fabs(v) >= 2 && v == std::round(v))) << v;
}

TEST(AutoGrade, SaturationFollowsTheMidTones) {
    // Grading raises the measured saturation a little; below about 0.17 it is capped at 130.
    EXPECT_EQ(solveAutoGrade(saturated(0.09), {true, false}).saturation, 130);
    EXPECT_EQ(solveAutoGrade(saturated(0.3), {true, false}).saturation, 100);
    EXPECT_EQ(solveAutoGrade(saturated(0.8), {true, false}).saturation, 85);
    EXPECT_EQ(solveAutoGrade(saturated(0.13), {false, false}).saturation, 100);
}

}  // namespace
}  // namespace ardel
