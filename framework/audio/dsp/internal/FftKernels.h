#pragma once
// The arithmetic of the transforms, in two builds that give the same bits: a portable one and
// one for CPUs with AVX2 that works on four complex values at a time with the same products
// and sums in the same order. `fftKernels()` picks the second after a run-time CPU check.
//
// Complex values are pairs of floats, real part first. The element-wise products may write
// over their first input; the transform and the spectrum passes need separate arrays.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvel::dsp::detail {

using Complex = std::complex<float>;

// One pass of the mixed-radix transform (Stockham, decimation in frequency, out of place): for
// p < m and q < s, the `radix` values x[q + s·(p + k·m)], k < radix, go through the radix's
// butterfly, output k is turned by exp(-2πi·k·p / (radix·m)), and lands at
// y[q + s·(radix·p + k)]. Conjugated throughout for the inverse.
struct MixedStage {
    std::uint32_t radix;
    std::uint32_t m;
    std::uint32_t s;
    std::uint32_t twiddles;  // offset of this pass's twiddles: [(k - 1)·m + p], for m > 1
    std::uint32_t roots;     // offset of (cos, sin) of 2πj/radix, j < radix
};

// The largest radix a pass may have; lengths with a larger prime factor go to Bluestein.
inline constexpr std::uint32_t kMaxMixedRadix = 13;

struct MixedTables {
    const MixedStage* stages;
    std::size_t count;
    const Complex* twiddles;  // the twiddles and roots the stages' offsets point into
};

struct FftKernels {
    // The mixed-radix transform, unscaled, of n = stages[0].radix·stages[0].m points from `in`
    // to `out` through `work` (n entries). The passes alternate between `out` and `work`, the
    // first reading `in` whole before any other runs: `in` may be `out` when the number of
    // passes is even, `work` when it is odd, and must not overlap either otherwise.
    void (*mixedTransform)(const Complex* in, const MixedTables& tables, Complex* out, Complex* work, bool inverse);
    // out[i] = a[i]·b[i], or a[i]·conj(b[i]) with `conjugate`, for i < n.
    void (*multiply)(const Complex* a, const Complex* b, Complex* out, std::size_t n, bool conjugate);
    // out[k] = x[k]·conj(s[(n - k) mod n]) for k < n: the reflected, conjugated filter.
    void (*multiplyReflectedConjugate)(const Complex* x, const Complex* s, Complex* out, std::size_t n);
    // v = x[i]·scale; out[i] = v·c[i] forward, or (v·conj(c[i]))·inverseScale inverse; i < n.
    void (*multiplyScaled)(const Complex* x, const Complex* c, Complex* out, std::size_t n, float scale, bool inverse,
                           float inverseScale);
    // The spectrum of 2h real samples from the transform z of length h of their pairs: bins
    // 0..h, out[k] = E + D·w[k] with E and D the even and odd parts of z[k] and z[h - k].
    void (*splitRealSpectrum)(const Complex* z, const Complex* w, Complex* out, std::size_t h);
    // The inverse of splitRealSpectrum: from bins 0..h to the length-h sequence whose inverse
    // transform interleaves the 2h samples.
    void (*mergeRealSpectrum)(const Complex* bins, const Complex* w, Complex* z, std::size_t h);
};

// The passes of a mixed-radix transform of n points (radix 8 first, then 4, 2, 3, 5 and the
// other odd primes up to kMaxMixedRadix) with their twiddles, or false when n has a larger prime
// factor.
bool buildMixedTables(std::size_t n, std::vector<MixedStage>& stages, std::vector<Complex>& twiddles);

// exp(-2πi·k/n) in single precision, its angle worked out in double.
Complex rootOf(std::size_t k, std::size_t n);

const FftKernels& portableFftKernels();
// Null when the CPU lacks AVX2.
const FftKernels* avx2FftKernels();
const FftKernels& fftKernels();

}  // namespace morvel::dsp::detail
