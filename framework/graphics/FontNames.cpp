#include "framework/graphics/FontNames.h"

namespace morvel::detail {

namespace {

// UTF-8 of any value up to 0x1FFFFF in one to four bytes; names are copied as the file spells
// them, so unpaired surrogates are kept rather than replaced.
void appendCodeUnit(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | ((c >> 18) & 0x07));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

int nameRecordRank(uint16_t platform, uint16_t encoding, uint16_t language) {
    if (platform == 3)
        return language == 0x0409 ? 3 : 2;
    if (platform == 0)
        return 2;
    if (platform == 1 && encoding == 0)
        return 1;
    return 0;
}

std::string decodeNameString(uint16_t platform, const FontBytes& bytes, uint64_t offset, uint64_t length) {
    std::string out;
    if (platform == 1) {
        out.reserve(length);
        for (uint64_t i = 0; i < length; ++i)
            out += char(bytes.u8(offset + i) & 0x7F);
        return out;
    }
    out.reserve(length);
    uint64_t i = 0;
    while (i + 2 <= length) {
        uint32_t unit = bytes.u16(offset + i);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 <= length) {
            const uint32_t low = bytes.u16(offset + i);
            i += 2;
            unit = (unit - 0xD800) * 1024 + low - 0xDC00 + 0x10000;
        }
        appendCodeUnit(out, unit);
    }
    return out;
}

}  // namespace morvel::detail
