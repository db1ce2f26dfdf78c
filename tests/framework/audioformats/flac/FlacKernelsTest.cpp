// The encoder's kernels: the portable build against the definitions it promises (the fixed
// predictors' residuals, the folded sums, each lag's four running sums, the wide residuals and
// their range), and the AVX2 build against the portable one, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "framework/audioformats/flac/internal/FlacKernels.h"

namespace {

namespace codec = morvel::formats::flac;

// A clamped random walk: one step moves by at most an eighth of the range, so neighbours are
// related as in audio while the walk can still reach the limits. What the distribution draws may
// differ between standard libraries; the tests compare results with each other and rest on no
// particular values.
std::vector<std::int64_t> samples(std::uint32_t n, unsigned seed, std::int64_t range) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> value(-range, range);
    std::vector<std::int64_t> v(n);
    std::int64_t walk = 0;
    for (auto& s : v)
        s = walk = std::clamp<std::int64_t>(walk + value(random) / 8, -range, range);
    return v;
}

// Each lag on its own: s0..s3 over k = lag + j + 4t while four remain, the rest into s0.
double referenceLag(const std::vector<double>& x, std::uint32_t lag) {
    const auto count = std::uint32_t(x.size());
    // Floating-point addition is not associative, so the four sums and the order they are added in
    // are part of the kernel's definition. With 7 samples and lag 2, k = 2..5 go to s0..s3 and k =
    // 6 goes to s0.
    double s[4] = {};
    std::uint32_t k = lag;
    for (; k + 4 <= count; k += 4)
        for (std::uint32_t j = 0; j < 4; ++j)
            s[j] += x[k + j] * x[k + j - lag];
    for (; k < count; ++k)
        s[0] += x[k] * x[k - lag];
    // The pairing matters: adding the four from left to right could round differently and fail the
    // exact comparisons.
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// Counts around the vector width and the lag groups, short blocks whose lags reach past the
// shared steps, and the levels' block sizes.
constexpr std::uint32_t kCounts[] = {1, 2, 3, 4, 5, 7, 13, 16, 17, 31, 192, 1152, 4095, 4096};

TEST(FlacKernels, PortableBuildKeepsItsDefinitions) {
    const codec::FlacKernels& k = codec::portableFlacKernels();
    for (std::uint32_t n : kCounts) {
        const auto s = samples(n, n, 40000);
        std::uint64_t sums[5];
        k.fixedAbsSums(s.data(), n, sums);
        std::vector<std::int64_t> residual(n);
        // One call of fixedAbsSums gives the sums of orders 0 to 4 together, and each is checked
        // against a separate residual pass. A block no longer than the order has no residual, so
        // its sum must be 0.
        for (std::uint32_t order = 0; order <= 4; ++order) {
            codec::fixedResidual(s.data(), n, order, residual.data());
            std::uint64_t expected = 0;
            for (std::uint32_t i = order; i < n; ++i)
                expected += std::uint64_t(std::abs(residual[i]));
            EXPECT_EQ(sums[order], expected) << "n = " << n << ", order " << order;
        }
        std::vector<double> x(s.begin(), s.end());
        // A lag must stay below the count: at n - 1 one product is left. For n = 1 just lag 0
        // remains.
        const std::uint32_t maxLag = std::min<std::uint32_t>(n - 1, 12);
        double out[13];
        k.autocorrelation(x.data(), n, maxLag, out);
        // Compared for equality and not for nearness: the kernel has to add in the very order of
        // referenceLag.
        for (std::uint32_t lag = 0; lag <= maxLag; ++lag)
            EXPECT_EQ(out[lag], referenceLag(x, lag)) << "n = " << n << ", lag " << lag;
    }
    // The wide residuals are exact 64-bit sums, and say whether every residual fits 32 bits.
    const std::int32_t c[3] = {-20000, 9000, 3};
    // With scale 1 the samples lie in -50..50, and a sum stays below 29003 * 50 = 1450150. With
    // 2^20 the sums reach about 1.5 * 10^12, and shifting by 4 does not bring them back into 32
    // bits.
    for (std::int32_t scale : {1, 1 << 20}) {
        std::vector<std::int32_t> x(64);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = std::int32_t((std::int64_t(i * 7919 % 101) - 50) * scale);
        std::vector<std::int64_t> r(64);
        const bool fits = k.lpcResidualWide(x.data(), 64, 3, c, 4, r.data());
        bool expectedFits = true;
        for (std::size_t i = 3; i < 64; ++i) {
            // The two large products are widened before multiplying, or they would overflow. The
            // last is at most 3 * 50 * 2^20 = 157286400 and fits as it is.
            const std::int64_t sum = std::int64_t(c[0]) * x[i - 1] + std::int64_t(c[1]) * x[i - 2] + c[2] * x[i - 3];
            // The shift rounds down, also for negative sums: -5 >> 4 is -1, where a division would
            // give 0.
            const std::int64_t expected = x[i] - (sum >> 4);
            EXPECT_EQ(r[i], expected) << i;
            // A value fits when narrowing it to 32 bits leaves it unchanged.
            expectedFits = expectedFits && expected == std::int32_t(expected);
        }
        EXPECT_EQ(fits, expectedFits);
        EXPECT_EQ(fits, scale == 1);
    }
    const std::vector<std::int64_t> r = {5, -7, 0, -1, 1, 2, -3, 100};
    std::uint64_t parts[2];
    // Two partitions of 4 with order 1, so the first value, 5, is warm-up and is not counted.
    // Folding maps v to 2v and a negative v to -2v - 1: -7, 0, -1 give 13, 0, 1.
    k.foldedSums(r.data(), 2, 4, 1, parts);
    EXPECT_EQ(parts[0], 13u + 0 + 1);
    EXPECT_EQ(parts[1], 2u + 4 + 5 + 200);
}

TEST(FlacKernels, Avx2BuildAgreesBitForBit) {
    // A null table means the AVX2 build cannot run here, so this has to be asked before the
    // pointer is used below.
    if (codec::avx2FlacKernels() == nullptr)
        GTEST_SKIP() << "this CPU has no AVX2";
    const codec::FlacKernels& portable = codec::portableFlacKernels();
    const codec::FlacKernels& avx2 = *codec::avx2FlacKernels();
    for (std::uint32_t n : kCounts) {
        const auto s = samples(n, n + 1, 1 << 15);
        std::vector<double> x(s.begin(), s.end());
        const std::uint32_t maxLag = std::min<std::uint32_t>(n - 1, 32);
        double a[33], b[33];
        portable.autocorrelation(x.data(), n, maxLag, a);
        avx2.autocorrelation(x.data(), n, maxLag, b);
        // The bytes are compared, so even a zero of the other sign would count as a difference.
        EXPECT_EQ(std::memcmp(a, b, sizeof(double) * (maxLag + 1)), 0) << "autocorrelation, n = " << n;

        std::uint64_t fa[5], fb[5];
        portable.fixedAbsSums(s.data(), n, fa);
        avx2.fixedAbsSums(s.data(), n, fb);
        EXPECT_EQ(std::memcmp(fa, fb, sizeof fa), 0) << "fixed sums, n = " << n;

        // The block is cut into four equal partitions, so n must divide by 4. With n = 4 and order
        // 1 the first partition is empty.
        if (n % 4 == 0) {
            std::uint64_t pa[4], pb[4];
            portable.foldedSums(s.data(), 4, n / 4, 1, pa);
            avx2.foldedSums(s.data(), 4, n / 4, 1, pb);
            EXPECT_EQ(std::memcmp(pa, pb, sizeof pa), 0) << "folded sums, n = " << n;
        }

        // The magnitudes of the 32 coefficients add up to 3507, so with samples up to 2^15 a
        // prediction stays below 115 million and the 32-bit sums cannot overflow.
        const std::vector<std::int32_t> narrow(s.begin(), s.end());
        const std::int32_t coefficients[32] = {1800, -900, 410, -200, 95, -40, 21, -10, 5, -3, 2, -1, 1, -1, 1, -1,
                                               1,    -1,   1,   -1,   1,  -1,  1,  -1,  1, -1, 1, -1, 1, -1, 1, -1};
        for (std::uint32_t order = 1; order <= std::min<std::uint32_t>(n - 1, 32); ++order) {
            std::vector<std::int64_t> ra(n), rb(n);
            // There is one kernel for each order, with order 1 at index 0.
            portable.lpcResidual32[order - 1](narrow.data(), n, coefficients, 10, ra.data());
            avx2.lpcResidual32[order - 1](narrow.data(), n, coefficients, 10, rb.data());
            EXPECT_EQ(ra, rb) << "residual, n = " << n << ", order " << order;
        }
        // Wide samples: 31-bit values whose sums pass 32 bits and some of whose residuals do.
        const auto big = samples(n, n + 2, (std::int64_t(1) << 30) - 1);
        const std::vector<std::int32_t> wide(big.begin(), big.end());
        for (std::uint32_t order = 1; order <= std::min<std::uint32_t>(n - 1, 32); ++order) {
            std::vector<std::int64_t> ra(n), rb(n);
            const bool fa = portable.lpcResidualWide(wide.data(), n, order, coefficients, 12, ra.data());
            const bool fb = avx2.lpcResidualWide(wide.data(), n, order, coefficients, 12, rb.data());
            EXPECT_EQ(ra, rb) << "wide residual, n = " << n << ", order " << order;
            // The range flag has to agree as well as the residuals: a build that misjudged it
            // would give its caller the right numbers with the wrong verdict.
            EXPECT_EQ(fa, fb) << "wide residual's range, n = " << n << ", order " << order;
        }
    }
}

}  // namespace
