#pragma once
// The "Parametric EQ" effect: a 24 dB/octave low cut, low shelf, mid peak, high shelf and a
// 24 dB/octave high cut, stereo. Coefficients follow the parameters at
// block boundaries, recomputed only when a value changed.
#include <array>

#include "framework/audio/dsp/Biquad.h"

namespace ardel::dsp {

using morvel::dsp::Biquad;

// In the order of the effect's parameters.
struct EqParams {
    double lowCut = 0.0;           // Hz; 0 = off
    double lowGain = 0.0;          // dB
    double midFrequency = 1000.0;  // Hz
    double midGain = 0.0;          // dB
    double midQ = 1.0;
    double highGain = 0.0;  // dB
    double highCut = 0.0;   // Hz; 0 = off

    friend bool operator==(const EqParams&, const EqParams&) = default;
};

class ParametricEq {
public:
    // The sections in processing order.
    enum Section { lowCut1, lowCut2, lowShelf, midPeak, highShelf, highCut1, highCut2, sectionCount };

    double sampleRate = 48000.0;
    bool needsUpdate = true;

    // Designs every section for the parameters at the current rate and records them. The cuts
    // keep their old coefficients while they are off.
    void update(const EqParams& params) noexcept;
    // Clears the memories of every section.
    void reset() noexcept;
    // Filters both channels in place through the sections that the parameters switch on,
    // updating first when they differ from the recorded ones.
    void process(float* left, float* right, int frames, const EqParams& params) noexcept;
    // The response of the sections that process would run, in dB.
    double responseDb(double frequency, const EqParams& params) noexcept;

    const Biquad& section(int index) const noexcept { return sections_[std::size_t(index)]; }
    // The cookbook section of a kind (Biquad::lowPass to Biquad::peak; any other number is the
    // identity), with the frequency taken as 10 Hz at least and 0.45 of the rate at most and the
    // Q as 0.05 at least, its coefficients stored as floats.
    static Biquad cookbookSection(int kind, double frequency, double q, double gainDb, double sampleRate) noexcept;
    // Whether the section runs for those parameters.
    static bool runs(int section, const EqParams& params) noexcept;

private:
    EqParams designed_;
    std::array<Biquad, sectionCount> sections_;
};

}  // namespace ardel::dsp
