#pragma once
// MPEG audio streams (Layers I to III of MPEG-1, MPEG-2 and MPEG-2.5) with their ID3 and APE
// tags, decoded to planar floats with sample-accurate random access. minimp3 decodes the
// frames; around it the reader finds the first frame, skips a Xing/Info/VBRI frame, trims the
// LAME tag's encoder delay and padding, indexes every frame and seeks with a pre-roll. MP3
// cannot be written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/audioformats/AudioFormat.h"
#include "framework/audioformats/mp3/Mp3Frame.h"
#include "framework/audioformats/mp3/Mp3FrameDecoder.h"

namespace morvel {

class Mp3Format : public AudioFormat {
public:
    std::string name() const override { return "MP3"; }
    std::vector<std::string> extensions() const override { return {"mp3", "mp2", "mp1", "mpga"}; }
    // Two consecutive frame headers of one stream (or one header when the next lies beyond the
    // bytes), after an ID3v2 tag; a tag larger than the bytes is enough on its own.
    bool canRead(const std::uint8_t* header, std::size_t size) const override;
    AudioReaderResult createReader(std::unique_ptr<formats::InputStream> stream) const override;
};

class Mp3Reader : public AudioFormatReader {
public:
    static constexpr int kMaxLeadingTags = 4;                // ID3v2 tags read one after another
    static constexpr std::uint64_t kWindowBytes = 65536;     // the read-ahead window's least size
    static constexpr std::uint64_t kFrameLoadBytes = 16384;  // bytes offered to the decoder per frame
    static constexpr std::uint64_t kSearchBytes = 2 << 20;   // how far a first frame is looked for
    static constexpr std::uint64_t kMaxResyncGap = 65536;    // damage the index may step over
    static constexpr std::uint64_t kPreRollFrames = 10;      // decoded and dropped before a target
    static constexpr std::uint64_t kSkimFrames = 16;         // nearer targets are decoded forward to
    static constexpr int kMaxDecodeAttempts = 64;            // per frame in unindexed mode
    static constexpr std::uint64_t kLameDecoderDelay = 529;  // added to a LAME tag's delay
    static constexpr std::uint64_t kUnknownEnd = ~std::uint64_t(0);

    // Fails only with "MP3: no stream", "MP3: no MPEG audio frames found" or "MP3: out of
    // memory"; damaged tags give less metadata.
    static Result<std::unique_ptr<Mp3Reader>> open(std::unique_ptr<formats::InputStream> stream);

    std::size_t readPlanarFloat(float* const* dest, std::uint64_t startFrame, std::size_t numFrames) override;
    // Repositions the decoder for trimmed sample `target`: with the index at the frame holding
    // it less the pre-roll, without it at the first frame.
    void seekTo(std::uint64_t target);

    // Every frame's position is known; false for free-format streams and empty indexes.
    bool isIndexed() const noexcept { return !frameOffsets_.empty(); }
    std::uint64_t audioEnd() const noexcept { return audioEnd_; }
    std::uint64_t firstFrameOffset() const noexcept { return firstFrameOffset_; }
    std::uint64_t skipSamples() const noexcept { return skipSamples_; }
    std::size_t indexedFrames() const noexcept { return frameOffsets_.size(); }
    // Times the decoder was repositioned (including the one at opening).
    std::uint64_t repositionCount() const noexcept { return repositions_; }

private:
    struct FoundFrame {
        std::uint64_t position = 0;
        formats::mp3::FrameHeader header;
    };

    Mp3Reader() = default;

    // Makes [offset, offset + n) readable from the window; the bytes available there.
    std::size_t load(std::uint64_t offset, std::size_t n);
    const std::uint8_t* windowAt(std::uint64_t offset) const { return window_.data() + (offset - windowStart_); }
    bool readHeaderBytes(std::uint64_t offset, std::uint8_t* out);
    std::optional<FoundFrame> findFirstFrame(std::uint64_t from);
    void buildIndex(std::uint64_t first);
    bool decodeNextFrame();
    // Trims and stores decoded samples (interleaved, `channels` wide; null for silence).
    void appendDecoded(const float* samples, int channels, std::size_t count, std::uint64_t untrimmedPosition);
    std::uint64_t decoderTrimmedPosition() const noexcept {
        return decodePosition_ > skipSamples_ ? decodePosition_ - skipSamples_ : 0;
    }
    void dropPending() noexcept { pendingHead_ = pendingCount_ = 0; }

    std::unique_ptr<formats::InputStream> stream_;
    formats::mp3::FrameDecoder decoder_;
    formats::mp3::FrameHeader header_;
    std::uint64_t firstFrameOffset_ = 0;
    std::uint64_t audioEnd_ = kUnknownEnd;
    std::uint64_t samplesPerFrame_ = 1152;
    std::uint64_t skipSamples_ = 0;
    std::vector<std::uint64_t> frameOffsets_;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0, windowLength_ = 0;
    std::uint64_t nextFrame_ = 0;   // indexed mode
    std::uint64_t nextOffset_ = 0;  // unindexed mode
    std::uint64_t decodePosition_ = 0;
    bool endOfStream_ = false;
    std::vector<std::vector<float>> pending_;
    std::size_t pendingHead_ = 0, pendingCount_ = 0;
    std::uint64_t pendingPosition_ = 0;
    std::vector<float> pcm_;
    std::uint64_t repositions_ = 0;
};

}  // namespace morvel
