/*
 * Adds gradient fill, outline, glow and shadow to a title or shape layer. applyGraphicEffects
 * picks one effect per style, turns its lengths into image pixels, copies the visible pixels and a
 * margin into float planes, runs the styles there and writes the planes back as bytes. The
 * gradient recolours what is there; the other three make a coverage from the layer's current alpha
 * and lay their colour beneath it, so each also takes in what the earlier ones added. That makes
 * the order of the calls part of the look.
 */
#include "app/render/cpu/GraphicEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/model/values/EffectDefs.h"
#include "app/model/values/EffectParams.h"
#include "app/render/EffectParams.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// The processed part of the layer as float planes of premultiplied values in 0 .. 1 (they may
// leave that range while the effects run).
struct Layer {
    // left and top place the planes within the image; inside them a pixel sits at y * width + x.
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<float> r, g, b, a;
};

struct Rgb {
    float r, g, b;
};

// The alpha byte is ignored here and the colour is not premultiplied: 0xFFFF8000 gives about (1,
// 0.502, 0). Callers apply alphaOf or the layer's alpha themselves.
Rgb rgbOf(std::uint32_t argb) {
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f};
}

float alphaOf(std::uint32_t argb) {
    return float(argb >> 24) / 255.0f;
}

float unit(double v) {
    return float(v > 0 ? std::min(v, 1.0) : 0.0);  // NaN gives 0
}

// A length the effects reach, limited to what the layer can use: negative and NaN give 0.
double reach(double v, double limit) {
    return v > 0 ? std::min(v, limit) : 0.0;
}

// One running box of 2r + 1 samples along a line of n samples `step` apart, outside samples 0.
void boxLine(const float* in, float* out, int n, std::ptrdiff_t step, int r) {
    // Each output divides by the full box even where it hangs over the end, which is why edges
    // fade. With r = 1 and input 3, 6, 9 the sums are 9, 18 and 15, giving 3, 6 and 5. in and out
    // must not overlap, as samples are subtracted from the sum after their own output has been
    // written.
    const double inverse = 1.0 / double(2 * r + 1);
    double sum = 0;
    for (int k = 0; k <= std::min(r, n - 1); ++k)
        sum += in[k * step];
    for (int x = 0; x < n; ++x) {
        out[x * step] = float(sum * inverse);
        if (x + r + 1 < n)
            sum += in[(x + r + 1) * step];
        if (x - r >= 0)
            sum -= in[(x - r) * step];
    }
}

// Three horizontal-then-vertical passes of a box of radius round(radius / 1.73); mass fades
// towards the plane's edges. The radius is held to the layer image's size first.
void boxBlur(std::vector<float>& plane, int width, int height, double radius, double limit) {
    // A radius of 10 gives boxes of radius 6, while one below about 0.865 rounds to 0 and leaves
    // the plane as it is.
    const int r = int(std::round(reach(radius / 1.73, limit)));
    if (r <= 0)
        return;
    // Rows go from the plane to the temporary and columns back again, so no line is read while it
    // is written and each pass ends in the plane.
    std::vector<float> temporary(plane.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxLine(plane.data() + std::ptrdiff_t(y) * width, temporary.data() + std::ptrdiff_t(y) * width, width, 1,
                    r);
        for (int x = 0; x < width; ++x)
            boxLine(temporary.data() + x, plane.data() + x, height, width, r);
    }
}

// Adds the colour with coverage q beneath what the layer holds.
template <typename Coverage>
void compositeUnder(Layer& layer, Rgb colour, Coverage&& coverage) {
    for (std::size_t i = 0; i < layer.a.size(); ++i) {
        // Coverage is asked for before this pixel changes; outline depends on that, as its
        // coverage reads layer.a at the same index.
        const float q = coverage(i);
        if (!(q > 0))
            continue;
        // Only the room the layer leaves open takes colour. With alpha 0.6 and q 0.5, k is 0.4, so
        // 0.2 is added and alpha becomes 0.8; an opaque pixel does not change.
        const float k = 1 - layer.a[i];
        layer.r[i] += colour.r * q * k;
        layer.g[i] += colour.g * q * k;
        layer.b[i] += colour.b * q * k;
        layer.a[i] += q * k;
    }
}

// The last enabled effect of each image style on the clip, or null.
struct Styles {
    const Effect* shadow = nullptr;
    const Effect* glow = nullptr;
    const Effect* outline = nullptr;
    const Effect* gradient = nullptr;
};

// Later effects overwrite earlier ones of the same type. The pointers lead into clip.effects, so
// the list must not change while they are in use.
Styles stylesOf(const Clip& clip) {
    Styles s;
    for (const Effect& e : clip.effects) {
        if (!e.on)
            continue;
        switch (e.type) {
            case EffectType::dropShadow:
                s.shadow = &e;
                break;
            case EffectType::outerGlow:
                s.glow = &e;
                break;
            case EffectType::outline:
                s.outline = &e;
                break;
            case EffectType::gradientFill:
                s.gradient = &e;
                break;
            default:
                break;
        }
    }
    return s;
}

struct ContentBox {
    int minX, minY, maxX, maxY;
};

// The box of the pixels whose alpha byte is not 0; false when there are none.
bool contentBox(const morvel::Image::BitmapData& bd, ContentBox& box) {
    // The box starts inside out so that the first visible pixel sets all four sides. Sides are
    // inclusive, and maxX stays -1 if no pixel was found.
    box = {bd.width, bd.height, -1, -1};
    for (int y = 0; y < bd.height; ++y) {
        const auto* row = reinterpret_cast<const morvel::PixelARGB*>(bd.getLinePointer(y));
        for (int x = 0; x < bd.width; ++x)
            if (morvel::pixelAlpha(row[x]) != 0) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
    }
    return box.maxX >= 0;
}

void gradientFill(Layer& layer, const Effect& e, const ContentBox& box, std::int64_t frame) {
    const Rgb start = rgbOf(colourFromParam(staticParam(e, GradientFillParam::startColour)));
    const Rgb end = rgbOf(colourFromParam(staticParam(e, GradientFillParam::endColour)));
    const double theta = paramAt(e, GradientFillParam::angle, frame) * std::numbers::pi / 180;
    const float o = unit(paramAt(e, GradientFillParam::opacity, frame) / 100);
    const float cs = float(std::cos(theta)), sn = float(std::sin(theta));
    const float cw = float(box.maxX - box.minX + 1), ch = float(box.maxY - box.minY + 1);
    // The content box is in image coordinates, so the layer's corner is subtracted to match the x
    // and y of the loops.
    const float cx = float(box.minX - layer.left) + cw / 2, cy = float(box.minY - layer.top) + ch / 2;
    // This is the box's extent along the gradient's direction, so the colours run from one side of
    // the content to the other: a 200x100 box gives 200 at 0 degrees, 100 at 90 and about 212 at
    // 45.
    const float length = std::max(std::fabs(cs) * cw + std::fabs(sn) * ch, 1.0f);
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(layer.width) + std::size_t(x);
            const float alpha = layer.a[i];
            if (!(alpha > 0))
                continue;
            const float t =
                std::clamp(((float(x) + 0.5f - cx) * cs + (float(y) + 0.5f - cy) * sn) / length + 0.5f, 0.0f, 1.0f);
            // The gradient colour is multiplied by alpha because the planes are premultiplied. o
            // then moves the old value towards it, all the way at 1, and alpha itself is not
            // touched.
            layer.r[i] += ((start.r + (end.r - start.r) * t) * alpha - layer.r[i]) * o;
            layer.g[i] += ((start.g + (end.g - start.g) * t) * alpha - layer.g[i]) * o;
            layer.b[i] += ((start.b + (end.b - start.b) * t) * alpha - layer.b[i]) * o;
        }
}

void outline(Layer& layer, const Effect& e, std::int64_t frame, double width, double limit) {
    std::vector<float> t = layer.a;
    boxBlur(t, layer.width, layer.height, width, limit);
    const std::uint32_t colour = colourFromParam(staticParam(e, OutlineParam::colour));
    const float strength = alphaOf(colour) * unit(paramAt(e, OutlineParam::opacity, frame) / 100);
    // A blurred alpha of 0.045 gives an edge of 0.5. Taking the larger of that and the layer's own
    // alpha keeps the outline at least as strong as the glyph above it, also on soft glyph edges.
    compositeUnder(layer, rgbOf(colour), [&](std::size_t i) {
        // A hard edge wherever the blurred alpha passes 0.015, full strength from 0.075.
        const float edge = std::max(std::clamp((t[i] - 0.015f) / 0.06f, 0.0f, 1.0f), layer.a[i]);
        return strength * std::clamp(edge, 0.0f, 1.0f);
    });
}

void outerGlow(Layer& layer, const Effect& e, std::int64_t frame, double size, double limit) {
    std::vector<float> t = layer.a;
    boxBlur(t, layer.width, layer.height, size, limit);
    const std::uint32_t colour = colourFromParam(staticParam(e, OuterGlowParam::colour));
    const float strength = alphaOf(colour) * unit(paramAt(e, OuterGlowParam::opacity, frame) / 100);
    // Intensity is not held to 1 like opacity, so 200 % turns a blurred alpha of 0.3 into 0.6; the
    // product is capped at 1 below.
    const float intensity = float(paramAt(e, OuterGlowParam::intensity, frame) / 100);
    compositeUnder(layer, rgbOf(colour),
                   [&](std::size_t i) { return strength * std::clamp(std::min(t[i] * intensity, 1.0f), 0.0f, 1.0f); });
}

void dropShadow(Layer& layer, const Effect& e, std::int64_t frame, double dx, double dy, double softness,
                double limit) {
    const auto shift = [limit](double d) {
        return int(std::round(std::clamp(d == d ? d : 0.0, -limit, limit)));  // halves away from zero; NaN 0
    };
    const int ix = shift(dx), iy = shift(dy);
    std::vector<float> s(layer.a.size(), 0.0f);
    // The bounds keep both the target and its source inside the layer: a shift of 3 starts at
    // column 3 and reads column 0, and one of -3 stops 3 columns early. Places with no source stay
    // 0.
    for (int y = std::max(iy, 0); y < std::min(layer.height, layer.height + iy); ++y)
        for (int x = std::max(ix, 0); x < std::min(layer.width, layer.width + ix); ++x)
            s[std::size_t(y) * std::size_t(layer.width) + std::size_t(x)] =
                layer.a[std::size_t(y - iy) * std::size_t(layer.width) + std::size_t(x - ix)];
    // Blurring comes after the shift, so the softness spreads around the shadow's own place.
    boxBlur(s, layer.width, layer.height, softness, limit);
    const std::uint32_t colour = colourFromParam(staticParam(e, DropShadowParam::colour));
    const float strength = alphaOf(colour) * unit(paramAt(e, DropShadowParam::opacity, frame) / 100);
    compositeUnder(layer, rgbOf(colour), [&](std::size_t i) { return strength * std::clamp(s[i], 0.0f, 1.0f); });
}

}  // namespace

bool hasGraphicEffects(const Clip& clip) {
    if (clip.kind != ClipKind::text && clip.kind != ClipKind::shape)
        return false;
    return std::any_of(clip.effects.begin(), clip.effects.end(),
                       [](const Effect& e) { return e.on && effectDef(e.type).graphicsOnly; });
}

void applyGraphicEffects(morvel::Image& image, const Clip& clip, std::int64_t frame, double scale) {
    if (!hasGraphicEffects(clip) || !pixel::makeARGB(image))
        return;
    const Styles styles = stylesOf(clip);
    // A graphics-only effect of another type passes hasGraphicEffects but has nothing to draw
    // here.
    if (styles.shadow == nullptr && styles.glow == nullptr && styles.outline == nullptr && styles.gradient == nullptr)
        return;
    // Every length a keyframe can set is held to the layer's size before it becomes a count
    // of pixels.
    const double limit = double(std::max(image.getWidth(), image.getHeight()));
    // Lengths are multiplied by scale to become image pixels. A style that is absent leaves 0 and
    // so adds nothing to the margin below.
    const double ow = styles.outline ? scale * paramAt(*styles.outline, OutlineParam::width, frame) : 0.0;
    const double gs = styles.glow ? scale * paramAt(*styles.glow, OuterGlowParam::size, frame) : 0.0;
    double dx = 0, dy = 0, ss = 0;
    if (styles.shadow != nullptr) {
        const double theta = paramAt(*styles.shadow, DropShadowParam::direction, frame) * std::numbers::pi / 180;
        const double distance = scale * paramAt(*styles.shadow, DropShadowParam::distance, frame);
        // With y growing downwards, direction 0 moves the shadow left and 90 moves it down; 45 at
        // a distance of 10 gives about (-7.07, 7.07).
        dx = -std::cos(theta) * distance;
        dy = std::sin(theta) * distance;
        ss = scale * paramAt(*styles.shadow, DropShadowParam::softness, frame);
    }

    const auto bd = image.getBitmapData();
    ContentBox box{};
    // A fully transparent layer has nothing to recolour, surround or cast a shadow.
    if (!contentBox(bd, box))
        return;
    const double offset = std::max(reach(std::fabs(dx), limit), reach(std::fabs(dy), limit));
    // The margin gives the styles room around the content. Softness 10, outline 4 and offsets of
    // 7.07 add up to 27.07, which becomes 28 and then 30. reach and the cap keep the sum small
    // enough for int even with extreme keyframes.
    const int m =
        int(std::min(std::ceil(1.6 * reach(ss, limit) + 1.6 * reach(gs, limit) + reach(ow, limit) + offset), limit)) +
        2;
    Layer layer;
    layer.left = std::max(box.minX - m, 0);
    layer.top = std::max(box.minY - m, 0);
    // The box is inclusive, hence the + 1. The rectangle is clipped to the image, so the styles
    // end at its borders.
    layer.width = std::min(box.maxX + m, bd.width - 1) - layer.left + 1;
    layer.height = std::min(box.maxY + m, bd.height - 1) - layer.top + 1;
    const std::size_t count = std::size_t(layer.width) * std::size_t(layer.height);
    for (auto* plane : {&layer.r, &layer.g, &layer.b, &layer.a})
        plane->resize(count);
    for (int y = 0; y < layer.height; ++y) {
        const auto* row = reinterpret_cast<const morvel::PixelARGB*>(bd.getLinePointer(layer.top + y)) + layer.left;
        for (int x = 0; x < layer.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(layer.width) + std::size_t(x);
            layer.r[i] = float(morvel::pixelRed(row[x])) / 255.0f;
            layer.g[i] = float(morvel::pixelGreen(row[x])) / 255.0f;
            layer.b[i] = float(morvel::pixelBlue(row[x])) / 255.0f;
            layer.a[i] = float(morvel::pixelAlpha(row[x])) / 255.0f;
        }
    }

    // A fixed order whatever the clip's: the glow surrounds the outline, and the shadow is
    // cast by glyphs, outline and glow together.
    if (styles.gradient != nullptr)
        gradientFill(layer, *styles.gradient, box, frame);
    // The comparison also turns away a NaN width, as does the glow's for its size. The shadow has
    // no such limit, since with no distance or softness it still shows beneath translucent pixels.
    if (styles.outline != nullptr && ow > 0.1)
        outline(layer, *styles.outline, frame, ow, limit);
    if (styles.glow != nullptr && gs > 0.1)
        outerGlow(layer, *styles.glow, frame, gs, limit);
    if (styles.shadow != nullptr)
        dropShadow(layer, *styles.shadow, frame, dx, dy, ss, limit);

    for (int y = 0; y < layer.height; ++y) {
        auto* row = reinterpret_cast<morvel::PixelARGB*>(bd.getLinePointer(layer.top + y)) + layer.left;
        for (int x = 0; x < layer.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(layer.width) + std::size_t(x);
            // Premultiplied colour may not exceed its alpha, so alpha becomes a byte first and
            // each channel is held to it: with alpha 100, a red of 0.4 would be 102 and is written
            // as 100.
            const std::uint32_t a = pixel::toByte(layer.a[i] * 255.0f);
            const auto channel = [a](float v) { return std::min(pixel::toByte(v * 255.0f), a); };
            row[x] = morvel::makePixelARGB(a, channel(layer.r[i]), channel(layer.g[i]), channel(layer.b[i]));
        }
    }
}

}  // namespace ardel
