// The passes of the mixed-radix transform and their twiddles.
#include "framework/audio/dsp/internal/FftKernels.h"

#include <cmath>
#include <numbers>

namespace morvel::dsp::detail {

Complex rootOf(std::size_t k, std::size_t n) {
    const double angle = -2.0 * std::numbers::pi * double(k) / double(n);
    return {float(std::cos(angle)), float(std::sin(angle))};
}

namespace {

// Radix 8 and 4 first: fewer passes, and the first pass, which reads with stride 1, writes
// each point's outputs as whole vectors in the AVX2 build; from then on every pass runs over
// four or more contiguous q at a time.
std::vector<std::uint32_t> radicesOf(std::size_t n) {
    std::vector<std::uint32_t> radices;
    for (; n % 8 == 0; n /= 8)
        radices.push_back(8);
    for (; n % 4 == 0; n /= 4)
        radices.push_back(4);
    for (std::uint32_t p = 2; p <= kMaxMixedRadix && n > 1; ++p)
        for (; n % p == 0; n /= p)
            radices.push_back(p);
    if (n > 1)
        return {};
    return radices;
}

}  // namespace

bool buildMixedTables(std::size_t n, std::vector<MixedStage>& stages, std::vector<Complex>& twiddles) {
    const auto radices = radicesOf(n);
    if (radices.empty())
        return false;
    stages.clear();
    twiddles.clear();
    std::size_t s = 1;
    for (std::uint32_t radix : radices) {
        const std::size_t m = n / (s * radix);
        MixedStage stage{radix, std::uint32_t(m), std::uint32_t(s), std::uint32_t(twiddles.size()), 0};
        if (m > 1)
            for (std::size_t k = 1; k < radix; ++k)
                for (std::size_t p = 0; p < m; ++p)
                    twiddles.push_back(rootOf(k * p, radix * m));
        stage.roots = std::uint32_t(twiddles.size());
        for (std::size_t j = 0; j < radix; ++j) {
            const Complex w = rootOf(j, radix);
            twiddles.push_back({w.real(), -w.imag()});
        }
        stages.push_back(stage);
        s *= radix;
    }
    return true;
}

}  // namespace morvel::dsp::detail
