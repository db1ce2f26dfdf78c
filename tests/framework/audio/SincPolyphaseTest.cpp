// The polyphase bank: the interpolator's outputs at the same positions (so its quality, judged by
// numpy in SincInterpolatorTest), across grid offsets that wrap a whole sample, steps up and
// down; its FMA kernel against the portable one; and the steps and starts it refuses.
#include "framework/audio/dsp/SincPolyphase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "framework/audio/dsp/SincInterpolator.h"
#include "framework/audio/dsp/internal/SincKernels.h"

namespace {

using morvel::dsp::SincInterpolator;
using morvel::dsp::SincPolyphase;

struct Signal {
    std::vector<float> left, right;
};

Signal noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    Signal s{std::vector<float>(n), std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i)
        s.left[i] = value(random), s.right[i] = value(random);
    return s;
}

TEST(SincPolyphase, GivesTheInterpolatorsOutputsOnItsGrid) {
    struct Case {
        double step, fraction;  // the first position's fraction of a sample
        int outputs;
    };
    const Case cases[] = {
        {44100.0 / 48000, 0.3, 4097},
        {48000.0 / 44100, 0.0, 4096},
        {0.75 * 44100 / 48000, 0.999, 3001},
        {3.7, 0.5, 1000},
        {0.01, 1e-9, 999},
        {1.0, 0.25, 2000},
        {22050.0 / 48000, 1 - 1e-9, 5},
        {96000.0 / 44100, 0.123456, 1},
        {8.5, 0.7, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", from " << c.fraction);
        const SincInterpolator interpolator(c.step);
        const int h = interpolator.halfWidth();
        const double start = double(h) + 17.0 + c.fraction;
        const auto bank = SincPolyphase::make(interpolator, start);
        ASSERT_NE(bank, nullptr);
        const Signal x = noise(std::size_t(start + c.outputs * c.step) + 2 * std::size_t(h) + 2, 7);
        std::vector<double> positions(std::size_t(c.outputs));
        for (int k = 0; k < c.outputs; ++k)
            positions[std::size_t(k)] = start + double(k) * c.step;
        std::vector<float> wantL(positions.size()), wantR(positions.size()), gotL(positions.size()),
            gotR(positions.size());
        interpolator.process(x.left.data(), x.right.data(), positions.data(), c.outputs, wantL.data(), wantR.data());
        ASSERT_TRUE(bank->fits(start));
        bank->process(x.left.data(), x.right.data(), start, c.outputs, gotL.data(), gotR.data());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            ASSERT_NEAR(gotL[k], wantL[k], 2e-6) << k;
            ASSERT_NEAR(gotR[k], wantR[k], 2e-6) << k;
        }
        // A later start on the same grid fits; one a fifth of a row off does not.
        EXPECT_TRUE(bank->fits(start + 5000.0 * c.step));
        EXPECT_FALSE(bank->fits(start + 0.2 / bank->phases()));
    }
}

TEST(SincPolyphase, FmaKernelGivesThePortableBits) {
    const auto* fma = morvel::dsp::detail::fmaSincKernels();
    if (fma == nullptr)
        GTEST_SKIP() << "no FMA here";
    for (const double step : {44100.0 / 48000, 48000.0 / 44100, 3.7}) {
        const SincInterpolator interpolator(step);
        const int h = interpolator.halfWidth();
        const SincPolyphase bank = *SincPolyphase::make(interpolator, 0.4);
        const int count = 1001;
        const Signal x = noise(std::size_t(count * step) + 2 * std::size_t(h) + 2, 8);
        const morvel::dsp::detail::SincGrid grid = bank.grid();
        std::vector<float> fastL(count), fastR(count), portableL(count), portableR(count);
        fma->grid(grid, x.left.data(), x.right.data(), h, 3, count, fastL.data(), fastR.data());
        morvel::dsp::detail::portableSincKernels().grid(grid, x.left.data(), x.right.data(), h, 3, count,
                                                        portableL.data(), portableR.data());
        EXPECT_EQ(fastL, portableL) << step;
        EXPECT_EQ(fastR, portableR) << step;
    }
}

TEST(SincPolyphase, RefusesStepsThatAreNoSmallRatio) {
    for (const double step : {M_PI / 3.0, 44100.0 * 1.1 / 48000 /* 1617 / 1600 */, 1.0 / 1031.0})
        EXPECT_EQ(SincPolyphase::make(SincInterpolator(step), 10.0), nullptr) << step;
    EXPECT_EQ(SincPolyphase::make(SincInterpolator(0.5), std::nan("")), nullptr);
    const auto bank = SincPolyphase::make(SincInterpolator(0.5), 10.0);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->phases(), 2);
    EXPECT_FALSE(bank->fits(std::numeric_limits<double>::infinity()));
}

}  // namespace
