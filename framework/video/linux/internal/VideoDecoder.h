#pragma once
// A libavcodec decoder over a MovieFile's video stream, handing out frames in presentation
// order with their times in seconds. After seek() it runs forward until the file ends or fails;
// reading() says whether it still does.
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/Result.h"
#include "framework/ffmpeg/Handles.h"

namespace morvel::video_detail {

class BandShrinker;
class MovieFile;

// A decoder context for the stream, its parameters copied in and not yet opened; "no decoder
// for <codec>" when libavcodec has none.
Result<ffmpeg::CodecContextPtr> decoderFor(const AVStream& stream);

// The next frame of a decoder fed with the file's packets: 0, or once the file has ended and
// the decoder holds nothing more, what ended the file (AVERROR_EOF at its end, or the read error
// of damage the demuxer cannot read past), or another decoder error. A packet the decoder
// refuses (damage) is dropped and decoding resumes at the next. `ended` carries that state
// between calls: 0 while the file is read (and again after a seek). Packets stamped before
// `skipUnreferencedBefore` that no other frame refers to are not decoded at all.
int decodeNext(AVCodecContext& context, MovieFile& file, AVPacket& packet, AVFrame& frame, int& ended,
               std::int64_t skipUnreferencedBefore = INT64_MIN);

class VideoDecoder {
public:
    // Frame threads decode fastest when reading on; slice threads alone answer a single
    // picture after a seek soonest.
    enum class Threading { frames, slices };

    // The decoder for the file's video stream; null when the codec has none or it will not open.
    static std::unique_ptr<VideoDecoder> create(MovieFile& file, Threading threading);
    ~VideoDecoder();

    // Moves to the key frame at or before `seconds` and drops what was in flight; false when
    // the file cannot seek there. Frames before `shownFrom` (seconds) that no other frame
    // refers to are skipped on the way: nobody will see them.
    bool seek(double seconds, double shownFrom = 0);
    // The next frame (replacing what `frame` held) and its time; false at the end or on a
    // failure, after which reading() is false until the next seek.
    bool next(AVFrame& frame, double& time);
    bool reading() const { return reading_; }
    // Averages pictures for a scaled picture of width × height while they are decoded, where
    // the codec allows (see BandShrinker); 0 × 0 stops.
    void shrinkInBands(int width, int height);
    // How many frames came out with their planes averaged that way; for tests.
    std::int64_t bandShrunkFrames() const;

private:
    VideoDecoder(MovieFile& file, std::shared_ptr<BandShrinker> bands, ffmpeg::CodecContextPtr context,
                 ffmpeg::PacketPtr packet);

    MovieFile& file_;
    std::shared_ptr<BandShrinker> bands_;  // before the context, which calls it until freed
    ffmpeg::CodecContextPtr context_;
    ffmpeg::PacketPtr packet_;
    bool reading_ = false;
    int ended_ = 0;        // what ended the file; the decoder gives out what it holds
    double lastTime_ = 0;  // for frames without a time stamp
    double frameStep_ = 0;
    std::int64_t skipBefore_ = INT64_MIN;  // stamp
};

}  // namespace morvel::video_detail
