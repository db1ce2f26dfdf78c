#pragma once
// Constant tables shared by the JPEG decoder and encoder: the zigzag order, the example
// quantisation and Huffman tables of ITU T.81 Annex K, and the 8 × 8 DCT basis.
#include <array>
#include <cstddef>
#include <cstdint>

namespace morvel::jpeg {

// kZigzag[k]: the natural (row-major) index of the k-th coefficient in zigzag order (T.81 A.6).
inline constexpr std::array<std::uint8_t, 64> kZigzag = [] {
    std::array<std::uint8_t, 64> order{};
    int k = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        for (int i = 0; i <= diagonal; ++i) {
            // Even diagonals run up and to the right, odd ones down and to the left.
            const int row = diagonal % 2 == 0 ? diagonal - i : i;
            const int column = diagonal - row;
            if (row < 8 && column < 8)
                order[std::size_t(k++)] = std::uint8_t(row * 8 + column);
        }
    }
    return order;
}();

// Annex K quantisation tables, natural order: K.1 luminance, K.2 chrominance.
extern const std::uint8_t kLuminanceQuant[64];
extern const std::uint8_t kChrominanceQuant[64];

// An Annex K Huffman table in DHT form.
struct HuffmanSpec {
    std::uint8_t counts[16];
    const std::uint8_t* symbols;
    int symbolCount;
};
extern const HuffmanSpec kDcLuminance, kAcLuminance, kDcChrominance, kAcChrominance;

// The DCT basis T[x][u] (x the sample, u the frequency) in single precision: T[x][0] is the
// float nearest 1/√8, T[x][u] = 0.5 × cos(float((2x + 1) × u) × π × 1/16) with each step rounded
// to float. Built once; the decoder reads it as is, the encoder transposed.
const float (&dctBasis())[8][8];

}  // namespace morvel::jpeg
