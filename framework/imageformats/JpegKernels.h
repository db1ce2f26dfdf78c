#pragma once
// The arithmetic hot spots of the JPEG codec, in single precision with the fused multiply-adds
// in the order the codec defines. Two builds give the same bits: a portable one on std::fma and
// one for CPUs with AVX2 and FMA that works on eight lanes at a time; `kernels()` picks the
// second after a run-time CPU check.
#include <cstddef>
#include <cstdint>

namespace morvel::jpeg {

// How reconstruction turns component samples c0..c3 into red, green and blue.
struct ColourSpec {
    int components = 3;      // 1 to 4
    bool transform = false;  // YCbCr to RGB (inverted afterwards with four components)
    bool adobe = false;      // four components: multiply by K (Adobe) or by 255 - K
};

struct Kernels {
    // Dequantises one block (natural order), inverse-transforms it, adds 128, rounds halves away
    // from zero, clamps to 0..255 and stores 8 rows of 8 bytes `stride` apart.
    void (*inverseTransform)(const std::int16_t* coefficients, const std::uint16_t* quant, std::uint8_t* out,
                             std::ptrdiff_t stride);
    // The encoder's transform of 8 rows of 8 level-shifted samples, `stride` apart, into F[v][u]
    // (row-major).
    void (*forwardTransform)(const float* samples, std::ptrdiff_t stride, float* out);
    // The encoder's quantisation of 64 values: out[i] = f[i] / divisors[i] rounded to the
    // nearest integer, halves away from zero (quotients within ±32767). Returns the non-zero
    // ones as bits in zigzag order: bit k set when out[kZigzag[k]] is not 0.
    std::uint64_t (*quantise)(const float* f, const float* divisors, std::int16_t* out);
    // out[i] = float(bytes[i]).
    void (*widen)(const std::uint8_t* bytes, int count, float* out);
    // out[i] = p[x0[i]] + (p[x1[i]] - p[x0[i]]) × fx[i], one fused multiply-add.
    void (*interpolateRow)(const float* p, const std::int32_t* x0, const std::int32_t* x1, const float* fx, int count,
                           float* out);
    // interpolateRow for a component at half the horizontal resolution (centres at
    // x / 2 - 0.25, so weights 0.75 and 0.25), with columns clamped to 0..lastColumn.
    void (*interpolateHalf)(const float* p, int lastColumn, int count, float* out);
    // out[i] = top[i] + (bottom[i] - top[i]) × fy, one fused multiply-add.
    void (*blendRows)(const float* top, const float* bottom, float fy, int count, float* out);
    // One output row: the samples of each component (c[k][i], unused ones may be null) to RGB
    // bytes, rounded halves away from zero and clamped.
    void (*convertRow)(const ColourSpec& spec, const float* const c[4], int count, std::uint8_t* rgb);
    // convertRow for three components whose first is at full resolution and the other two
    // between two interpolated rows each, without the rows in between: c0 = float(luma[i]),
    // c1 and c2 blended as blendRows does (top[k][i] + (bottom[k][i] - top[k][i]) × fy[k]).
    void (*convertBlendedRow)(const ColourSpec& spec, const std::uint8_t* luma, const float* const top[2],
                              const float* const bottom[2], const float fy[2], int count, std::uint8_t* rgb);
    // The encoder's colour: straight-over-white R', G', B' bytes (three a pixel) to Y − 128 (the
    // level-shifted luminance sample) and Cb, Cr offset by 128, then less chromaShift.
    void (*rgbToYCbCr)(const std::uint8_t* rgb, int count, float chromaShift, float* y, float* cb, float* cr);
    // rgbToYCbCr for premultiplied ARGB words as stored: R' = min(255, R + 255 − A), and so
    // for G' and B' (the colour laid over white).
    void (*argbToYCbCr)(const std::uint8_t* argb, int count, float chromaShift, float* y, float* cb, float* cr);
    // The encoder's 4:2:0 chroma samples from two rows of Cb or Cr (offset by 128): out[j] =
    // ((top[2j] + top[2j + 1]) + bottom[2j]) + bottom[2j + 1], divided by 4, less 128.
    void (*downsample)(const float* top, const float* bottom, int count, float* out);
};

// The portable build, the AVX2/FMA build (null when the CPU lacks either), and the one to use.
const Kernels& portableKernels();
const Kernels* fmaKernels();
const Kernels& kernels();

}  // namespace morvel::jpeg
