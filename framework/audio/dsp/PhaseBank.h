#pragma once
// The peaks of a signal between its samples, by polyphase interpolation: a bank of FIR phases,
// each interpolating the signal at one point between two samples, evaluated side by side in
// lanes of four floats over one window of the signal. The true-peak meter of ITU-R BS.1770
// and the limiter's detector are banks of this kind.
#include <array>
#include <cstddef>

namespace morvel::dsp {

template <std::size_t Taps, std::size_t Vectors>
class PhaseBank {
    static_assert(Taps % 2 == 0, "the taps are summed as even and odd halves");

public:
    static constexpr std::size_t kTaps = Taps;
    static constexpr std::size_t kLanes = 4 * Vectors;  // phases beyond those set are zero

    void set(std::size_t phase, std::size_t tap, float coefficient) noexcept {
        table_[tap][phase / 4][phase % 4] = coefficient;
    }
    float coefficient(std::size_t phase, std::size_t tap) const noexcept { return table_[tap][phase / 4][phase % 4]; }

    // The largest |Σ coefficient(phase, i) · x[i]| over the phases, x[0] the oldest of Taps
    // samples in a row.
    float largestMagnitude(const float* x) const noexcept {
        // Each phase summed as its even and its odd taps, then the two: two independent chains
        // of additions per vector instead of one long one.
        Lanes even[Vectors] = {}, odd[Vectors] = {};
        for (std::size_t i = 0; i < Taps; i += 2) {
            const auto& a = table_[i];
            const auto& b = table_[i + 1];
            for (std::size_t v = 0; v < Vectors; ++v) {
                even[v] += a[v] * x[i];
                odd[v] += b[v] * x[i + 1];
            }
        }
        float peak = 0.0f;
        for (std::size_t v = 0; v < Vectors; ++v) {
            const Lanes sum = even[v] + odd[v];
            for (int lane = 0; lane < 4; ++lane) {
                const float magnitude = sum[lane] < 0.0f ? -sum[lane] : sum[lane];
                peak = magnitude > peak ? magnitude : peak;
            }
        }
        return peak;
    }

private:
    using Lanes = float __attribute__((vector_size(16)));
    // Tap-major, so that every phase of a tap is one load.
    std::array<std::array<Lanes, Vectors>, Taps> table_{};
};

}  // namespace morvel::dsp
