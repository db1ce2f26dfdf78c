// The true-peak meter against numpy's convolution with the interpolating filter of ITU-R
// BS.1770-4 Annex 2, on tones, noise and clicks fed in pieces of every size; the filter itself,
// four phases whose prototype is the Recommendation's 48-tap low-pass; and the sample peak.
#include "framework/audio/dsp/TruePeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/framework/audio/NumericScript.h"

namespace {

using ardel::test::audio::Numbers;
using ardel::test::audio::runNumericScript;
using morvel::dsp::TruePeakMeter;

// The Recommendation's phases 0 and 1 (its Table 1 by rows of four); 2 and 3 are them reversed.
// A point counts once the meter has its window: every output of the causal convolution up to
// the last input sample.
constexpr const char* kAnnex2 =
    "import numpy as np\n"
    "p0 = [0.0017089843750, 0.0109863281250, -0.0196533203125, 0.0332031250000, -0.0594482421875,\n"
    "      0.1373291015625, 0.9721679687500, -0.1022949218750, 0.0476074218750, -0.0266113281250,\n"
    "      0.0148925781250, -0.0083007812500]\n"
    "p1 = [-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250, -0.1665039062500,\n"
    "      0.4650878906250, 0.7797851562500, -0.2003173828125, 0.1015625000000, -0.0582275390625,\n"
    "      0.0330810546875, -0.0189208984375]\n"
    "phases = [p0, p1, p1[::-1], p0[::-1]]\n"
    "for r in requests():\n"
    "    x = np.array(r, dtype=np.float32).astype(np.float64)\n"
    "    reply([max(np.abs(np.convolve(x, p)[:len(x)]).max() for p in phases)])\n";

std::vector<float> tone(std::size_t n, double cyclesPerSample, double phase, double amplitude) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = float(amplitude * std::sin(2 * M_PI * cyclesPerSample * double(i) + phase));
    return v;
}

TEST(TruePeak, ReadsAsTheRecommendationsFilter) {
    std::mt19937 random(11);
    std::normal_distribution<float> gauss(0.0f, 0.3f);
    std::vector<std::vector<float>> signals = {
        tone(4000, 0.25, M_PI / 4, 1.0),  // samples at ±0.707 of a peak of 1
        tone(4000, 0.41, 0.3, 0.8),       // near Nyquist, where the 4× grid misses most
        tone(4000, 1000.0 / 48000, 0.0, 0.5), std::vector<float>(300, 0.0f), {0.9f}, {0.5f, -0.9f, 0.7f},
    };
    std::vector<float> clicks(5000, 0.0f), noise(5000);
    for (std::size_t k = 100; k + 3 < clicks.size(); k += 997)
        clicks[k] = 0.9f, clicks[k + 1] = -1.0f, clicks[k + 2] = 0.9f;
    for (float& v : noise)
        v = gauss(random);
    signals.push_back(clicks);
    signals.push_back(noise);

    std::vector<Numbers> requests;
    for (const auto& s : signals)
        requests.emplace_back(s.begin(), s.end());
    const auto expected = runNumericScript(kAnnex2, requests);
    ASSERT_EQ(expected.size(), signals.size());
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const auto& s = signals[i];
        // Whole, and in pieces of 1, 2, 3, ... frames, on the second of two channels.
        TruePeakMeter whole(1), pieces(2);
        whole.feed(s.data(), std::int64_t(s.size()), 0);
        for (std::size_t at = 0, size = 1; at < s.size(); at += size, ++size)
            pieces.feed(s.data() + at, std::int64_t(std::min(size, s.size() - at)), 1);
        EXPECT_NEAR(whole.peak(), expected[i][0], 1e-6 * expected[i][0]) << "signal " << i;
        EXPECT_EQ(pieces.peak(), whole.peak()) << "signal " << i;
    }
    // The fs/4 tone's true peak is 1; the Recommendation's points at 1/8 and 3/8 of a sample
    // interval find it within the filter's ripple, where the samples say -3 dB.
    EXPECT_NEAR(20 * std::log10(expected[0][0]), 0.0, 0.1);
}

TEST(TruePeak, PhasesAreTheRecommendationsLowPass) {
    const auto& bank = TruePeakMeter::bs1770Phases();
    // The prototype interleaves the phases; it is symmetric, with a DC gain of 3.949 (each phase
    // near 1) and 0.97216796875 as its largest tap.
    std::vector<double> prototype(48);
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t i = 0; i < 12; ++i)
            prototype[4 * i + p] = bank.coefficient(p, 11 - i);
    double sum = 0.0;
    for (std::size_t k = 0; k < 48; ++k) {
        EXPECT_EQ(prototype[k], prototype[47 - k]) << k;
        sum += prototype[k];
    }
    EXPECT_NEAR(sum, 3.94921875, 1e-12);
    EXPECT_EQ(*std::max_element(prototype.begin(), prototype.end()), 0.97216796875);
    const float samples[] = {0.25f, -0.75f, 0.5f, 0.0f, 0.6f, -0.1f};
    for (int count = 0; count <= 6; ++count)
        EXPECT_EQ(morvel::dsp::samplePeak(samples, count), count == 0 ? 0.0f : count == 1 ? 0.25f : 0.75f) << count;
    // Channels beyond those made, and empty feeds, measure nothing.
    TruePeakMeter meter(1);
    const float loud[] = {1.0f, -1.0f};
    meter.feed(loud, 2, 1);
    meter.feed(loud, 0, 0);
    meter.feed(loud, -3, 0);
    EXPECT_EQ(meter.peak(), 0.0f);
}

}  // namespace
