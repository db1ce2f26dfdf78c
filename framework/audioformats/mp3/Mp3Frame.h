#pragma once
// MPEG audio frames (Layers I to III of MPEG-1, MPEG-2 and MPEG-2.5): the 4-byte frame header,
// the Xing/Info and VBRI headers that a first frame may carry instead of audio, and the LAME
// tag's encoder delay and padding.
#include <cstddef>
#include <cstdint>

namespace morvel::formats::mp3 {

struct FrameHeader {
    std::int32_t version = 0;  // 1 for MPEG-1, 2 for MPEG-2, 25 for MPEG-2.5
    std::int32_t layer = 0;    // 1, 2 or 3
    std::int32_t bitrate = 0;  // kbit/s; 0 for free format
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;  // 1 for the mono channel mode, else 2
    bool padding = false;
    bool crc = false;             // a 16-bit CRC follows the header
    std::int32_t frameBytes = 0;  // the whole frame; 0 for free format
    std::int32_t samplesPerFrame = 0;
    std::int32_t sideInfoBytes = 0;  // Layer III only

    // True when the four bytes are a valid header; fills the fields.
    bool parse(const std::uint8_t* bytes) noexcept;
    // Same version, layer, sample rate and channel count: a frame of the same stream.
    bool sameStream(const FrameHeader& other) const noexcept {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate &&
               channels == other.channels;
    }
};

struct VbrInfo {
    bool found = false;  // a Xing, Info or VBRI header: the frame carries no audio
    bool hasLameTag = false;
    std::int32_t encoderDelay = 0;
    std::int32_t encoderPadding = 0;
};

// The VBR header and LAME tag of a first frame of `size` bytes.
VbrInfo parseVbrHeader(const std::uint8_t* frame, std::size_t size, const FrameHeader& header) noexcept;

}  // namespace morvel::formats::mp3
