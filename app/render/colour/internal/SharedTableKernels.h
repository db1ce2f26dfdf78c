#pragma once
// The opaque pixels of a row through one byte table shared by red, green and blue: the case of
// "Brightness & Contrast", of master-only "RGB Curves" and of an even grade. The AVX2 kernel
// looks eight pixels up at once; the tests hold it to the portable rule's bytes.
#include <cstddef>
#include <cstdint>

namespace ardel::colour {

// Maps the red, green and blue bytes of `pixels` (premultiplied ARGB words) through `table`, in
// groups of eight from the start, up to the first group that holds a pixel that is not opaque;
// returns how many pixels it mapped (a multiple of eight). Compiled for AVX2: call it only after
// cpuFeatures() has found AVX2.
std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, const std::uint8_t* table) noexcept;

}  // namespace ardel::colour
