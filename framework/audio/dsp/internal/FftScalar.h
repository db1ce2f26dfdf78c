#pragma once
// The per-element arithmetic of the transforms, shared by the portable kernels and the scalar
// tails of the AVX2 build. The functions are static: each build keeps its own copy, so code
// compiled for AVX2 can never be picked for the portable path.
#include "framework/audio/dsp/internal/FftKernels.h"

namespace morvel::dsp::detail::scalar {

// Plain products and sums in single precision; std::complex's operator* would also check for
// NaN and call out of line.
static inline Complex mul(Complex a, Complex b) noexcept {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
static inline Complex mulConj(Complex a, Complex b) noexcept {  // a·conj(b)
    return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}
static inline Complex add(Complex a, Complex b) noexcept {
    return {a.real() + b.real(), a.imag() + b.imag()};
}
static inline Complex sub(Complex a, Complex b) noexcept {
    return {a.real() - b.real(), a.imag() - b.imag()};
}
static inline Complex scale(Complex a, float s) noexcept {
    return {a.real() * s, a.imag() * s};
}
// a·(-i) forward, a·i inverse.
template <bool inverse>
static inline Complex turn(Complex a) noexcept {
    return inverse ? Complex(-a.imag(), a.real()) : Complex(a.imag(), -a.real());
}
// a·w forward, a·conj(w) inverse.
template <bool inverse>
static inline Complex twiddle(Complex a, Complex w) noexcept {
    return inverse ? mulConj(a, w) : mul(a, w);
}

// Element i of multiplyScaled.
static inline Complex multiplyScaledOne(Complex x, Complex c, float factor, bool inverse, float inverseScale) noexcept {
    const Complex v = scale(x, factor);
    return inverse ? scale(mulConj(v, c), inverseScale) : mul(v, c);
}

// Bin k (0 < k < h) of splitRealSpectrum, from z[k] = a and z[h - k] = b.
static inline Complex splitOne(Complex a, Complex b, Complex w) noexcept {
    const Complex e((a.real() + b.real()) * 0.5f, (a.imag() - b.imag()) * 0.5f);
    const Complex d((a.imag() + b.imag()) * 0.5f, -((a.real() - b.real()) * 0.5f));
    return add(e, mul(d, w));
}

// Element k of mergeRealSpectrum, from bins[k] = a and bins[h - k] = b: E + i·V.
static inline Complex mergeOne(Complex a, Complex b, Complex w) noexcept {
    const Complex u((a.real() - b.real()) * 0.5f, (a.imag() + b.imag()) * 0.5f);
    const Complex v = mulConj(u, w);
    return {(a.real() + b.real()) * 0.5f - v.imag(), (a.imag() - b.imag()) * 0.5f + v.real()};
}

}  // namespace morvel::dsp::detail::scalar
