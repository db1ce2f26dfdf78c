#pragma once
// The butterflies of the mixed-radix passes (MixedStage in FftKernels.h), written once over a
// value type V that is one complex value (the portable build, and the AVX2 build's tails) or
// four of them (the AVX2 build). They use only add, sub, scale, turn and twiddle, which the
// includer defines for its V before including this file, so every lane performs the portable
// build's products and sums in the same order and both builds give the same bits.
#include <cstddef>

#include "framework/audio/dsp/internal/FftKernels.h"

namespace morvel::dsp::detail {
namespace {

constexpr float kHalfSqrt2 = 0.707106781186547524400844362104849039f;
constexpr float kSin60 = 0.866025403784438646763723170752936183f;
constexpr float kCos72 = 0.309016994374947424102293417182819059f;
constexpr float kCos144 = -0.809016994374947424102293417182819059f;
constexpr float kSin72 = 0.951056516295153572116439333379382143f;
constexpr float kSin144 = 0.587785252292473129168705954639072769f;

// The length-`radix` transform of a[0..radix) in place, unturned. R is the radix when it has a
// butterfly of its own, 0 for the other odd primes, which take `roots`.
template <bool inverse, int R, class V>
inline void butterfly(V* a, std::size_t radix, const Complex* roots) noexcept {
    if constexpr (R == 2) {
        const V t = a[0];
        a[0] = add(t, a[1]);
        a[1] = sub(t, a[1]);
    } else if constexpr (R == 3) {
        const V sum = add(a[1], a[2]);
        const V m = sub(a[0], scale(sum, 0.5f));
        const V n = turn<inverse>(scale(sub(a[1], a[2]), kSin60));
        a[0] = add(a[0], sum);
        a[1] = add(m, n);
        a[2] = sub(m, n);
    } else if constexpr (R == 4) {
        const V t0 = add(a[0], a[2]), t1 = sub(a[0], a[2]);
        const V t2 = add(a[1], a[3]), t3 = turn<inverse>(sub(a[1], a[3]));
        a[0] = add(t0, t2);
        a[1] = add(t1, t3);
        a[2] = sub(t0, t2);
        a[3] = sub(t1, t3);
    } else if constexpr (R == 8) {
        // Halves first (the differences turned by exp(∓2πij/8)), then a radix-4 butterfly on
        // each: the sums give the even outputs, the differences the odd ones.
        V e[4], o[4];
        for (int j = 0; j < 4; ++j) {
            e[j] = add(a[j], a[j + 4]);
            o[j] = sub(a[j], a[j + 4]);
        }
        o[1] = scale(add(o[1], turn<inverse>(o[1])), kHalfSqrt2);
        o[2] = turn<inverse>(o[2]);
        o[3] = scale(sub(turn<inverse>(o[3]), o[3]), kHalfSqrt2);
        butterfly<inverse, 4>(e, 4, roots);
        butterfly<inverse, 4>(o, 4, roots);
        for (int k = 0; k < 4; ++k) {
            a[2 * k] = e[k];
            a[2 * k + 1] = o[k];
        }
    } else if constexpr (R == 5) {
        const V b1 = add(a[1], a[4]), b2 = add(a[2], a[3]);
        const V d1 = sub(a[1], a[4]), d2 = sub(a[2], a[3]);
        const V m1 = add(add(a[0], scale(b1, kCos72)), scale(b2, kCos144));
        const V m2 = add(add(a[0], scale(b1, kCos144)), scale(b2, kCos72));
        const V n1 = turn<inverse>(add(scale(d1, kSin72), scale(d2, kSin144)));
        const V n2 = turn<inverse>(sub(scale(d1, kSin144), scale(d2, kSin72)));
        a[0] = add(add(a[0], b1), b2);
        a[1] = add(m1, n1);
        a[4] = sub(m1, n1);
        a[2] = add(m2, n2);
        a[3] = sub(m2, n2);
    } else {
        // Output k = a0 + Σ cos(2πjk/p)·(a_j + a_p-j) ∓ i·Σ sin(2πjk/p)·(a_j - a_p-j), j = 1..(p-1)/2.
        const std::size_t h = (radix - 1) / 2;
        V b[kMaxMixedRadix / 2], d[kMaxMixedRadix / 2];
        V sum = a[0];
        for (std::size_t j = 1; j <= h; ++j) {
            b[j - 1] = add(a[j], a[radix - j]);
            d[j - 1] = sub(a[j], a[radix - j]);
            sum = add(sum, b[j - 1]);
        }
        for (std::size_t k = 1; k <= h; ++k) {
            V re = add(a[0], scale(b[0], roots[k].real()));
            V im = scale(d[0], roots[k].imag());
            for (std::size_t j = 2, at = 2 * k % radix; j <= h; ++j, at = (at + k) % radix) {
                re = add(re, scale(b[j - 1], roots[at].real()));
                im = add(im, scale(d[j - 1], roots[at].imag()));
            }
            const V n = turn<inverse>(im);
            a[k] = add(re, n);
            a[radix - k] = sub(re, n);
        }
        a[0] = sum;
    }
}

// The pass over p in [pBegin, pEnd) and q in [qBegin, s), one complex value at a time.
template <bool inverse, int R>
void stageRange(const Complex* x, Complex* y, const MixedStage& stage, const Complex* twiddles, const Complex* roots,
                std::size_t pBegin, std::size_t pEnd, std::size_t qBegin) noexcept {
    const std::size_t radix = R != 0 ? std::size_t(R) : stage.radix, m = stage.m, s = stage.s;
    Complex a[kMaxMixedRadix];
    for (std::size_t p = pBegin; p < pEnd; ++p) {
        for (std::size_t q = qBegin; q < s; ++q) {
            for (std::size_t k = 0; k < radix; ++k)
                a[k] = x[q + s * (p + k * m)];
            butterfly<inverse, R>(a, radix, roots);
            if (m > 1)
                for (std::size_t k = 1; k < radix; ++k)
                    a[k] = twiddle<inverse>(a[k], twiddles[(k - 1) * m + p]);
            for (std::size_t k = 0; k < radix; ++k)
                y[q + s * (radix * p + k)] = a[k];
        }
    }
}

// Every pass in turn, ping-ponging between `out` and `work` so that the last lands in `out`;
// `pass(stage, R, inverse)` is called with the radix as a constant where it has a butterfly.
template <bool inverse, class Pass>
void runStages(const Complex* in, const MixedTables& tables, Complex* out, Complex* work, Pass&& pass) noexcept {
    const Complex* x = in;
    for (std::size_t i = 0; i < tables.count; ++i) {
        const MixedStage& stage = tables.stages[i];
        Complex* y = (tables.count - 1 - i) % 2 == 0 ? out : work;
        const Complex* twiddles = tables.twiddles + stage.twiddles;
        const Complex* roots = tables.twiddles + stage.roots;
        switch (stage.radix) {
            case 2:
                pass.template operator()<inverse, 2>(x, y, stage, twiddles, roots);
                break;
            case 3:
                pass.template operator()<inverse, 3>(x, y, stage, twiddles, roots);
                break;
            case 4:
                pass.template operator()<inverse, 4>(x, y, stage, twiddles, roots);
                break;
            case 5:
                pass.template operator()<inverse, 5>(x, y, stage, twiddles, roots);
                break;
            case 8:
                pass.template operator()<inverse, 8>(x, y, stage, twiddles, roots);
                break;
            default:
                pass.template operator()<inverse, 0>(x, y, stage, twiddles, roots);
                break;
        }
        x = y;
    }
}

}  // namespace
}  // namespace morvel::dsp::detail
