// The colour rules that run through 256-entry tables: "Dadaduz Ozare", "Brightness &
// Contrast" and "RGB Curves", and their shared table routine.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/render/EffectParams.h"
#include "app/render/colour/ColorGrading.h"
#include "app/render/colour/ToneCurves.h"
#include "app/render/colour/internal/ColourRules.h"
#include "app/render/colour/internal/SharedTableKernels.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/CpuFeatures.h"
#include "framework/core/Saturating.h"

namespace ardel::colour {

namespace {

using morvel::PixelARGB;
using pixel::kPremultiply;
using pixel::kUnpremultiply;
using pixel::toByte;

using Table = std::array<float, 256>;

// The index of a semi-transparent pixel's channel: its straight value, rounded and limited.
inline std::uint32_t straightIndex(std::uint32_t channel, std::uint32_t alpha) noexcept {
    // A channel of 64 at alpha 128 is 127.5 straight and reads entry 128. The limit matters where
    // a stored channel exceeds its alpha, which would otherwise index past the table.
    return toByte(float(channel) * kUnpremultiply[alpha]);
}

// The slope of a table's unclamped part: where clampedLineOf looks for its line.
double slopeOf(const float* table) {
    // Entries held at 0 or 255 are left out because they would flatten the slope. Contrast 50
    // gives entries 2i - 127.5, unclamped from 64 to 191, so the slope is (254.5 - 0.5) / 127 = 2.
    // Fewer than two such entries give 0.
    int first = -1, last = -1;
    for (int i = 0; i < 256; ++i)
        if (table[i] > 0.0f && table[i] < 255.0f) {
            first = first < 0 ? i : first;
            last = i;
        }
    return last > first ? double(table[last] - table[first]) / double(last - first) : 0.0;
}

// Without a saturation change an opaque pixel needs only three byte lookups; with one table
// for all three, runs of opaque pixels go eight at a time where the CPU has AVX2, computed
// when the table is a clamped line.
void mapChannels(const morvel::Image& image, const float* red, const float* green, const float* blue) {
    // For opaque pixels the rounding can be done once per table entry instead of once per pixel,
    // with the same result.
    std::array<std::uint8_t, 256> r8, g8, b8;
    for (std::size_t i = 0; i < 256; ++i) {
        r8[i] = std::uint8_t(toByte(red[i]));
        g8[i] = std::uint8_t(toByte(green[i]));
        b8[i] = std::uint8_t(toByte(blue[i]));
    }
    const auto rule = [&](PixelARGB p) {
        const std::uint32_t a = morvel::pixelAlpha(p);
        if (a == 255)
            return morvel::makePixelARGB(255, r8[morvel::pixelRed(p)], g8[morvel::pixelGreen(p)],
                                         b8[morvel::pixelBlue(p)]);
        // Semi-transparent pixels use the float tables, not the byte ones, so that the looked-up
        // value is rounded once, after premultiplying.
        const float k = kPremultiply[a];
        return morvel::makePixelARGB(a, toByte(red[straightIndex(morvel::pixelRed(p), a)] * k),
                                     toByte(green[straightIndex(morvel::pixelGreen(p), a)] * k),
                                     toByte(blue[straightIndex(morvel::pixelBlue(p), a)] * k));
    };
    // Queried on the first call and kept for the life of the process.
    static const bool avx2 = morvel::cpuFeatures().avx2;
    // The rounded bytes are compared, not the floats: the fast route uses r8 alone, so equal bytes
    // are enough. Pixels it does not take still go through their own channel's table in rule.
    if (!avx2 || r8 != g8 || r8 != b8) {
        pixel::forEachVisiblePixel(image, [&](PixelARGB p, int, int) { return rule(p); });
        return;
    }
    const double slope = slopeOf(red);
    // The forms are tried in order: narrow line, clamped line, then plain lookup in r8. Both line
    // searches get r8, the bytes that the lookup would return.
    const std::optional<NarrowLine> narrow = narrowLineOf(r8.data(), slope);
    const std::optional<ClampedLine> line = narrow ? std::nullopt : clampedLineOf(r8.data(), slope);
    const auto bd = image.getBitmapData();
    const std::size_t width = std::size_t(bd.width);
    for (int y = 0; y < bd.height; ++y) {
        auto* row = reinterpret_cast<PixelARGB*>(bd.getLinePointer(y));
        for (std::size_t x = 0; x < width;) {
            // The kernel returns how many pixels it handled, possibly 0. The scalar loop after it
            // then takes up to 8 pixels, at least one while any remain, so the row always advances
            // before the kernel is tried again.
            x += narrow ? mapOpaqueGroupsAvx2(row + x, width - x, *narrow)
                 : line ? mapOpaqueGroupsAvx2(row + x, width - x, *line)
                        : mapOpaqueGroupsAvx2(row + x, width - x, r8.data());
            // The group that stopped the run (or the row's last few pixels), one by one.
            for (const std::size_t end = std::min(x + 8, width); x < end; ++x)
                if (morvel::pixelAlpha(row[x]) != 0)
                    row[x] = rule(row[x]);
        }
    }
}

// Saturation needs the three mapped channels together, so the byte shortcut of mapChannels does
// not apply and values stay float until the end.
void mapChannelsWithSaturation(const morvel::Image& image, const float* red, const float* green, const float* blue,
                               float saturation, float vibrance) {
    pixel::forEachVisiblePixel(image, [&](PixelARGB p, int, int) {
        const std::uint32_t a = morvel::pixelAlpha(p);
        const bool opaque = a == 255;
        float r = red[opaque ? morvel::pixelRed(p) : straightIndex(morvel::pixelRed(p), a)];
        float g = green[opaque ? morvel::pixelGreen(p) : straightIndex(morvel::pixelGreen(p), a)];
        float b = blue[opaque ? morvel::pixelBlue(p) : straightIndex(morvel::pixelBlue(p), a)];
        float s = saturation;
        if (vibrance != 0) {
            const float mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
            // Vibrance acts less on colours that are already vivid: (200, 100, 100) has current =
            // 0.5, so vibrance 0.4 multiplies s by 1.2, while a grey would get 1.4 and a fully
            // saturated colour 1. Black is given 0 to avoid dividing by zero.
            const float current = mx > 0 ? (mx - mn) / mx : 0.0f;
            s *= 1 + vibrance * (1 - current);
        }
        // Channels move away from or towards their luma: s = 0 gives grey, s = 1 leaves them
        // unchanged.
        const float l = pixel::luma(r, g, b);
        return pixel::premultiplied(p, l + (r - l) * s, l + (g - l) * s, l + (b - l) * s);
    });
}

float tableEntry(double value) {
    return morvel::toFloatSaturating(value);
}

}  // namespace

void applyLuts(const morvel::Image& image, const float* red, const float* green, const float* blue, double saturation,
               double vibrance) {
    // Within 0.001 of neutral, saturation and vibrance are ignored so that the cheaper table route
    // is taken.
    if (std::max(std::fabs(saturation - 1), std::fabs(vibrance)) > 0.001)
        mapChannelsWithSaturation(image, red, green, blue, morvel::toFloatSaturating(saturation),
                                  morvel::toFloatSaturating(vibrance));
    else
        mapChannels(image, red, green, blue);
}

// Bakes exposure, white balance and the tone function into a table per channel, then runs the
// colour stage as a second pass if it has work.
void dadaduzOzare(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const VovaravValues v = vovaravValues(effect, frame);
    Table tables[3];
    // Exposure is in stops, so 1 doubles the input: entry 64 enters the tone function as 0.502
    // instead of 0.251. The tables differ when the white-balance gains do.
    const double exposure = std::exp2(v.exposure);
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 256; ++i)
            tables[c][i] = tableEntry(255 * vovaravTone(double(i) / 255 * exposure * v.gain[c], v));
    applyLuts(image, tables[0].data(), tables[1].data(), tables[2].data(), v.saturation, v.vibrance);
    if (!colourStageActive(v))
        return;
    // This pass must follow applyLuts, because it reads back the toned pixels from the image,
    // already rounded to bytes.
    pixel::forEachVisiblePixel(image, [&](PixelARGB p, int, int) {
        const float k = kUnpremultiply[morvel::pixelAlpha(p)];
        float r = float(morvel::pixelRed(p)) * k / 255, g = float(morvel::pixelGreen(p)) * k / 255,
              b = float(morvel::pixelBlue(p)) * k / 255;
        vovaravColourStage(v, r, g, b);
        // The colour stage does not clamp its output, so it is limited here; NaN becomes 0.
        const auto unit = [](float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; };
        return pixel::premultiplied(p, unit(r) * 255, unit(g) * 255, unit(b) * 255);
    });
}

void brightnessContrast(const morvel::Image& image, const Effect& effect, std::int64_t frame) {
    const double brightness = paramAt(effect, 0, frame) / 100, contrast = paramAt(effect, 1, frame) / 100;
    // Contrast -100 gives k = 0, which turns everything mid-grey, and +100 gives k = 3.
    const double k = contrast >= 0 ? 1 + 2 * contrast : 1 + contrast;
    Table table;
    for (std::size_t i = 0; i < 256; ++i) {
        // Brightness is added before the contrast factor and so is scaled by it. Brightness 20
        // with contrast 0 shifts by 0.1, taking entry 100 to 125.5.
        const double v = 255 * (0.5 + (double(i) / 255 + 0.5 * brightness - 0.5) * k);
        // Entries held at exactly 0 or 255 are the ones slopeOf treats as clamped.
        table[i] = tableEntry(v > 0 ? std::min(v, 255.0) : 0.0);
    }
    applyLuts(image, table.data(), table.data(), table.data(), 1, 0);
}

// Takes no frame: the curves come from the effect's data and are the same throughout the clip.
void rgbCurves(const morvel::Image& image, const Effect& effect) {
    const CurveSet curves = CurveSet::fromData(effect.data);
    if (curves.isIdentity())
        return;
    // Holds the red, green and blue tables one after another, 256 entries each; they are scaled to
    // bytes because applyLuts expects that range.
    CurveTables tables = curveTables(curves);
    for (float& entry : tables)
        entry *= 255;
    applyLuts(image, tables.data(), tables.data() + 256, tables.data() + 512, 1, 0);
}

}  // namespace ardel::colour
