// One clip inside its rectangle: body and label strip, the kind's content, the rubber band,
// badges and label, its transitions and the outline.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/ui/Theme.h"
#include "framework/graphics/paths/Path.h"
#include "framework/graphics/paths/PathStroke.h"

namespace ardel {

using namespace timeline;
using morvel::Colour;
using morvel::Justification;
using RectF = morvel::Rectangle<float>;

namespace {

// Picks the colour in three passes, each over the last: the clip's kind, then its media's label,
// then the dimming of a disabled clip. The initial value is what a video clip that is not a still
// keeps.
Colour baseColour(const Editor& editor, const Clip& clip, bool still) {
    Colour c(0xff9285d6);
    switch (clip.kind) {
        case ClipKind::video:
            if (still)
                c = Colour(0xffb58fd8);
            break;
        case ClipKind::audio:
            c = Colour(0xff3a9a72);
            break;
        case ClipKind::text:
            c = Colour(0xffd96f9f);
            break;
        case ClipKind::colour:
            c = Colour(0xffc79a42);
            break;
        case ClipKind::shape:
            c = theme::textClip.withRotatedHue(0.08f);
            break;
        case ClipKind::nest:
            c = Colour(clip.angle >= 0 ? 0xff4f9e8a : 0xff5d9e4a);
            break;
        case ClipKind::adjustment:
            c = Colour(0xff8f7fb8);
            break;
    }
    // A label replaces the kind's colour, the still's included. The audio clip of a labelled media
    // comes out darker (0.8) than its video clip (0.9). Label 0 means none.
    if ((clip.kind == ClipKind::video || clip.kind == ClipKind::audio) && clip.media != 0)
        if (const int label = editor.labelOf(clip.media); label != 0)
            c = Colour(labelColour(label)).withMultipliedBrightness(clip.kind == ClipKind::audio ? 0.8f : 0.9f);
    // Comes last so that labelled clips are dimmed too.
    if (!clip.enabled)
        c = c.withMultipliedSaturation(0.2f).withMultipliedBrightness(0.6f);
    return c;
}

// An effect that is not intrinsic earns the badge by being there, even when switched off; an
// intrinsic one needs at least one animated parameter.
bool showsFxBadge(const Clip& clip) {
    for (const Effect& e : clip.effects) {
        if (!effectDef(e.type).intrinsic)
            return true;
        for (const Param& p : e.params)
            if (p.isAnimated())
                return true;
    }
    return false;
}

morvel::String clipLabel(const Clip& clip) {
    std::string text = clip.kind == ClipKind::nest && clip.angle >= 0
                           ? fmt::format("[MC{}] {}", clip.angle + 1, clip.name.toStdString())
                           : clip.name.toStdString();
    // The tolerance keeps rounding noise in the speed from showing "[100%]". A reversed clip at
    // normal speed still gets its suffix, "[-100%]".
    if (std::abs(clip.speed - 1.0) > 1e-6 || clip.reversed)
        text += fmt::format(" [{:.0f}%]", clip.speed * 100.0 * (clip.reversed ? -1.0 : 1.0));
    // A hold wins over time remapping, so at most one of the two suffixes appears.
    if (clip.hold >= 0)
        text += tr(" [Hold]");
    else if (const Effect* remap = clip.findEffect(EffectType::timeRemapping); remap != nullptr && remap->on)
        text += tr(" [Time Remap]");
    return morvel::String(text);
}

// The frame of r, thickness t inside it, as four fills: the same coverage as an even-odd
// path of r and its inner rectangle, without rasterising the area between.
void frame(morvel::Graphics& g, RectF r, float t) {
    const float iw = std::max(r.width - 2 * t, 0.0f), ih = std::max(r.height - 2 * t, 0.0f);
    // With no room left for an inner rectangle, as for a band 3 wide with t = 2, the whole of r is
    // filled.
    if (iw <= 0 || ih <= 0) {
        g.fillRect(r);
        return;
    }
    const float side = (r.width - iw) * 0.5f, edge = (r.height - ih) * 0.5f;
    g.fillRect(RectF(r.x, r.y, r.width, edge));
    g.fillRect(RectF(r.x, r.y + r.height - edge, r.width, edge));
    // The side bars span just the inner height: the corners belong to the top and bottom bars.
    // Overlapping fills would show as darker or lighter corners with a translucent colour.
    g.fillRect(RectF(r.x, r.y + edge, side, ih));
    g.fillRect(RectF(r.x + r.width - side, r.y + edge, side, ih));
}

}  // namespace

// Asks the media pool once per id and keeps the answer, since paint needs it for each clip. A
// known entry is returned as it stands, so audio that arrives later shows up here after the entry
// has been reset or dropped.
const TimelinePanel::MediaLook& TimelinePanel::mediaLook(std::int32_t id) {
    MediaLook& look = mediaLooks_[id];
    if (!look.known) {
        look.known = true;
        if (const auto info = editor.mediaPool.info(id))
            look.kind = info->kind;
        look.audio = editor.mediaPool.audio(id);
        look.audioPending = !look.audio && editor.mediaPool.audioPending(id);
    }
    return look;
}

// Selection brightens the two derived shades, 1.1 and 0.85 in place of 0.9 and 0.55; base itself
// stays the same. Media 0 means no media and is not looked up here.
TimelinePanel::ClipShades TimelinePanel::clipShades(const Clip& clip) {
    const bool selected = editor.selection.count(clip.id) != 0;
    const Colour base = baseColour(editor, clip, clip.media != 0 && mediaLook(clip.media).kind == MediaKind::image);
    return {base, base.withMultipliedBrightness(selected ? 1.1f : 0.9f),
            base.withMultipliedBrightness(selected ? 0.85f : 0.55f)};
}

// One clip's paint, step by step, over what every step reads: the rectangle and its label
// strip and content rows, the part of it inside the time area, and the clip's look.
struct TimelinePanel::ClipPainter {
    // The initialisers build on each other, so the members' declaration order matters: ct needs v,
    // o needs ct, inside needs selected. For y = 0 and a height of 60, v is 16, ct 16 and o 44;
    // for a height of 30, v is 12 and o 18. The shades look up the same media id as the member
    // before them, so they add no further cache entry while the reference is held.
    ClipPainter(TimelinePanel& panel, morvel::Graphics& graphics, const Track& owner, const Clip& painted, RectF r)
        : p(panel),
          g(graphics),
          track(owner),
          clip(painted),
          rect(r),
          x(r.x),
          y(r.y),
          w(r.width),
          h(r.height),
          selected(panel.editor.selection.count(painted.id) != 0),
          media(panel.mediaLook(painted.media)),
          shades(panel.clipShades(painted)),
          v(std::min(r.height * 0.4f, 16.0f)),
          ct(r.y + v),
          o(std::max(r.y + r.height - ct, 0.0f)),
          visibleLeft(std::max(r.x, float(kHeaderWidth))),
          visibleRight(std::min(r.getRight(), float(panel.getWidth()))),
          inside(selected ? r : r.reduced(1.0f, 1.0f)) {}

    // An unselected clip's outline is one opaque pixel: it goes first, under an inside that
    // leaves it out, so that a zoomed-out lane of clips a few pixels wide covers each pixel
    // once or twice rather than four times.
    void outlineUnder() {
        // A selected clip gets its frame last, from selectionOutline, and its inside is the full
        // rectangle, so a fill here would be covered anyway.
        if (selected)
            return;
        g.setColour(Colour(0xff0e0e0e));
        g.fillRect(rect);
    }

    // Rounds outwards, so that a partly covered edge pixel is kept: an inside from 10.3 to 20.6
    // gives the columns from 10 up to 21.
    morvel::Rectangle<int> insidePixels() const {
        return morvel::Rectangle<int>::leftTopRightBottom(int(std::floor(inside.x)), int(std::floor(inside.y)),
                                                          int(std::ceil(inside.getRight())),
                                                          int(std::ceil(inside.getBottom())));
    }

    void bodyAndStrip() {
        // The label strip covers the body's rows above its own bottom row.
        const float bodyTop = std::max(inside.y, std::floor(y + v));
        // The body goes first because the two share a row when v is fractional. With y = 10 and h
        // = 32, v is 12.8: the body starts at 22, the strip ends at 22.8, and the strip's partial
        // row lies over the body rather than the dark outline.
        g.setColour(shades.body);
        g.fillRect(RectF(inside.x, bodyTop, inside.width, inside.getBottom() - bodyTop));
        if (y + v > inside.y) {
            g.setColour(shades.strip);
            g.fillRect(RectF(inside.x, inside.y, inside.width, y + v - inside.y));
        }
    }

    void content() {
        switch (clip.kind) {
            case ClipKind::video:
                thumbnails();
                break;
            case ClipKind::audio:
                waveform();
                break;
            case ClipKind::text:
                firstTextLine();
                break;
            case ClipKind::colour:
                g.setColour(Colour(clip.colour));
                g.fillRect(RectF(x + 2, ct + 3, std::min(w - 4, 24.0f), std::max(o - 6, 0.0f)));
                break;
            case ClipKind::shape:
                shapeFigure();
                break;
            case ClipKind::nest:
                // The icon is at most 18 pixels wide and shrinks with the content row; at a height
                // of 4 or less it is left out.
                if (const float side = std::min(o - 4, 18.0f); side > 0)
                    theme::drawIcon(g, theme::Icon::grid, RectF(x + 4, ct + 2, side, side), Colour(0xffe8e8e8));
                break;
            case ClipKind::adjustment:
                break;
        }
    }

    // The first frame's picture at the left and, when the clip has room, the last one's at the right.
    void thumbnails() {
        // Rows of 8 pixels or less are too low for a picture.
        if (o <= 8 || clip.media == 0 || media.kind == MediaKind::audio)
            return;
        const auto first = p.editor.mediaPool.thumbnail(clip.media, clip.in, int(o));
        if (!first || first->getHeight() <= 0)
            return;
        // The width follows the picture's proportions: 160 by 90 in a row 44 high gives about 78.
        // The second picture then needs a clip wider than about 196, 2.5 times that.
        const float tw = o * float(first->getWidth()) / float(first->getHeight());
        g.drawImage(*first, RectF(x, ct, tw, o), first->getBounds());
        if (w <= tw * 2.5f)
            return;
        const double speed = clip.reversed ? -clip.speed : clip.speed;
        // Aims half a second before the source time where the clip ends, and not below 0. With in
        // = 10, 120 frames at 24 fps and speed 2, that is 10 + 5 * 2 - 0.5 = 19.5 seconds.
        const double last = std::max(clip.in + (double(clip.dur) / p.editor.sequence.fps) * speed - 0.5, 0.0);
        if (const auto end = p.editor.mediaPool.thumbnail(clip.media, last, int(o)); end && end->getHeight() > 0)
            g.drawImage(*end, RectF(x + w - tw, ct, tw, o), end->getBounds());
    }

    void waveform() {
        if (clip.media == 0)
            return;
        const auto& audio = media.audio;
        // Without peaks the body stays bare, or carries the message while decoding is pending.
        if (!audio || audio->peakMax.empty()) {
            if (media.audioPending) {
                g.setColour(theme::textDim);
                g.setFont(theme::font(10.0f));
                g.drawText(tr("Decoding audio..."), RectF(x + 4, ct, std::max(w - 8, 0.0f), o),
                           Justification::centredLeft, false);
            }
            return;
        }
        double dB = 0.0;
        if (const Effect* vol = clip.findEffect(EffectType::volume); vol != nullptr && !vol->params.empty())
            dB = vol->params[0].value;
        // One gain serves the whole clip: 0 dB leaves the peaks as they are, 6 dB about doubles
        // them and -20 dB makes them a tenth.
        const double gain = std::pow(10.0, dB / 20.0);
        const float centre = ct + o / 2, half = o * 0.45f;
        // The shorter array sets the limit, so that one index is valid in both.
        const std::int64_t peaks = std::int64_t(std::min(audio->peakMax.size(), audio->peakMin.size()));
        // One peak pair stands for 256 samples: at 48000 Hz that makes 187.5 pairs a second.
        const double perBlock = audio->sampleRate / 256.0, fps = p.editor.sequence.fps;
        g.setColour(shades.base.brighter(0.35f));
        const float columnsFrom = std::floor(inside.x), columnsTo = std::ceil(inside.getRight());
        for (float px = visibleLeft; px < visibleRight && px < columnsTo; px += 1.0f) {
            if (px + 1.0f <= columnsFrom)
                continue;  // under the outline
            // Each pixel column shows the extremes of all peaks between the source times at its
            // left and right edges, so short spikes survive zooming out.
            const double t0 = clip.sourceTimeAt(p.frameAt(px), fps);
            const double t1 = clip.sourceTimeAt(p.frameAt(px + 1.0f), fps);
            std::int64_t i0 = floorFrame(std::max(t0 * perBlock, 0.0));
            std::int64_t i1 = floorFrame(std::max(t1 * perBlock, 0.0));
            // A reversed clip reads its source backwards: scan the span either way round.
            if (i1 < i0)
                std::swap(i0, i1);
            // Zoomed in, both edges can fall into one block; 5 to 5 becomes 5 to 6, so that the
            // column still reads a peak.
            i1 = std::max(i1, i0 + 1);
            float hi = 0.0f, lo = 0.0f;
            // Both ends are capped at the peak count. A column past the end of the audio reads
            // nothing and draws a flat line one pixel high.
            for (std::int64_t i = std::min(i0, peaks); i < std::min(i1, peaks); ++i) {
                hi = std::max(hi, audio->peakMax[std::size_t(i)]);
                lo = std::min(lo, audio->peakMin[std::size_t(i)]);
            }
            // Limits the boosted wave to its row: a high of 0.8 and a low of -0.5 at gain 2 become
            // 1 and -1, a bar of twice half.
            const float sTop = float(std::min(hi * gain, 1.0));
            const float sBottom = float(std::max(lo * gain, -1.0));
            g.fillRect(RectF(px, centre - sTop * half, 1, std::max(half * (sTop - sBottom), 1.0f)));
        }
    }

    void firstTextLine() {
        const std::string& text = clip.text.text.toStdString();
        g.setColour(Colour(0xffffffff).withAlpha(0.8f));
        g.setFont(theme::font(11.0f));
        // The view points into text, which must live until the call returns. Without a line break
        // find gives npos and the whole text is drawn.
        g.drawText(std::string_view(text).substr(0, text.find('\n')), RectF(x + 6, ct, std::max(w - 12, 0.0f), o),
                   Justification::centredLeft, true);
    }

    void shapeFigure() {
        const RectF figure(x + 4, ct + 4, std::min(o * 1.6f, w - 8), std::max(o - 8, 0.0f));
        g.setColour(Colour(clip.shape.fill));
        if (clip.shape.type == ShapeType::ellipse)
            g.fillEllipse(figure);
        else if (clip.shape.type == ShapeType::roundedRectangle)
            g.fillRoundedRectangle(figure, 4);
        else
            g.fillRect(figure);
    }

    // The Opacity or Volume parameter as a line over the visible part, its value while it is
    // dragged, and its keyframes.
    void rubberBand() {
        const Rubber rubber = rubberFor(clip);
        const RectF area = rubberArea(rect);
        // A negative effect index means that the clip has no line to show; the size and emptiness
        // tests guard the index and params[0] below.
        if (rubber.effect < 0 || area.height < 10 || clip.effects[std::size_t(rubber.effect)].params.empty())
            return;
        const Param& param = clip.effects[std::size_t(rubber.effect)].params[0];
        const Colour line = Colour(0xffe8cf4a).withAlpha(0.9f);
        // A path that holds only its first move counts as empty: the first sample is told by
        // its place, not by asking the path.
        morvel::Path path;
        // One sample every second pixel, over the visible part alone, so the cost follows the
        // panel's width and not the clip's length.
        for (float px = visibleLeft; px < visibleRight; px += 2.0f) {
            const float py = rubberY(area, rubber, param.at(clipFrame(p.frameAt(px))));
            if (px == visibleLeft)
                path.startNewSubPath(px, py);
            else
                path.lineTo(px, py);
        }
        g.setColour(line);
        morvel::PathStroke stroke;
        stroke.thickness = 1.2f;
        g.strokePath(path, stroke);
        if ((p.dragMode == rubberLevel || p.dragMode == rubberKeyframe) && p.rubberClip == clip.id)
            rubberReadout(area, rubber, param.at(clipFrame(p.downFrame)));
        // The readout leaves its own colour set, so the line's colour is set again for the
        // keyframe dots.
        g.setColour(line);
        for (const Keyframe& k : param.keys)
            g.fillEllipse(RectF(pixel(p.xOf(double(clip.start) + double(k.frame))) - 3,
                                rubberY(area, rubber, k.value) - 3, 6, 6));
    }

    // The clip-relative frame of a timeline frame, within the clip.
    std::int64_t clipFrame(double frame) const {
        // For a clip at 100 lasting 50 frames, 149.7 gives 49, 160 also 49 and 98 gives 0. The
        // inner max keeps the upper bound from falling below 0 for an empty clip, as std::clamp
        // requires.
        return std::clamp<std::int64_t>(floorFrame(frame) - clip.start, 0, std::max<std::int64_t>(clip.dur - 1, 0));
    }

    // Beside where the drag began, so that it stays put while the value changes.
    void rubberReadout(RectF area, const Rubber& rubber, double value) {
        const morvel::String text = clip.kind == ClipKind::audio
                                        ? morvel::String(fmt::format("Volume {:+.1f} dB", value))
                                        : morvel::String(fmt::format("Opacity {:.0f}%", value));
        // With less than 90 pixels visible the upper bound would drop below the lower one, which
        // std::clamp does not allow; the box then sits at the left edge.
        const float lower = visibleLeft, upper = std::max(lower, visibleRight - 90);
        const float bx = std::clamp(pixel(p.xOf(p.downFrame)) + 8, lower, upper);
        float by = rubberY(area, rubber, value) - 16;
        by = by < y ? y : std::min(by, y + h - 14);
        g.setColour(Colour(0xe0101010));
        g.fillRoundedRectangle(RectF(bx, by, 88, 14), 3);
        g.setColour(Colour(0xffe8cf4a));
        g.setFont(theme::font(10.0f));
        g.drawText(text.toStringView(), RectF(bx, by, 88, 14), Justification::centred, false);
    }

    void badgesAndLabel() {
        // The running left edge: each badge takes 14 pixels and a gap of 4, and the label gets
        // what remains. With w = 60 and both badges, lx is x + 40 and the label has 16 pixels.
        float lx = x + 4;
        const auto badge = [&](std::uint32_t colour, const char* letters, const morvel::Font& font) {
            g.setColour(Colour(colour));
            g.fillRoundedRectangle(RectF(lx, y + 2, 14, v - 4), 2);
            g.setColour(Colour(0xff101010));
            g.setFont(font);
            g.drawText(letters, RectF(lx, y + 1, 14, v - 2), Justification::centred, false);
            lx += 18;
        };
        if (w > 30 && showsFxBadge(clip))
            badge(0xfff0d040, "fx", theme::font(9.0f, true).withStyle(morvel::Font::bold | morvel::Font::italic));
        if (clip.group != 0 && w > 50)
            badge(0xff8fd3ff, "G", theme::font(9.0f, true));
        if (x + w - lx - 4 > 0) {
            g.setColour(Colour(0xff101010));
            g.setFont(theme::font(11.0f));
            g.drawText(clipLabel(clip).toStringView(), RectF(lx, y, x + w - lx - 4, v), Justification::centredLeft,
                       true);
        }
    }

    void transitions() {
        for (const edit::Edge edge : {edit::Edge::start, edit::Edge::end}) {
            const Transition& t = edge == edit::Edge::start ? clip.tin : clip.tout;
            if (!t.exists())
                continue;
            // The band comes from the panel and can reach beyond this clip; the clip region set in
            // paintClip cuts it.
            const RectF band = p.transitionRect(track, clip, edge, rect);
            const bool chosen = p.editor.selectedTransition && p.editor.selectedTransition->clip == clip.id &&
                                p.editor.selectedTransition->edge == edge;
            g.setColour((chosen ? theme::transition.brighter(0.35f) : theme::transition).withAlpha(0.88f));
            g.fillRect(band);
            g.setColour(Colour(0x80ffffff));
            g.drawLine(band.x, y + h, band.x + band.width, y, 1.0f);
            g.setColour(Colour(chosen ? 0xfff0f0f0 : 0x80ffffff));
            frame(g, band, chosen ? 2.0f : 1.0f);
            if (band.width > 40) {
                g.setColour(Colour(0xffffffff));
                g.setFont(theme::font(9.0f));
                g.drawText(transitionName(t.type),
                           RectF(band.x + 3, y + 2, std::max(band.width - 6, 0.0f), std::max(h - 4, 0.0f)),
                           Justification::bottomLeft, true);
            }
        }
    }

    void selectionOutline() {
        if (!selected)
            return;
        // Drawn at the full rectangle after the clip region is restored, so content cannot cover
        // it.
        g.setColour(Colour(0xfff0f0f0));
        frame(g, rect, 1.5f);
    }

    // References to the panel, graphics, track and clip: a painter must not outlive the paintClip
    // call that made it.
    TimelinePanel& p;
    morvel::Graphics& g;
    const Track& track;
    const Clip& clip;
    const RectF rect;
    const float x, y, w, h;
    const bool selected;
    const MediaLook& media;
    const ClipShades shades;
    const float v, ct, o;  // the label strip's height, the content's top and height
    const float visibleLeft, visibleRight;
    const RectF inside;  // within the outline that goes under it
};

// The order is the stacking: later steps paint over earlier ones, so the rubber band lies over
// pictures and waveform, and transitions over the label. outlineUnder must run before the clip
// region is narrowed, because that region leaves out the outline's pixel.
void TimelinePanel::paintClip(morvel::Graphics& g, const Track& track, const Clip& clip, RectF r) {
    ClipPainter painter(*this, g, track, clip, r);
    painter.outlineUnder();
    // Everything but the selection's outline stays inside the clip: the half of a centred head
    // transition that lies over the previous clip is cut away.
    g.saveState();
    g.reduceClipRegion(painter.insidePixels());
    painter.bodyAndStrip();
    painter.content();
    painter.rubberBand();
    painter.badgesAndLabel();
    painter.transitions();
    g.restoreState();
    painter.selectionOutline();
}

}  // namespace ardel
