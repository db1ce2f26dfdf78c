// Every fragment function of the compositor's shader library against a C++ transcription of
// its maths, on random premultiplied textures, into 8-bit targets (within 1/255) and half-float
// ones (within 1e-3); and every uniform record read back field by field through its loader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "app/render/gpu/GpuCompositor.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "tests/app/render/gpu/GpuTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using morvel::metal::Texture;
using V4 = std::array<float, 4>;
using V3 = std::array<float, 3>;

// Edge of the square pictures and targets. The crop rectangle and the mask centres in cases() are
// written for it, so they need another look if it changes.
constexpr int kSide = 24;

// A picture read as floats in 0 .. 1, red, green, blue, alpha.
struct Pixels {
    int width = 0, height = 0;
    std::vector<V4> texels;

    explicit Pixels(const Image& image) : width(image.getWidth()), height(image.getHeight()) {
        const auto bd = image.getBitmapDataForReading();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The bytes lie blue, green, red, alpha; the texel is turned into red first, the
                // order the shaders see. Colours stay premultiplied.
                const std::uint8_t* p = bd.getPixelPointer(x, y);
                texels.push_back({p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f});
            }
    }
    // Coordinates outside the picture give the nearest edge texel, so at(-1, 0) is at(0, 0). The
    // sampling below and the sharpen case rely on this.
    V4 at(int x, int y) const {
        return texels[std::size_t(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
    }
    // Linear filtering with the edge clamped, at a texture coordinate.
    V4 sample(float u, float v) const {
        // Texel centres lie at half positions, hence the 0.5. At width 24, u = 0.5 / 24 gives x =
        // 0 and reads texel 0 alone, while u = 1 / 24 gives x = 0.5 and averages texels 0 and 1.
        const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        V4 out{};
        for (int c = 0; c < 4; ++c) {
            const float top = at(x0, y0)[c] * (1 - fx) + at(x0 + 1, y0)[c] * fx;
            const float bottom = at(x0, y0 + 1)[c] * (1 - fx) + at(x0 + 1, y0 + 1)[c] * fx;
            out[std::size_t(c)] = top * (1 - fy) + bottom * fy;
        }
        return out;
    }
};

float luma(const V3& c) {
    // The Rec. 709 weights, which add up to 1, so a grey keeps its own value.
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}
V3 unpremul(const V4& p) {
    // A pixel without coverage has no colour to recover; black stands in for it and the division
    // by zero is avoided.
    return p[3] > 0 ? V3{p[0] / p[3], p[1] / p[3], p[2] / p[3]} : V3{0, 0, 0};
}
V4 premul(const V3& c, float a) {
    // Clamping before the multiplication keeps every channel at or below alpha, as premultiplied
    // colour requires.
    return {std::clamp(c[0], 0.0f, 1.0f) * a, std::clamp(c[1], 0.0f, 1.0f) * a, std::clamp(c[2], 0.0f, 1.0f) * a, a};
}
V4 scaled(const V4& p, float k) {
    // Alpha is scaled with the colour, so a premultiplied pixel stays premultiplied.
    return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
}
float smoothstep01(float x) {
    // Callers pass a position already divided by the ramp's width, and anything outside 0 .. 1
    // lands on an end. 0.25 gives 0.0625 · 2.5 = 0.15625.
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// What one case draws: the function, its record, the inputs and the transcription per pixel.
struct Case {
    // The fragment function's name: drawn() looks the pipeline up by it, and the test marks it as
    // covered.
    const char* name;
    // The raw uniform bytes, in the layout the shader's loader expects; empty when the function
    // takes none.
    std::vector<std::uint8_t> record;
    // 0 to 3 is the number of random pictures bound. The negative values bind one picture and a
    // table beside it: -1 the curve table, -2 the lattice.
    int inputs = 1;
    // Gets all three pictures whatever the number bound, and the pixel's integer position; where a
    // formula needs the pixel's centre it adds the 0.5 itself.
    std::function<V4(const std::vector<Pixels>&, int x, int y)> expected;
    // Allowed beyond the format's own: the hardware's linear filter weighs texels in steps of
    // 1/256 (llvmpipe's too), where the transcription weighs them exactly.
    float filterSlack = 0;
};

template <class Record>
std::vector<std::uint8_t> bytesOf(const Record& r) {
    // Copies the record as it lies in memory, padding included, so Record must be trivially
    // copyable.
    std::vector<std::uint8_t> bytes(sizeof r);
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

float blendChannel(float s, float d, int mode) {
    // Here s is the upper layer and d the one below, both as straight colour. Modes 0 and 9 fall
    // to the default; blendModes replaces the result for 9.
    switch (mode) {
        case 1:
            return s * d;
        case 2:
            return s + d - s * d;
        case 3:
            // The layer below picks the branch. With s at 0.5 both return d unchanged: 2 · 0.5 ·
            // 0.25 = 0.25, and 1 - 2 · 0.5 · 0.25 = 0.75.
            return d < 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
        case 4:
            return std::min(1.0f, s + d);
        case 5:
            return std::min(s, d);
        case 6:
            return std::max(s, d);
        case 7:
            return std::abs(s - d);
        case 8: {
            if (s < 0.5f)
                return d - (1 - 2 * s) * d * (1 - d);
            // The two curves meet at d = 0.25, where the cubic gives (2) · 0.25 = 0.5 and the root
            // is 0.5 too, so there is no step in the tones.
            const float D = d < 0.25f ? ((16 * d - 12) * d + 4) * d : std::sqrt(d);
            return d + (2 * s - 1) * (D - d);
        }
        default:
            return s;
    }
}

V4 blendModes(const V4& d, const V4& s, int mode) {
    // Nothing to lay on top, and returning here also keeps the division by the source's alpha in
    // mode 9 away from zero.
    if (s[3] <= 0)
        return d;
    const V3 su = unpremul(s), du = unpremul(d);
    V4 out{};
    for (std::size_t c = 0; c < 3; ++c) {
        float b = blendChannel(su[c], du[c], mode);
        if (mode == 9) {
            // Mode 9 mixes the two layers in linear light, taking 2.2 as the display's exponent.
            const float lin =
                std::pow(std::max(du[c], 0.0f), 2.2f) * (1 - s[3]) + std::pow(std::max(su[c], 0.0f), 2.2f) * s[3];
            // Solved backwards for the sum below: over an opaque d, s.a · b + (1 - s.a) · d comes
            // out as exactly the mixed value. White at alpha 0.5 over black gives 0.5^(1/2.2),
            // about 0.73, where a plain mix gives 0.5.
            b = (std::pow(lin, 1 / 2.2f) - (1 - s[3]) * du[c]) / s[3];
        }
        // The three terms are the source where nothing lies below, the blend where both overlap,
        // and what shows through from below. In the last, d is premultiplied already and so isn't
        // multiplied by its alpha.
        out[c] = s[3] * (1 - d[3]) * su[c] + s[3] * d[3] * b + (1 - s[3]) * d[c];
    }
    out[3] = s[3] + d[3] * (1 - s[3]);
    return out;
}

float tone(const gpu::Vovarav& u, float v) {
    // The steps feed one another, so their order is part of the result: contrast about mid-grey,
    // shadows and highlights, whites and blacks, and the fade last.
    v = 0.5f + (v - 0.5f) * (1 + u.contrast);
    if (u.shadows != 0) {
        // The weight is 0 from mid-grey upwards and grows towards black. At v = 0.25 it is 0.5, so
        // full shadows add 0.35 · 0.25 = 0.0875; highlights mirror this above 0.5.
        const float w = std::clamp(1 - 2 * v, 0.0f, 1.0f);
        v += u.shadows * 0.35f * w * w;
    }
    if (u.highlights != 0) {
        const float w = std::clamp(2 * v - 1, 0.0f, 1.0f);
        v += u.highlights * 0.35f * w * w;
    }
    // The shadow and highlight steps can leave 0 .. 1, and the curves that follow are shaped for
    // that range, with 1 - v not below 0.
    v = std::clamp(v, 0.0f, 1.0f);
    if (u.whites != 0)
        v += u.whites * 0.25f * v * v * (1 - 0.5f * v);
    if (u.blacks != 0)
        v += u.blacks * 0.2f * std::pow(1 - v, 3.0f);
    // Lifts black and lowers white: at a full fade 0 becomes 0.14 and 1 becomes 0.9.
    if (u.faded > 0)
        v = u.faded * 0.14f + v * (1 - u.faded * 0.24f);
    return std::clamp(v, 0.0f, 1.0f);
}

V4 vovarav(const gpu::Vovarav& u, const V4& p) {
    if (p[3] <= 0)
        return p;
    const V3 x = unpremul(p);
    V3 r;
    // Exposure and the channel's gain are applied to straight colour before the tone curve, so the
    // curve's clamp acts on the exposed value.
    for (std::size_t c = 0; c < 3; ++c)
        r[c] = tone(u, x[c] * u.expo * u.gain[c]);
    const float lum = luma(r);
    float s = u.sat;
    if (u.vib != 0) {
        // Vibrance favours dull colours: a grey has its factor raised by the full 1 + vib, while a
        // colour with one channel at 0 gets no extra.
        const float mx = std::max({r[0], r[1], r[2]}), mn = std::min({r[0], r[1], r[2]});
        s *= 1 + u.vib * (1 - (mx > 0 ? (mx - mn) / mx : 0));
    }
    V3 o;
    for (std::size_t c = 0; c < 3; ++c)
        o[c] = std::clamp(lum + (r[c] - lum) * s, 0.0f, 1.0f);
    // The fourth component only switches the tints on; their strength lies in the first three. One
    // switch lets both be added, a tint of zeros having no effect.
    if (u.shadowTint[3] > 0 || u.highlightTint[3] > 0) {
        const float l = std::clamp(luma(o), 0.0f, 1.0f);
        for (std::size_t c = 0; c < 3; ++c)
            o[c] += u.shadowTint[c] * (1 - l) * (1 - l) + u.highlightTint[c] * l * l;
    }
    // The tints may have pushed a channel past 1, so the colour is clamped before hue and
    // saturation are taken from it.
    if (u.hsl2[2] > 0) {
        const V3 c{std::clamp(o[0], 0.0f, 1.0f), std::clamp(o[1], 0.0f, 1.0f), std::clamp(o[2], 0.0f, 1.0f)};
        const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
        float h = 0;
        // Below this spread the pixel counts as grey and keeps hue 0, as the division by d would
        // blow up. Adding 6 before the remainder keeps reds that lean to blue positive: -0.5
        // becomes 5.5, or 330 degrees.
        if (d >= 0.000001f)
            h = mx == c[0]   ? 60 * std::fmod((c[1] - c[2]) / d + 6, 6.0f)
                : mx == c[1] ? 60 * ((c[2] - c[0]) / d + 2)
                             : 60 * ((c[0] - c[1]) / d + 4);
        float sat = mx > 0.000001f ? d / mx : 0, val = mx;
        float dist = std::abs(h - u.hsl1[0]);
        // Takes the shorter way round the circle: hues 350 and 10 are 340 apart one way, and 20
        // the other.
        dist = std::min(dist, 360 - dist);
        // Full weight within hsl1[1] degrees of the chosen hue, then a straight fall to 0 over
        // hsl1[2]. For the 200, 40, 30 used below, hue 255 is 55 away and gets 1 - 15 / 30 = 0.5.
        float w = dist <= u.hsl1[1] ? 1
                  : u.hsl1[2] > 0   ? std::clamp(1 - (dist - u.hsl1[1]) / u.hsl1[2], 0.0f, 1.0f)
                                    : 0;
        // Near-greys have no dependable hue, so they are left out below a saturation of 0.04 and
        // count in full from 0.16.
        w *= std::clamp((sat - 0.04f) / 0.12f, 0.0f, 1.0f);
        if (w > 0) {
            h += u.hsl1[3] * w;
            sat = std::clamp(sat * (1 + u.hsl2[0] * w), 0.0f, 1.0f);
            val = std::clamp(val * (1 + u.hsl2[1] * 0.6f * w), 0.0f, 1.0f);
            // The shift can take the hue below 0 or past 360. The inner remainder keeps the sign,
            // so 360 is added and the remainder taken again: -25 becomes 335.
            const float h6 = std::fmod(std::fmod(h, 360.0f) + 360, 360.0f) / 60;
            const float ch = val * sat, x = ch * (1 - std::abs(std::fmod(h6, 2.0f) - 1)), m = val - ch;
            const int k = int(h6);
            const V3 rgb = k == 0   ? V3{ch, x, 0}
                           : k == 1 ? V3{x, ch, 0}
                           : k == 2 ? V3{0, ch, x}
                           : k == 3 ? V3{0, x, ch}
                           : k == 4 ? V3{x, 0, ch}
                                    : V3{ch, 0, x};
            o = {rgb[0] + m, rgb[1] + m, rgb[2] + m};
        }
    }
    return premul(o, p[3]);
}

std::vector<Case> cases(const Pixels& table, const Pixels& lattice) {
    // The lambdas capture by value, records, table and lattice included, because they are called
    // after this function's locals have gone.
    std::vector<Case> all;
    const float alpha = 0.7f;
    all.push_back(
        {"drawLayer", bytesOf(alpha), 1, [=](auto& in, int x, int y) { return scaled(in[0].at(x, y), alpha); }});
    const V4 solid{0.1f, 0.2f, 0.3f, 0.4f};
    all.push_back({"solidColour", bytesOf(solid), 0, [=](auto&, int, int) { return solid; }});
    for (int turns = 0; turns < 4; ++turns)
        for (int opaque = 0; opaque < 2; ++opaque) {
            // One tap with no footprint, so these cases test the turns and the opaque switch and
            // not the averaging.
            gpu::Down d{{0, 0}, 1, turns, opaque, 0};
            all.push_back({"downsample", bytesOf(d), 1, [=](auto& in, int x, int y) {
                               const float u = (x + 0.5f) / kSide, v = (y + 0.5f) / kSide;
                               // Maps a target position back to its source. With one turn the top
                               // left corner reads the bottom left, a clockwise quarter turn. On a
                               // square picture each target centre lands on a source centre, so no
                               // filtering error comes in.
                               const float su = turns == 1 ? v : turns == 2 ? 1 - u : turns == 3 ? 1 - v : u;
                               const float sv = turns == 1 ? 1 - u : turns == 2 ? 1 - v : turns == 3 ? u : v;
                               V4 c = in[0].sample(su, sv);
                               // Alpha is raised to 1 before the limit below, so an opaque picture
                               // keeps its colour as it is.
                               if (opaque != 0)
                                   c[3] = 1;
                               for (std::size_t k = 0; k < 3; ++k)
                                   c[k] = std::min(c[k], c[3]);
                               return c;
                           }});
        }
    gpu::Vovarav vv{};
    // Values that take every optional branch of tone() as well as the vibrance and the tints; the
    // hue part stays off, as hsl2[2] is left at 0.
    vv.expo = 1.3f;
    vv.contrast = 0.25f;
    vv.highlights = -0.4f;
    vv.shadows = 0.3f;
    vv.gain[0] = 1.05f, vv.gain[1] = 1, vv.gain[2] = 0.9f;
    vv.sat = 1.2f, vv.vib = 0.3f, vv.whites = 0.2f, vv.blacks = -0.1f, vv.faded = 0.3f;
    vv.shadowTint[2] = 0.05f, vv.shadowTint[3] = 1, vv.highlightTint[0] = 0.04f, vv.highlightTint[3] = 1;
    all.push_back({"vovarav", bytesOf(vv), 1, [=](auto& in, int x, int y) { return vovarav(vv, in[0].at(x, y)); }});
    gpu::Vovarav hsl{};
    // Exposure, gain and saturation of 1 with everything else at 0 pass the colour through
    // unchanged, so this second record tests the hue part alone.
    hsl.expo = 1, hsl.gain[0] = hsl.gain[1] = hsl.gain[2] = 1, hsl.sat = 1;
    hsl.hsl1[0] = 200, hsl.hsl1[1] = 40, hsl.hsl1[2] = 30, hsl.hsl1[3] = -25;
    hsl.hsl2[0] = 0.4f, hsl.hsl2[1] = -0.3f, hsl.hsl2[2] = 1;
    all.push_back({"vovarav", bytesOf(hsl), 1, [=](auto& in, int x, int y) { return vovarav(hsl, in[0].at(x, y)); }});
    const gpu::BC bc{0.2f, -0.3f};
    all.push_back({"brightnessContrast", bytesOf(bc), 1, [=](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       if (p[3] <= 0)
                           return p;
                       V3 c = unpremul(p);
                       // The slope runs from 0 at contrast -1 through 1 to 3 at contrast 1,
                       // steeper on the positive side. The -0.3 used here gives 0.7.
                       const float k = bc.contrast >= 0 ? 1 + 2 * bc.contrast : 1 + bc.contrast;
                       for (float& v : c)
                           v = 0.5f + (v + bc.brightness * 0.5f - 0.5f) * k;
                       return premul(c, p[3]);
                   }});
    all.push_back({"blackWhite", {}, 1, [](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       // Luma is a weighted sum, so taking it from premultiplied colour gives the
                       // straight luma times alpha, and there is no need to divide first.
                       const float l = luma({p[0], p[1], p[2]});
                       return V4{l, l, l, p[3]};
                   }});
    const float amount = 0.6f;
    all.push_back({"invertColours", bytesOf(amount), 1, [=](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       if (p[3] <= 0)
                           return p;
                       V3 c = unpremul(p);
                       // Moves each channel from v towards 1 - v: at 0.6, white becomes 0.4.
                       for (float& v : c)
                           v += (1 - 2 * v) * amount;
                       return premul(c, p[3]);
                   }});
    // Left, top, right and bottom, the last two exclusive: columns 3 to 19 and rows 2 to 16 are
    // kept.
    const gpu::Crop crop{{3, 2, 20, 17}};
    all.push_back({"cropEdges", bytesOf(crop), 1, [=](auto& in, int x, int y) {
                       const bool inside = x >= 3 && y >= 2 && x < 20 && y < 17;
                       return inside ? in[0].at(x, y) : V4{};
                   }});
    const gpu::Vig vig{0.8f, 0.2f, {float(kSide), float(kSide)}};
    all.push_back({"vignette", bytesOf(vig), 1, [=](auto& in, int x, int y) {
                       const float c = kSide * 0.5f;
                       // Dividing by about the square root of 2 puts the corner at distance 1.
                       // Positions are the bare pixel indices, without the half pixel, so pixel
                       // 12, 12 is exactly the centre.
                       const float d = std::hypot((x - c) / c, (y - c) / c) / 1.4142f;
                       // The lower bound of 0.05 on the ramp's width keeps the division sound when
                       // the inner radius comes close to 1.
                       const float k = std::clamp((d - vig.inner) / std::max(0.05f, 1 - vig.inner), 0.0f, 1.0f);
                       V4 p = in[0].at(x, y);
                       for (std::size_t i = 0; i < 3; ++i)
                           p[i] *= 1 - vig.amount * k * k;
                       return p;
                   }});
    for (const bool vertical : {false, true})
        for (const std::int32_t stride : {1, 2}) {
            const float step = 1.0f / kSide;
            // The blur runs along one axis per pass, so only one component of the step is set.
            gpu::Blur blur{{vertical ? 0 : step, vertical ? step : 0}, 2.5f, 7, stride, 0};
            all.push_back({"gaussianBlur", bytesOf(blur), 1,
                           [=](auto& in, int x, int y) {
                               const float u = (x + 0.5f) * step, v = (y + 0.5f) * step;
                               const float k = -0.5f / (blur.sigma * blur.sigma);
                               V4 sum = in[0].at(x, y);
                               float total = 1;
                               // Each round covers the neighbours i and i + 1 on both sides. With
                               // radius 7, stride 1 visits 1, 3, 5 and 7, and stride 2 visits 1
                               // and 5.
                               for (int i = 1; i <= blur.radius; i += 2 * blur.stride) {
                                   const float a = std::exp(k * float(i * i));
                                   // The last pair may reach past the radius; its outer weight is
                                   // then 0, and the sample falls on texel i alone.
                                   const float b = i < blur.radius ? std::exp(k * float((i + 1) * (i + 1))) : 0;
                                   // One linear sample between two texels stands for both, placed
                                   // by their weights: for i = 1 they are about 0.92 and 0.73, so
                                   // the offset is about 1.44 texels. Such fractions are why these
                                   // cases carry a filter slack.
                                   const float o = (float(i) + b / (a + b)) * step;
                                   // With stride 2 every other pair is skipped, and the sampled
                                   // one counts double in its place.
                                   const float w = (a + b) * float(blur.stride);
                                   const V4 p = in[0].sample(vertical ? u : u + o, vertical ? v + o : v);
                                   const V4 m = in[0].sample(vertical ? u : u - o, vertical ? v - o : v);
                                   for (std::size_t c = 0; c < 4; ++c)
                                       sum[c] += w * (p[c] + m[c]);
                                   // Dividing by the sum of all weights leaves a flat area at its
                                   // own level, whatever the stride and the cut at the radius.
                                   total += 2 * w;
                               }
                               return scaled(sum, 1 / total);
                           },
                           1.0f / 256});
        }
    const float sharp = 0.8f;
    all.push_back({"sharpen", bytesOf(sharp), 1, [=](auto& in, int x, int y) {
                       // The weights add up to 27, and the kernel is used in both directions,
                       // hence the division by 27 · 27 = 729.
                       static const float k[7] = {1, 3, 6, 7, 6, 3, 1};
                       V4 b{};
                       for (int j = -3; j <= 3; ++j)
                           for (int i = -3; i <= 3; ++i)
                               for (std::size_t c = 0; c < 4; ++c)
                                   b[c] += in[0].at(x + i, y + j)[c] * k[i + 3] * k[j + 3] / 729;
                       V4 o = in[0].at(x, y);
                       // Sharpening may overshoot, so the colour is held between 0 and the pixel's
                       // own alpha, which isn't sharpened.
                       for (std::size_t c = 0; c < 3; ++c)
                           o[c] = std::clamp(o[c] + (o[c] - b[c]) * sharp, 0.0f, o[3]);
                       return o;
                   }});
    for (const int shape : {0, 1}) {
        // The shape number doubles as the invert flag, so the ellipse is tested plain and the
        // rectangle inverted.
        const gpu::Mask m{{12, 11}, {8, 5}, 3, shape, shape, 0.9f, {std::cos(0.4f), std::sin(0.4f)}};
        all.push_back({"shapeMask", bytesOf(m), 1, [=](auto& in, int x, int y) {
                           const float ox = x + 0.5f - m.centre[0], oy = y + 0.5f - m.centre[1];
                           // Turns the offset from the centre by the opposite of the mask's angle,
                           // so the shape can be measured along its own axes.
                           const float dx = ox * m.rot[0] + oy * m.rot[1], dy = -ox * m.rot[1] + oy * m.rot[0];
                           // Negative inside, positive outside. The ellipse's value is scaled by
                           // its shorter half-axis to bring it roughly into pixels; the rectangle
                           // takes the larger of its two axis distances.
                           const float sd = shape == 0
                                                ? (std::hypot(dx / m.extent[0], dy / m.extent[1]) - 1) *
                                                      std::min(m.extent[0], m.extent[1])
                                                : std::max(std::abs(dx) - m.extent[0], std::abs(dy) - m.extent[1]);
                           // The feather is centred on the edge, where the mask is at half: with a
                           // feather of 3 it is full 1.5 pixels inside and gone 1.5 outside.
                           float a = smoothstep01(0.5f - sd / m.feather) * m.opacity;
                           // Inverting comes after the opacity, so deep inside the shape 1 - 0.9 =
                           // 0.1 of the picture remains.
                           if (m.invert != 0)
                               a = 1 - a;
                           return scaled(in[0].at(x, y), a);
                       }});
    }
    all.push_back(
        {"maskTexture", {}, 2, [](auto& in, int x, int y) { return scaled(in[0].at(x, y), in[1].at(x, y)[3]); }});
    const gpu::Key key{{0.1f, -0.2f}, 0.1f, 0.15f, 0.5f, 1};
    all.push_back({"chromaKey", bytesOf(key), 1, [=](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       if (p[3] <= 0)
                           return p;
                       V3 c = unpremul(p);
                       // Blue and red difference by the Rec. 709 weights, centred on 0: each row
                       // adds up to 0, so any grey lies at the origin.
                       const float cb = -0.1146f * c[0] - 0.3854f * c[1] + 0.5f * c[2];
                       const float cr = 0.5f * c[0] - 0.4542f * c[1] - 0.0458f * c[2];
                       // Distance from the key colour decides coverage: nothing is left within
                       // tol, everything beyond tol + soft, here 0.25. It is measured before the
                       // spill step changes the green.
                       const float k =
                           smoothstep01((std::hypot(cb - key.keyCbCr[0], cr - key.keyCbCr[1]) - key.tol) / key.soft);
                       const float others = std::max(c[0], c[2]);
                       // Only green above both other channels is pulled back, by the share in
                       // spill: 0.8 beside 0.6 becomes 0.7 at 0.5.
                       if (c[1] > others)
                           c[1] += (others - c[1]) * key.spill;
                       const float a = p[3] * k;
                       return V4{std::clamp(c[0], 0.0f, 1.0f) * a, std::clamp(c[1], 0.0f, 1.0f) * a,
                                 std::clamp(c[2], 0.0f, 1.0f) * a, a};
                   }});
    // The matrix and offset lead from a target pixel to its place in the source. The centre of
    // pixel 0, 0 goes to 3.05, -1.05, which lies above the picture and is left transparent.
    const gpu::Xf xf{{0.8f, 0.3f, -0.2f, 1.1f}, {2.5f, -1.5f}, 0.9f, 0};
    all.push_back({"transformFx", bytesOf(xf), 1, [=](auto& in, int x, int y) {
                       const float px = x + 0.5f, py = y + 0.5f;
                       const float sx = xf.m[0] * px + xf.m[1] * py + xf.o[0];
                       const float sy = xf.m[2] * px + xf.m[3] * py + xf.o[1];
                       if (sx < 0 || sy < 0 || sx > kSide || sy > kSide)
                           return V4{};
                       // Bilinear with transparent texels outside.
                       const float tx = sx - 0.5f, ty = sy - 0.5f;
                       const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
                       const float fx = tx - x0, fy = ty - y0;
                       const auto t = [&](int i, int j) {
                           // Unlike Pixels::at, neighbours outside count as transparent and don't
                           // repeat the edge, so the picture's border fades over its last half
                           // texel.
                           return i < 0 || j < 0 || i >= kSide || j >= kSide ? V4{} : in[0].at(i, j);
                       };
                       V4 o{};
                       for (std::size_t c = 0; c < 4; ++c)
                           o[c] = ((t(x0, y0)[c] * (1 - fx) + t(x0 + 1, y0)[c] * fx) * (1 - fy) +
                                   (t(x0, y0 + 1)[c] * (1 - fx) + t(x0 + 1, y0 + 1)[c] * fx) * fy) *
                                  xf.opacity;
                       return o;
                   }});
    // Mode 0 checks the plain layer and 9 the mix in linear light. The record is the bare int, and
    // the first input is the layer below.
    for (int mode = 0; mode <= 9; ++mode)
        all.push_back({"blendModes", bytesOf(mode), 2,
                       [=](auto& in, int x, int y) { return blendModes(in[0].at(x, y), in[1].at(x, y), mode); }});
    all.push_back({"curvesLut", {}, -1, [=](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       if (p[3] <= 0)
                           return p;
                       const V3 c = unpremul(p);
                       V4 o{0, 0, 0, p[3]};
                       // The half texel puts 0 on the centre of entry 0 and 1 on the centre of
                       // entry 255, at 255.5 / 256.
                       for (std::size_t k = 0; k < 3; ++k)
                           o[k] = table.sample((std::clamp(c[k], 0.0f, 1.0f) * 255 + 0.5f) / 256, 0.5f)[k] * p[3];
                       return o;
                   }});
    const gpu::Wheels wheels{{0.05f, -0.02f, 0.1f, 0}, {-0.03f, 0.04f, 0, 0}, {0.02f, 0, -0.06f, 0}};
    all.push_back({"colorWheels", bytesOf(wheels), 1, [=](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       if (p[3] <= 0)
                           return p;
                       V3 c = unpremul(p);
                       const float l = std::clamp(luma(c), 0.0f, 1.0f);
                       // The three weights add up to 1 at every luma: at 0.5 they are 0.25 for the
                       // shadows, 0.5 for the middle and 0.25 for the highlights.
                       for (std::size_t k = 0; k < 3; ++k)
                           c[k] += (1 - l) * (1 - l) * wheels.sh[k] + 2 * l * (1 - l) * wheels.mid[k] +
                                   l * l * wheels.hi[k];
                       return premul(c, p[3]);
                   }});
    // The lattice picture holds n slices of n by n side by side, one per blue step, so its height
    // is the edge.
    const int n = lattice.height;
    gpu::Lut3 lut{{0, 0, 0, 0}, float(n), {0, 0, 0}, {1, 1, 1, 0}, 0.8f, {0, 0, 0}};
    all.push_back({"lut3d", bytesOf(lut), -2, [=](auto& in, int x, int y) {
                       const V4 p = in[0].at(x, y);
                       if (p[3] <= 0)
                           return p;
                       V3 c = unpremul(p), f;
                       for (std::size_t k = 0; k < 3; ++k) {
                           c[k] = std::clamp(c[k], 0.0f, 1.0f);
                           f[k] = c[k] * float(n - 1);
                       }
                       // Capping at n - 2 makes sure there is a next slice. Full blue with n = 5
                       // gives b0 = 3 and tb = 1, which reads slice 4 alone.
                       const float b0 = std::min(std::floor(f[2]), float(n - 2)), tb = f[2] - b0;
                       // Red and green are filtered within a slice by the sampler, and blue is
                       // mixed by hand between two. The half texel keeps red at 4.5 or less in a
                       // slice 5 wide, so no colour leaks in from the neighbour.
                       const V4 s0 = lattice.sample((f[0] + 0.5f + b0 * n) / float(n * n), (f[1] + 0.5f) / n);
                       const V4 s1 = lattice.sample((f[0] + 0.5f + (b0 + 1) * n) / float(n * n), (f[1] + 0.5f) / n);
                       V4 o{0, 0, 0, p[3]};
                       for (std::size_t k = 0; k < 3; ++k) {
                           const float looked = s0[k] + (s1[k] - s0[k]) * tb;
                           o[k] = (c[k] + (looked - c[k]) * lut.intensity) * p[3];
                       }
                       return o;
                   }});
    all.push_back({"maskMix", {}, 3, [](auto& in, int x, int y) {
                       // The inputs are the picture after an effect, the picture before it, and a
                       // mask of which only the alpha counts.
                       const V4 after = in[0].at(x, y), before = in[1].at(x, y);
                       const float m = in[2].at(x, y)[3];
                       V4 o;
                       for (std::size_t c = 0; c < 4; ++c)
                           o[c] = before[c] + (after[c] - before[c]) * m;
                       return o;
                   }});
    for (const auto& [useLuma, reverse] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}) {
        const gpu::Matte matte{useLuma, reverse};
        all.push_back({"trackMatte", bytesOf(matte), 2, [=](auto& in, int x, int y) {
                           const V4 m = in[1].at(x, y);
                           const float l = luma({m[0], m[1], m[2]});
                           float f = l != 0 ? l : m[3];
                           if (reverse != 0)
                               f = 1 - f;
                           return scaled(in[0].at(x, y), f);
                       }});
    }
    // Mode 1 steps the colour, 2 tints it, and 3 mirrors the picture, here sideways for 0 and both
    // ways for 2.
    for (const auto& [mode, value] : std::vector<std::pair<float, float>>{{1, 6}, {2, 0.7f}, {3, 0}, {3, 2}}) {
        const gpu::ColourFx fx{{mode, value, float(kSide), float(kSide)}, {0.1f, 0, 0.3f, 1}, {1, 0.9f, 0.5f, 1}};
        all.push_back({"colourFx", bytesOf(fx), 1, [=](auto& in, int x, int y) {
                           if (mode == 3) {
                               const int dir = int(value);
                               return in[0].at(dir != 1 ? kSide - 1 - x : x, dir != 0 ? kSide - 1 - y : y);
                           }
                           const V4 p = in[0].at(x, y);
                           if (p[3] <= 0)
                               return p;
                           V3 c = unpremul(p);
                           if (mode == 1) {
                               // Six levels leave five steps between black and white; the lower
                               // bound of 1 guards the division. The 1e-6 tips exact halves
                               // upwards, so 0.5 becomes 3 / 5 = 0.6.
                               const float levels = std::max(1.0f, value - 1);
                               for (float& v : c)
                                   v = float(std::round(std::clamp(double(v), 0.0, 1.0) * levels + 1e-6)) / levels;
                           } else {
                               const float l = luma(c);
                               // The luma picks a colour on the line from fx.b, for black, to
                               // fx.c, for white, and value says how far the pixel moves towards
                               // it.
                               for (std::size_t k = 0; k < 3; ++k)
                                   c[k] += ((fx.b[k] + (fx.c[k] - fx.b[k]) * l) - c[k]) * value;
                           }
                           return premul(c, p[3]);
                       }});
    }
    return all;
}

// The case's function drawn into a target of the format, read back as floats.
std::vector<V4> drawn(GpuCompositor::Impl& impl, const Case& c, const std::vector<Texture>& inputs,
                      Texture::Format format) {
    const Texture out = impl.target(kSide, kSide, format);
    const gpu::CommandBuffer cmd = gpu::newCommandBuffer(impl.queue);
    gpu::Encoder* encoder = impl.beginPass(cmd, out, true);
    // The lists are named objects because bound refers to one of them, and its pointers have to
    // last until the draw call has returned.
    const std::initializer_list<const Texture*> none{}, one{&inputs[0]}, two{&inputs[0], &inputs[1]},
        three{&inputs[0], &inputs[1], &inputs[2]};
    // The negative codes end up with two inputs, the picture and the table the caller has put in
    // second place.
    const auto& bound = c.inputs == 0 ? none : c.inputs == 1 ? one : c.inputs == 3 ? three : two;
    gpu::draw(*encoder, impl.pipe(c.name, out), bound, c.record.empty() ? nullptr : c.record.data(), c.record.size(),
              gpu::fullTargetQuad());
    cmd->endEncoding();
    // The target may be read only once the GPU has finished with it.
    EXPECT_TRUE(gpu::commitAndWait(cmd));
    std::vector<V4> result;
    if (format == Texture::Format::rgba16Float) {
        const std::vector<float> floats = out.toFloats(nullptr);
        for (std::size_t i = 0; i + 3 < floats.size(); i += 4)
            result.push_back({floats[i], floats[i + 1], floats[i + 2], floats[i + 3]});
    } else {
        // Pixels also turns the blue-first bytes into the red-first order of the half-float path.
        result = Pixels(out.toImage(nullptr)).texels;
    }
    // The result holds copies of the pixels, so the target can go back to the pool.
    impl.recycleTargets();
    return result;
}

TEST(Shaders, EveryFragmentFunctionMatchesItsTranscription) {
    REQUIRE_GPU();
    test::FakeMedia media;
    GpuCompositor gpu(media);
    ASSERT_TRUE(gpu.isReady());
    auto& impl = gpu.impl();
    // Three different seeds, so a shader that mixes up its inputs can't match by chance.
    const Image pictures[3] = {metaltest::randomPremultiplied(kSide, kSide, 1),
                               metaltest::randomPremultiplied(kSide, kSide, 2),
                               metaltest::randomPremultiplied(kSide, kSide, 3)};
    // A rising curve table and a random 5³ lattice, both opaque.
    Image table(Image::ARGB, 256, 1, false), lattice(Image::ARGB, 25, 5, false);
    // Red rises and stops at 255, green falls and blue rises at half the pace, so swapped channels
    // or a reversed lookup show.
    for (int i = 0; i < 256; ++i)
        table.setPixelAt(i, 0,
                         morvel::Colour(0xFF000000u | std::uint32_t(std::min(255, i + 20)) << 16 |
                                        std::uint32_t(255 - i) << 8 | std::uint32_t(i / 2)));
    // A fixed seed gives the same lattice on each run.
    std::mt19937 random(4);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 25; ++x)
            lattice.setPixelAt(x, y, morvel::Colour(0xFF000000u | (random() & 0xFFFFFFu)));
    const Pixels tablePixels(table), latticePixels(lattice);
    const std::vector<Pixels> in = {Pixels(pictures[0]), Pixels(pictures[1]), Pixels(pictures[2])};
    const auto upload = [](const Image& image) { return Texture::fromImage(image, Texture::Usage::shaderRead); };
    const Texture textures[3] = {upload(pictures[0]), upload(pictures[1]), upload(pictures[2])};
    const Texture tableTexture = impl.tableTexture(table), latticeTexture = impl.tableTexture(lattice);

    std::set<std::string> covered;
    int index = 0;
    for (const Case& c : cases(tablePixels, latticePixels)) {
        covered.insert(c.name);
        SCOPED_TRACE(index++);
        // A fresh copy for each case, so a table put in second place doesn't stay there for the
        // next one.
        std::vector<Texture> inputs(textures, textures + 3);
        if (c.inputs == -1)
            inputs[1] = tableTexture;
        if (c.inputs == -2)
            inputs[1] = latticeTexture;
        for (const auto& [format, tolerance] : std::vector<std::pair<Texture::Format, float>>{
                 {Texture::Format::bgra8Unorm, 1.0f / 255 + 1e-4f}, {Texture::Format::rgba16Float, 1e-3f}}) {
            SCOPED_TRACE(std::string(c.name) + (format == Texture::Format::rgba16Float ? " @16f" : ""));
            const std::vector<V4> got = drawn(impl, c, inputs, format);
            // The loop below indexes by pixel, so a short result has to stop the test here.
            ASSERT_EQ(got.size(), std::size_t(kSide * kSide));
            // Only the largest error is kept, which gives one message per case and format in place
            // of one per pixel.
            float worst = 0;
            int worstAt = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const V4 want = c.expected(in, x, y), have = got[std::size_t(y * kSide + x)];
                    for (std::size_t k = 0; k < 4; ++k)
                        if (std::abs(want[k] - have[k]) > worst) {
                            worst = std::abs(want[k] - have[k]);
                            worstAt = y * kSide + x;
                        }
                }
            EXPECT_LE(worst, tolerance + c.filterSlack)
                << "at pixel " << worstAt % kSide << "," << worstAt / kSide << " in "
                << testing::PrintToString(in[0].texels[std::size_t(worstAt)]) << " want "
                << testing::PrintToString(c.expected(in, worstAt % kSide, worstAt / kSide)) << " have "
                << testing::PrintToString(got[std::size_t(worstAt)]);
        }
    }
    // A fragment function listed in the library but without a case above fails here by name.
    for (const char* name : gpu::kFragmentFunctions)
        EXPECT_TRUE(covered.count(name)) << name;
}

// The loaders of the records, echoed one field per pixel into a half-float row.
struct RecordEcho {
    // The name has to be "load" followed by the record's GLSL type, since the generated shader
    // gets the type by dropping the first four letters.
    const char* loader;
    std::vector<const char*> fields;  // GLSL expressions of the loaded record `r`
    std::vector<std::uint8_t> bytes;
    std::vector<float> expected;
};

template <class Record>
RecordEcho echoOf(const char* loader, std::vector<const char*> fields, std::vector<std::size_t> offsets,
                  std::vector<bool> isInt) {
    // Fields that aren't listed stay 0. The three lists run in parallel, one entry per echoed
    // field, and the offsets are in bytes.
    Record r{};
    RecordEcho echo{loader, std::move(fields), {}, {}};
    auto* words = reinterpret_cast<std::uint8_t*>(&r);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Field i gets i + 1 as an integer or half of that as a float, so within each record
        // listed below the values differ and a loader reading the wrong place shows.
        const float value = float(i + 1) * (isInt[i] ? 1.0f : 0.5f);
        if (isInt[i]) {
            // Written as an integer's bits, since that is how the loader has to read these four
            // bytes.
            const auto v = std::int32_t(value);
            std::memcpy(words + offsets[i], &v, 4);
        } else {
            std::memcpy(words + offsets[i], &value, 4);
        }
        echo.expected.push_back(value);
    }
    echo.bytes = bytesOf(r);
    return echo;
}

TEST(Shaders, EveryRecordRoundTripsItsFields) {
    REQUIRE_GPU();
    const bool F = false, I = true;
    // The offsets jump where a record is padded: in gpu::Vovarav gain ends at byte 28, but sat
    // starts at 32.
    const std::vector<RecordEcho> records = {
        echoOf<gpu::Down>("loadDown", {"r.footprint.x", "r.footprint.y", "r.taps", "r.turns", "r.opaque"},
                          {0, 4, 8, 12, 16}, {F, F, I, I, I}),
        echoOf<gpu::Vovarav>(
            "loadVovarav", {"r.expo",         "r.contrast",     "r.highlights",      "r.shadows",
                            "r.gain.x",       "r.gain.y",       "r.gain.z",          "r.sat",
                            "r.vib",          "r.whites",       "r.blacks",          "r.faded",
                            "r.shadowTint.x", "r.shadowTint.w", "r.highlightTint.z", "r.highlightTint.w",
                            "r.hsl1.x",       "r.hsl1.w",       "r.hsl2.x",          "r.hsl2.z"},
            {0, 4, 8, 12, 16, 20, 24, 32, 36, 40, 44, 48, 64, 76, 88, 92, 96, 108, 112, 120}, std::vector<bool>(20, F)),
        echoOf<gpu::BC>("loadBC", {"r.brightness", "r.contrast"}, {0, 4}, {F, F}),
        echoOf<gpu::ColourFx>("loadColourFx", {"r.a.x", "r.a.w", "r.b.y", "r.c.z"}, {0, 12, 20, 40}, {F, F, F, F}),
        echoOf<gpu::Crop>("loadCrop", {"r.rect.x", "r.rect.y", "r.rect.z", "r.rect.w"}, {0, 4, 8, 12}, {I, I, I, I}),
        echoOf<gpu::Vig>("loadVig", {"r.amount", "r.inner", "r.size.x", "r.size.y"}, {0, 4, 8, 12}, {F, F, F, F}),
        echoOf<gpu::Blur>("loadBlur", {"r.step.x", "r.step.y", "r.sigma", "r.radius", "r.stride"}, {0, 4, 8, 12, 16},
                          {F, F, F, I, I}),
        echoOf<gpu::Mask>("loadMask",
                          {"r.centre.x", "r.centre.y", "r.extent.x", "r.extent.y", "r.feather", "r.shape", "r.invert",
                           "r.opacity", "r.rot.x", "r.rot.y"},
                          {0, 4, 8, 12, 16, 20, 24, 28, 32, 36}, {F, F, F, F, F, I, I, F, F, F}),
        echoOf<gpu::Key>("loadKey", {"r.keyCbCr.x", "r.keyCbCr.y", "r.tol", "r.soft", "r.spill", "r.dom"},
                         {0, 4, 8, 12, 16, 20}, {F, F, F, F, F, I}),
        echoOf<gpu::Xf>("loadXf", {"r.m.x", "r.m.y", "r.m.z", "r.m.w", "r.o.x", "r.o.y", "r.opacity"},
                        {0, 4, 8, 12, 16, 20, 24}, std::vector<bool>(7, F)),
        echoOf<gpu::Wheels>("loadWheels", {"r.sh.x", "r.sh.z", "r.mid.y", "r.hi.x", "r.hi.z"}, {0, 8, 20, 32, 40},
                            std::vector<bool>(5, F)),
        echoOf<gpu::Lut3>("loadLut3",
                          {"r.dmin.x", "r.dmin.z", "r.n", "r.dmax.x", "r.dmax.y", "r.dmax.z", "r.intensity"},
                          {0, 8, 16, 32, 36, 40, 48}, std::vector<bool>(7, F)),
        echoOf<gpu::Matte>("loadMatte", {"r.luma", "r.reverse"}, {0, 4}, {I, I}),
    };
    std::string source = gpu::shaderSource();
    std::string echoes;
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Each record gets an echo function of its own. The array starts at -1, a value no field
        // is given, so a column that was never filled can't pass for a field.
        echoes += fmt::format(
            "void echo{}() {{\n    float v[32];\n    for (int i = 0; i < 32; ++i) v[i] = -1.0;\n"
            "    {} r = {}();\n",
            k, std::string(records[k].loader).substr(4), records[k].loader);
        for (std::size_t i = 0; i < records[k].fields.size(); ++i)
            echoes += fmt::format("    v[{}] = float({});\n", i, records[k].fields[i]);
        // Pixel i has its centre at i + 0.5, which the cast turns back into i, so column i shows
        // field i.
        echoes += "    result = vec4(v[min(int(gl_FragCoord.x), 31)]);\n}\n";
    }
    // The functions go in before the last #endif, which keeps them inside the block that it
    // closes. If there were none, insert would throw.
    source.insert(source.rfind("#endif"), echoes);
    morvel::String error;
    const auto library = morvel::metal::ShaderLibrary::compile(source, &error);
    ASSERT_FALSE(library.isNull()) << error.toStdString();
    const gpu::CommandQueue queue = gpu::newCommandQueue();
    for (std::size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(records[k].loader);
        std::string why;
        const std::string name = fmt::format("echo{}", k);
        const gpu::Pipeline pipeline = gpu::makePipeline(library, gpu::kVertexFunction, name.c_str(), false, why);
        ASSERT_TRUE(pipeline) << why;
        // As wide as the array in the echo functions; a record with more than 32 listed fields
        // would need both enlarged.
        const Texture out = Texture::create(32, 1, Texture::Usage::renderTarget, Texture::Format::rgba16Float);
        const gpu::CommandBuffer cmd = gpu::newCommandBuffer(queue);
        gpu::Encoder* encoder = gpu::beginPass(cmd, out, true, {0, 0, 0, 0}, nullptr);
        gpu::draw(*encoder, pipeline, {}, records[k].bytes.data(), records[k].bytes.size(), gpu::fullTargetQuad());
        ASSERT_TRUE(gpu::commitAndWait(cmd));
        const std::vector<float> floats = out.toFloats(nullptr);
        // Red of pixel i holds field i. An exact comparison is fine because the values are halves
        // and small integers, which a half float holds without rounding.
        for (std::size_t i = 0; i < records[k].expected.size(); ++i)
            EXPECT_EQ(floats[i * 4], records[k].expected[i]) << records[k].fields[i];
    }
}

}  // namespace
}  // namespace ardel
