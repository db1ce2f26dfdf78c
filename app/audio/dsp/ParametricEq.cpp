#include "app/audio/dsp/ParametricEq.h"

#include <algorithm>
#include <cmath>

namespace ardel::dsp {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The two sections of a fourth-order Butterworth filter.
constexpr double kButterworthQ1 = 0.5411961;
constexpr double kButterworthQ2 = 1.306563;
constexpr double kShelfLow = 120.0;  // Hz
constexpr double kShelfHigh = 8000.0;
// A gain this close to 0 dB leaves its section out.
constexpr double kGainEpsilon = 0.001;

// A shelf at a fixed corner below 0.45 of the rate, with a slope of 1 (α = sin w / 1.414).
void designShelf(Biquad& section, int kind, double corner, double gainDb, double rate) noexcept {
    const double w = 2.0 * kPi * std::min(0.45 * rate, corner) / rate;
    section.copyCoefficients(
        Biquad::cookbook(kind, w, std::pow(10.0, gainDb / 40.0), std::sin(w) / 1.414).roundedToFloat());
}

void design(Biquad& section, int kind, double frequency, double q, double gainDb, double rate) noexcept {
    section.copyCoefficients(ParametricEq::cookbookSection(kind, frequency, q, gainDb, rate));
}

}  // namespace

Biquad ParametricEq::cookbookSection(int kind, double frequency, double q, double gainDb, double sampleRate) noexcept {
    if (kind < Biquad::lowPass || kind > Biquad::peak)
        return Biquad();
    const double f = frequency < 10.0 ? 10.0 : std::min(frequency, 0.45 * sampleRate);
    const double w = 2.0 * kPi * f / sampleRate;
    return Biquad::cookbook(kind, w, std::pow(10.0, gainDb / 40.0), std::sin(w) / (2.0 * std::max(q, 0.05)))
        .roundedToFloat();
}

bool ParametricEq::runs(int section, const EqParams& p) noexcept {
    switch (section) {
        case lowCut1:
        case lowCut2:
            return p.lowCut > 0.0;
        case lowShelf:
            return std::abs(p.lowGain) > kGainEpsilon;
        case midPeak:
            return std::abs(p.midGain) > kGainEpsilon;
        case highShelf:
            return std::abs(p.highGain) > kGainEpsilon;
        case highCut1:
        case highCut2:
            return p.highCut > 0.0;
        default:
            return false;
    }
}

void ParametricEq::update(const EqParams& p) noexcept {
    const double rate = sampleRate;
    if (p.lowCut > 0.0) {
        design(sections_[lowCut1], Biquad::highPass, p.lowCut, kButterworthQ1, 0.0, rate);
        design(sections_[lowCut2], Biquad::highPass, p.lowCut, kButterworthQ2, 0.0, rate);
    }
    designShelf(sections_[lowShelf], Biquad::lowShelf, kShelfLow, p.lowGain, rate);
    design(sections_[midPeak], Biquad::peak, p.midFrequency, p.midQ, p.midGain, rate);
    designShelf(sections_[highShelf], Biquad::highShelf, kShelfHigh, p.highGain, rate);
    if (p.highCut > 0.0) {
        design(sections_[highCut1], Biquad::lowPass, p.highCut, kButterworthQ1, 0.0, rate);
        design(sections_[highCut2], Biquad::lowPass, p.highCut, kButterworthQ2, 0.0, rate);
    }
    designed_ = p;
    needsUpdate = false;
}

void ParametricEq::reset() noexcept {
    for (Biquad& s : sections_)
        s.reset();
}

void ParametricEq::process(float* left, float* right, int frames, const EqParams& params) noexcept {
    if (needsUpdate || !(params == designed_))
        update(params);
    // Section by section over the block gives the same numbers as frame by frame through all.
    for (int s = 0; s < sectionCount; ++s)
        if (runs(s, params))
            sections_[std::size_t(s)].process(left, right, frames);
}

double ParametricEq::responseDb(double frequency, const EqParams& params) noexcept {
    update(params);
    double db = 0.0;
    for (int s = 0; s < sectionCount; ++s)
        if (runs(s, params))
            db += sections_[std::size_t(s)].responseDb(frequency, sampleRate);
    return db;
}

}  // namespace ardel::dsp
