#pragma once
// The front of a FLAC stream: an optional ID3v2 tag, the "fLaC" marker and the metadata blocks,
// read into the stream parameters, the seek table and the file's metadata (Vorbis comments and
// the RIFF chunks that APPLICATION "riff" blocks carry).
#include <array>
#include <cstdint>
#include <vector>

#include "framework/audioformats/AudioMetadata.h"
#include "framework/audioformats/FormatStreams.h"
#include "framework/core/Result.h"

namespace morvel::formats::flac {

// Seek points beyond this many are dropped (a table this long already places one every few
// milliseconds of a long recording).
inline constexpr std::size_t kMaxSeekPoints = 1 << 20;

struct StreamInfo {
    std::uint32_t minBlockSize = 0, maxBlockSize = 0;
    std::uint32_t minFrameSize = 0, maxFrameSize = 0;  // 0: not known
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint64_t totalSamples = 0;  // 0: not known
    std::array<std::uint8_t, 16> md5{};

    // The block size of every frame but the last, when the stream promises one.
    std::uint32_t fixedBlockSize() const noexcept { return minBlockSize == maxBlockSize ? maxBlockSize : 0; }
};

struct SeekPoint {
    std::uint64_t sampleNumber = 0;
    std::uint64_t streamOffset = 0;  // bytes from the first frame
    std::uint16_t sampleCount = 0;
};

struct Header {
    StreamInfo info;
    std::vector<SeekPoint> seekPoints;  // placeholders dropped, in file order
    AudioMetadata metadata;
    std::uint64_t audioOffset = 0;  // the stream position of the first frame
};

// The bytes an ID3v2 tag takes, from its 10-byte header: the header, the 28-bit syncsafe size,
// and the footer when flagged.
constexpr std::uint64_t id3TagBytes(const std::uint8_t* header) noexcept {
    const std::uint64_t size = std::uint64_t(header[6] & 0x7F) << 21 | std::uint64_t(header[7] & 0x7F) << 14 |
                               std::uint64_t(header[8] & 0x7F) << 7 | std::uint64_t(header[9] & 0x7F);
    return 10 + size + ((header[5] & 0x10) != 0 ? 10 : 0);
}

// From the stream's current position up to the first frame, where it leaves the stream.
Result<Header> readHeader(InputStream& stream);

}  // namespace morvel::formats::flac
