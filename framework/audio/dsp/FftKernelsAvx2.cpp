// The kernels on four complex values a vector. Each lane performs the portable kernel's
// products and sums for its element in the same order (a - b as a + (-b) where a sign mask
// does the negation, which IEEE arithmetic makes the same), so both builds give the same bits.
// Compiled with -mavx2; reached only after the CPU check in FftKernels.cpp.
#include <immintrin.h>

#include "framework/audio/dsp/internal/FftKernels.h"
#include "framework/audio/dsp/internal/FftScalar.h"

namespace morvel::dsp::detail {

namespace {

using V = __m256;  // four complex values, real parts in the even lanes

inline V load(const Complex* p) noexcept {
    return _mm256_loadu_ps(reinterpret_cast<const float*>(p));
}
inline void store(Complex* p, V v) noexcept {
    _mm256_storeu_ps(reinterpret_cast<float*>(p), v);
}
// The four complex values in reverse order.
inline V reversed(V v) noexcept {
    return _mm256_permute_ps(_mm256_permute2f128_ps(v, v, 0x01), 0x4E);
}
inline V swapPairs(V v) noexcept {  // (re, im) -> (im, re)
    return _mm256_permute_ps(v, 0xB1);
}
// Constants are made where they are used, so that nothing here runs before the CPU check.
inline V signMask(int a, int b, int c, int d) noexcept {
    const int m = int(0x80000000);
    return _mm256_castsi256_ps(_mm256_setr_epi32(a * m, b * m, c * m, d * m, a * m, b * m, c * m, d * m));
}
inline V oddSigns() noexcept {
    return signMask(0, 1, 0, 1);
}
inline V allSigns() noexcept {
    return signMask(1, 1, 1, 1);
}
inline V half() noexcept {
    return _mm256_set1_ps(0.5f);
}

// b·w given w's real parts (wr) and imaginary parts (wi), each repeated in both lanes of a
// pair: (b.re·w.re - b.im·w.im, b.im·w.re + b.re·w.im). With wi negated, b·conj(w).
inline V mulSplit(V b, V wr, V wi) noexcept {
    return _mm256_addsub_ps(_mm256_mul_ps(b, wr), _mm256_mul_ps(swapPairs(b), wi));
}
inline V mul(V b, V w) noexcept {
    return mulSplit(b, _mm256_moveldup_ps(w), _mm256_movehdup_ps(w));
}
inline V mulConj(V b, V w) noexcept {
    return mulSplit(b, _mm256_moveldup_ps(w), _mm256_xor_ps(_mm256_movehdup_ps(w), allSigns()));
}

// The arithmetic the mixed-radix butterflies are written in, on four values, beside the
// scalar one for the tails.
using scalar::add;
using scalar::scale;
using scalar::sub;
using scalar::turn;
using scalar::twiddle;
inline V add(V a, V b) noexcept {
    return _mm256_add_ps(a, b);
}
inline V sub(V a, V b) noexcept {
    return _mm256_sub_ps(a, b);
}
inline V scale(V a, float s) noexcept {
    return _mm256_mul_ps(a, _mm256_set1_ps(s));
}
template <bool inverse>
inline V turn(V a) noexcept {  // a·(-i) forward, a·i inverse
    return _mm256_xor_ps(swapPairs(a), inverse ? signMask(1, 0, 1, 0) : signMask(0, 1, 0, 1));
}
template <bool inverse>
inline V twiddle(V a, V w) noexcept {
    return inverse ? mulConj(a, w) : mul(a, w);
}

}  // namespace
}  // namespace morvel::dsp::detail

#include "framework/audio/dsp/internal/FftMixedBody.h"

namespace morvel::dsp::detail {
namespace {

inline V broadcast(const Complex* w) noexcept {
    return _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(w)));
}

// Outputs k of points p..p+3 (a[k] holds the four points) to y[radix·(p + l) + k].
template <int R>
inline void storeInterleaved(Complex* y, const V* a, std::size_t radix) noexcept {
    const auto pd = [](V v) { return _mm256_castps_pd(v); };
    const auto ps = [](__m256d v) { return _mm256_castpd_ps(v); };
    if constexpr (R == 2) {
        const __m256d t0 = _mm256_unpacklo_pd(pd(a[0]), pd(a[1])), t1 = _mm256_unpackhi_pd(pd(a[0]), pd(a[1]));
        store(y, ps(_mm256_permute2f128_pd(t0, t1, 0x20)));
        store(y + 4, ps(_mm256_permute2f128_pd(t0, t1, 0x31)));
    } else if constexpr (R == 4 || R == 8) {
        // Each group of four outputs is a 4×4 transpose of complex values.
        for (int g = 0; g < R / 4; ++g) {
            const V* b = a + 4 * g;
            const __m256d t0 = _mm256_unpacklo_pd(pd(b[0]), pd(b[1])), t1 = _mm256_unpackhi_pd(pd(b[0]), pd(b[1]));
            const __m256d t2 = _mm256_unpacklo_pd(pd(b[2]), pd(b[3])), t3 = _mm256_unpackhi_pd(pd(b[2]), pd(b[3]));
            store(y + 4 * g, ps(_mm256_permute2f128_pd(t0, t2, 0x20)));
            store(y + R + 4 * g, ps(_mm256_permute2f128_pd(t1, t3, 0x20)));
            store(y + 2 * R + 4 * g, ps(_mm256_permute2f128_pd(t0, t2, 0x31)));
            store(y + 3 * R + 4 * g, ps(_mm256_permute2f128_pd(t1, t3, 0x31)));
        }
    } else {
        Complex lanes[4];
        for (std::size_t k = 0; k < radix; ++k) {
            store(lanes, a[k]);
            for (std::size_t l = 0; l < 4; ++l)
                y[radix * l + k] = lanes[l];
        }
    }
}

// A mixed-radix pass four values at a time: over four p in the first pass (stride 1), over
// four q in the others; what is left over goes one value at a time.
struct VectorPass {
    template <bool inverse, int R>
    void operator()(const Complex* x, Complex* y, const MixedStage& stage, const Complex* twiddles,
                    const Complex* roots) const noexcept {
        const std::size_t radix = R != 0 ? std::size_t(R) : stage.radix, m = stage.m, s = stage.s;
        V a[kMaxMixedRadix];
        if (s == 1) {
            std::size_t p = 0;
            for (; p + 4 <= m; p += 4) {
                for (std::size_t k = 0; k < radix; ++k)
                    a[k] = load(x + p + k * m);
                butterfly<inverse, R>(a, radix, roots);
                for (std::size_t k = 1; k < radix; ++k)
                    a[k] = twiddle<inverse>(a[k], load(twiddles + (k - 1) * m + p));
                storeInterleaved<R>(y + radix * p, a, radix);
            }
            stageRange<inverse, R>(x, y, stage, twiddles, roots, p, m, 0);
            return;
        }
        const std::size_t vectorEnd = s - s % 4;
        V w[kMaxMixedRadix];
        for (std::size_t p = 0; p < m; ++p) {
            if (m > 1)
                for (std::size_t k = 1; k < radix; ++k)
                    w[k] = broadcast(twiddles + (k - 1) * m + p);
            for (std::size_t q = 0; q < vectorEnd; q += 4) {
                for (std::size_t k = 0; k < radix; ++k)
                    a[k] = load(x + q + s * (p + k * m));
                butterfly<inverse, R>(a, radix, roots);
                if (m > 1)
                    for (std::size_t k = 1; k < radix; ++k)
                        a[k] = twiddle<inverse>(a[k], w[k]);
                for (std::size_t k = 0; k < radix; ++k)
                    store(y + q + s * (radix * p + k), a[k]);
            }
            if (vectorEnd < s)
                stageRange<inverse, R>(x, y, stage, twiddles, roots, p, p + 1, vectorEnd);
        }
    }
};

void mixedTransform(const Complex* in, const MixedTables& tables, Complex* out, Complex* work, bool inverse) {
    if (inverse)
        runStages<true>(in, tables, out, work, VectorPass{});
    else
        runStages<false>(in, tables, out, work, VectorPass{});
}

void multiply(const Complex* a, const Complex* b, Complex* out, std::size_t n, bool conjugate) {
    std::size_t i = 0;
    if (conjugate) {
        for (; i + 4 <= n; i += 4)
            store(out + i, mulConj(load(a + i), load(b + i)));
        for (; i < n; ++i)
            out[i] = scalar::mulConj(a[i], b[i]);
    } else {
        for (; i + 4 <= n; i += 4)
            store(out + i, mul(load(a + i), load(b + i)));
        for (; i < n; ++i)
            out[i] = scalar::mul(a[i], b[i]);
    }
}

void multiplyReflectedConjugate(const Complex* x, const Complex* s, Complex* out, std::size_t n) {
    out[0] = scalar::mulConj(x[0], s[0]);
    std::size_t k = 1;
    for (; k + 4 <= n; k += 4)
        store(out + k, mulConj(load(x + k), reversed(load(s + (n - k - 3)))));
    for (; k < n; ++k)
        out[k] = scalar::mulConj(x[k], s[n - k]);
}

void multiplyScaled(const Complex* x, const Complex* c, Complex* out, std::size_t n, float scale, bool inverse,
                    float inverseScale) {
    const V s = _mm256_set1_ps(scale), si = _mm256_set1_ps(inverseScale);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const V v = _mm256_mul_ps(load(x + i), s);
        store(out + i, inverse ? _mm256_mul_ps(mulConj(v, load(c + i)), si) : mul(v, load(c + i)));
    }
    for (; i < n; ++i)
        out[i] = scalar::multiplyScaledOne(x[i], c[i], scale, inverse, inverseScale);
}

void splitRealSpectrum(const Complex* z, const Complex* w, Complex* out, std::size_t h) {
    out[0] = Complex(z[0].real() + z[0].imag(), 0.0f);
    out[h] = Complex(z[0].real() - z[0].imag(), 0.0f);
    std::size_t k = 1;
    for (; k + 4 <= h; k += 4) {
        const V a = load(z + k), b = reversed(load(z + (h - k - 3)));
        const V sum = _mm256_add_ps(a, b), difference = _mm256_sub_ps(a, b);
        // E = ((a.re + b.re)/2, (a.im - b.im)/2); D = ((a.im + b.im)/2, -((a.re - b.re)/2)).
        const V e = _mm256_mul_ps(_mm256_blend_ps(sum, difference, 0xAA), half());
        const V d = _mm256_xor_ps(_mm256_mul_ps(swapPairs(_mm256_blend_ps(difference, sum, 0xAA)), half()), oddSigns());
        store(out + k, _mm256_add_ps(e, mul(d, load(w + k))));
    }
    for (; k < h; ++k)
        out[k] = scalar::splitOne(z[k], z[h - k], w[k]);
}

void mergeRealSpectrum(const Complex* bins, const Complex* w, Complex* z, std::size_t h) {
    std::size_t k = 0;
    for (; k + 4 <= h; k += 4) {
        const V a = load(bins + k), b = reversed(load(bins + (h - k - 3)));
        const V sum = _mm256_add_ps(a, b), difference = _mm256_sub_ps(a, b);
        // U = ((a.re - b.re)/2, (a.im + b.im)/2); E = ((a.re + b.re)/2, (a.im - b.im)/2).
        const V u = _mm256_mul_ps(_mm256_blend_ps(difference, sum, 0xAA), half());
        const V e = _mm256_mul_ps(_mm256_blend_ps(sum, difference, 0xAA), half());
        // E + i·V: (E.re - V.im, E.im + V.re).
        store(z + k, _mm256_addsub_ps(e, swapPairs(mulConj(u, load(w + k)))));
    }
    for (; k < h; ++k)
        z[k] = scalar::mergeOne(bins[k], bins[h - k], w[k]);
}

constexpr FftKernels kAvx2{mixedTransform, multiply,          multiplyReflectedConjugate,
                           multiplyScaled, splitRealSpectrum, mergeRealSpectrum};

}  // namespace

const FftKernels& avx2FftKernelTable() {
    return kAvx2;
}

}  // namespace morvel::dsp::detail
