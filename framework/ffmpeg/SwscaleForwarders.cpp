// libswscale, the picture scaler, opened on first use.
#include <cstdint>

extern "C" {
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include "framework/system/linux/LazyLibrary.h"

namespace {
// The soname of the major version the headers declare.
constinit morvel::platform::LazyLibrary swscale{"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};
}  // namespace

// clang-format off
MORVEL_FORWARD(swscale, void, sws_freeContext, (struct SwsContext* swsContext), (swsContext))
MORVEL_FORWARD(swscale, const int*, sws_getCoefficients, (int colorspace), (colorspace))
MORVEL_FORWARD(swscale, struct SwsContext*, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
MORVEL_FORWARD(swscale, int, sws_scale, (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
MORVEL_FORWARD(swscale, int, sws_setColorspaceDetails, (struct SwsContext* c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness, int contrast, int saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
// clang-format on
