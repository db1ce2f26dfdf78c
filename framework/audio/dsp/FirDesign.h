#pragma once
// Linear-phase FIR filters by the windowed-sinc method. Frequencies and rates are in Hz; every
// design returns its taps (tap 0 first), symmetric about the centre, with a DC gain of 1 for
// the low-pass designs. A design whose taps sum to 0 before normalisation (a cut-off of 0 Hz)
// is returned as it stands.
#include <cstddef>
#include <vector>

#include "framework/audio/dsp/Windowing.h"

namespace morvel::dsp {

class FirDesign {
public:
    // The most taps estimateKaiserTaps gives, whatever the caller asks.
    static constexpr std::size_t kMaxKaiserTaps = 65535;

    // max(numTaps, 1) taps.
    static std::vector<float> lowPass(double cutoff, double sampleRate, std::size_t numTaps, WindowType window,
                                      float beta = 0.0f);
    // The next three have an odd number of taps: numTaps, or one more when it is even.
    static std::vector<float> highPass(double cutoff, double sampleRate, std::size_t numTaps, WindowType window,
                                       float beta = 0.0f);
    static std::vector<float> bandPass(double lowCutoff, double highCutoff, double sampleRate, std::size_t numTaps,
                                       WindowType window, float beta = 0.0f);
    static std::vector<float> bandStop(double lowCutoff, double highCutoff, double sampleRate, std::size_t numTaps,
                                       WindowType window, float beta = 0.0f);

    // The odd tap count (at least 3, at most kMaxKaiserTaps) of a Kaiser low-pass with the
    // given transition width and stop-band attenuation.
    static std::size_t estimateKaiserTaps(double transitionWidth, double sampleRate, double attenuationDb) noexcept;
    static std::vector<float> lowPassKaiser(double cutoff, double sampleRate, double transitionWidth,
                                            double attenuationDb);
    // The half-band low-pass of the oversampler: the smallest count >= numTaps that is 3 modulo
    // 4, Kaiser-windowed at a quarter of the rate; the centre tap is exactly 0.5, the other odd
    // taps are 0 and the even ones sum to 0.5.
    static std::vector<float> halfBand(std::size_t numTaps, double attenuationDb);

    // The filters that interpolate a signal at p / points of the way from its sample
    // numTaps / 2 - 1 to the next, for p = 1 … points - 1 (that many phases, numTaps taps each,
    // tap 0 on the oldest sample): a sinc under a Kaiser window of half-width numTaps / 2, each
    // phase scaled to a DC gain of 1.
    static std::vector<std::vector<float>> interpolationPhases(int points, std::size_t numTaps, double beta);

    // |Σ h[n]·exp(-2πi·n·frequency/sampleRate)|, in double precision; 0 for no taps.
    static double magnitude(const std::vector<float>& coefficients, double frequency, double sampleRate) noexcept;

private:
    // The windowed-sinc low-pass of numTaps taps at the cut-off fc (a fraction of the rate).
    static std::vector<float> windowed(std::size_t numTaps, double fc, WindowType window, float beta);
};

}  // namespace morvel::dsp
