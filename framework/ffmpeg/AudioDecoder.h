#pragma once
// One audio stream of an open container decoded and converted to planar floats at a chosen
// channel layout and rate.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "framework/ffmpeg/Handles.h"

namespace morvel::ffmpeg {

// One audio stream of an open container, decoded and converted to planar floats.
class AudioStreamDecoder {
public:
    struct Chunk {
        const float* const* channels = nullptr;  // `frames` samples each
        std::size_t frames = 0;
        std::int64_t timestamp = AV_NOPTS_VALUE;  // presentation time in the stream's time base
    };

    AudioStreamDecoder();
    ~AudioStreamDecoder();
    AudioStreamDecoder(const AudioStreamDecoder&) = delete;
    AudioStreamDecoder& operator=(const AudioStreamDecoder&) = delete;

    // Opens the decoder of stream `index` (again, after the container was reopened). Every
    // chunk comes in `layout` (frames of another layout are remixed to it) at `rate` (0 keeps
    // the stream's rate). 0 or an FFmpeg error; AVERROR_DECODER_NOT_FOUND when FFmpeg has
    // no decoder for the codec.
    int open(AVFormatContext* format, int index, const AVChannelLayout& layout, int rate);
    // The next decoded samples: 0 with a chunk that stays valid until the next call,
    // AVERROR_EOF at the end, or another error. Damaged packets are skipped.
    int next(Chunk& chunk);
    // To the last key frame at or before `timestamp` (stream time base), decoder flushed.
    int seek(std::int64_t timestamp);

    AVStream* stream() const noexcept { return stream_; }
    AVCodecContext* codec() const noexcept { return codec_.get(); }

private:
    int configureResampler(const AVFrame& frame);
    int convert(const AVFrame* frame, Chunk& chunk);

    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    CodecContextPtr codec_;
    FramePtr frame_;
    PacketPtr packet_;
    ResamplerPtr resampler_;
    AVChannelLayout outLayout_{};
    int outRate_ = 0;
    // What the resampler was set up for.
    int inFormat_ = -1, inRate_ = 0;
    AVChannelLayout inLayout_{};
    bool draining_ = false, resamplerDrained_ = false;
    std::vector<float> samples_;
    std::vector<float*> pointers_;
};

}  // namespace morvel::ffmpeg
