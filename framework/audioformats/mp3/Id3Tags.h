#pragma once
// The ID3 tags around MPEG audio: ID3v2 (versions 2.2 to 2.4) at the start and ID3v1 / ID3v1.1
// at the end. The common text frames and the comment become metadata keys ("title", "artist",
// "album", "date", "genre", "tracknumber", "copyright", "encoder", "comment"); pictures,
// user-defined frames and everything else are passed over. Damaged tags give less metadata,
// never a failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/audioformats/AudioMetadata.h"
#include "framework/audioformats/FormatStreams.h"

namespace morvel::formats::mp3 {

// Tag bodies larger than this are skipped unread (their length still counts).
inline constexpr std::uint64_t kMaxId3v2Body = 0x4000000;
inline constexpr std::uint64_t kId3v1Bytes = 128;

// The total length of the ID3v2 tag at `offset` (10 + its size, plus 10 with a footer), or 0
// when there is none. The stream's position afterwards is unspecified.
std::uint64_t readId3v2(InputStream& stream, std::uint64_t offset, AudioMetadata& metadata);
// 128 when the stream ends with an ID3v1 tag, else 0. Keys already set are left alone.
std::uint64_t readId3v1(InputStream& stream, AudioMetadata& metadata);
// An ID3v2 text whose first byte names its encoding (0 ISO-8859-1, 1 UTF-16 with a byte-order
// mark, 2 UTF-16 big-endian, 3 UTF-8), as UTF-8 without trailing zeros and spaces.
std::string decodeText(const std::uint8_t* bytes, std::size_t size);

}  // namespace morvel::formats::mp3
