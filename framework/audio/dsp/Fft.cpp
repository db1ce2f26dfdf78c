#include "framework/audio/dsp/Fft.h"

#include "framework/audio/dsp/internal/FftKernels.h"

#include <algorithm>
#include <cmath>

namespace morvel::dsp {

namespace {

using Complex = Fft::Complex;

std::size_t bluesteinLength(std::size_t n) {
    std::size_t m = 1;
    while (m < 2 * n - 1)
        m <<= 1;
    return m;
}

}  // namespace

Fft::Fft(std::size_t size) : Fft(size, false) {}

Fft::Fft(std::size_t size, bool complexOnly) : size_(size < 2 ? 1 : size) {
    const std::size_t n = size_;
    if (n == 1) {
        scratch_.resize(1);  // the real transforms stage their one value here
    } else if (detail::buildMixedTables(n, mixedStages_, mixedTwiddles_)) {
        work_.resize(n);
        scratch_.resize(n);
    } else {
        const std::size_t m = bluesteinLength(n);
        inner_.reset(new Fft(m, true));
        chirp_.resize(n);
        // r = n² mod 2N, stepped as (n + 1)² = n² + 2n + 1 so that it never overflows.
        std::size_t r = 0;
        for (std::size_t i = 0; i < n; ++i) {
            chirp_[i] = detail::rootOf(r, 2 * n);  // exp(-iπr/N)
            r = (r + 2 * i + 1) % (2 * n);
        }
        chirpSpectrum_.assign(m, Complex());
        chirpSpectrum_[0] = std::conj(chirp_[0]);
        for (std::size_t i = 1; i < n; ++i)
            chirpSpectrum_[i] = chirpSpectrum_[m - i] = std::conj(chirp_[i]);
        inner_->transform(chirpSpectrum_.data(), chirpSpectrum_.data(), false);
        work_.resize(m);
        scratch_.resize(n);
    }
    if (complexOnly)
        return;
    if (n >= 4 && n % 2 == 0) {
        half_.reset(new Fft(n / 2, true));
        halfTwiddles_.resize(n / 2);
        for (std::size_t k = 0; k < n / 2; ++k)
            halfTwiddles_[k] = detail::rootOf(k, n);
    }
    spectrum_.resize(n / 2 + 1);
}

Fft::Fft(Fft&&) noexcept = default;
Fft& Fft::operator=(Fft&&) noexcept = default;
Fft::~Fft() = default;

std::size_t Fft::getBluesteinSize() const noexcept {
    return inner_ != nullptr ? inner_->size_ : 0;
}

void Fft::bluestein(const Complex* input, Complex* output, bool inverse, float inverseScale) const noexcept {
    const auto& kernels = detail::fftKernels();
    const std::size_t n = size_, m = inner_->size_;
    // The inner transform's scratch holds each stage's input, so its passes need no copy.
    Complex* staged = inner_->scratch_.data();
    Complex* work = work_.data();
    kernels.multiply(input, chirp_.data(), staged, n, inverse);
    std::fill(staged + n, staged + m, Complex());
    inner_->transform(staged, work, false);
    if (inverse)  // the forward filter reflected and conjugated
        kernels.multiplyReflectedConjugate(work, chirpSpectrum_.data(), staged, m);
    else
        kernels.multiply(work, chirpSpectrum_.data(), staged, m, false);
    inner_->transform(staged, work, true);
    // Only the first N outputs of the length-M inverse are wanted, so only they are scaled.
    kernels.multiplyScaled(work, chirp_.data(), output, n, 1.0f / float(m), inverse, inverseScale);
}

void Fft::transform(const Complex* input, Complex* output, bool inverse) const noexcept {
    if (inner_ != nullptr) {
        bluestein(input, output, inverse, 1.0f);
    } else if (!mixedStages_.empty()) {
        // In place, an odd number of passes would write the first pass over its own input.
        if (input == output && mixedStages_.size() % 2 == 1) {
            std::copy(input, input + size_, work_.data());
            input = work_.data();
        }
        const detail::MixedTables tables{mixedStages_.data(), mixedStages_.size(), mixedTwiddles_.data()};
        detail::fftKernels().mixedTransform(input, tables, output, work_.data(), inverse);
    } else {
        output[0] = input[0];
    }
}

void Fft::perform(const Complex* input, Complex* output, bool inverse) const noexcept {
    const std::size_t n = size_;
    if (inner_ != nullptr) {
        bluestein(input, output, inverse, 1.0f / float(n));
        return;
    }
    transform(input, output, inverse);
    if (inverse && n > 1) {
        const float invN = 1.0f / float(n);
        for (std::size_t i = 0; i < n; ++i)
            output[i] = Complex(output[i].real() * invN, output[i].imag() * invN);
    }
}

void Fft::performRealForward(const float* input, Complex* output) const noexcept {
    const std::size_t n = size_;
    if (half_ == nullptr) {
        Complex* s = scratch_.data();
        for (std::size_t i = 0; i < n; ++i)
            s[i] = Complex(input[i], 0.0f);
        transform(s, s, false);
        std::copy(s, s + n / 2 + 1, output);
        return;
    }
    // The even samples as real parts and the odd ones as imaginary parts: the samples as they
    // lie. Then one pass splits the two spectra.
    half_->transform(reinterpret_cast<const Complex*>(input), work_.data(), false);
    detail::fftKernels().splitRealSpectrum(work_.data(), halfTwiddles_.data(), output, n / 2);
}

void Fft::performRealInverse(const Complex* input, float* output) const noexcept {
    const std::size_t n = size_;
    if (half_ == nullptr) {
        Complex* s = scratch_.data();
        std::copy(input, input + n / 2 + 1, s);
        for (std::size_t i = n / 2 + 1; i < n; ++i)
            s[i] = std::conj(input[n - i]);
        perform(s, s, true);
        for (std::size_t i = 0; i < n; ++i)
            output[i] = s[i].real();
        return;
    }
    const std::size_t h = n / 2;
    Complex* merged = scratch_.data();
    Complex* z = work_.data();
    detail::fftKernels().mergeRealSpectrum(input, halfTwiddles_.data(), merged, h);
    half_->transform(merged, z, true);
    const float invH = 1.0f / float(h);
    for (std::size_t k = 0; k < h; ++k) {
        output[2 * k] = z[k].real() * invH;
        output[2 * k + 1] = z[k].imag() * invH;
    }
}

void Fft::performFrequencyOnlyForwardTransform(float* data) const noexcept {
    performRealForward(data, spectrum_.data());
    for (std::size_t k = 0; k <= size_ / 2; ++k)
        data[k] = std::hypot(spectrum_[k].real(), spectrum_[k].imag());
}

}  // namespace morvel::dsp
