#pragma once
// Movies for the analysis benchmarks, made once with the ffmpeg command line and kept in the
// temporary folder, and the peers' side: every frame of such a movie through a libavfilter
// graph fed by its movie source, with as many decoder threads as our reader uses and the
// filters themselves on one thread.
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/system/SystemStats.h"

namespace benchpeer {

inline const std::filesystem::path& analysisBenchFolder() {
    static const std::filesystem::path dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto d = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "ardel-bench-analysis";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The movie `name` in the folder, made by the shell command `make` with the placeholder
// {out} for the file it writes (renamed into place once it succeeded); empty on failure.
inline std::string benchMovie(const std::string& name, std::string make) {
    const std::filesystem::path file = analysisBenchFolder() / name;
    if (std::filesystem::exists(file))
        return file.string();
    const std::filesystem::path making = analysisBenchFolder() / ("making-" + name);
    make.replace(make.find("{out}"), 5, "'" + making.string() + "'");
    if (std::system(make.c_str()) != 0)
        return {};
    std::filesystem::rename(making, file);
    return file.string();
}

// Every frame of the movie through the filter; the number of frames, or −1.
inline int runMovieFilter(const std::string& movie, const std::string& filter) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    graph->nb_threads = 1;
    AVFilterContext* sink = nullptr;
    avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph);
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const int threads = std::min(morvel::SystemStats::getNumUsableCpus(), 8);
    const std::string description =
        "movie=filename='" + movie + "':dec_threads=" + std::to_string(threads) + "," + filter;
    int frames = -1;
    if (avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, nullptr, nullptr) >= 0 &&
        avfilter_graph_config(graph, nullptr) >= 0) {
        frames = 0;
        AVFrame* frame = av_frame_alloc();
        while (av_buffersink_get_frame(sink, frame) >= 0) {
            ++frames;
            av_frame_unref(frame);
        }
        av_frame_free(&frame);
    }
    avfilter_inout_free(&inputs);
    avfilter_graph_free(&graph);
    return frames;
}

}  // namespace benchpeer
