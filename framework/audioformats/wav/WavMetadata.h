#pragma once
// The metadata chunks of RIFF WAVE files, to and from AudioMetadata: Broadcast Wave "bext",
// "LIST" INFO tags and "adtl" cue labels, sampler "smpl" loops, instrument "inst", cue points
// "cue " and the wavetable marker "clm ". The WAV reader and writer use them, and so do formats
// that carry RIFF chunks. All numbers in the chunks are little-endian.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/audioformats/AudioMetadata.h"

namespace morvel::formats::wav {

// Adds what one chunk holds to the metadata; unknown chunks, and known ones that are too short,
// change nothing. `id` is the chunk's four-byte identifier. The sample rate (0 while unknown)
// is accepted for symmetry with buildChunks; no chunk's reading depends on it.
void parseChunk(std::string_view id, std::span<const std::uint8_t> body, double sampleRate, AudioMetadata& metadata);

// Zero or more complete chunks, in the order bext, LIST INFO, smpl, inst, cue, LIST adtl, clm.
std::vector<std::uint8_t> buildChunks(const AudioMetadata& metadata, double sampleRate);

// Appends the identifier, the body's size, the body and a pad byte when the size is odd.
void putChunk(std::vector<std::uint8_t>& out, std::string_view id, std::span<const std::uint8_t> body);

}  // namespace morvel::formats::wav
