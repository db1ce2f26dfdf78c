// The portable kernels, the reference order of operations, and the dispatch.
#include "framework/audio/dsp/internal/FftKernels.h"

#include "framework/audio/dsp/internal/FftScalar.h"
#include "framework/core/CpuFeatures.h"

// The butterflies find the scalar arithmetic through this using-directive.
namespace morvel::dsp::detail {
namespace {
using namespace scalar;
}
}  // namespace morvel::dsp::detail
#include "framework/audio/dsp/internal/FftMixedBody.h"

namespace morvel::dsp::detail {

const FftKernels& avx2FftKernelTable();  // FftKernelsAvx2.cpp, built for AVX2

namespace {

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

constexpr FftKernels kPortable{mixedTransform, multiply,          multiplyReflectedConjugate,
                               multiplyScaled, splitRealSpectrum, mergeRealSpectrum};

}  // namespace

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
