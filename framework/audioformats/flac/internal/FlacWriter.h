#pragma once
// Writes a FLAC stream: "fLaC", a STREAMINFO block completed at the end (so the stream must be
// seekable), the metadata as a VORBIS_COMMENT block and one APPLICATION "riff" block per RIFF
// chunk (loops, sampler data, cues), then one frame per block of samples. Buffers, plans and the
// frame's bits are reused: steady writing allocates nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/audioformats/AudioFormatWriter.h"
#include "framework/audioformats/FormatStreams.h"
#include "framework/audioformats/flac/internal/FlacBitWriter.h"
#include "framework/audioformats/flac/internal/FlacSubframeEncoder.h"
#include "framework/core/Md5.h"

namespace morvel {

class FlacWriter : public AudioFormatWriter {
public:
    static constexpr const char* kVendor = "Morvel FLAC encoder";
    static constexpr int kDefaultLevel = 5;
    static constexpr int kMaxLevel = 8;
    static constexpr int kMaxChannels = 8;
    static constexpr double kMaxSampleRate = 1048576.0;              // exclusive: STREAMINFO holds 20 bits
    static constexpr std::uint32_t kMaxBlockBytes = (1u << 24) - 1;  // a metadata block's length field

    // Sets `failed` for settings FLAC cannot store, metadata too large for its block, or a failed
    // header write.
    FlacWriter(std::unique_ptr<formats::OutputStream> stream, const WriterOptions& options);
    ~FlacWriter() override;

    // Samples with the value in the high bits of 32; a null channel is silence.
    bool writePlanarInt(const std::int32_t* const* channels, std::size_t numFrames) override;
    // Encodes what is pending, then completes STREAMINFO.
    bool finalize() override;

    // The encoder settings of a quality index (negative: the default level; above 8: 8).
    static formats::flac::EncoderSettings settingsFor(int quality);

private:
    bool writeHeader();
    bool encodeFrame(std::uint32_t samples);
    void writeFrameHeader(std::uint32_t samples, std::uint32_t assignment);
    void updateMd5(std::uint32_t samples);

    std::unique_ptr<formats::OutputStream> stream_;
    formats::flac::SubframeEncoder encoder_;
    std::uint32_t bits_ = 16;
    std::uint32_t channels_ = 0;
    std::uint32_t blockSize_ = 0;

    std::array<std::vector<std::int64_t>, kMaxChannels> pending_;
    std::uint32_t pendingCount_ = 0;
    std::vector<std::int64_t> mid_, side_;
    std::vector<formats::flac::SubframePlan> plans_;  // the channels, then mid and side
    formats::BitWriter frame_;

    std::uint64_t frameNumber_ = 0;
    std::uint32_t smallestFrame_ = 0xFFFFFFFF, largestFrame_ = 0;
    std::uint64_t streamInfoOffset_ = 8;
    Md5 md5_;
    std::vector<std::uint8_t> md5Bytes_;
};

}  // namespace morvel
