#pragma once
// The opaque pixels of a row through one byte table shared by red, green and blue: the case of
// "Brightness & Contrast", of master-only "RGB Curves" and of an even grade. A table that is a
// clamped line (as "Brightness & Contrast" is) is computed eight pixels at a time with integer
// arithmetic that gives its every entry; any other is looked up eight pixels at a time. The
// AVX2 kernels are held by the tests to the table's bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ardel::colour {

// Entry i is (i·slope + offset) >> 16 (rounded down), limited to 0 .. 255.
struct ClampedLine {
    std::int32_t slope = 0;
    std::int32_t offset = 0;

    std::uint8_t operator()(std::uint32_t i) const noexcept;
};

// The same in 16-bit lanes, half the work: entry i is ((i·256·slope) >> 16) + offset, held to
// 0 .. 65535, then >> 6, limited to 255. Coarser, it meets fewer tables.
struct NarrowLine {
    std::uint16_t slope = 0;
    std::int32_t offset = 0;  // -65535 .. 65535

    std::uint8_t operator()(std::uint32_t i) const noexcept;
};

// The line that gives every entry of the table exactly, searched near slopeHint (output steps
// per input step); none when no such line is near it.
std::optional<ClampedLine> clampedLineOf(const std::uint8_t* table, double slopeHint);
std::optional<NarrowLine> narrowLineOf(const std::uint8_t* table, double slopeHint);

// Map the red, green and blue bytes of `pixels` (premultiplied ARGB words) through the table,
// or a line, in groups of eight from the start, up to the first group that holds a pixel that
// is not opaque; they return how many pixels they mapped (a multiple of eight). Compiled for
// AVX2: call them only after cpuFeatures() has found AVX2.
std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, const std::uint8_t* table) noexcept;
std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, ClampedLine line) noexcept;
std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, NarrowLine line) noexcept;

}  // namespace ardel::colour
