#pragma once
// Decodes an Ogg Vorbis stream to planar floats from any start frame. Decoded packets become
// one timeline through the granule positions, a page's samples held until its own: the first
// one trims the samples that lie before the stream's start, the last one the end, after a seek
// the next one places what was decoded (never the last one, which the end trim moves), and after
// lost pages one leaves their time silent. A near target is reached by decoding forward, a far
// one by a bisection over the file's pages; a stream that cannot tell its length restarts from
// its first audio page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/audioformats/AudioFormatReader.h"
#include "framework/audioformats/FormatStreams.h"
#include "framework/audioformats/vorbis/OggPacketReader.h"
#include "framework/audioformats/vorbis/VorbisDecoder.h"
#include "framework/audioformats/vorbis/VorbisSetup.h"
#include "framework/core/Result.h"

namespace morvel {

class OggVorbisReader : public AudioFormatReader {
public:
    // Reads the three headers of the first Vorbis stream at the stream's position and takes the
    // stream.
    static Result<std::unique_ptr<OggVorbisReader>> open(std::unique_ptr<formats::InputStream> stream);
    ~OggVorbisReader() override;

    std::size_t readPlanarFloat(float* const* dest, std::uint64_t startFrame, std::size_t numFrames) override;

    std::uint32_t serial() const noexcept { return packets_->serial(); }
    std::uint64_t firstAudioPage() const noexcept { return firstAudioPage_; }
    const formats::vorbis::Setup& setup() const noexcept { return *setup_; }

private:
    OggVorbisReader(std::unique_ptr<formats::InputStream> stream, std::unique_ptr<formats::vorbis::Setup> setup,
                    std::unique_ptr<formats::ogg::PacketReader> packets);

    // The frames from startFrame on, `done` counting those delivered.
    void read(float* const* dest, std::uint64_t startFrame, std::size_t numFrames, std::size_t& done);
    std::uint64_t findLastGranule();
    void restart();
    // Decodes packets until usable samples were added; false at the end of the packets.
    bool decodeMore();
    void append(int count);
    // Places the buffer by a granule position: after a seek, at the start, after lost pages, at
    // the end.
    void placeByGranule(std::int64_t granule, bool endOfPackets);
    // `count` silent frames before available sample `at`.
    void insertSilence(std::uint64_t at, std::uint64_t count);
    void dropFront(std::uint64_t count);
    void seekTo(std::uint64_t frame);
    // The page offset the bisection ends on: a page whose granule position is at most `target`,
    // or the first audio page.
    std::uint64_t bisect(std::uint64_t target);
    // Finds into page_ the first page of this stream with a granule position in [from, limit).
    bool findGranulePage(std::uint64_t from, std::uint64_t limit);
    bool holds(std::uint64_t frame) const noexcept {
        return positionKnown_ && frame >= bufferStart_ && frame - bufferStart_ < bufferCount_;
    }

    std::unique_ptr<formats::InputStream> stream_;
    std::unique_ptr<formats::vorbis::Setup> setup_;
    std::unique_ptr<formats::ogg::PacketReader> packets_;
    std::unique_ptr<formats::vorbis::Decoder> decoder_;
    formats::ogg::Packet packet_;
    formats::ogg::Page page_;
    std::uint64_t firstAudioPage_ = 0;
    std::uint64_t totalLength_ = 0;
    std::vector<int> channelOrder_;  // output channel k takes Vorbis channel channelOrder_[k]

    std::vector<std::vector<float>> buffers_;  // per channel, decoded samples not yet consumed
    std::uint64_t bufferOffset_ = 0;           // index of the first available sample in each
    std::uint64_t bufferCount_ = 0;
    std::uint64_t bufferStart_ = 0;  // absolute frame of the first available sample
    bool positionKnown_ = false;
    bool atStart_ = false;             // from a restart until the first granule position
    std::uint64_t pending_ = 0;        // frames decoded since the last granule position
    std::uint64_t granuleOrigin_ = 0;  // the first granule position's excess over the frames decoded
    bool endOfStream_ = false;
};

}  // namespace morvel
