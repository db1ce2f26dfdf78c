// The portable kernels, the reference order of operations, and the dispatch.
#include "framework/audio/dsp/internal/FftKernels.h"

#include "framework/audio/dsp/internal/FftScalar.h"
// The butterflies find the scalar arithmetic through this using-directive.
namespace morvel::dsp::detail {
namespace {
using namespace scalar;
}
}  // namespace morvel::dsp::detail
#include "framework/audio/dsp/internal/FftMixedBody.h"

#include "framework/core/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvel::dsp::detail {

const FftKernels& avx2FftKernelTable();  // FftKernelsAvx2.cpp, built for AVX2

namespace {

template <bool inverse>
void transformIn(const float* source, const Pow2Tables& tables, Complex* x, std::size_t n) noexcept {
    const auto at = [&](std::size_t j) {
        const float* p = source + 2 * std::size_t(tables.order[j]);
        return Complex(p[0], p[1]);
    };
    for (std::size_t g = 0; g < n; g += 4) {
        const Complex x0 = at(g), x1 = at(g + 1), x2 = at(g + 2), x3 = at(g + 3);
        const Complex a0 = add(x0, x1), a1 = sub(x0, x1);
        const Complex a2 = add(x2, x3), a3 = sub(x2, x3);
        const Complex t = inverse ? Complex(-a3.imag(), a3.real()) : Complex(a3.imag(), -a3.real());
        x[g] = add(a0, a2);
        x[g + 1] = add(a1, t);
        x[g + 2] = sub(a0, a2);
        x[g + 3] = sub(a1, t);
    }
    const Complex* levelTwiddles = tables.levelTwiddles;
    for (std::size_t span = 8; span <= n; span *= 2) {
        const std::size_t half = span / 2;
        const Complex* twiddles = span == n ? tables.twiddles : levelTwiddles;
        levelTwiddles += half;
        for (std::size_t block = 0; block < n; block += span) {
            Complex* a = x + block;
            Complex* b = a + half;
            for (std::size_t k = 0; k < half; ++k) {
                const Complex w = twiddles[k];
                const Complex t = inverse ? mulConj(b[k], w) : mul(b[k], w);
                const Complex top = a[k];
                a[k] = add(top, t);
                b[k] = sub(top, t);
            }
        }
    }
}

void transform(const float* source, const Pow2Tables& tables, Complex* x, std::size_t n, bool inverse) {
    if (inverse)
        transformIn<true>(source, tables, x, n);
    else
        transformIn<false>(source, tables, x, n);
}

struct WholePass {
    template <bool inverse, int R>
    void operator()(const Complex* x, Complex* y, const MixedStage& stage, const Complex* twiddles,
                    const Complex* roots) const noexcept {
        stageRange<inverse, R>(x, y, stage, twiddles, roots, 0, stage.m, 0);
    }
};

void mixedTransform(const Complex* in, const MixedTables& tables, Complex* out, Complex* work, bool inverse) {
    if (inverse)
        runStages<true>(in, tables, out, work, WholePass{});
    else
        runStages<false>(in, tables, out, work, WholePass{});
}

void multiply(const Complex* a, const Complex* b, Complex* out, std::size_t n, bool conjugate) {
    if (conjugate)
        for (std::size_t i = 0; i < n; ++i)
            out[i] = mulConj(a[i], b[i]);
    else
        for (std::size_t i = 0; i < n; ++i)
            out[i] = mul(a[i], b[i]);
}

void multiplyReflectedConjugate(const Complex* x, const Complex* s, Complex* out, std::size_t n) {
    out[0] = mulConj(x[0], s[0]);
    for (std::size_t k = 1; k < n; ++k)
        out[k] = mulConj(x[k], s[n - k]);
}

void multiplyScaled(const Complex* x, const Complex* c, Complex* out, std::size_t n, float scale, bool inverse,
                    float inverseScale) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = multiplyScaledOne(x[i], c[i], scale, inverse, inverseScale);
}

void splitRealSpectrum(const Complex* z, const Complex* w, Complex* out, std::size_t h) {
    out[0] = Complex(z[0].real() + z[0].imag(), 0.0f);
    out[h] = Complex(z[0].real() - z[0].imag(), 0.0f);
    for (std::size_t k = 1; k < h; ++k)
        out[k] = splitOne(z[k], z[h - k], w[k]);
}

void mergeRealSpectrum(const Complex* bins, const Complex* w, Complex* z, std::size_t h) {
    for (std::size_t k = 0; k < h; ++k)
        z[k] = mergeOne(bins[k], bins[h - k], w[k]);
}

constexpr FftKernels kPortable{transform,      mixedTransform,    multiply,         multiplyReflectedConjugate,
                               multiplyScaled, splitRealSpectrum, mergeRealSpectrum};

}  // namespace

void buildPow2Tables(std::size_t n, std::vector<Complex>& twiddles, std::vector<Complex>& levelTwiddles,
                     std::vector<std::uint32_t>& order) {
    twiddles.resize(std::max<std::size_t>(n / 2, 1));
    for (std::size_t k = 0; k < twiddles.size(); ++k) {
        const double angle = -2.0 * std::numbers::pi * double(k) / double(n);
        twiddles[k] = Complex(float(std::cos(angle)), float(std::sin(angle)));
    }
    levelTwiddles.clear();
    for (std::size_t span = 8; span < n; span *= 2)
        for (std::size_t k = 0; k < span / 2; ++k)
            levelTwiddles.push_back(twiddles[k * (n / span)]);
    int bits = 0;
    while ((std::size_t(1) << bits) < n)
        ++bits;
    order.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        std::uint32_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= std::uint32_t((j >> b) & 1) << (bits - 1 - b);
        order[j] = r;
    }
}

const FftKernels& portableFftKernels() {
    return kPortable;
}

const FftKernels* avx2FftKernels() {
    static const bool supported = cpuFeatures().avx2;
    return supported ? &avx2FftKernelTable() : nullptr;
}

const FftKernels& fftKernels() {
    static const FftKernels& chosen = avx2FftKernels() != nullptr ? *avx2FftKernels() : portableFftKernels();
    return chosen;
}

}  // namespace morvel::dsp::detail
