// The movie reader against a plain libavformat, libavcodec and libswscale loop over the same
// libraries in the same binary (same decoder threads, same conversion): a minute of 1080p H.264
// decoded to BGRA frames (its first 20 s in the quick pass), the same as fitted pictures, and
// seeking to random times.
// The movie is made once with the ffmpeg command line and kept in the temporary folder.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "bench/support/QuickPass.h"
#include "framework/system/SystemStats.h"
#include "framework/video/VideoReader.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSeconds = 60, kFps = 30;
// As many decoder threads as the reader starts.
int decoderThreads() {
    return std::min(morvel::SystemStats::getNumUsableCpus(), 8);
}

// The decoding cases read the whole minute; its first 20 s in the quick pass.
int decodedFrames() {
    return (benchpeer::quickPass() ? 20 : kSeconds) * kFps;
}
constexpr int kSeeks = 20;

const std::string& movie() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "ardel-bench-video";
        std::filesystem::create_directories(dir);
        const auto file = dir / "h264_1080p_60s.mp4";
        if (!std::filesystem::exists(file)) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=60 "
                "-c:v libx264 -preset veryfast -g 60 -threads 4 -pix_fmt yuv420p '" +
                (dir / "making.mp4").string() + "'";
            if (std::system(command.c_str()) == 0)
                std::filesystem::rename(dir / "making.mp4", file);
        }
        return file.string();
    }();
    return path;
}

std::vector<double> seekTimes() {
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> when(0.0, kSeconds - 0.1);
    std::vector<double> times(kSeeks);
    for (double& t : times)
        t = when(generator);
    return times;
}

// The plain loop: what the reader does, without the reader.
class PlainDecoder {
public:
    PlainDecoder() {
        avformat_open_input(&format_, movie().c_str(), nullptr, nullptr);
        avformat_find_stream_info(format_, nullptr);
        stream_ = format_->streams[av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)];
        const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
        context_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context_, stream_->codecpar);
        context_->pkt_timebase = stream_->time_base;
        context_->thread_count = decoderThreads();
        context_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avcodec_open2(context_, codec, nullptr);
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (format_->streams[i] != stream_)
                format_->streams[i]->discard = AVDISCARD_ALL;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        shown_ = av_frame_alloc();
        scaler_ = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler_, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        bgra_.resize(std::size_t(kWidth) * kHeight * 4);
    }
    ~PlainDecoder() {
        sws_freeContext(scaler_);
        av_frame_free(&shown_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
        avformat_close_input(&format_);
    }

    // Every frame of the movie, each converted.
    int decodeFirst(int count) {
        int frames = 0;
        while (frames < count && next()) {
            convert(*frame_);
            ++frames;
        }
        return frames;
    }

    // The frame shown at t, converted, as the reader finds it after a jump.
    void frameAt(double t) {
        const double base = av_q2d(stream_->time_base);
        av_seek_frame(format_, stream_->index, std::int64_t(std::max(t - 2.0 / kFps, 0.0) / base),
                      AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(context_);
        draining_ = false;
        av_frame_unref(shown_);
        while (next()) {
            if (double(frame_->best_effort_timestamp) * base > t + 0.0001)
                break;
            av_frame_unref(shown_);
            av_frame_move_ref(shown_, frame_);
        }
        convert(*shown_);
    }

private:
    bool next() {
        for (;;) {
            const int received = avcodec_receive_frame(context_, frame_);
            if (received == 0)
                return true;
            if (received != AVERROR(EAGAIN) || draining_)
                return false;
            do {
                av_packet_unref(packet_);
                if (av_read_frame(format_, packet_) < 0) {
                    draining_ = true;
                    avcodec_send_packet(context_, nullptr);
                    break;
                }
            } while (packet_->stream_index != stream_->index);
            if (!draining_)
                avcodec_send_packet(context_, packet_);
        }
    }

    void convert(const AVFrame& frame) {
        std::uint8_t* planes[4] = {bgra_.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {kWidth * 4, 0, 0, 0};
        sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
        benchmark::DoNotOptimize(bgra_.data());
    }

    AVFormatContext* format_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame *frame_ = nullptr, *shown_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> bgra_;
    bool draining_ = false;
};

std::unique_ptr<morvel::VideoReader> openReader(benchmark::State& state) {
    morvel::String error;
    auto reader = morvel::VideoReader::open(movie(), error);
    if (reader == nullptr)
        state.SkipWithError(error.data());
    return reader;
}

// Every frame of the minute through `decoded` (reader, time → whether something came back).
template <typename Request>
void decodeMinute(benchmark::State& state, Request decoded) {
    movie();  // made on first use, outside the timing
    for (auto _ : state) {
        auto reader = openReader(state);
        if (reader == nullptr)
            return;
        int frames = 0;
        for (int i = 0; i < decodedFrames(); ++i)
            frames += decoded(*reader, reader->frameTime(i));
        state.counters["frames"] = frames;
    }
}

void DecodeMinuteOurs(benchmark::State& state) {
    decodeMinute(state, [](morvel::VideoReader& reader, double t) { return reader.nativeFrameAt(t) != nullptr; });
}

void DecodeMinutePicturesOurs(benchmark::State& state) {
    decodeMinute(state,
                 [](morvel::VideoReader& reader, double t) { return reader.frameAt(t, kWidth, kHeight).isValid(); });
}

void DecodeMinutePlain(benchmark::State& state) {
    movie();  // made on first use, outside the timing
    for (auto _ : state) {
        PlainDecoder decoder;
        state.counters["frames"] = decoder.decodeFirst(decodedFrames());
    }
    state.SetLabel(fmt::format("{} decoder threads each", decoderThreads()));
}

void RandomSeekOurs(benchmark::State& state) {
    movie();  // made on first use, outside the timing
    const auto times = seekTimes();
    auto reader = openReader(state);
    if (reader == nullptr)
        return;
    for (auto _ : state)
        for (double t : times)
            benchmark::DoNotOptimize(reader->nativeFrameAt(t));
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

void RandomSeekPlain(benchmark::State& state) {
    movie();  // made on first use, outside the timing
    const auto times = seekTimes();
    PlainDecoder decoder;
    for (auto _ : state)
        for (double t : times)
            decoder.frameAt(t);
    state.SetItemsProcessed(state.iterations() * kSeeks);
}

BENCHMARK(DecodeMinuteOurs)->Name("DecodeMinuteBgra:morvel")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DecodeMinutePlain)->Name("DecodeMinuteBgra:libav")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DecodeMinutePicturesOurs)->Name("DecodeMinutePictures:morvel")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DecodeMinutePlain)->Name("DecodeMinutePictures:libav")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RandomSeekOurs)->Name("RandomSeek:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(RandomSeekPlain)->Name("RandomSeek:libav")->Unit(benchmark::kMillisecond);

}  // namespace
