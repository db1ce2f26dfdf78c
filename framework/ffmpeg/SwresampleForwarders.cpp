// libswresample, the audio resampler, opened on first use.
#include <cstdint>

extern "C" {
#include <libavutil/macros.h>
#include <libswresample/swresample.h>
#include <libswresample/version.h>
}

#include "framework/system/linux/LazyLibrary.h"

namespace {
// The soname of the major version the headers declare.
constinit morvel::platform::LazyLibrary swresample{"libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};
}  // namespace

// clang-format off
MORVEL_FORWARD(swresample, int, swr_alloc_set_opts2, (struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void* log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
MORVEL_FORWARD(swresample, int, swr_convert, (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count), (s, out, out_count, in, in_count))
MORVEL_FORWARD(swresample, void, swr_free, (struct SwrContext** s), (s))
MORVEL_FORWARD(swresample, int, swr_get_out_samples, (struct SwrContext* s, int in_samples), (s, in_samples))
MORVEL_FORWARD(swresample, int, swr_init, (struct SwrContext* s), (s))
// clang-format on
