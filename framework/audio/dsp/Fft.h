#pragma once
// Single-precision discrete Fourier transform of any length: mixed radix (8, 4, 2, 3, 5 and
// the odd primes up to 13) for lengths made of small factors, powers of two among them,
// Bluestein's chirp-z for every other length, and real transforms of even lengths that run on
// a complex transform of half the length. Forward transforms are unscaled, inverse ones scaled by 1/N.
//
// Every table and buffer is made by the constructor; the transforms allocate nothing. They are
// const but use the object's own work buffers, so one object serves one thread at a time.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace morvel::dsp {

namespace detail {
struct MixedStage;
}

class Fft {
public:
    using Complex = std::complex<float>;

    // A transform of `size` points; sizes below 2 give a one-point transform.
    explicit Fft(std::size_t size);
    Fft(Fft&&) noexcept;
    Fft& operator=(Fft&&) noexcept;
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
    ~Fft();

    std::size_t getSize() const noexcept { return size_; }
    // The power-of-two length Bluestein's algorithm works at (the smallest >= 2N - 1), or 0
    // when N has no prime factor above 13.
    std::size_t getBluesteinSize() const noexcept;

    // N complex values in, N out; `input` and `output` may be the same array.
    void perform(const Complex* input, Complex* output, bool inverse) const noexcept;
    // N real samples in; writes exactly bins 0..N/2 and nothing beyond.
    void performRealForward(const float* input, Complex* output) const noexcept;
    // Reads bins 0..N/2 only; writes N real samples, scaled by 1/N.
    void performRealInverse(const Complex* input, float* output) const noexcept;
    // `data` holds N samples; elements 0..N/2 become the magnitudes of bins 0..N/2, the rest
    // is left as it was.
    void performFrequencyOnlyForwardTransform(float* data) const noexcept;

private:
    // complexOnly: a helper reached only through transform(), without tables for the real
    // transforms of its own.
    Fft(std::size_t size, bool complexOnly);
    // Bluestein's transform, the inverse scaled by `inverseScale`.
    void bluestein(const Complex* input, Complex* output, bool inverse, float inverseScale) const noexcept;
    // The transform by whichever path the length takes, unscaled; `input` may be `output`.
    void transform(const Complex* input, Complex* output, bool inverse) const noexcept;

    std::size_t size_ = 1;
    std::vector<detail::MixedStage> mixedStages_;  // lengths of small factors
    std::vector<Complex> mixedTwiddles_;
    std::unique_ptr<Fft> inner_;             // Bluestein's length-M transform
    std::vector<Complex> chirp_;             // exp(-iπ(n² mod 2N)/N)
    std::vector<Complex> chirpSpectrum_;     // forward transform of the conjugated chirp filter
    mutable std::vector<Complex> work_;      // M entries for Bluestein, N otherwise
    mutable std::vector<Complex> scratch_;   // N entries; an outer Bluestein transform stages here
    mutable std::vector<Complex> spectrum_;  // N/2 + 1 entries
    std::unique_ptr<Fft> half_;              // length N/2, even lengths from 4
    std::vector<Complex> halfTwiddles_;      // exp(-2πik/N), k < N/2
};

}  // namespace morvel::dsp
