/*
 * Decodes the four header bytes of an MPEG audio frame into its properties and byte length, and
 * recognises first frames that carry encoder information instead of audio. parseVbrHeader relies
 * on a header filled by a successful parse, because the side information size and the CRC flag
 * decide where it looks.
 */
#include "framework/audioformats/mp3/Mp3Frame.h"

#include <cstring>

namespace morvel::formats::mp3 {

namespace {

// kbit/s by bit-rate index; index 0 is free format and 15 is refused before the lookup.
// clang-format off
constexpr std::int32_t kBitratesMpeg1[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // Layer III
};
// The first row serves Layer I; Layers II and III share the second.
constexpr std::int32_t kBitratesMpeg2[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // Layers II and III
};
// clang-format on
constexpr std::int32_t kSampleRatesMpeg1[3] = {44100, 48000, 32000};

}  // namespace

bool FrameHeader::parse(const std::uint8_t* b) noexcept {
    if (b[0] != 0xFF || b[1] < 0xE0)
        return false;
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    // Refusing these values first keeps the table lookups below in range and the layer between 1
    // and 3. No field has been written yet, so a failed parse leaves the old contents.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    layer = 4 - layerBits;
    const int shift = version == 1 ? 0 : version == 2 ? 1 : 2;
    // Each step down in version halves the rate: 44100 becomes 22050 for MPEG-2 and 11025 for
    // MPEG-2.5.
    sampleRate = kSampleRatesMpeg1[rateIndex] >> shift;
    bitrate = version == 1 ? kBitratesMpeg1[layer - 1][bitrateIndex] : kBitratesMpeg2[layer == 1 ? 0 : 1][bitrateIndex];
    channels = (b[3] >> 6) == 3 ? 1 : 2;
    padding = (b[2] & 2) != 0;
    crc = (b[1] & 1) == 0;
    samplesPerFrame = layer == 1 ? 384 : (layer == 3 && version != 1) ? 576 : 1152;
    if (layer == 3)
        sideInfoBytes = version == 1 ? (channels == 2 ? 32 : 17) : (channels == 2 ? 17 : 9);
    else
        sideInfoBytes = 0;

    const int pad = padding ? 1 : 0;
    if (bitrate == 0)
        frameBytes = 0;
    else if (layer == 1)
        frameBytes = (12000 * bitrate / sampleRate + pad) * 4;
    else if (layer == 3 && version != 1)
        frameBytes = 72000 * bitrate / sampleRate + pad;
    else
        frameBytes = 144000 * bitrate / sampleRate + pad;
    return true;
}

VbrInfo parseVbrHeader(const std::uint8_t* frame, std::size_t size, const FrameHeader& header) noexcept {
    VbrInfo info;
    bool xing = false;
    if (header.layer == 3) {
        // The tag sits where the main data would begin: at 4 + 32 = 36 for MPEG-1 stereo without a
        // CRC.
        const std::size_t t = 4 + (header.crc ? 2 : 0) + std::size_t(header.sideInfoBytes);
        if (t + 8 <= size && (std::memcmp(frame + t, "Xing", 4) == 0 || std::memcmp(frame + t, "Info", 4) == 0)) {
            xing = info.found = true;
            const std::uint8_t flags = frame[t + 7];
            // Each optional field present pushes the LAME part back; with all four it starts at t
            // + 120.
            std::size_t lame = t + 8;
            lame += (flags & 1) ? 4 : 0;    // frame count
            lame += (flags & 2) ? 4 : 0;    // byte count
            lame += (flags & 4) ? 100 : 0;  // table of contents
            lame += (flags & 8) ? 4 : 0;    // quality
            if (lame + 24 <= size &&
                (std::memcmp(frame + lame, "LAME", 4) == 0 || std::memcmp(frame + lame, "Lavf", 4) == 0 ||
                 std::memcmp(frame + lame, "Lavc", 4) == 0)) {
                // Two 12-bit numbers share three bytes: 24 04 51 gives a delay of 576 and a
                // padding of 1105.
                info.encoderDelay = frame[lame + 21] * 16 + (frame[lame + 22] >> 4);
                info.encoderPadding = (frame[lame + 22] & 15) * 256 + frame[lame + 23];
                info.hasLameTag = true;
            }
        }
    }
    if (!xing && size >= 54 && std::memcmp(frame + 36, "VBRI", 4) == 0)
        info.found = true;
    return info;
}

}  // namespace morvel::formats::mp3
