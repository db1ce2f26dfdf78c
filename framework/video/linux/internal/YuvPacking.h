#pragma once
// 8-bit planar YCbCr with a sample for every pixel (after libswscale has scaled the planes)
// packed into opaque 'BGRA'. libswscale's own conversion from such planes runs a per-pixel C
// loop; this one runs eight pixels at a time with SSE2. Both paths do the same integer
// arithmetic (13 fraction bits), so they agree to the bit.
#include <cstddef>
#include <cstdint>

namespace morvel::video_detail {

// How YCbCr becomes RGB: R = y + crv·v, G = y − cgu·u − cgv·v, B = y + cbu·u, where
// y = cy·(Y − yOffset), u = Cb − 128, v = Cr − 128; coefficients carry 13 fraction bits.
struct YuvMatrix {
    std::int16_t cy, crv, cgu, cgv, cbu, yOffset;
};

// The matrix libswscale uses for an AVColorSpace value and range (its own coefficient
// tables, limited-range values stretched to full scale).
YuvMatrix yuvMatrix(int colourSpace, bool fullRange);

// One row of `width` pixels.
void packYuvRow(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* bgra, int width,
                const YuvMatrix& matrix);
// The same one pixel at a time, kept as the reference the vector path is held to.
void packYuvRowPortable(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* bgra,
                        int width, const YuvMatrix& matrix);

}  // namespace morvel::video_detail
