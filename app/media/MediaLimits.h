#pragma once
// The limits of the media pool in one place: what is decoded into memory and what is streamed,
// what a sound file's header may claim, the streaming budget and the thumbnail slots.
#include <cstdint>

#include "framework/audioformats/AudioFormatReader.h"

namespace ardel::media {

// Streamed sound is cut into chunks of 2^16 frames; waveforms keep one minimum and one maximum
// per 2^8 frames. Chunk starts are therefore whole waveform blocks.
inline constexpr int kChunkShift = 16;
inline constexpr std::uint64_t kChunkFrames = std::uint64_t(1) << kChunkShift;
inline constexpr int kPeakShift = 8;
inline constexpr std::uint64_t kPeakFrames = std::uint64_t(1) << kPeakShift;

// Sound longer than this many seconds is streamed (the pool's default threshold).
inline constexpr double kDefaultStreamThreshold = 120.0;
// Sound with more frames than this is streamed whatever the threshold and the rate say (120 s
// at 192 kHz), so a damaged rate cannot make the memory path hold gigabytes.
inline constexpr std::uint64_t kMaxMemoryFrames = 120 * 192000;
// A length claimed past this (about 198 hours at 48 kHz) is refused as damage.
inline constexpr std::uint64_t kMaxFrames = morvel::AudioFormatReader::kMaxLengthInSamples;

// Chunks resident over all streams: 96 at start (48 MiB of samples), never below 2.
inline constexpr std::uint64_t kDefaultChunkBudget = 96;
inline constexpr std::uint64_t kMinChunkBudget = 2;
// An evicted chunk stays readable this long for whoever fetched its pointer before.
inline constexpr double kRetireSeconds = 2.0;
// The stream loader wakes on a request or after this long.
inline constexpr int kLoaderPollMilliseconds = 5;

inline constexpr int kDecodeWorkers = 2;
inline constexpr int kThumbnailWorkers = 1;
// Thumbnail slots are half seconds; a pending slot borrows the nearest cached one within 39.
inline constexpr double kThumbnailSlotSeconds = 0.5;
inline constexpr int kNearestSlotSearch = 39;
// Readers the thumbnail worker keeps open between jobs; one more empties the cache.
inline constexpr std::size_t kMaxThumbnailReaders = 16;
// The rate of a picture sequence whose record has none.
inline constexpr double kDefaultSequenceFps = 30.0;

}  // namespace ardel::media
