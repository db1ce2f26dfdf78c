/*
 * Applies one colour effect to an image in place, pixel by pixel, and packs the matching numbers
 * for the GPU pass. The entry point filters on the effect type, makes the image ARGB and hands it
 * to a rule: some rules live here, the table-based ones in the colour namespace. A typical rule
 * reads its parameters once before the pixel loop, then un-premultiplies a pixel, computes on
 * straight values and premultiplies the result. The GPU packing reads its parameters through the
 * same helpers as the CPU rules, so both paths see the same limits.
 */
#include "app/render/colour/ColourEffects.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "app/render/EffectParams.h"
#include "app/render/colour/ColorGrading.h"
#include "app/render/colour/CubeLut.h"
#include "app/render/colour/internal/ColourRules.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using morvel::PixelARGB;
using morvel::toFloatSaturating;
using pixel::kUnpremultiply;
using pixel::premultiplied;
using pixel::Straight;
using pixel::unpremultiplied;

// The comparisons are false for NaN, so NaN falls through to 0; std::clamp would let it pass.
float clampUnit(float v) noexcept {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A parameter read at the frame, divided by 100 and held to 0 .. 1, as a float.
float fraction(const Effect& effect, std::size_t index, std::int64_t frame) {
    // A parameter of 50 gives 0.5 and 140 gives 1, so mixes by this value stay between the
    // original and the full effect.
    return clampUnit(toFloatSaturating(paramAt(effect, index, frame) / 100));
}

// round(Levels) held to 2 .. 32.
int posterizeLevels(const Effect& effect, std::int64_t frame) {
    // The lower limit of 2 matters to posterize, which divides by levels - 1.
    return int(std::clamp<std::int64_t>(morvel::roundToInt64(paramAt(effect, 0, frame)), 2, 32));
}

// The red, green and blue bytes of a colour parameter's static value.
Straight colourBytes(const Effect& effect, std::size_t index) {
    // Colours are read without a frame, so they hold for the whole clip; the alpha of the
    // parameter is dropped.
    const std::uint32_t argb = colourFromParam(staticParam(effect, index));
    return {float(morvel::pixelRed(argb)), float(morvel::pixelGreen(argb)), float(morvel::pixelBlue(argb))};
}

void blackAndWhite(const morvel::Image& image) {
    pixel::forEachVisiblePixel(image, [](PixelARGB p, int, int) {
        const Straight s = unpremultiplied(p);
        const float y = pixel::luma(s.r, s.g, s.b);
        return premultiplied(p, y, y, y);
    });
}

// At m = 1 a value u becomes 255 - u, at m = 0.5 it becomes 127.5 whatever it was; u = 200 with m
// = 0.25 gives 200 - 145 * 0.25 = 163.75.
void invert(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const float m = fraction(effect, 0, frame);
    pixel::forEachVisiblePixel(image, [m](PixelARGB p, int, int) {
        const Straight s = unpremultiplied(p);
        const auto flip = [m](float u) { return u + (255 - 2 * u) * m; };
        return premultiplied(p, flip(s.r), flip(s.g), flip(s.b));
    });
}

// Darkening starts at the radius inner and grows with the square of the distance beyond it. With a
// midpoint of 50, inner is 0.375 and span 0.625; the middle of the right edge has d = 0.707, so t
// = 0.53 and, at amount 1, f = 0.72.
void vignette(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    // The amount is not limited here: a negative one makes f exceed 1 and brightens the edges.
    const float amount = toFloatSaturating(paramAt(effect, 0, frame) / 100);
    const float mid = std::clamp(toFloatSaturating(paramAt(effect, 1, frame) / 100), 0.05f, 1.0f);
    const float inner = mid * 0.75f, span = std::max(1 - inner, 0.05f);
    const float cx = float(image.getWidth()) * 0.5f, cy = float(image.getHeight()) * 0.5f;
    pixel::forEachVisiblePixel(image, [&](PixelARGB p, int x, int y) {
        // Offsets are measured in half-widths and half-heights, so the falloff is an ellipse that
        // follows the image shape; dividing by the square root of 2 puts the corners at about d =
        // 1.
        const float dx = (float(x) - cx) / cx, dy = (float(y) - cy) / cy;
        const float d = std::sqrt(dx * dx + dy * dy) / 1.4142f;
        const float t = clampUnit((d - inner) / span), f = 1 - t * t * amount;
        const Straight s = unpremultiplied(p);
        return premultiplied(p, s.r * f, s.g * f, s.b * f);
    });
}

// Adds the wheels' offsets to a pixel, weighted by its brightness.
void colorWheels(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const WheelOffsets o = wheelOffsets(effect, frame);
    pixel::forEachVisiblePixel(image, [&o](PixelARGB p, int, int) {
        const Straight s = unpremultiplied(p);
        const float r = s.r / 255, g = s.g / 255, b = s.b / 255;
        const float l = clampUnit(pixel::luma(r, g, b));
        // The three weights are the expansion of ((1 - l) + l)², so they sum to 1: l = 0.5 gives
        // 0.25, 0.5 and 0.25. Giving all three wheels the same offset therefore shifts every
        // brightness equally. The sum holds for any l, but l must be limited to 0 .. 1 to keep the
        // weights from going negative.
        const float ws = (1 - l) * (1 - l), wm = 2 * l * (1 - l), wh = l * l;
        const auto shift = [&](float c, int k) { return (c + ws * o[k] + wm * o[3 + k] + wh * o[6 + k]) * 255; };
        return premultiplied(p, shift(r, 0), shift(g, 1), shift(b, 2));
    });
}

// A lattice node's red, green and blue in three lanes (the fourth 0), reading no further.
inline __m128 node(const float* p) noexcept {
    // Two floats go to the low lanes and the third is moved in above them. A plain four-float load
    // would run past the end of the table at its last node.
    return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)), _mm_load_ss(p + 2));
}

// pixel::toByte in four lanes: NaN and below 0 give 0, 255 and above 255, else halves up.
inline __m128i toBytes(__m128 v) noexcept {
    // The comparison mask turns NaN and negatives into 0 before the upper limit is applied.
    v = _mm_min_ps(_mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), v), _mm_set1_ps(255.0f));
    const __m128i whole = _mm_cvttps_epi32(v);
    // The fraction is compared with 0.5 instead of adding 0.5 before truncating, because in float
    // 0.49999997 + 0.5 is already 1. A true lane is -1 as an integer, so subtracting the mask adds
    // one: 12.5 gives 12 - (-1) = 13.
    const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
    return _mm_sub_epi32(whole, _mm_castps_si128(up));
}

// An opaque pixel through the table and mixed by k: CubeLut::sampleCells, the mix and
// pixel::premultiplied with the three channels side by side (the same arithmetic per lane;
// an opaque pixel's straight values are its bytes, and premultiplying by 1 changes nothing).
PixelARGB opaqueLutPixel(const CubeLut& lut, CubeLut::Cell r, CubeLut::Cell g, CubeLut::Cell b, PixelARGB p,
                         float k) noexcept {
    // Steps in floats: 3 to the next red node, dg to the next green, db to the next blue. With
    // size 33, dg is 99 and db 3267, so cell (1, 2, 0) starts at 3 + 198 = 201. Cell indices stop
    // at size - 2, which keeps the upper neighbours inside the table.
    const std::size_t n = std::size_t(lut.size);
    const std::size_t dg = 3 * n, db = 3 * n * n;
    const float* c000 = lut.data.data() + 3 * r.index + dg * g.index + db * b.index;
    const auto lerp = [](__m128 a, __m128 z, __m128 f) { return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(z, a), f)); };
    const __m128 fr = _mm_set1_ps(r.fraction), fg = _mm_set1_ps(g.fraction), fb = _mm_set1_ps(b.fraction);
    // Red is interpolated first, then green, then blue. Keep this order the same as in
    // sampleCells: another order can round differently, and opaque pixels would then differ from
    // semi-transparent ones.
    const __m128 c00 = lerp(node(c000), node(c000 + 3), fr), c10 = lerp(node(c000 + dg), node(c000 + dg + 3), fr);
    const __m128 c01 = lerp(node(c000 + db), node(c000 + db + 3), fr);
    const __m128 c11 = lerp(node(c000 + db + dg), node(c000 + db + dg + 3), fr);
    const __m128 looked = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
    const __m128 straight =
        _mm_setr_ps(float(morvel::pixelRed(p)), float(morvel::pixelGreen(p)), float(morvel::pixelBlue(p)), 0.0f);
    // The table's output is on the 0 .. 1 scale and is brought to bytes before mixing, as in the
    // scalar mix in cubeLut.
    const __m128 mixed =
        _mm_add_ps(straight, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(255.0f), looked), straight), _mm_set1_ps(k)));
    // The aligned store requires a 16-byte boundary; the fourth lane is ignored.
    alignas(16) std::int32_t bytes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), toBytes(mixed));
    return morvel::makePixelARGB(255, std::uint32_t(bytes[0]), std::uint32_t(bytes[1]), std::uint32_t(bytes[2]));
}

// Without a reference, or with a table that does not load, the pixels stay as they are; the reason
// for a failed load is not asked for.
void cubeLut(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    if (effect.text.isEmpty())
        return;
    const auto lut = loadCubeLut(std::filesystem::path(effect.text.toStdString()), nullptr);
    // This check must come before the loop: cell and sampleCells index the table without testing
    // it, unlike sample.
    if (lut == nullptr || !lut->isComplete())
        return;
    const float k = fraction(effect, 0, frame);
    // An opaque pixel's inputs are whole levels: their lattice cells are worked out once.
    std::array<CubeLut::Cell, 256> cells[3];
    // A table per channel is needed because the input domain can differ between red, green and
    // blue.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            cells[c][std::size_t(v)] = lut->cell(c, float(v) / 255);
    pixel::forEachVisiblePixel(image, [&](PixelARGB p, int, int) {
        if (morvel::pixelAlpha(p) == 255)
            return opaqueLutPixel(*lut, cells[0][morvel::pixelRed(p)], cells[1][morvel::pixelGreen(p)],
                                  cells[2][morvel::pixelBlue(p)], p, k);
        // Straight values of a semi-transparent pixel are generally fractional, so the prepared
        // cells do not fit and are worked out per pixel.
        const Straight s = unpremultiplied(p);
        float out[3];
        lut->sampleCells(lut->cell(0, s.r / 255), lut->cell(1, s.g / 255), lut->cell(2, s.b / 255), out);
        const auto mix = [k](float c, float looked) { return c + (255 * looked - c) * k; };
        return premultiplied(p, mix(s.r, out[0]), mix(s.g, out[1]), mix(s.b, out[2]));
    });
}

// Makes pixels transparent by their chroma distance from the key colour, and pulls the key
// colour's cast out of what remains.
void chromaKey(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const Straight keyBytes = colourBytes(effect, 0);
    const float kr = keyBytes.r / 255, kg = keyBytes.g / 255, kb = keyBytes.b / 255;
    // The key channel, then the next two in the order red, green, blue.
    const int key = kg >= kr && kg >= kb ? 1 : kb >= kr ? 2 : 0;
    // A tie goes to green, then to blue, so a grey key counts as green. For a green key (key = 1)
    // the others are 2 and 0.
    const int other1 = (key + 1) % 3, other2 = (key + 2) % 3;
    // The coefficients in each formula sum to 0, so any grey lands on (0, 0) and distance is
    // measured in colour, not in brightness.
    const auto cbOf = [](float r, float g, float b) { return -0.1146f * r - 0.3854f * g + 0.5f * b; };
    const auto crOf = [](float r, float g, float b) { return 0.5f * r - 0.4542f * g - 0.0458f * b; };
    const float keyCb = cbOf(kr, kg, kb), keyCr = crOf(kr, kg, kb);
    const float tolerance = toFloatSaturating(paramAt(effect, 1, frame) / 100) * 0.6f;
    // The floor keeps the division by softness below defined when the parameter is 0, leaving a
    // nearly hard edge.
    const float softness = std::max(toFloatSaturating(paramAt(effect, 2, frame) / 100) * 0.6f, 0.001f);
    const float spill = toFloatSaturating(paramAt(effect, 3, frame) / 100);
    pixel::forEachVisiblePixel(image, [&](PixelARGB p, int, int) {
        const float alpha = float(morvel::pixelAlpha(p)) / 255;
        // The division relies on alpha being above 0, which holds because the loop visits visible
        // pixels only.
        float c[3] = {float(morvel::pixelRed(p)) / 255 / alpha, float(morvel::pixelGreen(p)) / 255 / alpha,
                      float(morvel::pixelBlue(p)) / 255 / alpha};
        const float dcb = cbOf(c[0], c[1], c[2]) - keyCb, dcr = crOf(c[0], c[1], c[2]) - keyCr;
        // t is 0 within the tolerance and 1 past tolerance + softness. Parameters 40 and 10 give
        // 0.24 and 0.06, so a distance of 0.27 gives t = 0.5.
        const float t = clampUnit((std::sqrt(dcb * dcb + dcr * dcr) - tolerance) / softness);
        const float m = std::max(c[other1], c[other2]);
        // Spill acts where the key channel exceeds both others: with a green key and spill 0.5,
        // (0.2, 0.8, 0.4) has its green lowered to 0.6.
        if (c[key] > m)
            c[key] = c[key] + (m - c[key]) * spill;
        // The smoothstep t²(3 - 2t) softens both ends of the edge and scales the pixel's own
        // alpha, so nothing becomes more opaque than it was. The colours are then premultiplied by
        // this new alpha, not the old one.
        const float a = alpha * t * t * (3 - 2 * t);
        return morvel::makePixelARGB(pixel::toByte(a * 255), pixel::toByte(a * c[0] * 255),
                                     pixel::toByte(a * c[1] * 255), pixel::toByte(a * c[2] * 255));
    });
}

// q is the number of steps between levels, so 0 and 255 both stay reachable. With 4 levels, q = 3
// and u = 100 gives round(1.18) = 1, which is 85.
void posterize(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const float q = float(posterizeLevels(effect, frame) - 1);
    pixel::forEachVisiblePixel(image, [q](PixelARGB p, int, int) {
        const Straight s = unpremultiplied(p);
        const auto step = [q](float u) { return std::round(u / 255 * q) / q * 255; };
        return premultiplied(p, step(s.r), step(s.g), step(s.b));
    });
}

// Luma picks a point on the line from the first colour to the second, and k mixes it in: for a
// channel running from 0 to 200, luma 0.5 gives the target 100, and c = 180 with k = 0.5 becomes
// 140.
void tint(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const Straight black = colourBytes(effect, 0), white = colourBytes(effect, 1);
    const float k = fraction(effect, 2, frame);
    pixel::forEachVisiblePixel(image, [&](PixelARGB p, int, int) {
        const Straight s = unpremultiplied(p);
        const float l = pixel::luma(s.r, s.g, s.b) / 255;
        const auto mix = [&](float c, float lo, float hi) {
            const float target = lo + (hi - lo) * l;
            return c + (target - c) * k;
        };
        return premultiplied(p, mix(s.r, black.r, white.r), mix(s.g, black.g, white.g), mix(s.b, black.b, white.b));
    });
}

}  // namespace

bool applyColourEffect(morvel::Image& image, const Effect& effect, std::int64_t frame) {
    // This switch runs before the conversion so that an unsupported type leaves the image
    // untouched. A new type must be added to both switches: missing here it is refused, missing
    // below it is drawn as a tint.
    switch (effect.type) {
        case EffectType::dadaduzOzare:
        case EffectType::brightnessContrast:
        case EffectType::blackAndWhite:
        case EffectType::invert:
        case EffectType::vignette:
        case EffectType::rgbCurves:
        case EffectType::colorWheels:
        case EffectType::lut:
        case EffectType::chromaKey:
        case EffectType::posterize:
        case EffectType::tint:
            break;
        default:
            return false;
    }
    // A failed conversion still returns true: the result says that the type has a colour rule, not
    // that pixels changed.
    if (!pixel::makeARGB(image))
        return true;
    switch (effect.type) {
        case EffectType::dadaduzOzare:
            colour::dadaduzOzare(image, effect, frame);
            break;
        case EffectType::brightnessContrast:
            colour::brightnessContrast(image, effect, frame);
            break;
        case EffectType::blackAndWhite:
            blackAndWhite(image);
            break;
        case EffectType::invert:
            invert(image, effect, frame);
            break;
        case EffectType::vignette:
            vignette(image, effect, frame);
            break;
        case EffectType::rgbCurves:
            colour::rgbCurves(image, effect);
            break;
        case EffectType::colorWheels:
            colorWheels(image, effect, frame);
            break;
        case EffectType::lut:
            cubeLut(image, effect, frame);
            break;
        case EffectType::chromaKey:
            chromaKey(image, effect, frame);
            break;
        case EffectType::posterize:
            posterize(image, effect, frame);
            break;
        default:
            tint(image, effect, frame);
            break;
    }
    return true;
}

// Entries not set for a type stay 0 from the initialiser; the size is filled in for every type.
ColourFxUniform colourFxUniform(const Effect& effect, std::int64_t frame, int width, int height) {
    ColourFxUniform u{};
    u[2] = float(width);
    u[3] = float(height);
    switch (effect.type) {
        case EffectType::flip:
            u[0] = 3;
            u[1] = float(morvel::roundToInt64(staticParam(effect, 0)));
            break;
        case EffectType::tint: {
            u[0] = 2;
            u[1] = fraction(effect, 2, frame);
            // The colours go out on the 0 .. 1 scale, while the CPU rule works with them as bytes.
            const Straight black = colourBytes(effect, 0), white = colourBytes(effect, 1);
            u[4] = black.r / 255, u[5] = black.g / 255, u[6] = black.b / 255, u[7] = 1;
            u[8] = white.r / 255, u[9] = white.g / 255, u[10] = white.b / 255, u[11] = 1;
            break;
        }
        case EffectType::posterize:
            u[0] = 1;
            // The level count itself is passed, not the step count q that the CPU rule derives
            // from it.
            u[1] = float(posterizeLevels(effect, frame));
            break;
        default:
            break;
    }
    return u;
}

}  // namespace ardel
