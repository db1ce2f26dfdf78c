#pragma once
// Unsigned integers read from byte buffers in a stated byte order, whatever the host's. The
// caller has checked that the bytes are there.
#include <cstdint>

namespace morvel {

constexpr std::uint32_t readLittleEndian16(const std::uint8_t* p) noexcept {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

constexpr std::uint32_t readLittleEndian32(const std::uint8_t* p) noexcept {
    return readLittleEndian16(p) | readLittleEndian16(p + 2) << 16;
}

constexpr std::uint32_t readBigEndian16(const std::uint8_t* p) noexcept {
    return std::uint32_t(p[0]) << 8 | p[1];
}

constexpr std::uint32_t readBigEndian32(const std::uint8_t* p) noexcept {
    return readBigEndian16(p) << 16 | readBigEndian16(p + 2);
}

}  // namespace morvel
