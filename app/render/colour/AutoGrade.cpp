#include "app/render/colour/AutoGrade.h"

#include <algorithm>
#include <cmath>

#include "app/render/colour/ColorGrading.h"

namespace ardel {

namespace {

constexpr std::size_t kMinSamples = 64;
constexpr std::size_t kWorkingSamples = 40000;
constexpr int kBins = 1024;
constexpr double kPercentileLevels[5] = {0.005, 0.1, 0.5, 0.9, 0.995};
constexpr double kPercentileWeights[5] = {1.5, 1, 2, 1, 1.5};
constexpr double kStepFractions[] = {0.4, 0.2, 0.1, 0.05, 0.025, 0.0125};
constexpr int kMaxPassesPerStep = 3;

struct SearchEntry {
    double AutoGrade::*field;
    double lowest, highest, weight;
    double bound() const { return std::max(std::fabs(lowest), std::fabs(highest)); }
};

// clang-format off
constexpr SearchEntry kSearch[] = {
    {&AutoGrade::exposure,   -2,   2, 0.5},
    {&AutoGrade::contrast,  -40,  80, 0.7},
    {&AutoGrade::whites,    -50,  60, 1.0},
    {&AutoGrade::blacks,    -60,  40, 1.0},
    {&AutoGrade::highlights,-60,  40, 1.3},
    {&AutoGrade::shadows,   -40,  60, 1.3},
};
// clang-format on

struct GradeStats {
    double percentiles[5] = {0, 0, 0, 0, 0};
    double blackClip = 0;
    double whiteClip = 0;
    double meanSaturation = 0;
};

double roundHalfAway(double v) {
    return std::round(v);
}

GradeStats measure(const std::vector<RgbSample>& samples, const AutoGrade& grade) {
    const double t = grade.temperature / 100, n = grade.tint / 100;
    const double exposure = std::exp2(grade.exposure);
    const double gains[3] = {exposure * double(float(1 + 0.25 * t + 0.05 * n)), exposure * double(float(1 - 0.2 * n)),
                             exposure * double(float(1 - 0.25 * t + 0.05 * n))};
    VovaravValues tone;
    tone.contrast = grade.contrast / 100;
    tone.highlights = grade.highlights / 100;
    tone.shadows = grade.shadows / 100;
    tone.whites = grade.whites / 100;
    tone.blacks = grade.blacks / 100;
    float tables[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            tables[c][i] = float(vovaravTone(double(i) / 255 * gains[c], tone));

    std::vector<std::uint32_t> histogram(kBins, 0);
    std::size_t black = 0, white = 0, saturated = 0;
    double saturationSum = 0;
    for (const RgbSample& s : samples) {
        const float r = tables[0][s[0]], g = tables[1][s[1]], b = tables[2][s[2]];
        const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const float position = l * 1023 + 0.5f;
        histogram[std::size_t(position > 0 ? std::min(int(position), kBins - 1) : 0)]++;
        const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
        black += mn <= 0.004f ? 1 : 0;
        white += mx >= 0.996f ? 1 : 0;
        if (l > 0.1f && l < 0.95f) {
            saturationSum += (mx - mn) / std::max(mx, 0.001f);
            ++saturated;
        }
    }
    GradeStats stats;
    const double count = double(samples.size());
    for (int j = 0; j < 5; ++j) {
        stats.percentiles[j] = 1.0;
        std::size_t running = 0;
        for (int bin = 0; bin < kBins; ++bin) {
            running += histogram[std::size_t(bin)];
            if (double(running) >= kPercentileLevels[j] * count) {
                stats.percentiles[j] = double(bin) / 1023;
                break;
            }
        }
    }
    stats.blackClip = double(black) / count;
    stats.whiteClip = double(white) / count;
    stats.meanSaturation = saturated > 0 ? saturationSum / double(saturated) : 0;
    return stats;
}

struct Candidate {
    float r, g, b;
    float saturation;
    float luma;
};

void solveWhiteBalance(const std::vector<RgbSample>& samples, AutoGrade& result) {
    std::vector<Candidate> candidates;
    for (const RgbSample& s : samples) {
        const float r = float(s[0]) / 255, g = float(s[1]) / 255, b = float(s[2]) / 255;
        const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
        if (mx >= 0.02f && mx < 0.98f)
            candidates.push_back({r, g, b, (mx - mn) / mx, 0.2126f * r + 0.7152f * g + 0.0722f * b});
    }
    if (candidates.size() > kMinSamples - 1) {
        std::vector<float> lumas;
        lumas.reserve(candidates.size());
        for (const Candidate& c : candidates)
            lumas.push_back(c.luma);
        std::sort(lumas.begin(), lumas.end());
        const std::size_t k = lumas.size();
        const float lo = lumas[k / 10], hi = lumas[95 * k / 100];
        std::erase_if(candidates, [lo, hi](const Candidate& c) { return !(lo <= c.luma && c.luma <= hi); });
    }
    if (candidates.size() < kMinSamples)
        return;
    const std::size_t selected = std::max<std::size_t>(32, candidates.size() / 4);
    float gainR = 1, gainB = 1;
    double saturationSum = 0;
    for (int iteration = 0; iteration < 4; ++iteration) {
        for (Candidate& c : candidates) {
            const float r = c.r * gainR, g = c.g, b = c.b * gainB;
            const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
            c.saturation = (mx - mn) / std::max(mx, 0.001f);
        }
        std::nth_element(candidates.begin(), candidates.begin() + std::ptrdiff_t(selected - 1), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.saturation < b.saturation; });
        double sumR = 0, sumG = 0, sumB = 0;
        saturationSum = 0;
        for (std::size_t i = 0; i < selected; ++i) {
            const Candidate& c = candidates[i];
            sumR += c.r * gainR, sumG += c.g, sumB += c.b * gainB;
            saturationSum += c.saturation;
        }
        if (sumR < 0.001 || sumG < 0.001 || sumB < 0.001)
            break;
        gainR = float(gainR * sumG / sumR);
        gainB = float(gainB * sumG / sumB);
    }
    const double meanSaturation = saturationSum / double(selected);
    const double confidence = std::clamp(1 - 2.6 * (meanSaturation - 0.12), 0.35, 1.0);
    const double gr = gainR, gb = gainB;
    const double n = (gr + gb - 2) / (0.1 + 0.2 * (gr + gb));
    const double t = 2 * (gr - gb) * (1 - 0.2 * n);
    const auto settle = [](double v, double limit) {
        v = std::clamp(roundHalfAway(v), -limit, limit);
        return std::fabs(v) < 3 ? 0.0 : v;
    };
    result.temperature = settle(t * 100 * confidence, 70);
    result.tint = settle(n * 100 * confidence, 50);
}

void solveTone(const std::vector<RgbSample>& samples, AutoGrade& result) {
    const GradeStats start = measure(samples, result);
    const double lo = start.percentiles[0], hi = start.percentiles[4], range = hi - lo;
    const double median = start.percentiles[2];
    const double refBlack = std::max(start.blackClip, 0.003), refWhite = std::max(start.whiteClip, 0.003);

    double black = lo, span = range, top = range;
    if (range < 0.2) {
        const double mid = (lo + hi) / 2;
        black = std::max(std::min(mid - 0.1, lo), 0.0);
        span = std::min(std::max(mid + 0.1, hi), 1.0) - black;
        top = hi - black;
    }
    const double p = std::max(span, 0.05);
    const double a = std::clamp((median - black) / p, 0.0, 1.0);
    const double q = std::clamp(a, 0.02, 0.98);
    const double gamma = std::clamp(std::log(q + 0.6 * (0.46 - q)) / std::log(q), 0.6, 1.7);
    const auto target = [&](double f) { return std::pow(f, gamma) * 0.95 + 0.02; };
    double targets[5] = {
        target(std::clamp((lo - black) / p, 0.0, 1.0)),
        target(std::clamp((start.percentiles[1] - black) / p, 0.0, 1.0)),
        target(a),
        target(std::clamp((start.percentiles[3] - black) / p, 0.0, 1.0)),
        target(std::clamp(top / p, 0.0, 1.0)),
    };
    targets[1] = std::max(targets[1], 0.07);
    targets[3] = std::min(targets[3], 0.9);

    const auto cost = [&](const AutoGrade& grade) {
        const GradeStats s = measure(samples, grade);
        double c = 0;
        for (int j = 0; j < 5; ++j)
            c += kPercentileWeights[j] * (s.percentiles[j] - targets[j]) * (s.percentiles[j] - targets[j]);
        c += 4 * std::max(s.whiteClip - refWhite, 0.0) + 4 * std::max(s.blackClip - refBlack, 0.0);
        for (const SearchEntry& e : kSearch) {
            const double v = grade.*e.field / e.bound();
            c += e.weight * 0.0015 * v * v;
        }
        return c;
    };

    AutoGrade trial = result;
    trial.exposure = std::clamp(std::log2(std::clamp(targets[2], 0.2, 0.6) / std::max(median, 0.02)), -2.0, 2.0);
    trial.contrast = std::clamp(
        ((targets[4] - targets[0]) / std::max(range * std::exp2(trial.exposure), 0.02) - 1) * 100 * 0.8, -40.0, 80.0);
    if (cost(trial) < cost(result))
        result = trial;

    double best = cost(result);
    for (const double fraction : kStepFractions) {
        for (int passCount = 0; passCount < kMaxPassesPerStep; ++passCount) {
            bool improved = false;
            for (const SearchEntry& e : kSearch)
                for (const double direction : {1.0, -1.0}) {
                    const double current = result.*e.field;
                    const double v = std::clamp(current + fraction * direction * e.bound(), e.lowest, e.highest);
                    if (v == current)
                        continue;
                    AutoGrade candidate = result;
                    candidate.*e.field = v;
                    const double c = cost(candidate);
                    if (c < best - 1e-9) {
                        result = candidate;
                        best = c;
                        improved = true;
                    }
                }
            if (!improved)
                break;
        }
    }

    result.exposure = roundHalfAway(result.exposure * 100) / 100;
    if (std::fabs(result.exposure) < 0.03)
        result.exposure = 0;
    for (double AutoGrade::*field :
         {&AutoGrade::contrast, &AutoGrade::highlights, &AutoGrade::shadows, &AutoGrade::whites, &AutoGrade::blacks}) {
        result.*field = roundHalfAway(result.*field);
        if (std::fabs(result.*field) < 2)
            result.*field = 0;
    }

    const double s = measure(samples, result).meanSaturation;
    if (s > 0.05) {
        double h = 1;
        if (s < 0.26)
            h = std::min(std::pow(0.26 / s, 0.6), 1.3);
        else if (s > 0.5)
            h = std::max(std::sqrt(0.5 / s), 0.85);
        result.saturation = roundHalfAway(100 * h);
        if (std::fabs(result.saturation - 100) < 3)
            result.saturation = 100;
    }
}

}  // namespace

AutoGrade solveAutoGrade(const std::vector<RgbSample>& samples, AutoGradeOptions options) {
    AutoGrade result;
    if (samples.size() < kMinSamples)
        return result;
    const std::size_t step = std::max<std::size_t>(1, samples.size() / kWorkingSamples);
    std::vector<RgbSample> working;
    working.reserve(samples.size() / step + 1);
    for (std::size_t i = 0; i < samples.size(); i += step)
        working.push_back(samples[i]);

    result.valid = true;
    const GradeStats neutral = measure(working, result);
    if (neutral.percentiles[4] - neutral.percentiles[0] < 0.02)
        return result;
    if (options.whiteBalance)
        solveWhiteBalance(working, result);
    if (options.tone)
        solveTone(working, result);
    return result;
}

}  // namespace ardel
