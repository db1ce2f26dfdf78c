/*
 * Decides from a stream's first bytes whether it holds MPEG audio, and opens accepted streams.
 * canRead steps over one leading ID3 tag and scans for a plausible frame header; createReader
 * passes ownership of the stream to Mp3Reader::open.
 */
#include "framework/audioformats/mp3/Mp3Format.h"

#include <cstring>

namespace morvel {

namespace {
constexpr std::size_t kScanPositions = 2048;
}

bool Mp3Format::canRead(const std::uint8_t* header, std::size_t size) const {
    std::size_t start = 0;
    if (size >= 10 && std::memcmp(header, "ID3", 3) == 0) {
        std::uint64_t tag = std::uint64_t(header[6] & 0x7F) << 21 | std::uint64_t(header[7] & 0x7F) << 14 |
                            std::uint64_t(header[8] & 0x7F) << 7 | std::uint64_t(header[9] & 0x7F);
        if ((header[5] & 0x10) != 0)
            tag += 10;
        // The value in tag leaves out the 10-byte tag header, so 14 stands for that header plus
        // the four bytes the comparison below reads.
        if (size < tag + 14)
            return true;  // the tag fills the sniffed bytes
        start = std::size_t(tag) + 10;
        if (std::memcmp(header + start, "fLaC", 4) == 0)
            return false;  // FLAC with an ID3 tag in front
    }
    if (size < start + 4)
        return false;
    for (std::size_t i = 0; i < kScanPositions; ++i) {
        const std::size_t pos = start + i;
        if (pos + (i == 0 ? 4 : 5) > size)
            break;
        formats::mp3::FrameHeader first;
        if (header[pos] != 0xFF || !first.parse(header + pos) || first.frameBytes == 0)
            continue;
        const std::size_t next = pos + std::size_t(first.frameBytes);
        if (next + 4 > size)
            return i == 0;  // only a header at the very start may stand alone
        // A chance sync pattern seldom has a matching header exactly one frame length later, so
        // agreement here settles it.
        formats::mp3::FrameHeader second;
        if (second.parse(header + next) && second.sameStream(first))
            return true;
    }
    return false;
}

AudioReaderResult Mp3Format::createReader(std::unique_ptr<formats::InputStream> stream) const {
    return formats::upcast<AudioFormatReader>(Mp3Reader::open(std::move(stream)));
}

}  // namespace morvel
