#include "framework/audioformats/Crc.h"

#include <array>

namespace morvel::formats::crc {

namespace {

struct Tables {
    std::array<std::uint8_t, 256> crc8;
    // crc16[k][b]: the checksum of byte b followed by k zero bytes, so that eight bytes take
    // eight independent lookups instead of a chain of eight.
    std::array<std::array<std::uint16_t, 256>, 8> crc16;
    std::array<std::uint32_t, 256> crc32;
};

// Entry i: i in the top byte of a `width`-bit register, shifted out 8 times.
template <typename Word>
constexpr Word tableEntry(unsigned i, unsigned width, Word polynomial) {
    const Word top = Word(Word(1) << (width - 1));
    Word reg = Word(Word(i) << (width - 8));
    for (int bit = 0; bit < 8; ++bit)
        reg = Word((reg & top) != 0 ? Word(reg << 1) ^ polynomial : Word(reg << 1));
    return reg;
}

const Tables& tables() {
    static const Tables built = [] {
        Tables t{};
        for (unsigned i = 0; i < 256; ++i) {
            t.crc8[i] = tableEntry<std::uint8_t>(i, 8, 0x07);
            t.crc16[0][i] = tableEntry<std::uint16_t>(i, 16, 0x8005);
            t.crc32[i] = tableEntry<std::uint32_t>(i, 32, 0x04C11DB7);
        }
        for (unsigned k = 1; k < 8; ++k)
            for (unsigned i = 0; i < 256; ++i) {
                const std::uint16_t before = t.crc16[k - 1][i];
                t.crc16[k][i] = std::uint16_t((before << 8) ^ t.crc16[0][before >> 8]);
            }
        return t;
    }();
    return built;
}

}  // namespace

std::uint8_t crc8(const std::uint8_t* data, std::size_t size, std::uint8_t crc) noexcept {
    const auto& table = tables().crc8;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[crc ^ data[i]];
    return crc;
}

std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc) noexcept {
    const auto& t = tables().crc16;
    std::size_t i = 0;
    // The running value enters through the first two bytes; each byte then contributes its
    // checksum as if followed by the zeros standing for the bytes after it.
    for (; i + 8 <= size; i += 8) {
        const std::uint8_t* d = data + i;
        crc = std::uint16_t(t[7][(crc >> 8) ^ d[0]] ^ t[6][(crc & 0xFF) ^ d[1]] ^ t[5][d[2]] ^ t[4][d[3]] ^ t[3][d[4]] ^
                            t[2][d[5]] ^ t[1][d[6]] ^ t[0][d[7]]);
    }
    for (; i < size; ++i)
        crc = std::uint16_t((crc << 8) ^ t[0][(crc >> 8) ^ data[i]]);
    return crc;
}

std::uint32_t oggCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) noexcept {
    const auto& table = tables().crc32;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc >> 24) ^ data[i]] ^ (crc << 8);
    return crc;
}

}  // namespace morvel::formats::crc
