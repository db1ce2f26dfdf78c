#pragma once
// Large reductions of a frame in two steps: boxes of its planes averaged first, then
// libswscale's bicubic filter for the rest. The filter's taps grow with the reduction (1920 to
// 96 pixels takes 80 a pixel, on every source row), where the average reads each sample once;
// left at least twice the reduction, the filter still shapes the picture.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;

namespace morvel::video_detail {

// The widest box averaged before scaling.
inline constexpr int kMaxShrinkBox = 16;

// The box side (a power of two) to average a width × height frame by before it is scaled to
// outWidth × outHeight: the largest that leaves at least twice the reduction in both
// directions and spans whole chroma samples (chroma shifts as AVPixFmtDescriptor gives them);
// 1 for a reduction too small to gain from one.
int shrinkBoxFor(int width, int height, int outWidth, int outHeight, int chromaShiftX, int chromaShiftY);

// Averages boxWidth × boxHeight boxes of a plane (rounded to the nearest value) into
// ceil(width / boxWidth) × ceil(height / boxHeight) samples; boxes at the right and bottom
// edges average the samples they hold. `sums` is scratch, kept between calls. Whole boxes 4, 8
// or 16 wide of a power-of-two size are summed with SSE2.
void shrinkPlane(const std::uint8_t* source, std::ptrdiff_t sourceStride, int width, int height, int boxWidth,
                 int boxHeight, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::uint16_t>& sums);
// The same for output rows [firstRow, endRow) only (clipped to the plane's), `out` still
// pointing at output row 0: a frame averaged band by band comes out as it would whole.
void shrinkPlaneRows(const std::uint8_t* source, std::ptrdiff_t sourceStride, int width, int height, int boxWidth,
                     int boxHeight, int firstRow, int endRow, std::uint8_t* out, std::ptrdiff_t outStride,
                     std::vector<std::uint16_t>& sums);
// The same one column at a time, kept as the reference the vector path is held to.
void shrinkPlanePortable(const std::uint8_t* source, std::ptrdiff_t sourceStride, int width, int height, int boxWidth,
                         int boxHeight, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::uint16_t>& sums);

// The box (from shrinkBoxFor) a width × height picture of an FFmpeg pixel format is averaged
// by before it is scaled to outWidth × outHeight: 1 when it is scaled as it is, for a small
// reduction or a format other than 8-bit planar YCbCr.
int pictureBoxFor(int format, int width, int height, int outWidth, int outHeight);
// Averages output rows [firstRow, endRow) of such a picture's three planes in box × box pixels
// into `out`, a YUV444P frame of ceil(width / box) × ceil(height / box): chroma boxes cover the
// same pixels as luma ones.
void shrinkPictureRows(const std::uint8_t* const planes[], const int strides[], int format, int width, int height,
                       int box, int firstRow, int endRow, AVFrame& out, std::vector<std::uint16_t>& sums);

}  // namespace morvel::video_detail
