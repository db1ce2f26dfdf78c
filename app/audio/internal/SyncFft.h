#pragma once
// The synchronisation's own transform: iterative radix-2 on single-precision complex values,
// with each stage's twiddles made by repeated multiplication by one rounded step. Its rounding
// reaches the peaks that synchronisation reports, so it is kept exactly as it is.
#include <complex>
#include <vector>

namespace ardel::sync {

// In place; the length is a power of two (below 2 nothing happens). Unscaled both ways.
void fft(std::vector<std::complex<float>>& data, bool inverse);

}  // namespace ardel::sync
