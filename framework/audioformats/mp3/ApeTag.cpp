#include "framework/audioformats/mp3/ApeTag.h"

#include <cstring>

#include "framework/core/ByteOrder.h"

namespace morvel::formats {

std::uint64_t apeTagLength(InputStream& stream, std::uint64_t floor, std::uint64_t end) {
    std::uint8_t footer[kApeFooterBytes];
    if (end < floor || end - floor < kApeFooterBytes || !stream.seek(end - kApeFooterBytes) ||
        !stream.readFully(footer, sizeof footer) || std::memcmp(footer, "APETAGEX", 8) != 0)
        return 0;
    // The size counts the items and the footer; bit 31 of the flags says a header precedes them.
    std::uint64_t length = readLittleEndian32(footer + 12);
    if ((readLittleEndian32(footer + 20) & 0x80000000u) != 0)
        length += kApeFooterBytes;
    return length <= end - floor ? length : 0;
}

}  // namespace morvel::formats
