#include "framework/video/linux/internal/SoundEncoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>

#include "framework/ffmpeg/Errors.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"
#include "framework/video/linux/internal/MovieMuxer.h"

namespace morvel::video_detail {

SoundEncoder::SoundEncoder(MovieMuxer& muxer, ffmpeg::CodecContextPtr context, AVStream* stream)
    : muxer_(muxer), context_(std::move(context)), stream_(stream) {}

SoundEncoder::~SoundEncoder() = default;

std::unique_ptr<SoundEncoder> SoundEncoder::create(int sampleRate, int channels, int bitRate, MovieMuxer& muxer) {
    ffmpeg::routeLogging();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr)
        return nullptr;
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (context == nullptr)
        return nullptr;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = bitRate;
    context->time_base = {1, sampleRate};
    AVStream* stream = muxer.addEncoder(*context);
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<SoundEncoder> encoder(new SoundEncoder(muxer, std::move(context), stream));
    encoder->fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, encoder->context_->frame_size));
    encoder->frame_.reset(av_frame_alloc());
    encoder->packet_.reset(av_packet_alloc());
    if (encoder->fifo_ == nullptr || encoder->frame_ == nullptr || encoder->packet_ == nullptr)
        return nullptr;
    return encoder;
}

bool SoundEncoder::failWith(int code) {
    muxer_.fail(ffmpeg::describeError(code));
    return false;
}

bool SoundEncoder::append(const float* const* channels, int frames) {
    if (!muxer_.writing())
        return false;
    if (channels == nullptr || frames < 0)
        return failWith(AVERROR(EINVAL));
    // The FIFO only reads the planes, whatever its signature says.
    const int written =
        av_audio_fifo_write(fifo_.get(), const_cast<void**>(reinterpret_cast<const void* const*>(channels)), frames);
    if (written < frames)
        return failWith(written < 0 ? written : AVERROR(ENOMEM));
    samplesIn_ += frames;
    muxer_.advance(stream_->index, double(samplesIn_) / context_->sample_rate);
    return encodeGathered(false);
}

bool SoundEncoder::finish() {
    if (!muxer_.writing())
        return false;
    return encodeGathered(true) && encode(nullptr);
}

// Whole frames, and with `all` the short one left at the end.
bool SoundEncoder::encodeGathered(bool all) {
    const int frameSize = context_->frame_size;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (all && av_audio_fifo_size(fifo_.get()) > 0)) {
        AVFrame& frame = *frame_;
        av_frame_unref(&frame);
        frame.nb_samples = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        frame.format = context_->sample_fmt;
        frame.sample_rate = context_->sample_rate;
        if (const int copied = av_channel_layout_copy(&frame.ch_layout, &context_->ch_layout); copied < 0)
            return failWith(copied);
        if (const int made = av_frame_get_buffer(&frame, 0); made < 0)
            return failWith(made);
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame.extended_data), frame.nb_samples) <
            frame.nb_samples)
            return failWith(AVERROR(EINVAL));
        frame.pts = samplesOut_;
        samplesOut_ += frame.nb_samples;
        if (!encode(&frame))
            return false;
    }
    return true;
}

bool SoundEncoder::encode(const AVFrame* frame) {
    bool written = true;
    const int encoded = encodeFrame(*context_, frame, *packet_, [&](AVPacket& packet) {
        packet.stream_index = stream_->index;
        av_packet_rescale_ts(&packet, context_->time_base, stream_->time_base);
        return written = muxer_.write(packet);
    });
    return written && (encoded >= 0 || failWith(encoded));
}

}  // namespace morvel::video_detail
