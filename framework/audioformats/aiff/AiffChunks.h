#pragma once
// The chunks of AIFF and AIFC files beside the samples: markers ("MARK"), the instrument
// ("INST") with its sustain and release loops, the text chunks "NAME", "AUTH", "(c) " and
// "ANNO", to and from AudioMetadata; and the 80-bit extended sample rate. All numbers are
// big-endian.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audioformats/AudioMetadata.h"

namespace morvel::formats::aiff {

struct Marker {
    std::uint16_t id = 0;
    std::uint32_t position = 0;  // frames
    std::string name;
};

// The markers of a MARK body, as many as lie whole inside it (a name may be cut at the end).
std::vector<Marker> parseMarkers(std::span<const std::uint8_t> body);
// The instrument block of an INST body (at least 20 bytes), and a loop point for each loop
// whose markers exist in that order.
void parseInstrument(std::span<const std::uint8_t> body, const std::vector<Marker>& markers, AudioMetadata& metadata);
// A text chunk's value (trailing zero and space bytes dropped) under its key; other
// identifiers are ignored.
void parseText(std::string_view id, std::span<const std::uint8_t> body, AudioMetadata& metadata);
// MARK, INST and the text chunks for the metadata; the first two loop points become the
// sustain and release loops, with markers of their own after the cue points'.
std::vector<std::uint8_t> buildChunks(const AudioMetadata& metadata);
// Appends the identifier, the body's size, the body and a pad byte when the size is odd.
void putChunk(std::vector<std::uint8_t>& out, std::string_view id, std::span<const std::uint8_t> body);

// The 80-bit extended rate at p: 0 for a zero exponent and mantissa, infinity for the highest
// exponent.
double readExtended(const std::uint8_t* p);
// Ten bytes; 0 gives zeros. The value must be finite.
void appendExtended(std::vector<std::uint8_t>& out, double value);

}  // namespace morvel::formats::aiff
