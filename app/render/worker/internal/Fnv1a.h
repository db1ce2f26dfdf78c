#pragma once
// The 64-bit FNV-1a of the frame keys, from the project's start value, one byte at a time;
// numbers hashed as their bytes, lowest first.
#include <bit>
#include <cstdint>
#include <string_view>

namespace ardel::detail {

class Fnv1a {
public:
    static constexpr std::uint64_t kStart = 0x14650FB0739D0383ull;
    static constexpr std::uint64_t kPrime = 0x100000001B3ull;

    // A hash continued from `state` (a value of an earlier one).
    constexpr explicit Fnv1a(std::uint64_t state = kStart) noexcept : h_(state) {}

    void bytes(std::string_view data) noexcept {
        for (const char c : data)
            byte(static_cast<unsigned char>(c));
    }
    void u64(std::uint64_t v) noexcept {
        for (int i = 0; i < 8; ++i, v >>= 8)
            byte(std::uint8_t(v));
    }
    void u32(std::uint32_t v) noexcept {
        for (int i = 0; i < 4; ++i, v >>= 8)
            byte(std::uint8_t(v));
    }
    void f32(float v) noexcept { u32(std::bit_cast<std::uint32_t>(v)); }
    std::uint64_t value() const noexcept { return h_; }

private:
    void byte(std::uint8_t b) noexcept { h_ = (h_ ^ b) * kPrime; }

    std::uint64_t h_;
};

}  // namespace ardel::detail
