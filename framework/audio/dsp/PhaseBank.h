#pragma once
// The peaks of a signal between its samples, by polyphase interpolation: a bank of FIR phases,
// each interpolating the signal at one point between two samples, evaluated side by side in
// lanes of four floats. The true-peak meter of ITU-R BS.1770 and the limiter's detector are
// banks of this kind.
#include <array>
#include <cstddef>
#include <cstring>

namespace morvel::dsp {

template <std::size_t Taps, std::size_t Vectors>
class PhaseBank {
    static_assert(Taps % 2 == 0, "the taps are summed as even and odd halves");

public:
    static constexpr std::size_t kTaps = Taps;
    static constexpr std::size_t kLanes = 4 * Vectors;  // phases beyond those set are zero

    void set(std::size_t phase, std::size_t tap, float coefficient) noexcept {
        byTap_[tap][phase / 4][phase % 4] = coefficient;
        byPhase_[phase][tap] = Lanes{coefficient, coefficient, coefficient, coefficient};
    }
    float coefficient(std::size_t phase, std::size_t tap) const noexcept { return byTap_[tap][phase / 4][phase % 4]; }

    // The largest |Σ coefficient(phase, i) · x[i]| over the phases, x[0] the oldest of Taps
    // samples in a row.
    float largestMagnitude(const float* x) const noexcept {
        // Each phase summed as its even and its odd taps, then the two: two independent chains
        // of additions per vector instead of one long one.
        Lanes even[Vectors] = {}, odd[Vectors] = {};
        for (std::size_t i = 0; i < Taps; i += 2) {
            const auto& a = byTap_[i];
            const auto& b = byTap_[i + 1];
            for (std::size_t v = 0; v < Vectors; ++v) {
                even[v] += a[v] * x[i];
                odd[v] += b[v] * x[i + 1];
            }
        }
        Extremes e;
        for (std::size_t v = 0; v < Vectors; ++v)
            e.add(even[v] + odd[v]);
        return e.largestMagnitude();
    }

    // The same, largest over `windows` windows that start at x, x + 1, ...: four windows at a
    // time, one in each lane, every phase over a row of four samples.
    float largestMagnitude(const float* x, std::size_t windows) const noexcept {
        Extremes e;
        std::size_t w = 0;
        for (; w + 4 <= windows; w += 4) {
            Lanes sums[kLanes] = {};
            for (std::size_t i = 0; i < Taps; ++i) {
                Lanes row;
                std::memcpy(&row, x + w + i, sizeof(row));
                for (std::size_t p = 0; p < kLanes; ++p)
                    sums[p] += byPhase_[p][i] * row;
            }
            for (std::size_t p = 0; p < kLanes; ++p)
                e.add(sums[p]);
        }
        // The last windows one by one, each lane's sum in the same order, so that a window gives
        // the same value wherever it falls.
        float peak = e.largestMagnitude();
        for (; w < windows; ++w)
            for (std::size_t p = 0; p < kLanes; ++p) {
                float sum = 0.0f;
                for (std::size_t i = 0; i < Taps; ++i)
                    sum += byPhase_[p][i][0] * x[w + i];
                peak = sum > peak ? sum : -sum > peak ? -sum : peak;
            }
        return peak;
    }

private:
    using Lanes = float __attribute__((vector_size(16)));

    // The largest and the smallest value seen in every lane.
    struct Extremes {
        Lanes high = {}, low = {};
        void add(Lanes v) noexcept {
            high = v > high ? v : high;
            low = v < low ? v : low;
        }
        float largestMagnitude() const noexcept {
            float peak = 0.0f;
            for (int lane = 0; lane < 4; ++lane) {
                peak = high[lane] > peak ? high[lane] : peak;
                peak = -low[lane] > peak ? -low[lane] : peak;
            }
            return peak;
        }
    };

    // Tap-major, so that every phase of a tap is one load.
    std::array<std::array<Lanes, Vectors>, Taps> byTap_{};
    // Every coefficient in all four lanes, for four windows at a time.
    std::array<std::array<Lanes, Taps>, kLanes> byPhase_{};
};

}  // namespace morvel::dsp
