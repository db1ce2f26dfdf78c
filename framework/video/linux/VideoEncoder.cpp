#include "framework/video/linux/internal/VideoEncoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
}

#include "framework/ffmpeg/Errors.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/video/internal/HalfFloat.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"
#include "framework/video/linux/internal/MovieMuxer.h"
#include "framework/video/linux/internal/YuvSplitting.h"

namespace morvel::video_detail {

namespace {

// The x264 and x265 speed presets: the quality a bit rate buys against encoding time.
constexpr const char* kPreset = "fast";
// Rows of an 'RGhA' buffer turned into 16-bit RGBA at a time, so the copy stays in the cache.
constexpr int kBandRows = 16;
// prores_ks profile numbers.
constexpr int kProResStandard = 2, kProRes4444 = 4;

struct CodecChoice {
    const char* encoder;
    AVPixelFormat format;
};

CodecChoice choiceFor(const VideoEncoder::Settings& settings) {
    switch (settings.codec) {
        case VideoEncoder::Codec::hevc:
            return {"libx265", settings.input == PixelBuffer::rgha ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P};
        case VideoEncoder::Codec::prores422:
            return {"prores_ks", AV_PIX_FMT_YUV422P10LE};
        case VideoEncoder::Codec::prores4444:
            return {"prores_ks", AV_PIX_FMT_YUVA444P10LE};
        case VideoEncoder::Codec::h264:
            break;
    }
    return {"libx264", AV_PIX_FMT_YUV420P};
}

void setColour(AVCodecContext& context, int transfer) {
    context.color_range = AVCOL_RANGE_MPEG;
    if (transfer == 0) {
        context.color_primaries = AVCOL_PRI_BT709;
        context.color_trc = AVCOL_TRC_BT709;
        context.colorspace = AVCOL_SPC_BT709;
    } else {
        context.color_primaries = AVCOL_PRI_BT2020;
        context.color_trc = transfer == 1 ? AVCOL_TRC_ARIB_STD_B67 : AVCOL_TRC_SMPTE2084;
        context.colorspace = AVCOL_SPC_BT2020_NCL;
    }
}

bool setOptions(AVCodecContext& context, const VideoEncoder::Settings& settings) {
    void* own = context.priv_data;
    switch (settings.codec) {
        case VideoEncoder::Codec::h264:
            return av_opt_set(own, "preset", kPreset, 0) >= 0;
        case VideoEncoder::Codec::hevc:
            // x265 writes its own log to stderr unless told not to.
            return av_opt_set(own, "preset", kPreset, 0) >= 0 &&
                   av_opt_set(own, "x265-params", "log-level=none", 0) >= 0;
        case VideoEncoder::Codec::prores422:
            return av_opt_set_int(own, "profile", kProResStandard, 0) >= 0;
        case VideoEncoder::Codec::prores4444:
            return av_opt_set_int(own, "profile", kProRes4444, 0) >= 0;
    }
    return false;
}

}  // namespace

VideoEncoder::VideoEncoder(MovieMuxer& muxer, ffmpeg::CodecContextPtr context, AVStream* stream,
                           const Settings& settings)
    : muxer_(muxer), context_(std::move(context)), stream_(stream), input_(settings.input) {}

VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::create(const Settings& settings, MovieMuxer& muxer) {
    ffmpeg::routeLogging();
    const CodecChoice choice = choiceFor(settings);
    const AVCodec* codec = avcodec_find_encoder_by_name(choice.encoder);
    if (codec == nullptr)
        return nullptr;
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (context == nullptr || !setOptions(*context, settings))
        return nullptr;
    context->width = settings.width;
    context->height = settings.height;
    context->pix_fmt = choice.format;
    context->sample_aspect_ratio = {1, 1};
    context->time_base = {1, kTimeScale};
    context->framerate = av_d2q(settings.fps, 1 << 20);
    context->gop_size = settings.keyFrameInterval;
    if (settings.codec == Codec::h264 || settings.codec == Codec::hevc)
        context->bit_rate = std::int64_t(settings.bitRate);
    context->thread_count = 0;  // as many as the encoder finds best
    setColour(*context, settings.transfer);
    AVStream* stream = muxer.addEncoder(*context);
    if (stream == nullptr)
        return nullptr;
    stream->avg_frame_rate = context->framerate;
    if (settings.codec == Codec::hevc)
        stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');  // what QuickTime players expect

    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder(muxer, std::move(context), stream, settings));
    const AVPixelFormat source = settings.input == PixelBuffer::rgha ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_BGRA;
    encoder->scaler_.reset(sws_getContext(settings.width, settings.height, source, settings.width, settings.height,
                                          choice.format, SWS_BICUBIC, nullptr, nullptr, nullptr));
    encoder->frame_.reset(av_frame_alloc());
    encoder->packet_.reset(av_packet_alloc());
    if (encoder->scaler_ == nullptr || encoder->frame_ == nullptr || encoder->packet_ == nullptr)
        return nullptr;
    const int matrix = settings.transfer == 0 ? SWS_CS_ITU709 : SWS_CS_BT2020;
    sws_setColorspaceDetails(encoder->scaler_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(matrix), 0, 0, 1 << 16, 1 << 16);
    AVFrame& frame = *encoder->frame_;
    frame.format = choice.format;
    frame.width = settings.width;
    frame.height = settings.height;
    if (av_frame_get_buffer(&frame, 0) < 0)
        return nullptr;
    if (settings.input == PixelBuffer::rgha)
        encoder->band_.resize(std::size_t(settings.width) * 4 * kBandRows);
    encoder->ownSplit_ =
        settings.input == PixelBuffer::bgra && choice.format == AV_PIX_FMT_YUV420P && settings.transfer == 0;
    return encoder;
}

ColourTags VideoEncoder::colour() const {
    return {int(context_->color_primaries), int(context_->color_trc), int(context_->colorspace)};
}

bool VideoEncoder::failWith(int code) {
    muxer_.fail(ffmpeg::describeError(code));
    return false;
}

bool VideoEncoder::convert(const PixelBuffer& buffer) {
    AVFrame& frame = *frame_;
    // The encoder may still hold the last frame's pictures.
    if (const int writable = av_frame_make_writable(&frame); writable < 0)
        return failWith(writable);
    const int width = buffer.width(), height = buffer.height();
    if (buffer.format() != input_ || width != frame.width || height != frame.height)
        return failWith(AVERROR(EINVAL));
    if (input_ == PixelBuffer::bgra)
        return convert(BgraPixels{buffer.data(), buffer.stride(), width, height});
    const std::size_t samples = std::size_t(width) * 4;
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        for (int y = 0; y < rows; ++y)
            halfToUnorm(reinterpret_cast<const std::uint16_t*>(buffer.row(top + y)), band_.data() + samples * y,
                        samples);
        const std::uint8_t* planes[4] = {reinterpret_cast<const std::uint8_t*>(band_.data()), nullptr, nullptr,
                                         nullptr};
        const int strides[4] = {int(samples * 2), 0, 0, 0};
        // Slices go in from the top down; the scaler writes each output row once it has the rows it needs.
        if (sws_scale(scaler_.get(), planes, strides, top, rows, frame.data, frame.linesize) < 0)
            return failWith(AVERROR(EINVAL));
    }
    return true;
}

bool VideoEncoder::convert(const BgraPixels& pixels) {
    AVFrame& frame = *frame_;
    if (input_ != PixelBuffer::bgra || pixels.width != frame.width || pixels.height != frame.height)
        return failWith(AVERROR(EINVAL));
    if (const int writable = av_frame_make_writable(&frame); writable < 0)
        return failWith(writable);
    if (ownSplit_) {
        splitBgraToYuv420(
            pixels.data, pixels.stride, pixels.width, pixels.height,
            {{frame.data[0], frame.data[1], frame.data[2]}, {frame.linesize[0], frame.linesize[1], frame.linesize[2]}});
        return true;
    }
    const std::uint8_t* planes[4] = {pixels.data, nullptr, nullptr, nullptr};
    const int strides[4] = {int(pixels.stride), 0, 0, 0};
    return sws_scale(scaler_.get(), planes, strides, 0, pixels.height, frame.data, frame.linesize) == pixels.height ||
           failWith(AVERROR(EINVAL));
}

bool VideoEncoder::append(const PixelBuffer& buffer, std::int64_t stamp) {
    if (!muxer_.writing())
        return false;
    return convert(buffer) && encodeConverted(stamp);
}

bool VideoEncoder::append(const BgraPixels& pixels, std::int64_t stamp) {
    if (!muxer_.writing())
        return false;
    return convert(pixels) && encodeConverted(stamp);
}

bool VideoEncoder::encodeConverted(std::int64_t stamp) {
    if (lastStamp_ >= 0)
        durations_[lastStamp_] = stamp - lastStamp_;
    durations_[stamp] = -1;
    lastStamp_ = stamp;
    frame_->pts = stamp;
    frame_->color_primaries = context_->color_primaries;
    frame_->color_trc = context_->color_trc;
    frame_->colorspace = context_->colorspace;
    frame_->color_range = context_->color_range;
    return encode(frame_.get());
}

bool VideoEncoder::finish(std::int64_t end) {
    if (!muxer_.writing())
        return false;
    if (lastStamp_ >= 0)
        durations_[lastStamp_] = std::max<std::int64_t>(1, end - lastStamp_);
    return encode(nullptr) && writeReady();
}

bool VideoEncoder::encode(const AVFrame* frame) {
    const int encoded = encodeFrame(*context_, frame, *packet_, [this](AVPacket& packet) {
        ffmpeg::PacketPtr waiting(av_packet_alloc());
        if (waiting == nullptr)
            return false;
        av_packet_move_ref(waiting.get(), &packet);
        waiting_.push_back(std::move(waiting));
        return true;
    });
    if (encoded < 0)
        return failWith(encoded == AVERROR(EPIPE) ? AVERROR(ENOMEM) : encoded);
    return writeReady();
}

bool VideoEncoder::writeReady() {
    while (!waiting_.empty()) {
        AVPacket& packet = *waiting_.front();
        const auto known = durations_.find(packet.pts);
        if (known != durations_.end() && known->second < 0)
            break;
        if (known != durations_.end()) {
            packet.duration = known->second;
            durations_.erase(known);
        }
        packet.stream_index = stream_->index;
        av_packet_rescale_ts(&packet, context_->time_base, stream_->time_base);
        const bool written = muxer_.write(packet);
        waiting_.pop_front();
        if (!written)
            return false;
    }
    return true;
}

}  // namespace morvel::video_detail
