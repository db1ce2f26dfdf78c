#include "framework/video/linux/internal/VideoDecoder.h"

#include <algorithm>

#include "framework/ffmpeg/Errors.h"
#include "framework/system/SystemStats.h"
#include "framework/video/linux/internal/BandShrinker.h"
#include "framework/video/linux/internal/FfmpegLibraries.h"
#include "framework/video/linux/internal/MovieFile.h"

namespace morvel::video_detail {

namespace {

// Several readers decode at once (monitors, compositor, thumbnails); each takes a share.
constexpr int kMaxDecoderThreads = 8;

}  // namespace

VideoDecoder::VideoDecoder(MovieFile& file, std::shared_ptr<BandShrinker> bands, ffmpeg::CodecContextPtr context,
                           ffmpeg::PacketPtr packet)
    : file_(file), bands_(std::move(bands)), context_(std::move(context)), packet_(std::move(packet)) {
    const AVRational rate = file.stream().avg_frame_rate;
    frameStep_ = rate.num > 0 && rate.den > 0 ? 1.0 / av_q2d(rate) : 1.0 / 30.0;
}

VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::create(MovieFile& file, Threading threading) {
    auto context = decoderFor(file.stream());
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (context.failed() || packet == nullptr)
        return nullptr;
    context.getValue()->thread_count = std::min(SystemStats::getNumUsableCpus(), kMaxDecoderThreads);
    context.getValue()->thread_type =
        threading == Threading::frames ? FF_THREAD_FRAME | FF_THREAD_SLICE : FF_THREAD_SLICE;
    BandShrinker::prepare(*context.getValue());
    if (avcodec_open2(context.getValue().get(), nullptr, nullptr) < 0)
        return nullptr;
    auto bands = BandShrinker::install(*context.getValue());
    return std::unique_ptr<VideoDecoder>(
        new VideoDecoder(file, std::move(bands), context.takeValue(), std::move(packet)));
}

Result<ffmpeg::CodecContextPtr> decoderFor(const AVStream& stream) {
    const AVCodecParameters& parameters = *stream.codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (codec == nullptr)
        return Result<ffmpeg::CodecContextPtr>::fail(String("no decoder for ") + avcodec_get_name(parameters.codec_id));
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (context == nullptr)
        return Result<ffmpeg::CodecContextPtr>::fail("out of memory");
    const int copied = avcodec_parameters_to_context(context.get(), &parameters);
    if (copied < 0)
        return Result<ffmpeg::CodecContextPtr>::fail(ffmpeg::describeError(copied));
    context->pkt_timebase = stream.time_base;
    return Result<ffmpeg::CodecContextPtr>::ok(std::move(context));
}

bool VideoDecoder::seek(double seconds, double shownFrom) {
    avcodec_flush_buffers(context_.get());
    ended_ = 0;
    skipBefore_ = shownFrom > seconds ? file_.stampOf(shownFrom) : INT64_MIN;
    lastTime_ = seconds - frameStep_;
    reading_ = file_.seek(seconds);
    return reading_;
}

void VideoDecoder::shrinkInBands(int width, int height) {
    if (bands_ != nullptr)
        bands_->setTarget(width, height);
}

std::int64_t VideoDecoder::bandShrunkFrames() const {
    return bands_ != nullptr ? bands_->carried() : 0;
}

bool VideoDecoder::next(AVFrame& frame, double& time) {
    if (reading_ && decodeNext(*context_, file_, *packet_, frame, ended_, skipBefore_) == 0) {
        if (bands_ != nullptr)
            bands_->finish(frame);
        const std::int64_t stamp = frame.best_effort_timestamp;
        time = stamp != AV_NOPTS_VALUE ? file_.secondsOf(stamp) : lastTime_ + frameStep_;
        lastTime_ = time;
        return true;
    }
    reading_ = false;
    return false;
}

int decodeNext(AVCodecContext& context, MovieFile& file, AVPacket& packet, AVFrame& frame, int& ended,
               std::int64_t skipUnreferencedBefore) {
    for (;;) {
        const int received = avcodec_receive_frame(&context, &frame);
        if (received != AVERROR(EAGAIN) || ended != 0)
            return received == AVERROR(EAGAIN) || received == AVERROR_EOF ? ended : received;
        if (const int read = file.readPacket(packet); read < 0) {
            // What the decoder holds still counts.
            ended = read;
            avcodec_send_packet(&context, nullptr);
        } else {
            // Read per packet by the decoder (frame threads copy it when they take one).
            const bool unseen = packet.pts != AV_NOPTS_VALUE && packet.pts < skipUnreferencedBefore;
            context.skip_frame = unseen ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            avcodec_send_packet(&context, &packet);
            av_packet_unref(&packet);
        }
    }
}

}  // namespace morvel::video_detail
