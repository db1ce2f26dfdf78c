#pragma once
// The encoder's masking threshold per spectral line: band energies on Bark bands at least half
// a Bark wide, a tonality per band from its spectral flatness, a masking offset per band, a
// two-slope spreading between bands and the absolute threshold of hearing.
#include <vector>

namespace morvel::formats::vorbis {

struct PsychoTuning {
    double maskOffset = 0;    // dB added to every masker's offset (larger: lower threshold)
    double athOffset = -10;   // dB added to the absolute threshold
    double athCapLow = 30;    // highest absolute threshold below 1000 Hz, dB
    double athCapHigh = 45;   // and from 1000 Hz up
    double tonalOffset = 20;  // masking offset of a fully tonal masker, dB
    double noiseOffset = 7;   // of a fully noise-like one
    double lowBoost = 16;     // extra offset at 0 Bark, falling linearly to 0 at lowBoostEnd
    double lowBoostEnd = 20;
    double spreadUp = 15;    // dB per Bark toward higher bands
    double spreadDown = 27;  // dB per Bark toward lower bands
    // A noise-like masker from loudNoiseFromBark up gets 1 dB more offset per dB its level lies
    // above loudNoiseKnee, up to loudNoiseOffset. The level is the band's power per kHz, on a
    // scale where white noise at -12 dBFS lies at about -22 dB.
    double loudNoiseOffset = 0;
    double loudNoiseKnee = -31;
    double loudNoiseFromBark = 12;
};

class PsychoModel {
public:
    void init(int n, double sampleRate, const PsychoTuning& tuning);
    // The threshold of n lines, in the power units of a squared coefficient.
    void analyse(const float* coefficients, float* threshold);

    const std::vector<int>& bandEdges() const noexcept { return bandEdges_; }
    const std::vector<float>& ath() const noexcept { return ath_; }
    const std::vector<float>& spreading() const noexcept { return spreading_; }
    const PsychoTuning& tuning() const noexcept { return tuning_; }

private:
    int n_ = 0;
    double linesPerKhz_ = 0;
    PsychoTuning tuning_;
    std::vector<int> bandEdges_;
    std::vector<float> bandBark_, ath_, spreading_, power_, bandEnergy_, bandMask_;
};

}  // namespace morvel::formats::vorbis
