// The transforms against numpy.fft in double precision, and the edges of the real transforms.
#include "framework/audio/dsp/Fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "tests/framework/audio/NumericScript.h"

namespace {

using morvel::dsp::Fft;
using Complex = Fft::Complex;
using ardel::test::audio::Numbers;

enum Kind { complexForward, complexInverse, realForward, realInverse };

constexpr const char* kNumpyFft =
    "import numpy as np\n"
    "for r in requests():\n"
    "    kind, n, d = int(r[0]), int(r[1]), np.array(r[2:])\n"
    "    if kind == 2:\n"
    "        out = np.fft.rfft(d)\n"
    "    else:\n"
    "        z = d[0::2] + 1j * d[1::2]\n"
    "        if kind == 3:\n"
    "            reply(np.fft.irfft(z, n))\n"
    "            continue\n"
    "        out = np.fft.fft(z) if kind == 0 else np.fft.ifft(z)\n"
    "    reply(np.column_stack([out.real, out.imag]).ravel())\n";

// Powers of two, lengths of small factors (radix 4, 2, 3, 5 and the generic odd primes, with
// pass counts odd and even) and primes above 13, which take Bluestein's path.
constexpr std::size_t kSizes[] = {1, 2, 3, 5, 6, 7, 8, 12, 15, 17, 100, 256, 1000, 1001, 1009, 1024, 2048, 4096, 4410};

std::vector<float> randomValues(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (auto& x : v)
        x = value(random);
    return v;
}

// The inputs of one case as floats (complex values interleaved), and our result the same way.
struct Case {
    Kind kind;
    std::size_t n;
    std::vector<float> input;
};

std::vector<float> ours(const Case& c) {
    Fft fft(c.n);
    const std::size_t bins = c.n / 2 + 1;
    switch (c.kind) {
        case complexForward:
        case complexInverse: {
            std::vector<float> out(2 * c.n);
            fft.perform(reinterpret_cast<const Complex*>(c.input.data()), reinterpret_cast<Complex*>(out.data()),
                        c.kind == complexInverse);
            return out;
        }
        case realForward: {
            std::vector<float> out(2 * bins);
            fft.performRealForward(c.input.data(), reinterpret_cast<Complex*>(out.data()));
            return out;
        }
        case realInverse: {
            std::vector<float> out(c.n);
            fft.performRealInverse(reinterpret_cast<const Complex*>(c.input.data()), out.data());
            return out;
        }
    }
    return {};
}

double relativeError(const std::vector<float>& ours, const Numbers& reference) {
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        worst = std::max(worst, std::abs(double(ours[i]) - reference[i]));
        scale = std::max(scale, std::abs(reference[i]));
    }
    return scale > 0 ? worst / scale : worst;
}

TEST(Fft, AgreesWithNumpyForEveryKindAndSize) {
    std::vector<Case> cases;
    unsigned seed = 1;
    for (std::size_t n : kSizes) {
        cases.push_back({complexForward, n, randomValues(2 * n, seed++)});
        cases.push_back({complexInverse, n, randomValues(2 * n, seed++)});
        cases.push_back({realForward, n, randomValues(n, seed++)});
        // A spectrum of a real signal: bin 0 and, for even N, bin N/2 are real.
        auto spectrum = randomValues(2 * (n / 2 + 1), seed++);
        spectrum[1] = 0.0f;
        if (n % 2 == 0)
            spectrum[2 * (n / 2) + 1] = 0.0f;
        cases.push_back({realInverse, n, spectrum});
    }
    std::vector<Numbers> requests;
    for (const auto& c : cases) {
        Numbers r{double(c.kind), double(c.n)};
        r.insert(r.end(), c.input.begin(), c.input.end());
        requests.push_back(std::move(r));
    }
    const auto reference = ardel::test::audio::runNumericScript(kNumpyFft, requests);
    ASSERT_EQ(reference.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto result = ours(cases[i]);
        ASSERT_EQ(result.size(), reference[i].size()) << "case " << i;
        // Rounding grows with the number of passes, about log2 N.
        const double bound = 1e-6 * (2.0 + std::log2(double(cases[i].n)));
        EXPECT_LT(relativeError(result, reference[i]), bound) << "kind " << cases[i].kind << ", N = " << cases[i].n;
    }
}

TEST(Fft, RoundTripsThroughForwardAndInverse) {
    for (std::size_t n : {3u, 5u, 20u, 100u, 1000u, 1009u, 1024u, 4410u}) {
        Fft fft(n);
        const auto x = randomValues(2 * n, unsigned(n));
        std::vector<Complex> data(n);
        std::copy_n(reinterpret_cast<const Complex*>(x.data()), n, data.data());
        fft.perform(data.data(), data.data(), false);  // in place
        fft.perform(data.data(), data.data(), true);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(data[i].real(), x[2 * i], 1e-5) << n;
            EXPECT_NEAR(data[i].imag(), x[2 * i + 1], 1e-5) << n;
        }
        std::vector<Complex> bins(n / 2 + 1);
        std::vector<float> back(n);
        fft.performRealForward(x.data(), bins.data());
        fft.performRealInverse(bins.data(), back.data());
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(back[i], x[i], 1e-5) << n;
    }
}

TEST(Fft, BluesteinRunsOnlyForPrimeFactorsAboveThirteenAtTheNextPowerOfTwo) {
    const std::pair<std::size_t, std::size_t> cases[] = {{17, 64},  {34, 128}, {1009, 2048}, {3, 0},   {13, 0},
                                                         {1000, 0}, {1001, 0}, {4410, 0},    {1024, 0}};
    for (const auto& [n, bluestein] : cases)
        EXPECT_EQ(Fft(n).getBluesteinSize(), bluestein) << n;
    EXPECT_EQ(Fft(0).getSize(), 1u);
}

TEST(Fft, SizesBelowTwoAreTheIdentity) {
    for (std::size_t size : {0u, 1u}) {
        Fft fft(size);
        const Complex in(0.25f, -3.0f);
        Complex out;
        fft.perform(&in, &out, false);
        EXPECT_EQ(out, in);
        fft.perform(&in, &out, true);
        EXPECT_EQ(out, in);
        const float x = 0.75f;
        Complex bins[2] = {{}, {9.0f, 9.0f}};
        fft.performRealForward(&x, bins);
        EXPECT_EQ(bins[0], Complex(0.75f, 0.0f));
        EXPECT_EQ(bins[1], Complex(9.0f, 9.0f));
        float back = 0;
        fft.performRealInverse(&in, &back);
        EXPECT_EQ(back, 0.25f);
    }
}

TEST(Fft, SizeTwoIsOneButterfly) {
    Fft fft(2);
    const float x[2] = {1.5f, 0.25f};
    Complex bins[2];
    fft.performRealForward(x, bins);
    EXPECT_EQ(bins[0], Complex(1.75f, 0.0f));
    EXPECT_EQ(bins[1], Complex(1.25f, 0.0f));
}

TEST(Fft, RealForwardWritesExactlyTheBinsUpToHalf) {
    const Complex sentinel(-7.0f, 7.0f);
    for (std::size_t n : {1u, 2u, 3u, 4u, 6u, 8u, 255u, 256u, 1000u, 2048u}) {
        Fft fft(n);
        const auto x = randomValues(n, 3);
        std::vector<Complex> out(n / 2 + 2, sentinel);
        fft.performRealForward(x.data(), out.data());
        EXPECT_EQ(out[n / 2 + 1], sentinel) << n;
        EXPECT_NE(out[n / 2], sentinel) << n;
        if (n >= 4 && n % 2 == 0) {  // the half-length path
            EXPECT_EQ(out[0].imag(), 0.0f) << n;
            EXPECT_EQ(out[n / 2].imag(), 0.0f) << n;
        }
    }
}

TEST(Fft, RealInverseOfOtherLengthsReadsOnlyTheBinsUpToHalf) {
    for (std::size_t n : {3u, 7u, 1000u}) {
        Fft fft(n);
        const auto x = randomValues(n, 4);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::vector<Complex> bins(n, Complex(nan, nan));
        fft.performRealForward(x.data(), bins.data());
        std::vector<float> back(n);
        fft.performRealInverse(bins.data(), back.data());
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(back[i], x[i], 1e-5) << n;
    }
}

TEST(Fft, FrequencyOnlyTransformOverwritesTheMagnitudesAndKeepsTheRest) {
    Fft fft(8);
    float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<Complex> bins(5);
    fft.performRealForward(data, bins.data());
    fft.performFrequencyOnlyForwardTransform(data);
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(data[k], std::abs(bins[std::size_t(k)])) << k;
    EXPECT_EQ(data[5], 6.0f);
    EXPECT_EQ(data[6], 7.0f);
    EXPECT_EQ(data[7], 8.0f);
}

TEST(Fft, MovesWithItsTables) {
    Fft a(16);
    Fft b(std::move(a));
    std::vector<Complex> data(16, Complex(1.0f, 0.0f));
    b.perform(data.data(), data.data(), false);
    EXPECT_EQ(data[0], Complex(16.0f, 0.0f));
    Fft c(3);
    c = std::move(b);
    EXPECT_EQ(c.getSize(), 16u);
}

}  // namespace
