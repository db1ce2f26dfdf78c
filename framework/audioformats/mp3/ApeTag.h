#pragma once
// APEv2 tags, which some MP3 files carry at their end (before an ID3v1 tag): only their length
// is read, so that the audio stops where the tag begins.
#include <cstdint>

#include "framework/audioformats/FormatStreams.h"

namespace morvel::formats {

inline constexpr std::uint64_t kApeFooterBytes = 32;

// The bytes of the APEv2 tag whose footer ends at `end` (its header included when it has one),
// or 0 when there is none or it would reach before `floor`.
std::uint64_t apeTagLength(InputStream& stream, std::uint64_t floor, std::uint64_t end);

}  // namespace morvel::formats
