/*
 * Composites a layer over a canvas in place, with the pixel loop compiled once for each mode.
 * blendLayer() brings both images to ARGB, takes their overlap from the top left corner and picks
 * the loop. blendRows() turns premultiplied bytes into straight colour, asks blend() for the mixed
 * colour and writes premultiplied bytes back. The mode affects colour only: alpha is the ordinary
 * source-over result in each of them.
 */
#include "app/render/cpu/BlendModes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/render/internal/PixelMath.h"

namespace ardel {

namespace {

using morvel::PixelARGB;

// cb is the canvas colour and cs the layer's, both straight; alphaS matters to filmDissolve alone.
template <BlendMode mode>
inline float blend(float cb, float cs, float alphaS) noexcept {
    if constexpr (mode == BlendMode::multiply) {
        return cs * cb;
    } else if constexpr (mode == BlendMode::screen) {
        return cs + cb - cs * cb;
    } else if constexpr (mode == BlendMode::overlay) {
        return cb < 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
    } else if constexpr (mode == BlendMode::add) {
        return std::min(cs + cb, 1.0f);
    } else if constexpr (mode == BlendMode::darken) {
        return std::min(cs, cb);
    } else if constexpr (mode == BlendMode::lighten) {
        return std::max(cs, cb);
    } else if constexpr (mode == BlendMode::difference) {
        return std::fabs(cs - cb);
    } else if constexpr (mode == BlendMode::softLight) {
        if (cs < 0.5f)
            return cb - (1 - 2 * cs) * cb * (1 - cb);
        // The square root is endlessly steep at 0, so a polynomial replaces it there; they meet at
        // cb = 0.25, where both give 0.5.
        const float d = cb < 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        return cb + (2 * cs - 1) * (d - cb);
    } else if constexpr (mode == BlendMode::filmDissolve) {
        const float g =
            std::pow((1 - alphaS) * std::pow(std::max(cb, 0.0f), 2.2f) + alphaS * std::pow(std::max(cs, 0.0f), 2.2f),
                     0.45454544f);
        // The caller multiplies this by alphaS and adds (1 - alphaS) * cb, so on an opaque canvas
        // the sum is g again. White at alpha 0.5 over black: g is about 0.73 and the value
        // returned about 1.46, so a result above 1 is normal here.
        return (g - (1 - alphaS) * cb) / alphaS;
    } else {
        return cs;
    }
}

// 1 / a and a / 255 for every byte a, so that the pixel loop multiplies instead of dividing.
constexpr auto kReciprocal = [] {
    std::array<float, 256> t{};
    // Entry 0 stays 0, so a fully transparent canvas pixel gives colour 0 and not a division by
    // zero.
    for (int a = 1; a < 256; ++a)
        t[std::size_t(a)] = 1.0f / float(a);
    return t;
}();

template <BlendMode mode>
void blendRows(const morvel::Image::BitmapData& canvas, const morvel::Image::BitmapData& layer, int width, int height) {
    for (int y = 0; y < height; ++y) {
        auto* dst = reinterpret_cast<PixelARGB*>(canvas.getLinePointer(y));
        const auto* src = reinterpret_cast<const PixelARGB*>(layer.getLinePointer(y));
        for (int x = 0; x < width; ++x) {
            const PixelARGB s = src[x];
            const std::uint32_t sa = morvel::pixelAlpha(s);
            // Besides leaving the canvas pixel as it is, this keeps alphaS above 0 for the
            // division in filmDissolve.
            if (sa == 0)
                continue;
            const PixelARGB d = dst[x];
            const std::uint32_t da = morvel::pixelAlpha(d);
            const float alphaS = pixel::kPremultiply[sa], alphaB = pixel::kPremultiply[da];
            // The shares of the canvas showing through, of the layer where the canvas is clear,
            // and of the blended overlap. With both alphas 0.5 they are 0.5, 0.25 and 0.25, and
            // the new alpha is 0.75.
            const float keep = 1 - alphaS, fresh = alphaS * (1 - alphaB), both = alphaS * alphaB;
            const float toStraightS = kReciprocal[sa], toStraightB = kReciprocal[da];
            const auto channel = [&](int shift) {
                const float layerByte = float((s >> shift) & 0xff), canvasByte = float((d >> shift) & 0xff);
                const float cs = layerByte * toStraightS, cb = canvasByte * toStraightB;
                // The stored byte already carries the canvas alpha, so it is weighted by keep
                // alone.
                const float premultipliedB = canvasByte * (1.0f / 255);
                return pixel::toByte((keep * premultipliedB + fresh * cs + both * blend<mode>(cb, cs, alphaS)) * 255);
            };
            const float alpha = alphaB * keep + alphaS;
            dst[x] = morvel::makePixelARGB(pixel::toByte(alpha * 255), channel(16), channel(8), channel(0));
        }
    }
}

}  // namespace

void blendLayer(morvel::Image& canvas, const morvel::Image& layer, BlendMode mode) {
    if (!pixel::makeARGB(canvas) || layer.isNull())
        return;
    // blendRows() reads rows as PixelARGB, so a layer in another format goes through a converted
    // copy.
    const morvel::Image source = layer.isARGB() ? layer : layer.convertedToFormat(morvel::Image::ARGB);
    const int width = std::min(canvas.getWidth(), source.getWidth());
    const int height = std::min(canvas.getHeight(), source.getHeight());
    if (width <= 0 || height <= 0)
        return;
    const auto dst = canvas.getBitmapData();
    const auto src = source.getBitmapDataForReading();
    // Choosing the mode here keeps the test out of the pixel loop. A new mode needs a branch in
    // blend() and a case here; with either missing it blends as normal.
    switch (mode) {
        case BlendMode::multiply:
            return blendRows<BlendMode::multiply>(dst, src, width, height);
        case BlendMode::screen:
            return blendRows<BlendMode::screen>(dst, src, width, height);
        case BlendMode::overlay:
            return blendRows<BlendMode::overlay>(dst, src, width, height);
        case BlendMode::add:
            return blendRows<BlendMode::add>(dst, src, width, height);
        case BlendMode::darken:
            return blendRows<BlendMode::darken>(dst, src, width, height);
        case BlendMode::lighten:
            return blendRows<BlendMode::lighten>(dst, src, width, height);
        case BlendMode::difference:
            return blendRows<BlendMode::difference>(dst, src, width, height);
        case BlendMode::softLight:
            return blendRows<BlendMode::softLight>(dst, src, width, height);
        case BlendMode::filmDissolve:
            return blendRows<BlendMode::filmDissolve>(dst, src, width, height);
        default:
            return blendRows<BlendMode::normal>(dst, src, width, height);
    }
}

}  // namespace ardel
