// The transforms at the denoiser's sizes (powers of two), at a length of small factors (1000,
// mixed radix) and at a prime (1009, Bluestein), complex and real, against FFTW in single
// precision with estimated plans.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <complex>
#include <random>
#include <vector>

#include "framework/audio/dsp/Fft.h"

namespace {

using Complex = morvel::dsp::Fft::Complex;

std::vector<float> noise(std::size_t count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> v(count);
    for (auto& x : v)
        x = value(random);
    return v;
}

void complexMorvel(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    morvel::dsp::Fft fft(n);
    const auto in = noise(2 * n);
    std::vector<Complex> out(n);
    for (auto _ : state) {
        fft.perform(reinterpret_cast<const Complex*>(in.data()), out.data(), false);
        benchmark::DoNotOptimize(out.data());
    }
}

void complexFftw(benchmark::State& state) {
    const int n = int(state.range(0));
    auto* in = fftwf_alloc_complex(std::size_t(n));
    auto* out = fftwf_alloc_complex(std::size_t(n));
    const auto values = noise(2 * std::size_t(n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    std::copy(values.begin(), values.end(), &in[0][0]);
    state.SetLabel("fftwf_plan_dft_1d, FFTW_ESTIMATE, out of place");
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void realMorvel(benchmark::State& state) {
    const auto n = std::size_t(state.range(0));
    morvel::dsp::Fft fft(n);
    const auto in = noise(n);
    std::vector<Complex> out(n / 2 + 1);
    for (auto _ : state) {
        fft.performRealForward(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void realFftw(benchmark::State& state) {
    const int n = int(state.range(0));
    auto* in = fftwf_alloc_real(std::size_t(n));
    auto* out = fftwf_alloc_complex(std::size_t(n / 2 + 1));
    const auto values = noise(std::size_t(n));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::copy(values.begin(), values.end(), in);
    state.SetLabel("fftwf_plan_dft_r2c_1d, FFTW_ESTIMATE, out of place");
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

}  // namespace

#define FFT_SIZES Arg(256)->Arg(1000)->Arg(1009)->Arg(2048)
BENCHMARK(complexMorvel)->Name("FftComplex:morvel")->FFT_SIZES;
BENCHMARK(complexFftw)->Name("FftComplex:fftw")->FFT_SIZES;
BENCHMARK(realMorvel)->Name("FftReal:morvel")->FFT_SIZES;
BENCHMARK(realFftw)->Name("FftReal:fftw")->FFT_SIZES;
