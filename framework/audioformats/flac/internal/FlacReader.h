#pragma once
// Reads a FLAC stream from any start sample: frames are found in an in-memory window of the
// stream, decoded one at a time and the current one kept; far jumps seek through the seek table
// and an interpolation search, near ones decode forward. A damaged frame is skipped by finding
// the next frame header. Neither the frames' CRC-16 nor the STREAMINFO MD5 is checked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/audioformats/AudioFormatReader.h"
#include "framework/audioformats/FormatStreams.h"
#include "framework/audioformats/flac/internal/FlacFrameDecoder.h"
#include "framework/audioformats/flac/internal/FlacHeader.h"
#include "framework/core/Result.h"

namespace morvel {

class FlacReader : public AudioFormatReader {
public:
    static constexpr std::size_t kMinWindowBytes = 262144;
    static constexpr std::size_t kMaxFirstAsk = 8388608;  // the first ask of the window for a frame
    static constexpr int kMaxAskDoublings = 6;            // for a frame longer than the ask
    static constexpr int kMaxAttempts = 4096;             // frames tried by one decodeNext
    static constexpr std::size_t kSearchWindowBytes = 65536;
    static constexpr std::uint64_t kSearchWithoutLength =
        1 << 20;  // how far a resync looks in a stream of unknown length
    static constexpr int kMaxProbes = 40;

    // Reads the header and takes the stream; a stream whose STREAMINFO gives no total is
    // decoded once through to count its samples.
    static Result<std::unique_ptr<FlacReader>> open(std::unique_ptr<formats::InputStream> stream);

    // The stream's samples in the high bits of 32.
    std::size_t readPlanarInt(std::int32_t* const* dest, std::uint64_t startFrame, std::size_t numFrames) override;

    // Positions the next decode at the frame that holds `sample`, or one before it.
    void seekTo(std::uint64_t sample);
    // Decodes the next frame into the current one; false when none with a sample to deliver came.
    bool decodeNext();

    struct FoundFrame {
        std::uint64_t offset;
        std::uint64_t firstSample;
    };
    // The first frame header in [start, limit).
    std::optional<FoundFrame> findFrameFrom(std::uint64_t start, std::uint64_t limit);

private:
    FlacReader(std::unique_ptr<formats::InputStream> stream, formats::flac::Header header);

    // Makes [offset, offset + size) present in the window as far as the stream has it; the
    // bytes available from offset, at most size.
    std::size_t load(std::uint64_t offset, std::size_t size);
    const std::uint8_t* windowAt(std::uint64_t offset) const { return window_.data() + (offset - windowStart_); }
    void deliver(std::int32_t* const* dest, std::uint64_t startFrame, std::size_t numFrames, std::size_t& delivered);
    void scanTotalSamples();
    void rewind();
    std::uint64_t firstSampleOf(const formats::flac::FrameHeader& header) const;

    std::unique_ptr<formats::InputStream> stream_;
    formats::flac::Header header_;
    formats::flac::FrameDecoder decoder_;

    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowCount_ = 0;
    std::int64_t streamLength_ = -1;
    std::size_t windowSize_ = 0;

    std::uint64_t frameStart_ = 0;
    std::size_t frameSamples_ = 0;
    std::vector<std::int32_t> frame_[formats::flac::kMaxChannels];  // right-aligned
    unsigned frameShift_ = 0;                                       // to the high bits of 32

    std::uint64_t nextOffset_ = 0;
    std::uint64_t nextSample_ = 0;
    bool atEnd_ = false;
    bool positionFromHeader_ = true;
};

}  // namespace morvel
