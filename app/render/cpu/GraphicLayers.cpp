/*
 * Draws text and shape clips as vector paths about the middle of a transparent layer, and measures
 * the same graphics at scale 1. For text, one layout supplies the outline that shadow, stroke and
 * fill all share, painted in that order so each lies over the one before. A shape builds a single
 * path that is filled, then stroked. The graphics-style effects read the finished pixels, so they
 * run after all drawing. No state is kept between calls.
 */
#include "app/render/cpu/GraphicLayers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/model/values/EffectParams.h"
#include "app/render/EffectParams.h"
#include "app/render/cpu/Blur.h"
#include "app/render/cpu/GraphicEffects.h"
#include "app/render/cpu/internal/TextLayout.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using detail::TextBlock;

bool isGraphic(const Clip& clip) {
    return clip.kind == ClipKind::text || clip.kind == ClipKind::shape;
}

morvel::PathStroke roundedStroke(float thickness) {
    return morvel::PathStroke(thickness, morvel::PathStroke::Join::rounded, morvel::PathStroke::Cap::butt, 4.0f);
}

// How much of the text the clip's first Typewriter reveals at the frame, and whether its
// cursor shows: steady while typing, then 15 frames on and 15 off.
struct Reveal {
    // Stays -1 for a clip without an enabled Typewriter; graphicBounds passes the same value when
    // it measures text.
    std::int64_t maxChars = -1;
    bool cursor = false;
};

// Line feeds are left out of the count, so a line break takes no share of the progress: "ab\ncd"
// counts 4 characters and 50 percent reveals 2.
Reveal typewriterAt(const Clip& clip, std::int64_t frame) {
    const Effect* typewriter = clip.findEffect(EffectType::typewriter);
    if (typewriter == nullptr || !typewriter->on)
        return {};
    const double percent = paramAt(*typewriter, TypewriterParam::progress, frame);
    // The comparison is false for NaN, so a NaN percent becomes 0 just as a negative one does.
    const double progress = (percent > 0 ? std::min(percent, 100.0) : 0.0) / 100;
    const std::string_view text = clip.text.text.toStringView();
    const auto lineFeeds = std::int64_t(std::count(text.begin(), text.end(), '\n'));
    const std::int64_t n = detail::codePointCount(text) - lineFeeds;
    Reveal reveal;
    // 29 percent of 100 characters comes out just below 29 in double arithmetic; without the small
    // addend the floor would reveal 28.
    reveal.maxChars = morvel::floorToInt64(progress * double(n) + 0.000000001);
    // The blink is counted from the clip's frame 0, not from the end of typing: once all is typed,
    // frames 30 to 44 show the cursor and 45 to 59 hide it.
    reveal.cursor = staticParam(*typewriter, TypewriterParam::cursor) >= 0.5 && (progress < 1 || (frame / 15) % 2 == 0);
    return reveal;
}

// The part of the layer a text shadow can reach: the offset outline and its stroke, widened by
// four blur radii (three box passes, and one more for the rows each pass reads). Outside it the
// blurred shadow is empty, so blurring only this part gives the same pixels; the whole layer
// when the part is so small that the blur's radius would be held back.
morvel::Rectangle<int> shadowArea(const morvel::Path& outline, float dx, float dy, float stroke, double sigma,
                                  int width, int height) {
    const morvel::Rectangle<int> whole(0, 0, std::max(width, 1), std::max(height, 1));
    const std::uint32_t radius = blurRadius(sigma, whole.width, whole.height);
    // With a stroke of 3 and a blur radius of 5 the reach is 3 + 2 + 20 = 25 pixels on each side.
    const float reach = stroke + 2 + 4 * float(radius);
    const morvel::Rectangle<float> bounds = outline.getBounds().translated(dx, dy).expanded(reach, reach);
    const morvel::Rectangle<int> area = bounds.getSmallestIntegerContainer().getIntersection(whole);
    // A shadow moved wholly off the layer gives an empty area, which must not become the size of
    // an image.
    if (area.isEmpty() || blurRadius(sigma, area.width, area.height) != radius)
        return whole;
    return area;
}

void drawText(morvel::Graphics& g, const Clip& clip, int width, int height, double scale, std::int64_t frame) {
    const TextStyle& style = clip.text;
    const Reveal reveal = typewriterAt(clip, frame);
    // The layout is given the layer's centre, so its outline is already in layer pixels; only the
    // cropped shadow needs a transform.
    const TextBlock layout =
        detail::layoutText(style, float(scale), float(width) / 2, float(height) / 2, reveal.maxChars, reveal.cursor);
    const morvel::Rectangle<float>& b = layout.block;
    if (style.bg) {
        // Padding follows the text size, held to at least one pixel. Size 100 at scale 0.5 gives u
        // = 50: 15 pixels left and right, 7.5 above and below, corner radius 5.
        const float u = float(std::max(scale * style.size, 1.0));
        g.setColour(morvel::Colour(style.bgColour));
        g.fillRoundedRectangle({b.x - 0.3f * u, b.y - 0.15f * u, b.width + 0.6f * u, b.height + 0.3f * u}, 0.1f * u);
    }
    const float s = float(scale * style.stroke);
    if (style.shadow) {
        const double angle = style.shadowAngle * std::numbers::pi / 180;
        // With y pointing down, the shadow falls opposite to an angle measured counter-clockwise
        // from the right: 45 degrees at distance 10 moves it about 7.07 left and 7.07 down.
        const float dx = float(-std::cos(angle) * style.shadowDistance * scale);
        const float dy = float(std::sin(angle) * style.shadowDistance * scale);
        const morvel::Rectangle<int> area =
            shadowArea(layout.outline, dx, dy, s, scale * style.shadowBlur, width, height);
        // The shadow image starts at the area's corner, so that corner is subtracted here and
        // added back by drawImageAt.
        const auto offset = morvel::AffineTransform::translation(dx - float(area.x), dy - float(area.y));
        morvel::Image shadow(morvel::Image::ARGB, area.width, area.height, true);
        {
            // The context has its own scope so that it is gone before the blur works on the image.
            morvel::Graphics sg(shadow);
            sg.setColour(morvel::Colour(style.shadowColour));
            sg.fillPath(layout.outline, offset);
            if (s > 0)
                sg.strokePath(layout.outline, roundedStroke(2 * s), offset);
        }
        blurImage(shadow, scale * style.shadowBlur);
        g.drawImageAt(shadow, area.x, area.y);
    }
    // A stroke is centred on the outline, so it is drawn twice as wide and the fill then covers
    // its inner half: s = 3 strokes 6 pixels, of which 3 lie outside the letters.
    if (s > 0) {
        g.setColour(morvel::Colour(style.strokeColour));
        g.strokePath(layout.outline, roundedStroke(2 * s));
    }
    g.setColour(morvel::Colour(style.colour));
    g.fillPath(layout.outline);
}

void drawShape(morvel::Graphics& g, const Clip& clip, int width, int height, double scale) {
    const ShapeStyle& style = clip.shape;
    const float sw = float(style.w * scale), sh = float(style.h * scale);
    const float left = float(width) / 2 - sw / 2, top = float(height) / 2 - sh / 2;
    morvel::Path path;
    switch (style.type) {
        case ShapeType::ellipse:
            path.addEllipse(left, top, sw, sh);
            break;
        case ShapeType::roundedRectangle: {
            // Held to half the shorter side: a 200 × 80 shape with corner 60 gets radius 40.
            const float r = std::min(std::min(sw, sh) * 0.5f, float(style.corner * scale));
            path.addRoundedRectangle(left, top, sw, sh, r, r);
            break;
        }
        case ShapeType::rectangle:
            path.addRectangle(left, top, sw, sh);
            break;
        default:
            return;
    }
    if (style.filled) {
        g.setColour(morvel::Colour(style.fill));
        g.fillPath(path);
    }
    if (style.stroke > 0) {
        g.setColour(morvel::Colour(style.strokeColour));
        // Unlike text, the stroke keeps its own width and goes over the fill, half inside the edge
        // and half outside; graphicBounds counts that outer half.
        g.strokePath(path, roundedStroke(float(scale * style.stroke)));
    }
}

}  // namespace

morvel::Rectangle<float> graphicBounds(const Clip& clip) {
    if (clip.kind == ClipKind::text) {
        // Measured with no character limit and no cursor, so the box stays the same while the
        // Typewriter runs.
        const morvel::Rectangle<float> b = detail::layoutText(clip.text, 1.0f, 0, 0, -1, false).block;
        float e = float(clip.text.stroke);
        if (clip.text.bg)
            e = std::max(e, float(0.3 * clip.text.size));
        return {b.x - e, b.y - e, b.width + 2 * e, b.height + 2 * e};
    }
    if (clip.kind == ClipKind::shape) {
        const ShapeStyle& s = clip.shape;
        // A 200 × 100 shape with stroke 10 has e = 5 and the box (-105, -55, 210, 110).
        const double e = s.stroke / 2;
        return {float(-s.w / 2 - e), float(-s.h / 2 - e), float(s.w + 2 * e), float(s.h + 2 * e)};
    }
    return {};
}

void drawGraphicLayer(morvel::Graphics& g, const Clip& clip, int width, int height, double scale, std::int64_t frame) {
    if (clip.kind == ClipKind::text)
        drawText(g, clip, width, height, scale, frame);
    else if (clip.kind == ClipKind::shape)
        drawShape(g, clip, width, height, scale);
}

morvel::Image renderGraphicLayer(const Clip& clip, int width, int height, double scale, std::int64_t frame) {
    morvel::Image layer(morvel::Image::ARGB, std::max(width, 1), std::max(height, 1), true);
    if (isGraphic(clip) && width >= 1 && height >= 1) {
        {
            morvel::Graphics g(layer);
            drawGraphicLayer(g, clip, width, height, scale, frame);
        }
        applyGraphicEffects(layer, clip, frame, scale);
    }
    return layer;
}

}  // namespace ardel
