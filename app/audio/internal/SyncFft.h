#pragma once
// The synchronisation's own transform and the scan that reads a correlation from it. The
// transform is iterative radix-2 on single-precision complex values, with each stage's
// twiddles made by repeated multiplication by one rounded step; its rounding reaches the peaks
// that synchronisation reports, so it is kept exactly as it is.
#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/audio/AudioSync.h"

namespace ardel::sync {

// In place; the length is a power of two (below 2 nothing happens). Unscaled both ways.
void fft(std::vector<std::complex<float>>& data, bool inverse);

// The best admitted lag, its peak and the Pearson check, from the n-point circular
// cross-correlation of the two envelopes (their transforms' product, transformed back).
std::optional<Correlation> bestLag(const std::complex<float>* correlation, std::size_t n, const Envelope& reference,
                                   const Envelope& other, double rate);

}  // namespace ardel::sync
