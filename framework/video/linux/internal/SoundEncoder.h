#pragma once
// libavcodec's own AAC encoder for one stream of a MovieMuxer, fed planar float samples at its
// rate and channel count in blocks of any length, which a FIFO gathers into whole AAC frames.
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/ffmpeg/Handles.h"

namespace morvel::video_detail {

class MovieMuxer;

class SoundEncoder {
public:
    // The encoder with its stream added to the muxer (before the muxer starts); null when the
    // encoder refuses the settings.
    static std::unique_ptr<SoundEncoder> create(int sampleRate, int channels, int bitRate, MovieMuxer& muxer);
    ~SoundEncoder();
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    int streamIndex() const { return stream_->index; }

    // Encodes `frames` samples of each channel (planar float at the encoder's rate and channel
    // count) after the ones before. False when it fails; the muxer then fails with the reason,
    // unless it had stopped already.
    bool append(const float* const* channels, int frames);
    // Encodes the samples still gathered and what the encoder holds.
    bool finish();

private:
    SoundEncoder(MovieMuxer& muxer, ffmpeg::CodecContextPtr context, AVStream* stream);
    bool encodeGathered(bool all);
    bool encode(const AVFrame* frame);
    bool failWith(int code);

    MovieMuxer& muxer_;
    ffmpeg::CodecContextPtr context_;
    AVStream* stream_;
    ffmpeg::AudioFifoPtr fifo_;
    ffmpeg::FramePtr frame_;
    ffmpeg::PacketPtr packet_;
    std::int64_t samplesIn_ = 0;   // given to append
    std::int64_t samplesOut_ = 0;  // given to the encoder
};

}  // namespace morvel::video_detail
