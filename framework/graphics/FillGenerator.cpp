#include "framework/graphics/FillGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/graphics/RenderMath.h"
#include "framework/graphics/SpanBlend.h"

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

inline PixelARGB loadPixel(const std::uint8_t* row, std::int64_t column) {
    PixelARGB p;
    std::memcpy(&p, row + column * 4, sizeof p);
    return p;
}

// (TL (256 − fx)(256 − fy) + TR fx (256 − fy) + BL (256 − fx) fy + BR fx fy + 0x8000) >> 16 per
// channel, computed as a vertical blend in 16 bits per channel followed by the horizontal one.
inline PixelARGB bilinear(PixelARGB tl, PixelARGB tr, PixelARGB bl, PixelARGB br, std::uint32_t fx,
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
    return (channel(lAG, rAG, 16) << 24) | (channel(lRB, rRB, 16) << 16) | (channel(lAG, rAG, 0) << 8)
         | channel(lRB, rRB, 0);
}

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
        case FillType::solidColour: spanblend::fill(out, std::size_t(count), solidPixel); return;
        case FillType::gradient: generateGradient(x, y, count, out); return;
        case FillType::image:
            if (imageData.data == nullptr) {
                std::memset(out, 0, std::size_t(count) * sizeof(PixelARGB));
                return;
            }
            if (inverse.m01 == 0.0f && inverse.m10 == 0.0f && std::fabs(inverse.m00) < 10000.0f
                && std::fabs(inverse.m00 * float(x) + inverse.m02) < 1e8f)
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
        for (int i = 0; i < count; ++i)
            out[i] = table[tableIndex((v + float(i) * dv) * 255.0f + 0.5f)];
        return;
    }
    const float k = length > 0.0f ? 255.0f / length : 0.0f;
    const float bx = sx - x1, by = sy - y1;
    for (int i = 0; i < count; ++i) {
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
        std::int64_t row = detail::floorToInt64(sy);
        if (tiled)
            row = detail::wrap(row, h);
        else if (row < 0 || row >= h) {
            std::memset(out, 0, std::size_t(count) * sizeof(PixelARGB));
            return;
        }
        const std::uint8_t* line = base + row * stride;
        auto u = std::uint64_t(detail::floorToInt64(double(sx) * kFixedOne));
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
    std::int64_t r0 = detail::floorToInt64(ty);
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
    auto u = std::uint64_t(detail::floorToInt64((double(sx) - 0.5) * kFixedOne));
    for (int i = 0; i < count; ++i, u += step) {
        std::int64_t c0 = std::int64_t(u) >> 32;
        std::int64_t c1 = c0 + 1;
        const auto fx = std::uint32_t((u >> 24) & 0xFF);
        if (c0 >= 0 && c1 < w && top != nullptr && bottom != nullptr) {
            out[i] = bilinear(loadPixel(top, c0), loadPixel(top, c1), loadPixel(bottom, c0), loadPixel(bottom, c1),
                              fx, fy);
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
    for (int i = 0; i < count; ++i, sx += m.m00, sy += m.m10) {
        if (!highQuality) {
            out[i] = sample(detail::floorToInt64(sx), detail::floorToInt64(sy));
            continue;
        }
        const float tx = sx - 0.5f, ty = sy - 0.5f;
        const float fxf = std::floor(tx), fyf = std::floor(ty);
        const std::int64_t c0 = detail::floorToInt64(tx), r0 = detail::floorToInt64(ty);
        const std::uint32_t fx = fraction256(tx, fxf), fy = fraction256(ty, fyf);
        if (c0 >= 0 && c0 + 1 < w && r0 >= 0 && r0 + 1 < h) {
            const std::uint8_t* top = base + r0 * stride;
            out[i] = bilinear(loadPixel(top, c0), loadPixel(top, c0 + 1), loadPixel(top + stride, c0),
                              loadPixel(top + stride, c0 + 1), fx, fy);
        } else {
            out[i] = bilinear(sample(c0, r0), sample(c0 + 1, r0), sample(c0, r0 + 1), sample(c0 + 1, r0 + 1), fx, fy);
        }
    }
}

}  // namespace morvel
