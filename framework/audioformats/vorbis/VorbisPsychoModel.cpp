#include "framework/audioformats/vorbis/VorbisPsychoModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvel::formats::vorbis {

namespace {

double bark(double f) {
    const double r = f / 7500;
    return 13 * std::atan(0.00076 * f) + 3.5 * std::atan(r * r);
}

// Below this a spreading factor is dropped.
constexpr double kSpreadFloorDb = -60;

}  // namespace

void PsychoModel::init(int n, double sampleRate, const PsychoTuning& tuning) {
    n_ = n;
    tuning_ = tuning;
    const double bw = sampleRate / (2.0 * n);
    linesPerKhz_ = 1000 / bw;
    bandEdges_.assign(1, 0);
    if (n > 1) {
        double reference = bark(0.5 * bw);
        for (int j = 1; j < n; ++j) {
            const double b = bark(bw * (j + 0.5));
            if (b - reference >= 0.5) {
                bandEdges_.push_back(j);
                reference = b;
            }
        }
    }
    bandEdges_.push_back(n);
    const std::size_t bands = bandEdges_.size() - 1;
    bandBark_.resize(bands);
    for (std::size_t k = 0; k < bands; ++k)
        bandBark_[k] = float(bark(bw * (bandEdges_[k] + bandEdges_[k + 1]) / 2.0));

    ath_.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double f = bw * (i + 0.5);
        const double g = f < 20 ? 0.02 : f > 20000 ? 20 : f / 1000;
        double db = 3.64 * std::pow(g, -0.8) - 6.5 * std::exp(-0.6 * (g - 3.3) * (g - 3.3)) + 0.001 * std::pow(g, 4);
        if (f > 20000)
            db += (f - 20000) / 100;
        db = std::min(db, 130.0);
        db = std::min(db, f < 1000 ? tuning.athCapLow : tuning.athCapHigh);
        ath_[std::size_t(i)] = float(0.36 * std::pow(10.0, (tuning.athOffset + db - 96) / 10));
    }

    spreading_.assign(bands * bands, 0.0f);
    for (std::size_t j = 0; j < bands; ++j)
        for (std::size_t k = 0; k < bands; ++k) {
            const double d = double(bandBark_[k]) - bandBark_[j];
            const double level = d >= 0 ? -tuning.spreadUp * d : tuning.spreadDown * d;
            if (level > kSpreadFloorDb)
                spreading_[j * bands + k] = float(std::pow(10.0, level / 10));
        }
    power_.assign(std::size_t(n), 0.0f);
    bandEnergy_.assign(bands, 0.0f);
    bandMask_.assign(bands, 0.0f);
}

void PsychoModel::analyse(const float* x, float* threshold) {
    const int n = n_;
    if (n == 1) {
        power_[0] = x[0] * x[0];
    } else {
        power_[0] = x[0] * x[0] + (x[1] / 2) * (x[1] / 2);
        for (int i = 1; i < n; ++i) {
            const float next = i + 1 < n ? x[i + 1] : 0.0f;
            const float d = (next - x[i - 1]) / 2;
            power_[std::size_t(i)] = x[i] * x[i] + d * d;
        }
    }
    const std::size_t bands = bandEdges_.size() - 1;
    for (std::size_t k = 0; k < bands; ++k) {
        double sum = 0;
        for (int i = bandEdges_[k]; i < bandEdges_[k + 1]; ++i)
            sum += power_[std::size_t(i)];
        bandEnergy_[k] = float(sum);
    }
    std::fill(bandMask_.begin(), bandMask_.end(), 0.0f);
    const double toDb = 10 / std::numbers::ln10;
    for (std::size_t j = 0; j < bands; ++j) {
        const double energy = bandEnergy_[j];
        if (energy <= 0)
            continue;
        int first = bandEdges_[j], end = bandEdges_[j + 1];
        if (end - first < 5) {
            const int centre = std::max((first + end) / 2, 2);
            first = centre - 2;
            end = std::min(centre + 3, n);
        }
        double logSum = 0, sum = 0;
        for (int i = first; i < end; ++i) {
            const double p = double(power_[std::size_t(i)]) + 1e-20;
            logSum += std::log(p);
            sum += p;
        }
        const int count = end - first;
        const double sfm = std::min((logSum / count - std::log(sum / count)) * toDb, 0.0);
        const double tonality = std::clamp((sfm + 3) / -12, 0.0, 1.0);
        double noiseOffset = tuning_.noiseOffset;
        if (tuning_.loudNoiseOffset > 0 && bandBark_[j] >= tuning_.loudNoiseFromBark) {
            const double perKhz = 10 * std::log10(energy / (bandEdges_[j + 1] - bandEdges_[j]) * linesPerKhz_);
            noiseOffset += std::clamp(perKhz - tuning_.loudNoiseKnee, 0.0, tuning_.loudNoiseOffset);
        }
        const double offset = tuning_.maskOffset + tonality * tuning_.tonalOffset + (1 - tonality) * noiseOffset +
                              tuning_.lowBoost * std::max(0.0, 1 - bandBark_[j] / tuning_.lowBoostEnd);
        const float level = float(energy * std::pow(10.0, -offset / 10));
        const float* row = &spreading_[j * bands];
        for (std::size_t k = 0; k < bands; ++k)
            bandMask_[k] += level * row[k];
    }
    for (std::size_t k = 0; k < bands; ++k) {
        const float spread = bandMask_[k] / float(bandEdges_[k + 1] - bandEdges_[k]);
        for (int i = bandEdges_[k]; i < bandEdges_[k + 1]; ++i)
            threshold[i] = std::max(ath_[std::size_t(i)], spread);
    }
}

}  // namespace morvel::formats::vorbis
