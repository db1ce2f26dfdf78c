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
    if ((clip.kind == ClipKind::video || clip.kind == ClipKind::audio) && clip.media != 0)
        if (const int label = editor.labelOf(clip.media); label != 0)
            c = Colour(labelColour(label)).withMultipliedBrightness(clip.kind == ClipKind::audio ? 0.8f : 0.9f);
    if (!clip.enabled)
        c = c.withMultipliedSaturation(0.2f).withMultipliedBrightness(0.6f);
    return c;
}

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
    if (std::abs(clip.speed - 1.0) > 1e-6 || clip.reversed)
        text += fmt::format(" [{:.0f}%]", clip.speed * 100.0 * (clip.reversed ? -1.0 : 1.0));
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
    if (iw <= 0 || ih <= 0) {
        g.fillRect(r);
        return;
    }
    const float side = (r.width - iw) * 0.5f, edge = (r.height - ih) * 0.5f;
    g.fillRect(RectF(r.x, r.y, r.width, edge));
    g.fillRect(RectF(r.x, r.y + r.height - edge, r.width, edge));
    g.fillRect(RectF(r.x, r.y + edge, side, ih));
    g.fillRect(RectF(r.x + r.width - side, r.y + edge, side, ih));
}

}  // namespace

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

TimelinePanel::ClipShades TimelinePanel::clipShades(const Clip& clip) {
    const bool selected = editor.selection.count(clip.id) != 0;
    const Colour base = baseColour(editor, clip, clip.media != 0 && mediaLook(clip.media).kind == MediaKind::image);
    return {base, base.withMultipliedBrightness(selected ? 1.1f : 0.9f),
            base.withMultipliedBrightness(selected ? 0.85f : 0.55f)};
}

void TimelinePanel::paintClip(morvel::Graphics& g, const Track& track, const Clip& clip, RectF r) {
    const Sequence& s = editor.sequence;
    const float x = r.x, y = r.y, w = r.width, h = r.height, width = float(getWidth());
    const bool selected = editor.selection.count(clip.id) != 0;
    const MediaLook& media = mediaLook(clip.media);
    const ClipShades shades = clipShades(clip);
    const float v = std::min(h * 0.4f, 16.0f), ct = y + v, o = std::max(y + h - ct, 0.0f);
    const float visibleLeft = std::max(x, 168.0f), visibleRight = std::min(x + w, width);

    // An unselected clip's outline is one opaque pixel: it goes first, under an inside that
    // leaves it out, so that a zoomed-out lane of clips a few pixels wide covers each pixel
    // once or twice rather than four times.
    const bool outlineFirst = !selected;
    if (outlineFirst) {
        g.setColour(Colour(0xff0e0e0e));
        g.fillRect(r);
    }
    const float edge = outlineFirst ? 1.0f : 0.0f;
    const RectF inside(x + edge, y + edge, w - 2 * edge, h - 2 * edge);
    g.saveState();
    g.reduceClipRegion(morvel::Rectangle<int>::leftTopRightBottom(int(std::floor(inside.x)), int(std::floor(inside.y)),
                                                                  int(std::ceil(inside.getRight())),
                                                                  int(std::ceil(inside.getBottom()))));
    // The label strip covers the body's rows above its own bottom row.
    const float bodyTop = std::max(inside.y, std::floor(y + v));
    g.setColour(shades.body);
    g.fillRect(RectF(inside.x, bodyTop, inside.width, inside.getBottom() - bodyTop));
    if (y + v > inside.y) {
        g.setColour(shades.strip);
        g.fillRect(RectF(inside.x, inside.y, inside.width, y + v - inside.y));
    }

    {
        switch (clip.kind) {
            case ClipKind::video: {
                if (o <= 8 || clip.media == 0 || media.kind == MediaKind::audio)
                    break;
                const auto first = editor.mediaPool.thumbnail(clip.media, clip.in, int(o));
                if (!first || first->getHeight() <= 0)
                    break;
                const float tw = o * float(first->getWidth()) / float(first->getHeight());
                g.drawImage(*first, RectF(x, ct, tw, o), first->getBounds());
                if (w > tw * 2.5f) {
                    const double speed = clip.reversed ? -clip.speed : clip.speed;
                    const double last = std::max(clip.in + (double(clip.dur) / s.fps) * speed - 0.5, 0.0);
                    if (const auto end = editor.mediaPool.thumbnail(clip.media, last, int(o));
                        end && end->getHeight() > 0)
                        g.drawImage(*end, RectF(x + w - tw, ct, tw, o), end->getBounds());
                }
                break;
            }
            case ClipKind::audio: {
                if (clip.media == 0)
                    break;
                const auto& audio = media.audio;
                if (audio && !audio->peakMax.empty()) {
                    double dB = 0.0;
                    if (const Effect* vol = clip.findEffect(EffectType::volume); vol != nullptr && !vol->params.empty())
                        dB = vol->params[0].value;
                    const double gain = std::pow(10.0, dB / 20.0);
                    const float centre = ct + o / 2, half = o * 0.45f;
                    const std::int64_t peaks = std::int64_t(std::min(audio->peakMax.size(), audio->peakMin.size()));
                    const double perBlock = audio->sampleRate / 256.0;
                    g.setColour(shades.base.brighter(0.35f));
                    const float columnsFrom = std::floor(inside.x), columnsTo = std::ceil(inside.getRight());
                    for (float px = visibleLeft; px < visibleRight && px < columnsTo; px += 1.0f) {
                        if (px + 1.0f <= columnsFrom)
                            continue;  // under the outline
                        const double t0 = clip.sourceTimeAt(frameAt(px), s.fps);
                        const double t1 = clip.sourceTimeAt(frameAt(px + 1.0f), s.fps);
                        std::int64_t i0 = floorFrame(std::max(t0 * perBlock, 0.0));
                        std::int64_t i1 = floorFrame(std::max(t1 * perBlock, 0.0));
                        // A reversed clip reads its source backwards: scan the span either way round.
                        if (i1 < i0)
                            std::swap(i0, i1);
                        i1 = std::max(i1, i0 + 1);
                        float hi = 0.0f, lo = 0.0f;
                        for (std::int64_t i = std::min(i0, peaks); i < std::min(i1, peaks); ++i) {
                            hi = std::max(hi, audio->peakMax[std::size_t(i)]);
                            lo = std::min(lo, audio->peakMin[std::size_t(i)]);
                        }
                        const float sTop = float(std::min(hi * gain, 1.0));
                        const float sBottom = float(std::max(lo * gain, -1.0));
                        g.fillRect(RectF(px, centre - sTop * half, 1, std::max(half * (sTop - sBottom), 1.0f)));
                    }
                } else if (media.audioPending) {
                    g.setColour(theme::textDim);
                    g.setFont(theme::font(10.0f));
                    g.drawText(tr("Decoding audio..."), RectF(x + 4, ct, std::max(w - 8, 0.0f), o),
                               Justification::centredLeft, false);
                }
                break;
            }
            case ClipKind::text: {
                const std::string& text = clip.text.text.toStdString();
                g.setColour(Colour(0xffffffff).withAlpha(0.8f));
                g.setFont(theme::font(11.0f));
                g.drawText(std::string_view(text).substr(0, text.find('\n')),
                           RectF(x + 6, ct, std::max(w - 12, 0.0f), o), Justification::centredLeft, true);
                break;
            }
            case ClipKind::colour:
                g.setColour(Colour(clip.colour));
                g.fillRect(RectF(x + 2, ct + 3, std::min(w - 4, 24.0f), std::max(o - 6, 0.0f)));
                break;
            case ClipKind::shape: {
                const RectF figure(x + 4, ct + 4, std::min(o * 1.6f, w - 8), std::max(o - 8, 0.0f));
                g.setColour(Colour(clip.shape.fill));
                if (clip.shape.type == ShapeType::ellipse)
                    g.fillEllipse(figure);
                else if (clip.shape.type == ShapeType::roundedRectangle)
                    g.fillRoundedRectangle(figure, 4);
                else
                    g.fillRect(figure);
                break;
            }
            case ClipKind::nest: {
                const float side = std::min(o - 4, 18.0f);
                if (side > 0)
                    theme::drawIcon(g, theme::Icon::grid, RectF(x + 4, ct + 2, side, side), Colour(0xffe8e8e8));
                break;
            }
            case ClipKind::adjustment:
                break;
        }

        const Rubber rubber = rubberFor(clip);
        const RectF area = rubberArea(r);
        if (rubber.effect >= 0 && area.height >= 10 && !clip.effects[std::size_t(rubber.effect)].params.empty()) {
            const Param& param = clip.effects[std::size_t(rubber.effect)].params[0];
            const Colour line = Colour(0xffe8cf4a).withAlpha(0.9f);
            const auto relative = [&](double frame) {
                return std::clamp<std::int64_t>(floorFrame(frame) - clip.start, 0,
                                                std::max<std::int64_t>(clip.dur - 1, 0));
            };
            // A path that holds only its first move counts as empty: the first sample is told
            // by its place, not by asking the path.
            morvel::Path path;
            for (float px = visibleLeft; px < visibleRight; px += 2.0f) {
                const float py = rubberY(area, rubber, param.at(relative(frameAt(px))));
                if (px == visibleLeft)
                    path.startNewSubPath(px, py);
                else
                    path.lineTo(px, py);
            }
            g.setColour(line);
            morvel::PathStroke stroke;
            stroke.thickness = 1.2f;
            g.strokePath(path, stroke);
            if ((dragMode == rubberLevel || dragMode == rubberKeyframe) && rubberClip == clip.id) {
                const double value = param.at(relative(downFrame));
                const morvel::String text = clip.kind == ClipKind::audio
                                                ? morvel::String(fmt::format("Volume {:+.1f} dB", value))
                                                : morvel::String(fmt::format("Opacity {:.0f}%", value));
                const float lower = visibleLeft, upper = std::max(lower, visibleRight - 90);
                const float bx = std::clamp(pixel(xOf(downFrame)) + 8, lower, upper);
                float by = rubberY(area, rubber, value) - 16;
                by = by < y ? y : std::min(by, y + h - 14);
                g.setColour(Colour(0xe0101010));
                g.fillRoundedRectangle(RectF(bx, by, 88, 14), 3);
                g.setColour(Colour(0xffe8cf4a));
                g.setFont(theme::font(10.0f));
                g.drawText(text.toStringView(), RectF(bx, by, 88, 14), Justification::centred, false);
            }
            g.setColour(line);
            for (const Keyframe& k : param.keys)
                g.fillEllipse(RectF(pixel(xOf(double(clip.start) + double(k.frame))) - 3,
                                    rubberY(area, rubber, k.value) - 3, 6, 6));
        }

        float lx = x + 4;
        const auto badge = [&](std::uint32_t colour, const char* letters, const morvel::Font& font) {
            g.setColour(Colour(colour));
            g.fillRoundedRectangle(RectF(lx, y + 2, 14, v - 4), 2);
            g.setColour(Colour(0xff101010));
            g.setFont(font);
            g.drawText(letters, RectF(lx, y + 1, 14, v - 2), Justification::centred, false);
            lx += 18;
        };
        if (w > 30 && showsFxBadge(clip)) {
            badge(0xfff0d040, "fx", theme::font(9.0f, true).withStyle(morvel::Font::bold | morvel::Font::italic));
        }
        if (clip.group != 0 && w > 50)
            badge(0xff8fd3ff, "G", theme::font(9.0f, true));
        if (x + w - lx - 4 > 0) {
            g.setColour(Colour(0xff101010));
            g.setFont(theme::font(11.0f));
            g.drawText(clipLabel(clip).toStringView(), RectF(lx, y, x + w - lx - 4, v), Justification::centredLeft,
                       true);
        }
    }

    for (const edit::Edge edge : {edit::Edge::start, edit::Edge::end}) {
        const Transition& t = edge == edit::Edge::start ? clip.tin : clip.tout;
        if (!t.exists())
            continue;
        const RectF band = transitionRect(track, clip, edge, r);
        const bool chosen = editor.selectedTransition && editor.selectedTransition->clip == clip.id &&
                            editor.selectedTransition->edge == edge;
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
    g.restoreState();
    if (!outlineFirst) {
        g.setColour(Colour(0xfff0f0f0));
        frame(g, r, 1.5f);
    }
}

}  // namespace ardel
