#pragma once
// One libavfilter graph (buffer → filter → buffersink, or abuffer → filter → abuffersink) on
// one thread, for benchmarks that hold our pixel rules and our audio devices against ffmpeg's
// filters. Each video run hands the filter a fresh writable copy of the input frame, made
// outside the timed region, so that filters work in place as ours do. An audio graph takes
// its input in the sample format the filter itself works in, so that no conversion runs
// beside it, and is fed in blocks as a player would.
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "bench/support/MadeOnce.h"

namespace benchpeer {

class FfmpegFilter {
public:
    // fill(frame) writes the input picture into a frame of that format and size.
    FfmpegFilter(const std::string& filter, AVPixelFormat format, int width, int height,
                 const std::function<void(AVFrame*)>& fill) {
        source_ = av_frame_alloc();
        source_->format = format;
        source_->width = width;
        source_->height = height;
        av_frame_get_buffer(source_, 64);
        fill(source_);
        const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                 ":pix_fmt=" + std::to_string(int(format)) + ":time_base=1/25:pixel_aspect=1/1";
        ok_ = build("buffer", "buffersink", args, filter);
    }

    // An audio graph of `channels` channels at `rate`.
    FfmpegFilter(const std::string& filter, int rate, int channels) : rate_(rate), channels_(channels) {
        ok_ = build("abuffer", "abuffersink", audioArgs(AV_SAMPLE_FMT_FLTP), filter);
        // Rebuilt on the format the filter negotiated when a conversion was put before it.
        const AVSampleFormat wanted = filterInputFormat();
        if (ok_ && wanted != AV_SAMPLE_FMT_FLTP) {
            avfilter_graph_free(&graph_);
            ok_ = build("abuffer", "abuffersink", audioArgs(wanted), filter);
        }
        sampleFormat_ = ok_ ? filterInputFormat() : AV_SAMPLE_FMT_FLTP;
    }
    ~FfmpegFilter() {
        avfilter_graph_free(&graph_);
        av_frame_free(&source_);
    }
    FfmpegFilter(const FfmpegFilter&) = delete;
    FfmpegFilter& operator=(const FfmpegFilter&) = delete;

    bool ok() const { return ok_; }
    // The name of the sample format an audio graph is fed in.
    const char* sampleFormatName() const { return av_get_sample_fmt_name(sampleFormat_); }

    // Takes the audio input (planar float channels), converted to the graph's format once.
    void setAudioInput(const std::vector<std::vector<float>>& channels) {
        frames_ = channels.empty() ? 0 : channels[0].size();
        const bool planar = av_sample_fmt_is_planar(sampleFormat_) != 0;
        const int bytes = av_get_bytes_per_sample(sampleFormat_);
        planes_.assign(planar ? channels.size() : 1, std::vector<std::uint8_t>());
        for (auto& plane : planes_)
            plane.resize(frames_ * std::size_t(bytes) * (planar ? 1 : channels.size()));
        for (std::size_t c = 0; c < channels.size(); ++c)
            for (std::size_t i = 0; i < frames_; ++i) {
                std::uint8_t* at = planar ? planes_[c].data() + i * std::size_t(bytes)
                                          : planes_[0].data() + (i * channels.size() + c) * std::size_t(bytes);
                writeSample(channels[c][i], at);
            }
    }

    // The whole input through the graph in blocks of blockSize frames, each copied into a
    // fresh frame; returns the frames that came out (a filter may hold some back).
    std::int64_t runAudio(int blockSize) {
        std::int64_t produced = 0;
        const bool planar = av_sample_fmt_is_planar(sampleFormat_) != 0;
        const std::size_t frameBytes =
            std::size_t(av_get_bytes_per_sample(sampleFormat_)) * (planar ? 1 : std::size_t(channels_));
        AVFrame* result = av_frame_alloc();
        for (std::size_t start = 0; start < frames_; start += std::size_t(blockSize)) {
            const int n = int(std::min<std::size_t>(std::size_t(blockSize), frames_ - start));
            AVFrame* frame = av_frame_alloc();
            frame->format = sampleFormat_;
            frame->sample_rate = rate_;
            frame->nb_samples = n;
            av_channel_layout_default(&frame->ch_layout, channels_);
            av_frame_get_buffer(frame, 0);
            for (std::size_t p = 0; p < planes_.size(); ++p)
                std::memcpy(frame->extended_data[p], planes_[p].data() + start * frameBytes,
                            std::size_t(n) * frameBytes);
            frame->pts = pts_;
            pts_ += n;
            if (av_buffersrc_add_frame_flags(in_, frame, 0) < 0) {
                av_frame_free(&frame);
                break;
            }
            av_frame_free(&frame);
            while (av_buffersink_get_frame(out_, result) >= 0) {
                produced += result->nb_samples;
                av_frame_unref(result);
            }
        }
        av_frame_free(&result);
        return produced;
    }
    // One frame through the graph; only the filtering itself is timed.
    void run(benchmark::State& state) {
        state.PauseTiming();
        AVFrame* frame = av_frame_alloc();
        frame->format = source_->format;
        frame->width = source_->width;
        frame->height = source_->height;
        av_frame_get_buffer(frame, 64);
        av_frame_copy(frame, source_);
        frame->pts = pts_++;
        AVFrame* result = av_frame_alloc();
        state.ResumeTiming();
        if (av_buffersrc_add_frame_flags(in_, frame, 0) < 0 || av_buffersink_get_frame(out_, result) < 0)
            state.SkipWithError("the filter graph refused the frame");
        benchmark::DoNotOptimize(result->data[0]);
        state.PauseTiming();
        av_frame_free(&result);
        av_frame_free(&frame);
        state.ResumeTiming();
    }

    // For filters that take several frames before they give one: a copy of the frame goes in at
    // the next pts (null ends the input); false when the graph refuses it.
    bool send(const AVFrame* frame) {
        if (frame == nullptr)
            return av_buffersrc_add_frame_flags(in_, nullptr, 0) >= 0;
        AVFrame* copy = av_frame_clone(frame);
        copy->pts = pts_++;
        const bool sent = av_buffersrc_add_frame_flags(in_, copy, 0) >= 0;
        av_frame_free(&copy);
        return sent;
    }
    // The next frame out, to be freed by the caller; null when there is none (yet).
    AVFrame* receive() {
        AVFrame* frame = av_frame_alloc();
        if (av_buffersink_get_frame(out_, frame) >= 0)
            return frame;
        av_frame_free(&frame);
        return nullptr;
    }

private:
    // The graph from a source of that kind through the filter text into a sink.
    bool build(const char* source, const char* sink, const std::string& args, const std::string& filter) {
        graph_ = avfilter_graph_alloc();
        graph_->nb_threads = 1;
        avfilter_graph_create_filter(&in_, avfilter_get_by_name(source), "in", args.c_str(), nullptr, graph_);
        avfilter_graph_create_filter(&out_, avfilter_get_by_name(sink), "out", nullptr, nullptr, graph_);
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = in_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = out_;
        const bool built = avfilter_graph_parse_ptr(graph_, filter.c_str(), &inputs, &outputs, nullptr) >= 0 &&
                           avfilter_graph_config(graph_, nullptr) >= 0;
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return built;
    }

    std::string audioArgs(AVSampleFormat format) const {
        char layout[64] = {};
        AVChannelLayout ch;
        av_channel_layout_default(&ch, channels_);
        av_channel_layout_describe(&ch, layout, sizeof layout);
        return "sample_rate=" + std::to_string(rate_) + ":sample_fmt=" + av_get_sample_fmt_name(format) +
               ":channel_layout=" + layout + ":time_base=1/" + std::to_string(rate_);
    }

    // The format on the input of the first filter that is not one the graph put in itself.
    AVSampleFormat filterInputFormat() const {
        if (in_ == nullptr || in_->nb_outputs == 0 || in_->outputs[0] == nullptr)
            return AV_SAMPLE_FMT_FLTP;
        const AVFilterContext* next = in_->outputs[0]->dst;
        while (next != nullptr && std::strncmp(next->name, "auto_", 5) == 0 && next->nb_outputs > 0)
            next = next->outputs[0]->dst;
        if (next == nullptr || next->nb_inputs == 0)
            return AV_SAMPLE_FMT_FLTP;
        return AVSampleFormat(next->inputs[0]->format);
    }

    void writeSample(float v, std::uint8_t* at) const {
        switch (av_get_packed_sample_fmt(sampleFormat_)) {
            case AV_SAMPLE_FMT_DBL: {
                const double d = v;
                std::memcpy(at, &d, 8);
                break;
            }
            case AV_SAMPLE_FMT_S16: {
                const auto i = std::int16_t(std::max(-32768.0f, std::min(32767.0f, v * 32768.0f)));
                std::memcpy(at, &i, 2);
                break;
            }
            case AV_SAMPLE_FMT_S32: {
                const auto i = std::int32_t(std::max(-2147483648.0, std::min(2147483647.0, double(v) * 2147483648.0)));
                std::memcpy(at, &i, 4);
                break;
            }
            default:
                std::memcpy(at, &v, 4);
                break;
        }
    }

    AVFrame* source_ = nullptr;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* in_ = nullptr;
    AVFilterContext* out_ = nullptr;
    std::int64_t pts_ = 0;
    bool ok_ = false;
    int rate_ = 0;
    int channels_ = 0;
    AVSampleFormat sampleFormat_ = AV_SAMPLE_FMT_FLTP;
    std::vector<std::vector<std::uint8_t>> planes_;
    std::size_t frames_ = 0;
};

// A smooth synthetic picture with some texture: level of channel c at (x, y), 0 .. 255.
inline std::uint8_t pictureLevel(int x, int y, int c, int width, int height) {
    const int base = (x * 255 / width + y * 255 / height + c * 60) / 2;
    const int texture =
        int(((std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u) ^ (std::uint32_t(c) * 83492791u)) >> 27);
    return std::uint8_t((base + texture) & 255);
}

// Fills any 8-bit frame of ffmpeg with the picture, each plane or packed component in turn.
// Each format and size is drawn once a process and copied after that: a 2160p picture takes a
// quarter of a second, which every run of a case would otherwise pay again.
inline void fillPicture(AVFrame* frame) {
    const AVFrame* drawn = madeOnce(std::tuple{frame->format, frame->width, frame->height}, [frame] {
        AVFrame* f = av_frame_alloc();  // kept for the process
        f->format = frame->format;
        f->width = frame->width;
        f->height = frame->height;
        if (av_frame_get_buffer(f, 64) < 0) {
            av_frame_free(&f);
            return f;
        }
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
        for (int c = 0; c < d->nb_components; ++c) {
            const AVComponentDescriptor& comp = d->comp[c];
            const int w = c == 1 || c == 2 ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
            const int h = c == 1 || c == 2 ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
            for (int y = 0; y < h; ++y) {
                std::uint8_t* row = f->data[comp.plane] + std::ptrdiff_t(y) * f->linesize[comp.plane];
                for (int x = 0; x < w; ++x)
                    row[x * comp.step + comp.offset] = c == 3 ? 255 : pictureLevel(x, y, c, w, h);
            }
        }
        return f;
    });
    if (drawn != nullptr)
        av_frame_copy(frame, drawn);
}

// Times the filter on the picture at the state's height (16:9), one frame per iteration.
inline void timeFilter(benchmark::State& state, const std::string& filter, AVPixelFormat format) {
    const int h = int(state.range(0));
    FfmpegFilter graph(filter, format, h * 16 / 9, h, fillPicture);
    if (!graph.ok()) {
        state.SkipWithError("the filter graph did not configure");
        return;
    }
    for (auto _ : state)
        graph.run(state);
}

}  // namespace benchpeer
