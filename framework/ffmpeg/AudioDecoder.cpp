#include "framework/ffmpeg/AudioDecoder.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace morvel::ffmpeg {

AudioStreamDecoder::AudioStreamDecoder() = default;

AudioStreamDecoder::~AudioStreamDecoder() {
    av_channel_layout_uninit(&outLayout_);
    av_channel_layout_uninit(&inLayout_);
}

int AudioStreamDecoder::open(AVFormatContext* format, int index, const AVChannelLayout& layout, int rate) {
    format_ = format;
    stream_ = format->streams[index];
    resampler_.reset();
    draining_ = resamplerDrained_ = false;
    const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (decoder == nullptr)
        return AVERROR_DECODER_NOT_FOUND;
    codec_.reset(avcodec_alloc_context3(decoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!codec_ || !frame_ || !packet_)
        return AVERROR(ENOMEM);
    if (const int r = avcodec_parameters_to_context(codec_.get(), stream_->codecpar); r < 0)
        return r;
    // The decoder needs the time base to move timestamps past the samples it trims.
    codec_->pkt_timebase = stream_->time_base;
    if (const int r = avcodec_open2(codec_.get(), decoder, nullptr); r < 0)
        return r;
    av_channel_layout_uninit(&outLayout_);
    if (const int r = av_channel_layout_copy(&outLayout_, &layout); r < 0)
        return r;
    outRate_ = rate;
    return 0;
}

int AudioStreamDecoder::configureResampler(const AVFrame& frame) {
    // A file that names no layout gets the default one for its channel count. The frame is
    // compared in that form too: a new resampler for every frame would drop the samples the
    // rate conversion holds back, and the sound would run ahead of the pictures.
    AVChannelLayout layout{};
    int r = frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
                ? (av_channel_layout_default(&layout, frame.ch_layout.nb_channels), 0)
                : av_channel_layout_copy(&layout, &frame.ch_layout);
    if (r < 0)
        return r;
    if (resampler_ && frame.format == inFormat_ && frame.sample_rate == inRate_ &&
        av_channel_layout_compare(&layout, &inLayout_) == 0) {
        av_channel_layout_uninit(&layout);
        return 0;
    }
    av_channel_layout_uninit(&inLayout_);
    inLayout_ = layout;  // its storage, if any, is the decoder's now
    SwrContext* context = nullptr;
    const int outRate = outRate_ > 0 ? outRate_ : frame.sample_rate;
    r = swr_alloc_set_opts2(&context, &outLayout_, AV_SAMPLE_FMT_FLTP, outRate, &inLayout_,
                            AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    resampler_.reset(context);
    if (r < 0 || (r = swr_init(context)) < 0) {
        resampler_.reset();
        return r;
    }
    inFormat_ = frame.format;
    inRate_ = frame.sample_rate;
    return 0;
}

int AudioStreamDecoder::convert(const AVFrame* frame, Chunk& chunk) {
    const int channels = outLayout_.nb_channels;
    const int capacity = swr_get_out_samples(resampler_.get(), frame != nullptr ? frame->nb_samples : 0);
    if (capacity < 0)
        return capacity;
    const auto stride = std::size_t(capacity);
    if (samples_.size() < stride * std::size_t(channels))
        samples_.resize(stride * std::size_t(channels));
    pointers_.resize(std::size_t(channels));
    for (int c = 0; c < channels; ++c)
        pointers_[std::size_t(c)] = samples_.data() + std::size_t(c) * stride;
    const int got = swr_convert(resampler_.get(), reinterpret_cast<std::uint8_t**>(pointers_.data()), capacity,
                                frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                frame != nullptr ? frame->nb_samples : 0);
    if (got < 0)
        return got;
    chunk.channels = pointers_.data();
    chunk.frames = std::size_t(got);
    chunk.timestamp = frame == nullptr               ? AV_NOPTS_VALUE
                      : frame->pts != AV_NOPTS_VALUE ? frame->pts
                                                     : frame->best_effort_timestamp;
    return 0;
}

int AudioStreamDecoder::next(Chunk& chunk) {
    for (;;) {
        int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == 0) {
            r = configureResampler(*frame_);
            if (r == 0)
                r = convert(frame_.get(), chunk);
            av_frame_unref(frame_.get());
            if (r < 0)
                return r;
            if (chunk.frames > 0)
                return 0;
            continue;
        }
        if (r == AVERROR_EOF) {
            // A rate conversion still holds its last samples.
            if (resampler_ && !resamplerDrained_ && inRate_ != (outRate_ > 0 ? outRate_ : inRate_)) {
                resamplerDrained_ = true;
                if ((r = convert(nullptr, chunk)) < 0)
                    return r;
                if (chunk.frames > 0)
                    return 0;
            }
            return AVERROR_EOF;
        }
        if (r != AVERROR(EAGAIN))
            return r;
        if (draining_)
            return AVERROR_EOF;
        r = av_read_frame(format_, packet_.get());
        if (r < 0) {
            // The end of the data, or damage the demuxer cannot pass: what is decoded stands.
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_->index)
            avcodec_send_packet(codec_.get(), packet_.get());  // a damaged packet is skipped
        av_packet_unref(packet_.get());
    }
}

int AudioStreamDecoder::seek(std::int64_t timestamp) {
    const int r = avformat_seek_file(format_, stream_->index, INT64_MIN, timestamp, timestamp, 0);
    avcodec_flush_buffers(codec_.get());
    resampler_.reset();
    draining_ = resamplerDrained_ = false;
    return r < 0 ? r : 0;
}

}  // namespace morvel::ffmpeg
