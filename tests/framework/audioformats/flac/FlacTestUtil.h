#pragma once
// Helpers of the FLAC tests: test signals, our writer into memory, the flac and metaflac tools
// as the reference, and crafted frames.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/audioformats/AudioFormatReader.h"
#include "framework/audioformats/AudioMetadata.h"
#include "framework/audioformats/FormatStreams.h"
#include "framework/audioformats/flac/internal/FlacBitWriter.h"
#include "framework/audioformats/flac/internal/FlacHeader.h"
#include "tests/framework/audioformats/AudioTestUtil.h"

namespace ardel::test::flac {

using audio::Bytes;

// Interleaved right-aligned samples of one stream.
struct Pcm {
    int channels = 2;
    int bits = 16;
    int rate = 44100;
    std::vector<std::int32_t> samples;

    size_t frames() const { return samples.size() / size_t(channels); }
};

// Music-like test material: tones under slow envelopes with noise, correlated channels, a
// stretch of digital silence and a square burst, so every subframe kind occurs.
Pcm testSignal(int channels, int bits, size_t frames, int rate = 44100, std::uint32_t seed = 1);

// Raw little-endian signed samples of (bits + 7) / 8 bytes, as flac reads and writes them.
Bytes rawBytes(const Pcm& pcm);

// Our writer's file in memory.
Bytes writeFlac(const Pcm& pcm, int quality = -1, const morvel::AudioMetadata& metadata = {});

using audio::MemoryOutputStream;

// flac's encoding of the samples with the given command-line options (level, seek table).
Bytes encodeWithFlacTool(const Pcm& pcm, const std::vector<std::string>& options);
// flac -d as raw little-endian signed samples; empty when it refuses.
Bytes decodeWithFlacTool(const Bytes& file);
// flac -t: exit status 0 and its output.
bool testWithFlacTool(const Bytes& file, std::string* output = nullptr);
// metaflac's listing, or another command, on the file.
std::string metaflac(const Bytes& file, const std::vector<std::string>& args);

// Every sample through our reader, right-aligned, interleaved.
std::vector<std::int32_t> readAllRightAligned(morvel::AudioFormatReader& reader);
std::unique_ptr<morvel::AudioFormatReader> openFlac(const Bytes& file);

// STREAMINFO as our header reader sees it.
morvel::formats::flac::StreamInfo streamInfoOf(const Bytes& file);

// A crafted frame: header fields in, CRC-8 and CRC-16 filled in.
struct FrameSpec {
    std::uint32_t blockCode = 6;  // 6: 8-bit size follows
    std::uint32_t blockSize = 16;
    std::uint32_t rateCode = 9;
    std::uint32_t assignment = 0;
    std::uint32_t sizeCode = 4;  // 16 bits
    std::uint64_t number = 0;
    bool variable = false;
};
// Header bytes up to and including the CRC-8.
Bytes frameHeader(const FrameSpec& spec);
// Pads to a byte and appends the CRC-16 of everything written.
Bytes closeFrame(morvel::formats::BitWriter& w);
// The header, then whatever `body` writes, padded to a byte and closed with its CRC-16.
template <typename Body>
Bytes frame(const FrameSpec& spec, Body body) {
    morvel::formats::BitWriter w;
    for (std::uint8_t b : frameHeader(spec))
        w.write(b, 8);
    body(w);
    return closeFrame(w);
}
// "fLaC" and a STREAMINFO block (the last one unless more follow).
Bytes streamHeader(const morvel::formats::flac::StreamInfo& info, bool last = true);
morvel::formats::flac::StreamInfo info(std::uint32_t channels, std::uint32_t bits, std::uint32_t blockSize = 16,
                                       std::uint64_t total = 0);
// A metadata block: type, last flag, 24-bit length, body.
Bytes metadataBlock(std::uint8_t type, bool last, const Bytes& body);

}  // namespace ardel::test::flac
