// The AVX2 kernels of the transforms hold the portable ones' bits exactly.
#include "framework/audio/dsp/internal/FftKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace morvel::dsp::detail;

std::vector<Complex> randomComplex(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<Complex> v(count);
    for (auto& c : v)
        c = Complex(value(random), value(random));
    return v;
}

bool sameBits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

class FftKernelBuilds : public ::testing::Test {
protected:
    void SetUp() override {
        if (avx2FftKernels() == nullptr)
            GTEST_SKIP() << "this CPU has no AVX2";
    }
    const morvel::dsp::detail::FftKernels& portable = portableFftKernels();
    const morvel::dsp::detail::FftKernels& avx2 = *avx2FftKernels();
};

TEST_F(FftKernelBuilds, MixedRadixTransformsAgreeBitForBit) {
    // Every butterfly, first passes of each radix (over p, four at a time, with a tail), later
    // passes whose stride is not a multiple of four, and the powers of two.
    for (std::size_t n :
         {2u, 3u, 4u, 5u, 6u, 8u, 12u, 15u, 16u, 30u, 44u, 64u, 100u, 256u, 1000u, 1001u, 2048u, 2197u, 4096u, 4410u}) {
        std::vector<MixedStage> stages;
        std::vector<Complex> twiddles;
        ASSERT_TRUE(buildMixedTables(n, stages, twiddles)) << n;
        const MixedTables tables{stages.data(), stages.size(), twiddles.data()};
        const auto source = randomComplex(n, unsigned(n));
        for (bool inverse : {false, true}) {
            std::vector<Complex> a(n), b(n), work(n);
            portable.mixedTransform(source.data(), tables, a.data(), work.data(), inverse);
            avx2.mixedTransform(source.data(), tables, b.data(), work.data(), inverse);
            EXPECT_TRUE(sameBits(a, b)) << "n = " << n << (inverse ? ", inverse" : "");
        }
    }
    std::vector<MixedStage> stages;
    std::vector<Complex> twiddles;
    EXPECT_FALSE(buildMixedTables(17, stages, twiddles));
    EXPECT_FALSE(buildMixedTables(2 * 1009, stages, twiddles));
}

TEST_F(FftKernelBuilds, ElementwiseProductsAgreeBitForBit) {
    // Lengths around the vector width, so that the scalar tails run too.
    for (std::size_t n : {1u, 3u, 4u, 5u, 8u, 13u, 64u}) {
        const auto x = randomComplex(n, 1), c = randomComplex(n, 2);
        for (bool conjugate : {false, true}) {
            std::vector<Complex> a(n), b(n);
            portable.multiply(x.data(), c.data(), a.data(), n, conjugate);
            avx2.multiply(x.data(), c.data(), b.data(), n, conjugate);
            EXPECT_TRUE(sameBits(a, b)) << "multiply " << n;
            portable.multiplyScaled(x.data(), c.data(), a.data(), n, 0.125f, conjugate, 0.3f);
            avx2.multiplyScaled(x.data(), c.data(), b.data(), n, 0.125f, conjugate, 0.3f);
            EXPECT_TRUE(sameBits(a, b)) << "multiplyScaled " << n;
        }
        std::vector<Complex> a(n), b(n);
        portable.multiplyReflectedConjugate(x.data(), c.data(), a.data(), n);
        avx2.multiplyReflectedConjugate(x.data(), c.data(), b.data(), n);
        EXPECT_TRUE(sameBits(a, b)) << "multiplyReflectedConjugate " << n;
    }
}

TEST_F(FftKernelBuilds, RealSpectrumPassesAgreeBitForBit) {
    for (std::size_t h : {2u, 4u, 8u, 16u, 128u, 1024u}) {
        std::vector<Complex> twiddles(h);
        for (std::size_t k = 0; k < h; ++k)
            twiddles[k] = std::polar(1.0f, float(-std::numbers::pi * double(k) / double(h)));
        const auto z = randomComplex(h + 1, unsigned(h));
        std::vector<Complex> a(h + 1), b(h + 1);
        portable.splitRealSpectrum(z.data(), twiddles.data(), a.data(), h);
        avx2.splitRealSpectrum(z.data(), twiddles.data(), b.data(), h);
        EXPECT_TRUE(sameBits(a, b)) << "split " << h;
        std::vector<Complex> c(h), d(h);
        portable.mergeRealSpectrum(z.data(), twiddles.data(), c.data(), h);
        avx2.mergeRealSpectrum(z.data(), twiddles.data(), d.data(), h);
        EXPECT_TRUE(sameBits(c, d)) << "merge " << h;
    }
}

}  // namespace
