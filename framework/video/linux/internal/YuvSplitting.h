#pragma once
// Opaque 'BGRA' pictures into the encoders' 8-bit 4:2:0 planes of BT.709 limited range, in
// place of libswscale's generic path: each Y from its pixel, Cb and Cr from the mean of each
// 2 × 2 block (the last column or row standing in for its missing neighbour on an odd side).
// Integer arithmetic with 15 fraction bits, rounded to the nearest.
#include <cstddef>
#include <cstdint>

namespace morvel::video_detail {

struct Yuv420Planes {
    std::uint8_t* data[3];
    int stride[3];
};

void splitBgraToYuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height,
                       const Yuv420Planes& planes);

}  // namespace morvel::video_detail
