#pragma once
// Writes planar float audio as Ogg Vorbis: the encoder's packets framed into pages one packet
// behind, so that the last one can carry the end-of-stream flag, and at the end the first page
// rewritten in place with the measured average bit rate.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/audioformats/AudioFormatWriter.h"
#include "framework/audioformats/FormatStreams.h"
#include "framework/audioformats/vorbis/OggPageWriter.h"
#include "framework/audioformats/vorbis/VorbisEncoder.h"

namespace morvel {

class OggVorbisWriter : public AudioFormatWriter {
public:
    static constexpr int kMinRate = 8000;
    static constexpr int kMaxRate = 192000;
    static constexpr std::uint64_t kPageTarget = 4096;
    static constexpr const char* kVendor = "Morvel Vorbis encoder";

    // Sets `failed` for a refused configuration or a failed header page.
    OggVorbisWriter(std::unique_ptr<formats::OutputStream> stream, const WriterOptions& options);
    ~OggVorbisWriter() override;

    bool writePlanarFloat(const float* const* channels, std::size_t numFrames) override;
    bool finalize() override;

    std::uint32_t serial() const noexcept { return serial_; }
    // The nominal bit rate field for a measured rate: bit/s rounded to the nearest, and no more
    // than the signed 32-bit field holds, which a very short file can measure past.
    static std::int32_t nominalBitrateField(double bitsPerSecond);

private:
    bool drain(bool final);

    std::unique_ptr<formats::OutputStream> stream_;
    std::unique_ptr<formats::vorbis::Encoder> encoder_;
    std::unique_ptr<formats::ogg::PageWriter> pages_;
    formats::vorbis::EncodedPacket held_;
    bool hasHeld_ = false;
    std::uint32_t rate_ = 0;
    std::uint64_t dataStart_ = 0;
    std::uint64_t headerBytes_ = 0;
    std::uint32_t serial_ = 0;
    std::uint32_t audioPackets_ = 0;
    std::vector<int> order_;  // Vorbis channel v takes input channel order_[v]
    std::vector<const float*> reordered_;
};

}  // namespace morvel
