#include "framework/audio/dsp/FirDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvel::dsp {

namespace {

// h ← -h, then 1 added to the centre tap: the spectral inversion of a low-pass or band-pass.
void invert(std::vector<float>& h) {
    for (auto& tap : h)
        tap = -tap;
    h[h.size() / 2] += 1.0f;
}

}  // namespace

std::vector<float> FirDesign::windowed(std::size_t numTaps, double fc, WindowType window, float beta) {
    std::vector<float> h(numTaps);
    Windowing::fillWindowingTable(h.data(), numTaps, window, false, beta, true);
    const double centre = double(numTaps - 1) / 2.0;
    double sum = 0.0;
    for (std::size_t n = 0; n < numTaps; ++n) {
        const double t = 2.0 * fc * (double(n) - centre);
        const double sinc = std::abs(t) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        h[n] = float(2.0 * fc * sinc * double(h[n]));
        sum += double(h[n]);
    }
    if (sum != 0.0)
        for (auto& tap : h)
            tap = float(double(tap) / sum);
    return h;
}

std::vector<float> FirDesign::lowPass(double cutoff, double sampleRate, std::size_t numTaps, WindowType window,
                                      float beta) {
    return windowed(std::max<std::size_t>(numTaps, 1), cutoff / sampleRate, window, beta);
}

std::vector<float> FirDesign::highPass(double cutoff, double sampleRate, std::size_t numTaps, WindowType window,
                                       float beta) {
    auto h = windowed(numTaps | 1, cutoff / sampleRate, window, beta);
    invert(h);
    return h;
}

std::vector<float> FirDesign::bandPass(double lowCutoff, double highCutoff, double sampleRate, std::size_t numTaps,
                                       WindowType window, float beta) {
    const std::size_t n = numTaps | 1;
    auto h = windowed(n, highCutoff / sampleRate, window, beta);
    const auto low = windowed(n, lowCutoff / sampleRate, window, beta);
    for (std::size_t i = 0; i < n; ++i)
        h[i] -= low[i];
    return h;
}

std::vector<float> FirDesign::bandStop(double lowCutoff, double highCutoff, double sampleRate, std::size_t numTaps,
                                       WindowType window, float beta) {
    auto h = bandPass(lowCutoff, highCutoff, sampleRate, numTaps, window, beta);
    invert(h);
    return h;
}

std::size_t FirDesign::estimateKaiserTaps(double transitionWidth, double sampleRate, double attenuationDb) noexcept {
    const double n = std::ceil(
        std::max((attenuationDb - 7.95) / (2.285 * 2.0 * std::numbers::pi * transitionWidth / sampleRate) + 1.0, 3.0));
    // A zero or negative width, or NaN, asks for no finite filter.
    if (!(n >= 3.0 && n <= double(kMaxKaiserTaps)))
        return kMaxKaiserTaps;
    return std::size_t(n) | 1;
}

std::vector<float> FirDesign::lowPassKaiser(double cutoff, double sampleRate, double transitionWidth,
                                            double attenuationDb) {
    const std::size_t n = estimateKaiserTaps(transitionWidth, sampleRate, attenuationDb);
    const float beta = float(Windowing::kaiserBetaForAttenuation(attenuationDb));
    return windowed(n, cutoff / sampleRate, WindowType::kaiser, beta);
}

std::vector<float> FirDesign::halfBand(std::size_t numTaps, double attenuationDb) {
    std::size_t n = numTaps;
    while (n % 4 != 3)
        ++n;
    const std::size_t centre = n / 2;
    auto h = windowed(n, 0.25, WindowType::kaiser, float(Windowing::kaiserBetaForAttenuation(attenuationDb)));
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i != centre && i % 2 == 1)
            h[i] = 0.0f;
        if (i != centre)
            sum += double(h[i]);
    }
    for (std::size_t i = 0; i < n; ++i)
        h[i] = i == centre ? 0.5f : float(double(h[i]) * 0.5 / sum);
    return h;
}

std::vector<std::vector<float>> FirDesign::interpolationPhases(int points, std::size_t numTaps, double beta) {
    std::vector<std::vector<float>> phases;
    const double halfWidth = double(numTaps) / 2.0;
    const double i0Beta = Windowing::besselI0(beta);
    std::vector<double> h(numTaps);
    for (int p = 1; p < points; ++p) {
        double sum = 0.0;
        for (std::size_t i = 0; i < numTaps; ++i) {
            const double t = double(p) / double(points) + (halfWidth - 1.0) - double(i);
            const double sinc = std::abs(t) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double u = t / halfWidth;
            const double w = std::abs(u) < 1.0 ? Windowing::besselI0(beta * std::sqrt(1.0 - u * u)) / i0Beta : 0.0;
            h[i] = sinc * w;
            sum += h[i];
        }
        auto& phase = phases.emplace_back(numTaps);
        for (std::size_t i = 0; i < numTaps; ++i)
            phase[i] = float(h[i] / sum);
    }
    return phases;
}

double FirDesign::magnitude(const std::vector<float>& coefficients, double frequency, double sampleRate) noexcept {
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < coefficients.size(); ++n) {
        const double theta = 2.0 * std::numbers::pi * double(n) * frequency / sampleRate;
        re += double(coefficients[n]) * std::cos(theta);
        im += double(coefficients[n]) * std::sin(theta);
    }
    return std::hypot(re, im);
}

}  // namespace morvel::dsp
