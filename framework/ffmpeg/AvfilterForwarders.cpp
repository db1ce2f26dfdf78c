// libavfilter, the filter graphs, opened on first use.
#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version.h>
#include <libavutil/macros.h>
}

#include "framework/system/linux/LazyLibrary.h"

namespace {
// The soname of the major version the headers declare.
constinit morvel::platform::LazyLibrary avfilter{"libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR)};
}  // namespace

// clang-format off
MORVEL_FORWARD(avfilter, int, av_buffersink_get_frame, (AVFilterContext* ctx, AVFrame* frame), (ctx, frame))
MORVEL_FORWARD(avfilter, int, av_buffersrc_add_frame, (AVFilterContext* ctx, AVFrame* frame), (ctx, frame))
MORVEL_FORWARD(avfilter, const AVFilter*, avfilter_get_by_name, (const char* name), (name))
MORVEL_FORWARD(avfilter, AVFilterGraph*, avfilter_graph_alloc, (), ())
MORVEL_FORWARD(avfilter, int, avfilter_graph_config, (AVFilterGraph* graphctx, void* log_ctx), (graphctx, log_ctx))
MORVEL_FORWARD(avfilter, int, avfilter_graph_create_filter, (AVFilterContext** filt_ctx, const AVFilter* filt, const char* name, const char* args, void* opaque, AVFilterGraph* graph_ctx), (filt_ctx, filt, name, args, opaque, graph_ctx))
MORVEL_FORWARD(avfilter, void, avfilter_graph_free, (AVFilterGraph** graph), (graph))
MORVEL_FORWARD(avfilter, int, avfilter_graph_parse_ptr, (AVFilterGraph* graph, const char* filters, AVFilterInOut** inputs, AVFilterInOut** outputs, void* log_ctx), (graph, filters, inputs, outputs, log_ctx))
MORVEL_FORWARD(avfilter, AVFilterInOut*, avfilter_inout_alloc, (), ())
MORVEL_FORWARD(avfilter, void, avfilter_inout_free, (AVFilterInOut** inout), (inout))
// clang-format on
