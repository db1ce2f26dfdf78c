// The limiter: its interpolation filters against numpy, its latency, the ceiling on noise and
// on inter-sample peaks, the look-ahead ramp, hold and release.
#include "effects/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "tests/effects/EffectsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test::effects;

TEST(Limiter, PhaseTableMatchesNumpy) {
    ravelo::LimiterDevice limiter;
    prepare(limiter, 48000.0, 1024);
    const auto result = ardel::test::runPythonScript("effects/limiter_phases.py");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    for (int p = 1; p <= ravelo::LimiterDevice::kPhases; ++p) {
        double sum = 0.0;
        for (int i = 0; i < ravelo::LimiterDevice::kTaps; ++i) {
            double expected = 0.0;
            ASSERT_TRUE(lines >> expected) << p << " " << i;
            const float ours = limiter.getPhaseCoefficient(p, i);
            EXPECT_NEAR(ours, expected, 2e-8 + 2e-7 * std::abs(expected)) << "phase " << p << " tap " << i;
            sum += ours;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << p;
    }
    // Phase 4 sits half-way, so its filter is symmetric about the middle.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(limiter.getPhaseCoefficient(4, i), limiter.getPhaseCoefficient(4, 31 - i), 1e-7) << i;
}

TEST(Limiter, LatencyFollowsTheRate) {
    const std::pair<double, int> cases[] = {{48000.0, 88}, {44100.0, 82}, {96000.0, 160},
                                            {0.0, 82},     {-5.0, 82},    {200.0, 17}};
    for (const auto& [rate, latency] : cases) {
        ravelo::LimiterDevice limiter;
        prepare(limiter, rate, 1024);
        EXPECT_EQ(limiter.getLatencySamples(), latency) << rate;
    }
    ravelo::LimiterDevice limiter;
    prepare(limiter, 48000.0, 1024);
    EXPECT_EQ(limiter.getLookahead(), 72);
}

TEST(Limiter, QuietSignalsPassDelayed) {
    ravelo::LimiterDevice limiter;
    prepare(limiter, 48000.0, 1024);
    const Signal left = noise(20000, 1, 0.5f), right = noise(20000, 2, 0.5f);
    auto [outL, outR] = processed(limiter, left, right, 1024);
    const std::size_t latency = 88;
    for (std::size_t i = 0; i < latency; ++i)
        ASSERT_EQ(outL[i], 0.0f) << i;
    for (std::size_t i = latency; i < left.size(); ++i) {
        ASSERT_EQ(outL[i], left[i - latency]) << i;
        ASSERT_EQ(outR[i], right[i - latency]) << i;
    }
}

TEST(Limiter, NeverPassesTheCeiling) {
    const double rate = 48000.0;
    // Loud noise driven further by the input gain.
    for (float ceilingDb : {-0.3f, -6.0f, -12.0f}) {
        ravelo::LimiterDevice limiter;
        prepare(limiter, rate, 1024);
        setPlain(limiter, "gain", 12.0f);
        setPlain(limiter, "ceiling", ceilingDb);
        setPlain(limiter, "release", 1.0f);
        const float c = float(std::pow(10.0, ceilingDb / 20.0));
        auto [l, r] = processed(limiter, noise(48000, 3, 1.0f), noise(48000, 4, 1.0f), 777);
        for (std::size_t i = 0; i < l.size(); ++i) {
            ASSERT_LE(std::abs(l[i]), c) << i;
            ASSERT_LE(std::abs(r[i]), c) << i;
        }
    }
    // A sine at a quarter of the rate, phased so that its samples are ±0.707 of a peak of 1:
    // the peak between the samples is what gets limited.
    ravelo::LimiterDevice limiter;
    prepare(limiter, rate, 1024);
    setPlain(limiter, "ceiling", -3.0f);
    const float c = float(std::pow(10.0, -3.0 / 20.0));
    const Signal tone = sine(24000, rate / 4.0, rate, 1.0f, std::numbers::pi / 4.0);
    ASSERT_LT(std::abs(tone[0]), c);
    auto [l, r] = processed(limiter, tone, tone, 1024);
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_LE(std::abs(l[i]), c) << i;
    // Settled, the samples are the tone's scaled to put its true peak at the ceiling.
    for (std::size_t i = 12000; i < 12100; ++i)
        EXPECT_NEAR(std::abs(l[i]), std::abs(tone[i - 88]) * c, 2e-3) << i;
}

TEST(Limiter, CatchesThePeakOfTheWorstWindowForItsPhase) {
    // 32 samples of one magnitude whose signs follow the middle phase's taps: between two of
    // them the interpolation reaches the magnitude times the sum of that phase's |taps|, the
    // largest a window of that magnitude can reach. Just over the ceiling it must be limited,
    // just under it passes untouched.
    ravelo::LimiterDevice probe;
    double largest = 0.0;
    for (int tap = 0; tap < ravelo::LimiterDevice::kTaps; ++tap)
        largest += std::abs(double(probe.getPhaseCoefficient(4, tap)));
    const double c = std::pow(10.0, -0.3 / 20.0);
    for (double over : {1.01, 0.99}) {
        Signal in(4096, 0.0f);
        for (int tap = 0; tap < ravelo::LimiterDevice::kTaps; ++tap)
            in[std::size_t(1000 + tap)] =
                float(std::copysign(over * c / largest, double(probe.getPhaseCoefficient(4, tap))));
        ravelo::LimiterDevice limiter;
        prepare(limiter, 48000.0, 1024);
        auto [l, r] = processed(limiter, in, in, 1024);
        bool untouched = true;
        for (std::size_t i = 88; i < in.size(); ++i)
            untouched = untouched && l[i] == in[i - 88];
        EXPECT_EQ(untouched, over < 1.0) << over;
    }
}

TEST(Limiter, RampsDownBeforeThePeakAndHolds) {
    const double rate = 48000.0;
    const auto run = [&](float releaseMs) {
        ravelo::LimiterDevice limiter;
        prepare(limiter, rate, 1024);
        setPlain(limiter, "ceiling", -6.0f);
        setPlain(limiter, "release", releaseMs);
        Signal in(24000, 0.01f);
        in[4000] = 1.0f;
        return processed(limiter, in, in, 1024).first;
    };
    const Signal fast = run(1.0f);
    const Signal slow = run(1000.0f);
    const float c = float(std::pow(10.0, -6.0 / 20.0));
    const std::size_t peakOut = 4000 + 88;
    const std::size_t lookahead = 72, hold = 480;
    // Untouched before the ramp (which the peak between the sample before it and the impulse
    // starts one sample early), falling through it, at the ceiling on the peak.
    EXPECT_EQ(fast[peakOut - lookahead - 2], 0.01f);
    EXPECT_LT(fast[peakOut - lookahead], 0.01f);
    EXPECT_LT(fast[peakOut - lookahead / 2], 0.01f);
    EXPECT_GT(fast[peakOut - lookahead / 2], 0.01f * c);
    EXPECT_NEAR(fast[peakOut], c, 1e-6);
    // Held at c for the look-ahead and hold after the peak (the ramp lags by the look-ahead).
    EXPECT_NEAR(fast[peakOut + hold - 10], 0.01f * c, 1e-7);
    // Then the release: 1 ms recovers at once, 1000 ms barely.
    EXPECT_NEAR(fast[peakOut + hold + lookahead + 2000], 0.01f, 1e-5);
    EXPECT_LT(slow[peakOut + hold + lookahead + 2000], 0.01f * 0.6f);
    // The attack is the same whatever the release.
    for (std::size_t i = 0; i <= peakOut + hold - 10; ++i)
        ASSERT_EQ(fast[i], slow[i]) << i;
}

}  // namespace
