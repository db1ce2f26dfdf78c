#pragma once
// The entropy-coded-data bit reader of the JPEG decoder. Bits come from the top of a 32-bit
// buffer; when a read needs more than are held (a Huffman decode: fewer than 16), whole bytes
// are appended until more than 24 are held. FF 00 (or FF as the last byte) gives FF; FF before
// any other byte is a marker: the position stays on it and zeros follow, as they do past the
// end, so damaged or cut data decodes without an error.
#include <cstdint>

#include "framework/imageformats/JpegDecoder.h"

namespace morvel::jpeg {

struct BitReader {
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t pos;
    std::uint32_t buffer = 0;
    std::int32_t count = 0;
    bool hitMarker = false;

    void fill() {
        while (count <= 24) {
            std::uint32_t byte = 0;
            if (!hitMarker && pos < size) {
                const std::uint8_t b = data[pos];
                if (b != 0xFF) {
                    byte = b;
                    pos += 1;
                } else if (pos + 1 >= size || data[pos + 1] == 0) {
                    byte = 0xFF;
                    pos += 2;
                } else {
                    hitMarker = true;
                }
            }
            buffer |= byte << (24 - count);
            count += 8;
        }
    }

    // n from 0 to 16.
    std::uint32_t bits(int n) {
        if (n == 0)
            return 0;
        if (count < n)
            fill();
        const std::uint32_t v = buffer >> (32 - n);
        buffer <<= n;
        count -= n;
        return v;
    }

    // RECEIVE and EXTEND of T.81 F.2.2.1.
    std::int32_t receiveExtend(int s) {
        const std::int32_t v = std::int32_t(bits(s));
        return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
    }

    int decodeHuff(const HuffTable& t) {
        if (count < 16)
            fill();
        const std::uint32_t index = buffer >> (32 - kLookupBits);
        if (const int length = t.lookLen[index]) {
            buffer <<= length;
            count -= length;
            return t.lookSym[index];
        }
        for (int length = 1; length <= 16; ++length) {
            const std::int32_t code = std::int32_t(buffer >> (32 - length));
            if (code <= t.maxCode[length]) {
                buffer <<= length;
                count -= length;
                return t.values[(t.valPtr[length] + code - t.minCode[length]) & 0xFF];
            }
        }
        buffer <<= 16;
        count -= 16;
        return 0;
    }

    void load(const Decoder& d) {
        data = d.data, size = d.size, pos = d.pos;
        buffer = d.bitBuffer, count = d.bitCount, hitMarker = d.hitMarker;
    }
    void store(Decoder& d) const {
        d.pos = pos, d.bitBuffer = buffer, d.bitCount = count, d.hitMarker = hitMarker;
    }
};

}  // namespace morvel::jpeg
