#include "framework/video/linux/internal/AreaShrink.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace morvel::video_detail {

namespace {

// How far below the row being summed the SSE2 path asks for samples ahead.
constexpr int kPrefetchRows = 4;

// Rounded to the nearest; halves round up.
std::uint8_t rounded(std::uint32_t total, std::uint32_t count) {
    return std::uint8_t((total + count / 2) / count);
}

// Boxes first to last of the output row whose samples start at `row`, summed one column at a
// time into `sum` (the columns of those boxes only).
void shrinkBoxes(const std::uint8_t* row, std::ptrdiff_t stride, int width, int rows, int boxWidth, int first, int last,
                 std::uint8_t* out, std::uint16_t* sum) {
    const int from = first * boxWidth;
    for (int x = from; x < width; ++x)
        sum[x] = row[x];
    for (int i = 1; i < rows; ++i) {
        row += stride;
        for (int x = from; x < width; ++x)
            sum[x] = std::uint16_t(sum[x] + row[x]);
    }
    for (int b = first; b < last; ++b) {
        const int left = b * boxWidth, columns = std::min(boxWidth, width - left);
        std::uint32_t total = 0;
        for (int j = 0; j < columns; ++j)
            total += sum[left + j];
        out[b] = rounded(total, std::uint32_t(columns * rows));
    }
}

// Whole boxes of Width (8 or 16) samples and a power-of-two count: each row's bytes summed by
// _mm_sad_epu8 in groups of eight, one row after the other so that the reads run straight on,
// into a 16-byte total per chunk of 16 columns kept in `totals`. `rowsLeft` counts the plane's
// rows from `row` on. The number of boxes written, a whole number of chunks.
template <int Width>
int shrinkBoxesSse2(const std::uint8_t* row, std::ptrdiff_t stride, int rows, int rowsLeft, int shift, int boxes,
                    std::uint8_t* out, std::uint16_t* totals) {
    static_assert(Width == 8 || Width == 16);
    constexpr int kPerChunk = 16 / Width;
    const int chunks = boxes / kPerChunk;
    const __m128i zero = _mm_setzero_si128();
    auto* total = reinterpret_cast<__m128i*>(totals);
    const auto add = [&](int c, bool first) {
        const __m128i sums = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row) + c), zero);
        _mm_storeu_si128(total + c, first ? sums : _mm_add_epi32(_mm_loadu_si128(total + c), sums));
    };
    for (int i = 0; i < rows; ++i, row += stride) {
        // Each row starts a stream of its own that the hardware picks up late; the row
        // kPrefetchRows below (within the plane) is asked for a cache line at a time while this
        // one is read. The frames come from memory: the decoder wrote them frames ago.
        const char* ahead = reinterpret_cast<const char*>(row + std::min(kPrefetchRows, rowsLeft - 1 - i) * stride);
        int c = 0;
        for (; c + 4 <= chunks; c += 4) {
            _mm_prefetch(ahead + c * 16, _MM_HINT_NTA);
            for (int k = 0; k < 4; ++k)
                add(c + k, i == 0);
        }
        for (; c < chunks; ++c)
            add(c, i == 0);
    }
    const __m128i half = _mm_set1_epi32(1 << (shift - 1));
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    for (int c = 0; c < chunks; ++c, out += kPerChunk) {
        __m128i a = _mm_loadu_si128(total + c);
        if constexpr (Width == 16)
            a = _mm_add_epi32(a, _mm_srli_si128(a, 8));
        a = _mm_srl_epi32(_mm_add_epi32(a, half), shiftBy);
        out[0] = std::uint8_t(_mm_cvtsi128_si32(a));
        if constexpr (Width == 8)
            out[1] = std::uint8_t(_mm_cvtsi128_si32(_mm_srli_si128(a, 8)));
    }
    return chunks * kPerChunk;
}

// Whole boxes four samples wide (subsampled chroma) and of a power-of-two count: a chunk of 16
// columns at a time, its rows added as 16-bit lanes in registers (16 rows of 255 still fit),
// then neighbouring lanes paired by _mm_madd_epi16 and the pairs added, four boxes a chunk.
// The rows of the next band (within the plane) are asked for a cache line at a time.
int shrinkBoxesOf4Sse2(const std::uint8_t* row, std::ptrdiff_t stride, int rows, int rowsLeft, int shift, int boxes,
                       std::uint8_t* out) {
    const int chunks = boxes / 4;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
    const __m128i half = _mm_set1_epi32(1 << (shift - 1));
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    const int ahead = std::min(rows, rowsLeft - rows);
    for (int c = 0; c < chunks; ++c, out += 4) {
        if ((c & 3) == 0)
            for (int i = 0; i < ahead; ++i)
                _mm_prefetch(reinterpret_cast<const char*>(row + std::ptrdiff_t(rows + i) * stride) + c * 16,
                             _MM_HINT_NTA);
        __m128i low = zero, high = zero;
        const std::uint8_t* line = row + std::ptrdiff_t(c) * 16;
        for (int i = 0; i < rows; ++i, line += stride) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(v, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(v, zero));
        }
        const __m128 pairsLow = _mm_castsi128_ps(_mm_madd_epi16(low, ones));
        const __m128 pairsHigh = _mm_castsi128_ps(_mm_madd_epi16(high, ones));
        const __m128i totals =
            _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(pairsLow, pairsHigh, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm_castps_si128(_mm_shuffle_ps(pairsLow, pairsHigh, _MM_SHUFFLE(3, 1, 3, 1))));
        __m128i a = _mm_srl_epi32(_mm_add_epi32(totals, half), shiftBy);
        a = _mm_packs_epi32(a, a);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
        std::memcpy(out, &packed, 4);
    }
    return chunks * 4;
}

// Y, Cb and Cr in planes 0, 1 and 2, one byte a sample: what shrinkPlane reads.
bool isPlanarEightBit(const AVPixFmtDescriptor* descriptor) {
    if (descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) == 0 || descriptor->nb_components < 3)
        return false;
    for (int c = 0; c < 3; ++c)
        if (descriptor->comp[c].plane != c || descriptor->comp[c].step != 1 || descriptor->comp[c].depth != 8 ||
            descriptor->comp[c].shift != 0)
            return false;
    return true;
}

bool fits(int width, int height, int boxWidth, int boxHeight) {
    return width >= 1 && height >= 1 && boxWidth >= 1 && boxHeight >= 1 && boxWidth <= kMaxShrinkBox &&
           boxHeight <= kMaxShrinkBox;
}

}  // namespace

int shrinkBoxFor(int width, int height, int outWidth, int outHeight, int chromaShiftX, int chromaShiftY) {
    if (outWidth < 1 || outHeight < 1 || chromaShiftX < 0 || chromaShiftY < 0 || chromaShiftX > 2 || chromaShiftY > 2)
        return 1;
    const int least = 1 << std::max(chromaShiftX, chromaShiftY);
    int box = 1;
    for (int k = 2; k <= kMaxShrinkBox; k *= 2)
        if (std::int64_t(width) >= 2 * std::int64_t(k) * outWidth &&
            std::int64_t(height) >= 2 * std::int64_t(k) * outHeight)
            box = k;
    return box >= least ? box : 1;
}

void shrinkPlane(const std::uint8_t* source, std::ptrdiff_t sourceStride, int width, int height, int boxWidth,
                 int boxHeight, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::uint16_t>& sums) {
    shrinkPlaneRows(source, sourceStride, width, height, boxWidth, boxHeight, 0, std::numeric_limits<int>::max(), out,
                    outStride, sums);
}

void shrinkPlaneRows(const std::uint8_t* source, std::ptrdiff_t sourceStride, int width, int height, int boxWidth,
                     int boxHeight, int firstRow, int endRow, std::uint8_t* out, std::ptrdiff_t outStride,
                     std::vector<std::uint16_t>& sums) {
    if (!fits(width, height, boxWidth, boxHeight))
        return;
    sums.resize(std::size_t(width));
    const int wholeBoxes = width / boxWidth, outWidth = (width + boxWidth - 1) / boxWidth;
    const int outHeight = (height + boxHeight - 1) / boxHeight;
    const bool powers = std::has_single_bit(unsigned(boxWidth)) && std::has_single_bit(unsigned(boxHeight));
    const int shift = std::countr_zero(unsigned(boxWidth * boxHeight));
    out += std::ptrdiff_t(std::max(firstRow, 0)) * outStride;
    for (int r = std::max(firstRow, 0); r < std::min(endRow, outHeight); ++r, out += outStride) {
        const int top = r * boxHeight, rows = std::min(boxHeight, height - top);
        const std::uint8_t* row = source + std::ptrdiff_t(top) * sourceStride;
        int done = 0;
        if (powers && rows == boxHeight) {
            if (boxWidth == 4)
                done = shrinkBoxesOf4Sse2(row, sourceStride, rows, height - top, shift, wholeBoxes, out);
            else if (boxWidth == 8)
                done = shrinkBoxesSse2<8>(row, sourceStride, rows, height - top, shift, wholeBoxes, out, sums.data());
            else if (boxWidth == 16)
                done = shrinkBoxesSse2<16>(row, sourceStride, rows, height - top, shift, wholeBoxes, out, sums.data());
        }
        if (done < outWidth)
            shrinkBoxes(row, sourceStride, width, rows, boxWidth, done, outWidth, out, sums.data());
    }
}

void shrinkPlanePortable(const std::uint8_t* source, std::ptrdiff_t sourceStride, int width, int height, int boxWidth,
                         int boxHeight, std::uint8_t* out, std::ptrdiff_t outStride, std::vector<std::uint16_t>& sums) {
    if (!fits(width, height, boxWidth, boxHeight))
        return;
    sums.resize(std::size_t(width));
    const int outWidth = (width + boxWidth - 1) / boxWidth;
    for (int top = 0; top < height; top += boxHeight, out += outStride)
        shrinkBoxes(source + std::ptrdiff_t(top) * sourceStride, sourceStride, width, std::min(boxHeight, height - top),
                    boxWidth, 0, outWidth, out, sums.data());
}

int pictureBoxFor(int format, int width, int height, int outWidth, int outHeight) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!isPlanarEightBit(descriptor))
        return 1;
    return shrinkBoxFor(width, height, outWidth, outHeight, descriptor->log2_chroma_w, descriptor->log2_chroma_h);
}

void shrinkPictureRows(const std::uint8_t* const planes[], const int strides[], int format, int width, int height,
                       int box, int firstRow, int endRow, AVFrame& out, std::vector<std::uint16_t>& sums) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!isPlanarEightBit(descriptor))
        return;
    for (int plane = 0; plane < 3; ++plane) {
        const int sx = plane == 0 ? 0 : descriptor->log2_chroma_w, sy = plane == 0 ? 0 : descriptor->log2_chroma_h;
        shrinkPlaneRows(planes[plane], strides[plane], AV_CEIL_RSHIFT(width, sx), AV_CEIL_RSHIFT(height, sy), box >> sx,
                        box >> sy, firstRow, endRow, out.data[plane], out.linesize[plane], sums);
    }
}

}  // namespace morvel::video_detail
