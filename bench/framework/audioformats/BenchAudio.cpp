#include "bench/framework/audioformats/BenchAudio.h"

#include <algorithm>
#include <cmath>

#include "bench/support/QuickPass.h"

namespace ardel::bench::audio {

int seconds() {
    return benchpeer::quickPass() ? 120 : 600;
}

std::size_t frames() {
    return std::size_t(kRate) * std::size_t(seconds());
}

namespace {

std::uint32_t noise(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

const Audio& music() {
    static const Audio audio = [] {
        Audio a;
        a.left.resize(frames());
        a.right.resize(frames());
        std::uint32_t state = 12345;
        const double scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
        double leadFreq = 440, bassFreq = 110, leadPhase = 0, bassPhase = 0, chordPhase[3] = {};
        double leadAge = 1e9, drumAge = 1e9, drumLevel = 0, hatAge = 1e9;
        std::size_t nextLead = 0, nextBass = 0, nextDrum = 0;
        double lowpass = 0, hat = 0, hatPrev = 0;
        int chord = 0;
        for (std::size_t i = 0; i < frames(); ++i) {
            const double t = double(i) / kRate;
            if (i == nextLead) {
                leadFreq = 440 * std::pow(2.0, scale[noise(state) % 8] / 12.0 + double(noise(state) % 2) - 0.5);
                leadAge = 0;
                nextLead = i + std::size_t(kRate / 8) * (1 + noise(state) % 4);
            }
            if (i == nextBass) {
                bassFreq = 55 * std::pow(2.0, scale[noise(state) % 8] / 12.0);
                chord = int(noise(state) % 6);
                nextBass = i + std::size_t(kRate / 2) * (1 + noise(state) % 2);
            }
            if (i == nextDrum) {
                drumAge = 0;
                drumLevel = 0.3 + 0.1 * double(noise(state) % 4);
                hatAge = double(noise(state) % 3 == 0 ? 0 : 1e9);
                nextDrum = i + std::size_t(kRate / 4);
            }
            leadPhase += 2 * M_PI * leadFreq / kRate;
            bassPhase += 2 * M_PI * bassFreq / kRate;
            const double leadEnv = std::exp(-leadAge / (kRate * 0.25)) * (1 - std::exp(-leadAge / 40.0));
            const double lead = leadEnv * (std::sin(leadPhase) + 0.4 * std::sin(2 * leadPhase) +
                                           0.2 * std::sin(3 * leadPhase + 0.3) + 0.1 * std::sin(5 * leadPhase));
            const double bass = 0.6 * std::sin(bassPhase) + 0.2 * std::sin(2 * bassPhase);
            double pad = 0;
            for (int k = 0; k < 3; ++k) {
                chordPhase[k] += 2 * M_PI * 220 * std::pow(2.0, (scale[(chord + 2 * k) % 8]) / 12.0) / kRate;
                pad += 0.12 * std::sin(chordPhase[k]) * (0.8 + 0.2 * std::sin(2 * M_PI * 0.2 * t + k));
            }
            const double white = double(noise(state)) / 4294967296.0 - 0.5;
            lowpass += 0.05 * (white - lowpass);
            const double kick = drumLevel * std::exp(-drumAge / (kRate * 0.08)) *
                                std::sin(2 * M_PI * (50 + 80 * std::exp(-drumAge / 800.0)) * drumAge / kRate);
            hat = 0.7 * (hat + white - hatPrev);  // high-passed noise
            hatPrev = white;
            const double hats = 0.15 * std::exp(-hatAge / (kRate * 0.03)) * hat;
            const double floor = 0.0004 * white;
            const double loudness = 0.55 + 0.25 * std::sin(2 * M_PI * t / 37.0);
            const double l = loudness * (0.35 * lead + 0.3 * bass + 0.8 * pad + kick + 0.5 * hats + lowpass) + floor;
            const double r = loudness * (0.15 * lead + 0.3 * bass + 0.7 * pad + kick + 0.9 * hats - lowpass) + floor;
            const auto quantise = [](double v) {
                return std::int32_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)) * 65536;
            };
            a.left[i] = quantise(l * 0.8);
            a.right[i] = quantise(r * 0.8);
            leadAge += 1;
            drumAge += 1;
            hatAge += 1;
        }
        return a;
    }();
    return audio;
}

}  // namespace ardel::bench::audio
