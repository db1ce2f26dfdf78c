#include "framework/graphics/raster/internal/FillGenerator.h"
#include "framework/core/Saturating.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/raster/internal/RenderMath.h"
#include "framework/graphics/raster/internal/SpanBlend.h"

namespace morvel {

namespace {

constexpr double kFixedOne = 4294967296.0;  // 2^32, the 32.32 step of aligned sampling

// Table index of a gradient position already scaled to 0..255 (+0.5); truncates toward zero.
inline int tableIndex(float f) {
    if (!(f > 0.0f))
        return 0;
    if (!(f < 255.0f))
        return 255;
    return int(f);
}

// int((t − floor(t)) × 256) in 0..255; 0 where the fraction is not a number.
inline std::uint32_t fraction256(float t, float floorOfT) {
    const float f = (t - floorOfT) * 256.0f;
    if (!(f > 0.0f))
        return 0;
    return f < 255.0f ? std::uint32_t(f) : 255u;
}

// floor(t) by truncation while |t| < 2^30, which keeps every later sum in range; false beyond.
inline bool smallFloor(float t, int& result) {
    if (!(t > -1073741824.0f && t < 1073741824.0f))
        return false;
    int v = int(t);
    if (float(v) > t)
        --v;
    result = v;
    return true;
}

inline PixelARGB loadPixel(const std::uint8_t* row, std::int64_t column) {
    PixelARGB p;
    std::memcpy(&p, row + column * 4, sizeof p);
    return p;
}

// (TL (256 − fx)(256 − fy) + TR fx (256 − fy) + BL (256 − fx) fy + BR fx fy + 0x8000) >> 16 per
// channel, computed as a vertical blend in 16 bits per channel followed by the horizontal one.
inline PixelARGB bilinearScalar(PixelARGB tl, PixelARGB tr, PixelARGB bl, PixelARGB br, std::uint32_t fx,
                                std::uint32_t fy) {
    const std::uint32_t wy0 = 256 - fy, wx0 = 256 - fx;
    // Vertical: two channels per word, each up to 255 × 256 = 65280.
    const std::uint32_t lRB = (tl & 0x00FF00FFu) * wy0 + (bl & 0x00FF00FFu) * fy;
    const std::uint32_t lAG = ((tl >> 8) & 0x00FF00FFu) * wy0 + ((bl >> 8) & 0x00FF00FFu) * fy;
    const std::uint32_t rRB = (tr & 0x00FF00FFu) * wy0 + (br & 0x00FF00FFu) * fy;
    const std::uint32_t rAG = ((tr >> 8) & 0x00FF00FFu) * wy0 + ((br >> 8) & 0x00FF00FFu) * fy;
    // Horizontal: each channel in its own 32-bit product.
    auto channel = [&](std::uint32_t l, std::uint32_t r, int shift) {
        const std::uint32_t a = (l >> shift) & 0xFFFFu, b = (r >> shift) & 0xFFFFu;
        return std::min<std::uint32_t>((a * wx0 + b * fx + 0x8000u) >> 16, 255u);
    };
    return (channel(lAG, rAG, 16) << 24) | (channel(lRB, rRB, 16) << 16) | (channel(lAG, rAG, 0) << 8) |
           channel(lRB, rRB, 0);
}

#if defined(__SSE2__)
// The same integers with the left and right samples side by side in 16-bit lanes: the
// vertical sums stay below 2^16, the horizontal products are rebuilt as 32 bits from their
// low and high halves.
inline PixelARGB bilinearPair(std::uint64_t top, std::uint64_t bottom, std::uint32_t fx, std::uint32_t fy) {
    const __m128i z = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(top)), z);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(std::int64_t(bottom)), z);
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(std::int16_t(256 - fy))),
                                    _mm_mullo_epi16(b, _mm_set1_epi16(std::int16_t(fy))));
    const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(std::int16_t(256 - fx)), _mm_set1_epi16(std::int16_t(fx)));
    const __m128i lo = _mm_mullo_epi16(v, w), hi = _mm_mulhi_epu16(v, w);
    const __m128i sum =
        _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)), _mm_set1_epi32(0x8000));
    const __m128i channels = _mm_srli_epi32(sum, 16);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(channels, z), z);
    return PixelARGB(_mm_cvtsi128_si32(bytes));
}
#endif

inline PixelARGB bilinear(PixelARGB tl, PixelARGB tr, PixelARGB bl, PixelARGB br, std::uint32_t fx, std::uint32_t fy) {
#if defined(__SSE2__)
    return bilinearPair(std::uint64_t(tl) | std::uint64_t(tr) << 32, std::uint64_t(bl) | std::uint64_t(br) << 32, fx,
                        fy);
#else
    return bilinearScalar(tl, tr, bl, br, fx, fy);
#endif
}

// The bilinear sample whose top-left pixel is at column c of rows top and top + stride, both
// columns inside the image.
inline PixelARGB bilinearInside(const std::uint8_t* top, std::ptrdiff_t stride, std::int64_t c, std::uint32_t fx,
                                std::uint32_t fy) {
#if defined(__SSE2__)
    std::uint64_t t, b;
    std::memcpy(&t, top + c * 4, 8);
    std::memcpy(&b, top + stride + c * 4, 8);
    return bilinearPair(t, b, fx, fy);
#else
    return bilinearScalar(loadPixel(top, c), loadPixel(top, c + 1), loadPixel(top + stride, c),
                          loadPixel(top + stride, c + 1), fx, fy);
#endif
}

#if defined(__SSE2__)
// float(i) … float(i + 3), exact while i < 2^24.
inline __m128 steps(int i) {
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(i), _mm_setr_epi32(0, 1, 2, 3)));
}

// tableIndex of four positions: max gives 0 for a position that is not a number, as the
// scalar test does; min then clamps at 255 before the truncation.
inline void lookUp4(const PixelARGB* table, __m128 f, PixelARGB* out) {
    const __m128i index = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
    alignas(16) std::int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), index);
    out[0] = table[k[0]];
    out[1] = table[k[1]];
    out[2] = table[k[2]];
    out[3] = table[k[3]];
}
#endif

}  // namespace

FillGenerator::FillGenerator(const FillType& fill, const AffineTransform& transform, float opacity, bool tiledIn,
                             bool highQualityIn)
    : kind(fill.kind), tiled(tiledIn), highQuality(highQualityIn) {
    alpha = detail::opacityToByte(opacity * fill.opacity);
    switch (kind) {
        case FillType::solidColour:
            solidPixel = spanblend::mulPixel(fill.colour.getPixelARGB(), std::uint32_t(alpha));
            isOpaque = pixelAlpha(solidPixel) == 255;
            break;
        case FillType::gradient: {
            if (fill.gradientFill)
                fill.gradientFill->createLookupTable(gradientTable.data(), gradientTable.size());
            else
                gradientTable.fill(0);
            isOpaque = true;
            for (auto& entry : gradientTable) {
                entry = spanblend::mulPixel(entry, std::uint32_t(alpha));
                isOpaque = isOpaque && pixelAlpha(entry) == 255;
            }
            if (fill.gradientFill) {
                isRadial = fill.gradientFill->isRadial;
                x1 = fill.gradientFill->point1.x;
                y1 = fill.gradientFill->point1.y;
                x2 = fill.gradientFill->point2.x;
                y2 = fill.gradientFill->point2.y;
            }
            inverse = fill.transform.andThen(transform).inverted();
            const float dx = x2 - x1, dy = y2 - y1;
            const float lengthSquared = dx * dx + dy * dy;
            invLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
            length = std::sqrt(lengthSquared);
            break;
        }
        case FillType::image:
            if (fill.imageFill)
                setImage(*fill.imageFill);
            inverse = fill.transform.andThen(transform).inverted();
            break;
    }
}

FillGenerator::FillGenerator(const Image& imageIn, const AffineTransform& transform, float opacity, bool tiledIn,
                             bool highQualityIn)
    : kind(FillType::image), tiled(tiledIn), highQuality(highQualityIn) {
    alpha = detail::opacityToByte(opacity);
    setImage(imageIn);
    inverse = transform.inverted();
}

void FillGenerator::setImage(const Image& source) {
    if (source.isNull()) {
        image = Image();
        imageData = {};
        isOpaque = false;
        return;
    }
    image = source.isARGB() ? source : source.convertedToFormat(Image::ARGB);
    imageData = image.getBitmapDataForReading();
    isOpaque = tiled && source.isRGB() && alpha == 255;
}

void FillGenerator::generate(int x, int y, int count, PixelARGB* out) const {
    if (count <= 0)
        return;
    switch (kind) {
        case FillType::solidColour:
            spanblend::fill(out, std::size_t(count), solidPixel);
            return;
        case FillType::gradient:
            generateGradient(x, y, count, out);
            return;
        case FillType::image:
            if (imageData.data == nullptr) {
                std::memset(out, 0, std::size_t(count) * sizeof(PixelARGB));
                return;
            }
            if (inverse.m01 == 0.0f && inverse.m10 == 0.0f && std::fabs(inverse.m00) < 10000.0f &&
                std::fabs(inverse.m00 * float(x) + inverse.m02) < 1e8f)
                generateImageAligned(x, y, count, out);
            else
                generateImage(x, y, count, out);
            if (alpha != 255)
                spanblend::scalePixels(out, out, std::size_t(count), std::uint8_t(alpha));
            return;
    }
}

void FillGenerator::generateGradient(int x, int y, int count, PixelARGB* out) const {
    const AffineTransform& m = inverse;
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    const float sx = m.m02 + m.m00 * px + m.m01 * py;
    const float sy = m.m12 + m.m10 * px + m.m11 * py;
    const PixelARGB* table = gradientTable.data();
    if (!isRadial) {
        const float gx = x2 - x1, gy = y2 - y1;
        const float v = invLengthSquared * ((sx - x1) * gx + (sy - y1) * gy);
        const float dv = invLengthSquared * (m.m00 * gx + m.m10 * gy);
        if (dv == 0.0f) {
            spanblend::fill(out, std::size_t(count), table[tableIndex(v * 255.0f + 0.5f)]);
            return;
        }
        int i = 0;
#if defined(__SSE2__)
        const __m128 vv = _mm_set1_ps(v), vdv = _mm_set1_ps(dv);
        for (; i + 4 <= count; i += 4) {
            const __m128 t = _mm_add_ps(vv, _mm_mul_ps(steps(i), vdv));
            lookUp4(table, _mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)), out + i);
        }
#endif
        for (; i < count; ++i)
            out[i] = table[tableIndex((v + float(i) * dv) * 255.0f + 0.5f)];
        return;
    }
    const float k = length > 0.0f ? 255.0f / length : 0.0f;
    const float bx = sx - x1, by = sy - y1;
    int i = 0;
#if defined(__SSE2__)
    const __m128 vbx = _mm_set1_ps(bx), vby = _mm_set1_ps(by), vk = _mm_set1_ps(k);
    const __m128 m00 = _mm_set1_ps(m.m00), m10 = _mm_set1_ps(m.m10);
    for (; i + 4 <= count; i += 4) {
        const __m128 fi = steps(i);
        const __m128 dx = _mm_add_ps(vbx, _mm_mul_ps(fi, m00)), dy = _mm_add_ps(vby, _mm_mul_ps(fi, m10));
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
        lookUp4(table, _mm_add_ps(_mm_mul_ps(d, vk), _mm_set1_ps(0.5f)), out + i);
    }
#endif
    for (; i < count; ++i) {
        const float dx = bx + float(i) * m.m00, dy = by + float(i) * m.m10;
        out[i] = table[tableIndex(std::sqrt(dx * dx + dy * dy) * k + 0.5f)];
    }
}

void FillGenerator::generateImageAligned(int x, int y, int count, PixelARGB* out) const {
    const AffineTransform& m = inverse;
    const std::int64_t w = imageData.width, h = imageData.height;
    const std::uint8_t* base = imageData.data;
    const std::ptrdiff_t stride = imageData.lineStride;
    const float sx = m.m02 + m.m00 * (float(x) + 0.5f) + m.m01 * (float(y) + 0.5f);
    const float sy = m.m12 + m.m10 * (float(x) + 0.5f) + m.m11 * (float(y) + 0.5f);
    const auto step = std::uint64_t(std::int64_t(std::llround(double(m.m00) * kFixedOne)));

    if (!highQuality) {
        std::int64_t row = floorToInt64WithHeadroom(sy);
        if (tiled)
            row = detail::wrap(row, h);
        else if (row < 0 || row >= h) {
            std::memset(out, 0, std::size_t(count) * sizeof(PixelARGB));
            return;
        }
        const std::uint8_t* line = base + row * stride;
        auto u = std::uint64_t(floorToInt64WithHeadroom(double(sx) * kFixedOne));
        for (int i = 0; i < count; ++i, u += step) {
            std::int64_t column = std::int64_t(u) >> 32;
            if (tiled)
                column = detail::wrap(column, w);
            else if (column < 0 || column >= w) {
                out[i] = 0;
                continue;
            }
            out[i] = loadPixel(line, column);
        }
        return;
    }

    const float ty = sy - 0.5f;
    const float r0f = std::floor(ty);
    std::int64_t r0 = floorToInt64WithHeadroom(ty);
    const std::uint32_t fy = fraction256(ty, r0f);
    std::int64_t r1 = r0 + 1;
    if (!tiled && (r0 < -1 || r0 >= h)) {
        std::memset(out, 0, std::size_t(count) * sizeof(PixelARGB));
        return;
    }
    if (tiled) {
        r0 = detail::wrap(r0, h);
        r1 = detail::wrap(r1, h);
    }
    const std::uint8_t* top = (r0 >= 0 && r0 < h) ? base + r0 * stride : nullptr;
    const std::uint8_t* bottom = (r1 >= 0 && r1 < h) ? base + r1 * stride : nullptr;
    auto u = std::uint64_t(floorToInt64WithHeadroom((double(sx) - 0.5) * kFixedOne));
    for (int i = 0; i < count; ++i, u += step) {
        std::int64_t c0 = std::int64_t(u) >> 32;
        std::int64_t c1 = c0 + 1;
        const auto fx = std::uint32_t((u >> 24) & 0xFF);
        if (c0 >= 0 && c1 < w && top != nullptr && bottom != nullptr) {
            out[i] = bilinearInside(top, bottom - top, c0, fx, fy);
            continue;
        }
        if (tiled) {
            c0 = detail::wrap(c0, w);
            c1 = detail::wrap(c1, w);
        }
        const bool in0 = c0 >= 0 && c0 < w, in1 = c1 >= 0 && c1 < w;
        const PixelARGB tl = top && in0 ? loadPixel(top, c0) : 0, tr = top && in1 ? loadPixel(top, c1) : 0;
        const PixelARGB bl = bottom && in0 ? loadPixel(bottom, c0) : 0;
        const PixelARGB br = bottom && in1 ? loadPixel(bottom, c1) : 0;
        out[i] = bilinear(tl, tr, bl, br, fx, fy);
    }
}

void FillGenerator::generateImage(int x, int y, int count, PixelARGB* out) const {
    const AffineTransform& m = inverse;
    const std::int64_t w = imageData.width, h = imageData.height;
    const std::uint8_t* base = imageData.data;
    const std::ptrdiff_t stride = imageData.lineStride;
    float sx = m.m02 + m.m00 * (float(x) + 0.5f) + m.m01 * (float(y) + 0.5f);
    float sy = m.m12 + m.m10 * (float(x) + 0.5f) + m.m11 * (float(y) + 0.5f);
    auto sample = [&](std::int64_t c, std::int64_t r) -> PixelARGB {
        if (tiled) {
            c = detail::wrap(c, w);
            r = detail::wrap(r, h);
        } else if (c < 0 || c >= w || r < 0 || r >= h) {
            return 0;
        }
        return loadPixel(base + r * stride, c);
    };
    // One bilinear sample at (tx, ty), the pixel centre less half a pixel.
    auto bilinearAt = [&](float tx, float ty) -> PixelARGB {
        int c0, r0;
        if (smallFloor(tx, c0) && smallFloor(ty, r0)) {
            const std::uint32_t fx = fraction256(tx, float(c0)), fy = fraction256(ty, float(r0));
            if (c0 >= 0 && c0 + 1 < w && r0 >= 0 && r0 + 1 < h)
                return bilinearInside(base + std::ptrdiff_t(r0) * stride, stride, c0, fx, fy);
            return bilinear(sample(c0, r0), sample(c0 + 1, r0), sample(c0, r0 + 1), sample(c0 + 1, r0 + 1), fx, fy);
        }
        const std::int64_t c = floorToInt64WithHeadroom(tx), r = floorToInt64WithHeadroom(ty);
        const std::uint32_t fx = fraction256(tx, std::floor(tx)), fy = fraction256(ty, std::floor(ty));
        return bilinear(sample(c, r), sample(c + 1, r), sample(c, r + 1), sample(c + 1, r + 1), fx, fy);
    };
    int i = 0;
    if (highQuality) {
#if defined(__SSE2__)
        // Four samples at a time: floors, weights and the bounds test in vector registers.
        const __m128i lastColumn = _mm_set1_epi32(int(std::min<std::int64_t>(w - 1, INT_MAX))),
                      lastRow = _mm_set1_epi32(int(std::min<std::int64_t>(h - 1, INT_MAX)));
        const __m128 limit = _mm_set1_ps(1073741824.0f);
        alignas(16) float txs[4], tys[4];
        alignas(16) std::int32_t cs[4], rs[4], fxs[4], fys[4];
        for (; i + 4 <= count; i += 4) {
            for (int k = 0; k < 4; ++k, sx += m.m00, sy += m.m10) {
                txs[k] = sx - 0.5f;
                tys[k] = sy - 0.5f;
            }
            const __m128 tx = _mm_load_ps(txs), ty = _mm_load_ps(tys);
            const __m128 absX = _mm_andnot_ps(_mm_set1_ps(-0.0f), tx), absY = _mm_andnot_ps(_mm_set1_ps(-0.0f), ty);
            if (_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(absX, limit), _mm_cmplt_ps(absY, limit))) != 15) {
                for (int k = 0; k < 4; ++k)
                    out[i + k] = bilinearAt(txs[k], tys[k]);
                continue;
            }
            __m128i c = _mm_cvttps_epi32(tx), r = _mm_cvttps_epi32(ty);
            c = _mm_add_epi32(
                c, _mm_castps_si128(_mm_cmplt_ps(tx, _mm_cvtepi32_ps(c))));  // −1 where truncation rounded up
            r = _mm_add_epi32(r, _mm_castps_si128(_mm_cmplt_ps(ty, _mm_cvtepi32_ps(r))));
            const __m128 scale = _mm_set1_ps(256.0f);
            const __m128i fx = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(tx, _mm_cvtepi32_ps(c)), scale));
            const __m128i fy = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(ty, _mm_cvtepi32_ps(r)), scale));
            const __m128i inside =
                _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(c, _mm_set1_epi32(-1)), _mm_cmplt_epi32(c, lastColumn)),
                              _mm_and_si128(_mm_cmpgt_epi32(r, _mm_set1_epi32(-1)), _mm_cmplt_epi32(r, lastRow)));
            if (_mm_movemask_epi8(inside) != 0xFFFF) {
                for (int k = 0; k < 4; ++k)
                    out[i + k] = bilinearAt(txs[k], tys[k]);
                continue;
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(cs), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(rs), r);
            _mm_store_si128(reinterpret_cast<__m128i*>(fxs), fx);
            _mm_store_si128(reinterpret_cast<__m128i*>(fys), fy);
            for (int k = 0; k < 4; ++k)
                out[i + k] = bilinearInside(base + std::ptrdiff_t(rs[k]) * stride, stride, cs[k],
                                            std::min<std::uint32_t>(std::uint32_t(fxs[k]), 255u),
                                            std::min<std::uint32_t>(std::uint32_t(fys[k]), 255u));
        }
#endif
        for (; i < count; ++i, sx += m.m00, sy += m.m10)
            out[i] = bilinearAt(sx - 0.5f, sy - 0.5f);
        return;
    }
    for (; i < count; ++i, sx += m.m00, sy += m.m10) {
        int c, r;
        if (smallFloor(sx, c) && smallFloor(sy, r))
            out[i] = sample(c, r);
        else
            out[i] = sample(floorToInt64WithHeadroom(sx), floorToInt64WithHeadroom(sy));
    }
}

}  // namespace morvel
