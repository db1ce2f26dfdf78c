// The windowed-sinc interpolator: tones converted up, down and by a fractional delay, judged by
// numpy against the analytic tone (the gain, and every other component of the spectrum), tones
// above the lower Nyquist frequency stopped, and its FMA kernel against the portable one.
#include "framework/audio/dsp/SincInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "framework/audio/dsp/internal/SincKernels.h"
#include "tests/framework/audio/NumericScript.h"

namespace {

using ardel::test::audio::Numbers;
using morvel::dsp::SincInterpolator;

// Request: input rate, output rate, frequency, the first output's input position, then the
// output. Reply: the gain in dB against 0.5 sin(2π f t) at the output's times, and the largest
// other component in dB below it; for a tone above the output's Nyquist frequency, its level
// against a full tone of that size.
constexpr const char* kJudge =
    "import numpy as np\n"
    "for r in requests():\n"
    "    rateIn, rateOut, f, start = r[:4]\n"
    "    y = np.array(r[4:])\n"
    "    n = len(y)\n"
    "    t = (start + np.arange(n) * rateIn / rateOut) / rateIn\n"
    "    window = np.kaiser(n, 24)\n"
    "    spectrum = np.abs(np.fft.rfft(y * window))\n"
    "    full = np.abs(np.fft.rfft(0.5 * np.sin(2 * np.pi * 1000 * np.arange(n) / rateOut) * window)).max()\n"
    "    if f >= rateOut / 2:\n"
    "        reply([0, 20 * np.log10(spectrum.max() / full)])\n"
    "        continue\n"
    "    ideal = 0.5 * np.sin(2 * np.pi * f * t)\n"
    "    k = int(round(f / rateOut * n))\n"
    "    spectrum[max(0, k - 48):k + 48] = 0\n"
    "    reply([20 * np.log10(np.dot(y, ideal) / np.dot(ideal, ideal)), 20 * np.log10(spectrum.max() / full)])\n";

TEST(SincInterpolator, ConvertsTonesWithoutImagesOrAliases) {
    struct Case {
        double in, out, frequency;
    };
    const Case cases[] = {
        {44100, 48000, 5000},  {44100, 48000, 20000}, {48000, 44100, 20000}, {48000, 44100, 23000},
        {48000, 48000, 21000}, {96000, 44100, 30000}, {8000, 48000, 3600},   {48000, 8000, 3600},
        {48000, 8000, 4500},   {22050, 44100, 10000},
    };
    const int n = 8192;
    std::vector<Numbers> requests;
    for (const Case& c : cases) {
        const SincInterpolator interpolator(c.in / c.out);
        const int h = interpolator.halfWidth();
        std::vector<float> x(std::size_t(n * interpolator.step()) + 4 * std::size_t(h) + 8);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = float(0.5 * std::sin(2 * M_PI * c.frequency / c.in * double(i)));
        // From a fraction of a sample on, so that no position is whole.
        const double start = double(h) + 0.3;
        std::vector<double> positions(n);
        for (int k = 0; k < n; ++k)
            positions[std::size_t(k)] = start + double(k) * interpolator.step();
        std::vector<float> left(n), right(n);
        interpolator.process(x.data(), x.data(), positions.data(), n, left.data(), right.data());
        ASSERT_EQ(left, right);
        Numbers r = {c.in, c.out, c.frequency, start};
        r.insert(r.end(), left.begin(), left.end());
        requests.push_back(r);
    }
    const auto judged = ardel::test::audio::runNumericScript(kJudge, requests);
    ASSERT_EQ(judged.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.in << " Hz to " << c.out << " Hz, a tone at " << c.frequency << " Hz");
        if (c.frequency >= c.out / 2) {
            EXPECT_LT(judged[i][1], -100.0);  // stopped
            continue;
        }
        EXPECT_NEAR(judged[i][0], 0.0, 0.001);
        EXPECT_LT(judged[i][1], -100.0);
    }
}

TEST(SincInterpolator, FmaKernelGivesThePortableBits) {
    const auto* fma = morvel::dsp::detail::fmaSincKernels();
    if (fma == nullptr)
        GTEST_SKIP() << "no FMA here";
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (const double step : {44100.0 / 48000, 48000.0 / 44100, 1.0, 3.7, 0.01}) {
        const SincInterpolator interpolator(step);
        const int h = interpolator.halfWidth();
        std::vector<float> left(2000 + 2 * std::size_t(h)), right(left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = value(random), right[i] = value(random);
        std::vector<double> positions;
        for (int k = 0; k < 999; ++k)
            positions.push_back(double(h) + 2000.0 * double(random()) / double(random.max()) * 0.999);
        positions.push_back(double(h));  // a whole sample
        const int count = int(positions.size());
        std::vector<float> fastL(positions.size()), fastR(positions.size());
        std::vector<float> portableL(positions.size()), portableR(positions.size());
        fma->run(interpolator.table(), left.data(), right.data(), positions.data(), count, fastL.data(), fastR.data());
        morvel::dsp::detail::portableSincKernels().run(interpolator.table(), left.data(), right.data(),
                                                       positions.data(), count, portableL.data(), portableR.data());
        EXPECT_EQ(fastL, portableL) << step;
        EXPECT_EQ(fastR, portableR) << step;
    }
}

}  // namespace
