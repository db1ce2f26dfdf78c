// The rendered movie writer against a plain libswscale, libavcodec (libx264) and libavformat
// loop in the same binary, with the same settings: two seconds (two thirds of one in the quick
// pass) of the same 1080p BGRA pictures made into an H.264 QuickTime movie, conversion
// included.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "bench/support/QuickPass.h"
#include "framework/video/RenderedMovieWriter.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 30, kPictures = 8;
// Two seconds of frames; two thirds of a second in the quick pass.
int frames() {
    return benchpeer::quickPass() ? 20 : 60;
}
// What the writer picks for this size and rate: fps × width × height × 0.2, a key frame each 2 s.
constexpr std::int64_t kBitRate = std::int64_t(kFps) * kWidth * kHeight / 5;

std::string outputPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "ardel-bench-video";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Moving gradients with a little grain, so that the encoder has work like a real picture's.
const std::vector<morvel::Image>& pictures() {
    static const std::vector<morvel::Image> made = [] {
        std::vector<morvel::Image> out;
        std::mt19937 generator(1);
        for (int i = 0; i < kPictures; ++i) {
            morvel::Image image(morvel::Image::ARGB, kWidth, kHeight, false);
            const auto data = image.getBitmapData();
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* p = data.getLinePointer(y);
                for (int x = 0; x < kWidth; ++x, p += 4) {
                    const int grain = int(generator() % 9) - 4;
                    p[0] = std::uint8_t(std::clamp((x + y + i * 8) / 12 % 256 + grain, 0, 255));
                    p[1] = std::uint8_t(std::clamp((y * 255 / kHeight) + grain, 0, 255));
                    p[2] = std::uint8_t(std::clamp((x + i * 16) * 255 / (kWidth + 128) + grain, 0, 255));
                    p[3] = 255;
                }
            }
            out.push_back(image);
        }
        return out;
    }();
    return made;
}

void EncodeOurs(benchmark::State& state) {
    pictures();  // made once, outside the timing
    const std::string path = outputPath("writer-ours.mov");
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::string outcome;
        morvel::RenderedMovieOptions options;
        options.sound = 2;
        morvel::writeRenderedMovie(
            kWidth, kHeight, kFps, double(frames()) / kFps,
            [](std::int64_t i, double) { return pictures()[std::size_t(i) % kPictures]; }, {}, path, options,
            [&](const morvel::String& text) {
                std::lock_guard lock(mutex);
                outcome = text.toStdString();
                finished = true;
                done.notify_all();
            });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        if (!outcome.empty())
            state.SkipWithError(outcome.c_str());
    }
}

// The same work written out by hand.
void EncodePlain(benchmark::State& state) {
    pictures();
    const std::string path = outputPath("writer-plain.mov");
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        avformat_alloc_output_context2(&format, nullptr, "mov", path.c_str());
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        AVCodecContext* context = avcodec_alloc_context3(codec);
        av_opt_set(context->priv_data, "preset", "fast", 0);
        context->width = kWidth;
        context->height = kHeight;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->sample_aspect_ratio = {1, 1};
        context->time_base = {1, 60000};
        context->framerate = {kFps, 1};
        context->gop_size = 2 * kFps;
        context->bit_rate = kBitRate;
        context->thread_count = 0;
        context->color_range = AVCOL_RANGE_MPEG;
        context->color_primaries = AVCOL_PRI_BT709;
        context->color_trc = AVCOL_TRC_BT709;
        context->colorspace = AVCOL_SPC_BT709;
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        avcodec_open2(context, codec, nullptr);
        AVStream* stream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(stream->codecpar, context);
        stream->time_base = context->time_base;
        avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (avformat_write_header(format, nullptr) < 0) {
            state.SkipWithError("no header");
            return;
        }
        SwsContext* scaler = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                            SWS_BICUBIC, nullptr, nullptr, nullptr);
        sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0,
                                 0, 1 << 16, 1 << 16);
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = kWidth;
        frame->height = kHeight;
        av_frame_get_buffer(frame, 0);
        AVPacket* packet = av_packet_alloc();
        auto drain = [&] {
            while (avcodec_receive_packet(context, packet) == 0) {
                packet->stream_index = 0;
                av_packet_rescale_ts(packet, context->time_base, stream->time_base);
                av_interleaved_write_frame(format, packet);
            }
        };
        for (int i = 0; i < frames(); ++i) {
            const auto data = pictures()[std::size_t(i) % kPictures].getBitmapDataForReading();
            const std::uint8_t* planes[4] = {data.data, nullptr, nullptr, nullptr};
            const int strides[4] = {data.lineStride, 0, 0, 0};
            av_frame_make_writable(frame);
            sws_scale(scaler, planes, strides, 0, kHeight, frame->data, frame->linesize);
            frame->pts = std::int64_t(i) * 60000 / kFps;
            avcodec_send_frame(context, frame);
            drain();
        }
        avcodec_send_frame(context, nullptr);
        drain();
        av_write_trailer(format);
        avio_closep(&format->pb);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&context);
        avformat_free_context(format);
    }
}

BENCHMARK(EncodeOurs)->Name("EncodeH264_1080p:morvel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodePlain)->Name("EncodeH264_1080p:libav")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
