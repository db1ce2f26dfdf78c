// renderMix over 60 s at 48 kHz (10 s in the quick pass) in device-sized blocks, with 8, 32 and 64 tracks of
// crossfading clips, pans and sends to two buses, plain and with an equaliser and a compressor
// on every track. Beside it, on one thread: libavfilter with the same routing ("ffmpeg": each
// input's fader and pan, two sends into two bus mixes, the final amix; the equalizer,
// highshelf and acompressor filters on each input in the second set), libavfilter's amix
// summing the inputs alone ("amix", a smaller job than ours), and `sox -m` mixing a file
// (plain set only). "realtime" is how many times faster than real time a case runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

// libavutil's headers need the integer constant macros that <cstdint> defines first.
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "app/audio/MixSnapshot.h"
#include "bench/app/audio/MixScene.h"
#include "bench/support/QuickPass.h"
#include "bench/support/RunCommand.h"

namespace {

using namespace ardel::bench::mixscene;

int seconds() {
    return benchpeer::quickPass() ? 10 : 60;
}
int frames() {
    return kRate * seconds();
}
constexpr int kBlock = 1024;

void reportRealtime(benchmark::State& state) {
    state.counters["realtime"] =
        benchmark::Counter(double(seconds()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void runOurs(benchmark::State& state, bool effects) {
    auto mix = mixOf(int(state.range(0)), effects);
    std::vector<float> left(kBlock), right(kBlock), peaks(2 * std::size_t(state.range(0)));
    for (auto _ : state) {
        for (int v = 0; v < frames(); v += kBlock) {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            ardel::renderMix(*mix, double(v) / kRate, 1.0, kBlock, kRate, left.data(), right.data(), peaks.data());
        }
        benchmark::DoNotOptimize(left.data());
    }
    reportRealtime(state);
}

// The filter graph of n inputs named in0, in1, ... into [out]. The bare sum is amix alone.
// The same mix gives each input its track's fader and pan gains in one pan filter (and the
// equaliser and compressor before it), splits it three ways, scales two of the copies by the
// sends and mixes them into the two buses, and mixes the tracks and buses; the crossfades
// between clips have no counterpart (ours does that work on top).
std::string graphOf(int n, bool sameMix, bool effects) {
    const std::string chain = effects ? "equalizer=f=1000:t=q:w=1:g=-3,highshelf=f=8000:g=2,acompressor," : "";
    if (!sameMix) {
        std::string g;
        for (int i = 0; i < n; ++i)
            g += "[in" + std::to_string(i) + "]" + (chain.empty() ? "anull" : chain.substr(0, chain.size() - 1)) +
                 "[a" + std::to_string(i) + "];";
        for (int i = 0; i < n; ++i)
            g += "[a" + std::to_string(i) + "]";
        return g + "amix=inputs=" + std::to_string(n) + ":normalize=0[out]";
    }
    const double gain = std::pow(10.0, kTrackDb / 20.0);
    std::string g, direct, buses[2];
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        const ardel::MixTrack strip = ardel::trackMix(kTrackDb, panOf(i, n));
        g += "[in" + k + "]" + chain + "pan=stereo|c0=" + std::to_string(gain * strip.panL) +
             "*c0|c1=" + std::to_string(gain * strip.panR) + "*c1,asplit=3[d" + k + "][s0_" + k + "][s1_" + k + "];";
        for (int b = 0; b < 2; ++b)
            g += "[s" + std::to_string(b) + "_" + k + "]volume=" + std::to_string(std::pow(10.0, kSendDb[b] / 20.0)) +
                 "[b" + std::to_string(b) + "_" + k + "];";
        direct += "[d" + k + "]";
        for (int b = 0; b < 2; ++b)
            buses[b] += "[b" + std::to_string(b) + "_" + k + "]";
    }
    for (int b = 0; b < 2; ++b)
        g += buses[b] + "amix=inputs=" + std::to_string(n) + ":normalize=0[bus" + std::to_string(b) + "];";
    return g + direct + "[bus0][bus1]amix=inputs=" + std::to_string(n + 2) + ":normalize=0[out]";
}

// N planar float inputs through one graph, fed a block at a time.
void runFfmpeg(benchmark::State& state, bool sameMix, bool effects) {
    const int n = int(state.range(0));
    AVFilterGraph* graph = avfilter_graph_alloc();
    graph->nb_threads = 1;
    std::vector<AVFilterContext*> inputs(std::size_t(n), nullptr);
    const std::string args = "sample_rate=48000:sample_fmt=fltp:channel_layout=stereo:time_base=1/48000";
    for (int i = 0; i < n; ++i)
        avfilter_graph_create_filter(&inputs[std::size_t(i)], avfilter_get_by_name("abuffer"),
                                     ("in" + std::to_string(i)).c_str(), args.c_str(), nullptr, graph);
    const std::string description = graphOf(n, sameMix, effects);
    AVFilterContext* sink = nullptr;
    avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph);
    AVFilterInOut* outs = nullptr;
    for (int i = n - 1; i >= 0; --i) {
        AVFilterInOut* o = avfilter_inout_alloc();
        o->name = av_strdup(("in" + std::to_string(i)).c_str());
        o->filter_ctx = inputs[std::size_t(i)];
        o->next = outs;
        outs = o;
    }
    AVFilterInOut* in = avfilter_inout_alloc();
    in->name = av_strdup("out");
    in->filter_ctx = sink;
    const bool ok = avfilter_graph_parse_ptr(graph, description.c_str(), &in, &outs, nullptr) >= 0 &&
                    avfilter_graph_config(graph, nullptr) >= 0;
    avfilter_inout_free(&in);
    avfilter_inout_free(&outs);
    if (!ok) {
        state.SkipWithError("the filter graph did not configure");
        avfilter_graph_free(&graph);
        return;
    }
    const auto& data = *source();
    AVFrame* result = av_frame_alloc();
    std::int64_t pts = 0;
    std::int64_t produced = 0;
    bool refused = false;
    for (auto _ : state) {
        for (int v = 0; v < frames() && !refused; v += kBlock) {
            for (AVFilterContext* input : inputs) {
                AVFrame* frame = av_frame_alloc();
                frame->format = AV_SAMPLE_FMT_FLTP;
                frame->sample_rate = kRate;
                frame->nb_samples = kBlock;
                av_channel_layout_default(&frame->ch_layout, 2);
                av_frame_get_buffer(frame, 0);
                std::memcpy(frame->extended_data[0], data.left.data() + v, kBlock * sizeof(float));
                std::memcpy(frame->extended_data[1], data.right.data() + v, kBlock * sizeof(float));
                frame->pts = pts;
                refused = refused || av_buffersrc_add_frame_flags(input, frame, 0) < 0;
                av_frame_free(&frame);
            }
            pts += kBlock;
            while (av_buffersink_get_frame(sink, result) >= 0) {
                produced += result->nb_samples;
                av_frame_unref(result);
            }
        }
    }
    if (refused || produced == 0)
        state.SkipWithError("the filter graph refused the input or gave nothing");
    av_frame_free(&result);
    avfilter_graph_free(&graph);
    reportRealtime(state);
}

// The source as a 32-bit float WAV file, written once and removed when the process ends.
std::string sourceFile() {
    struct TemporaryFile {
        std::string path;
        ~TemporaryFile() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const TemporaryFile file{[] {
        const std::string p =
            (std::filesystem::temp_directory_path() / ("ardel-mix-bench-" + std::to_string(getpid()) + ".wav"))
                .string();
        const auto& data = *source();
        std::FILE* f = std::fopen(p.c_str(), "wb");
        const std::uint32_t bytes = std::uint32_t(frames()) * 8;
        auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
        std::fwrite("RIFF", 1, 4, f);
        u32(36 + bytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16), u16(3), u16(2), u32(kRate), u32(kRate * 8), u16(8), u16(32);
        std::fwrite("data", 1, 4, f);
        u32(bytes);
        for (int i = 0; i < frames(); ++i) {
            std::fwrite(&data.left[std::size_t(i)], 4, 1, f);
            std::fwrite(&data.right[std::size_t(i)], 4, 1, f);
        }
        std::fclose(f);
        return p;
    }()};
    return file.path;
}

void runSox(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string file = sourceFile();
    std::vector<std::string> args = {"sox", "-V1", "-m"};
    for (int i = 0; i < n; ++i)
        args.push_back(file);
    args.insert(args.end(), {"-n"});
    for (auto _ : state) {
        if (!benchpeer::runCommand(args)) {
            state.SkipWithError("sox failed");
            break;
        }
    }
    reportRealtime(state);
}

// Every case in real time: sox works in a child process, and the rows must pair by name.
const bool kRegistered = [] {
    for (const bool effects : {false, true}) {
        const std::string name = effects ? "MixEqCompressor60s" : "Mix60s";
        benchmark::RegisterBenchmark((name + ":ardel").c_str(), runOurs, effects)
            ->Arg(8)
            ->Arg(32)
            ->Arg(64)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + ":ffmpeg").c_str(), runFfmpeg, true, effects)
            ->Arg(8)
            ->Arg(32)
            ->Arg(64)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + ":amix").c_str(), runFfmpeg, false, effects)
            ->Arg(8)
            ->Arg(32)
            ->Arg(64)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (!effects)
            benchmark::RegisterBenchmark((name + ":sox").c_str(), runSox)
                ->Arg(8)
                ->Arg(32)
                ->Arg(64)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();

}  // namespace
