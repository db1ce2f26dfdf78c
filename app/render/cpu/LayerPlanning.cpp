/*
 * Turns a sequence and a time into a list of layers, walking the unmuted video tracks from first
 * to last and adding the caption on top. Each active clip passes through applyIn and then
 * applyOut, which write the transition's effect into the same layer; either can drop it. Captions
 * become ordinary text clips, so they are drawn by the same path as titles. The remaining
 * functions read blend and matte settings from a clip's effects, and build the matte's sequence
 * and the iris image.
 */
#include "app/render/cpu/LayerPlan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "app/model/values/ClipTiming.h"
#include "app/model/values/EffectParams.h"
#include "app/render/cpu/GraphicLayers.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/Saturating.h"
#include "framework/core/Unicode.h"

namespace ardel {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The output frame as the transition rules measure it.
struct OutputFrame {
    float width, height, diagonal;
};

std::uint32_t dipColourOf(TransitionType type) {
    return type == TransitionType::dipToWhite ? kOpaqueWhite : kOpaqueBlack;
}

// A box of `fraction` of the frame (at least one pixel a side), centred.
morvel::Rectangle<float> centredBox(const OutputFrame& f, float fraction) {
    // The one-pixel minimum matters because a wipe of zero width or height means the layer shows
    // everywhere: a closed box would otherwise reveal the whole clip.
    const float w = std::max(f.width * fraction, 1.0f), h = std::max(f.height * fraction, 1.0f);
    return {(f.width - w) / 2, (f.height - h) / 2, w, h};
}

float irisRadiusAt(const OutputFrame& f, float fraction) {
    // Radius 0 stands for no iris, so a closed one keeps half a pixel. At fraction 1 the radius is
    // half the diagonal and reaches the frame's corners.
    return std::max(f.diagonal * fraction * 0.5f, 0.5f);
}

// The incoming side of a transition at progress p; `carry` is what an unshared outgoing side
// multiplies its fade by. False when the layer is not drawn at all.
bool applyIn(LayerPlan& layer, TransitionType type, float p, bool shared, const OutputFrame& f, float& carry) {
    // Fields a case does not set keep their LayerPlan defaults, which show the clip unchanged.
    switch (type) {
        case TransitionType::none:
            return true;
        case TransitionType::dipToBlack:
        case TransitionType::dipToWhite:
            layer.dipColour = dipColourOf(type);
            // A shared dip is split in two: the outgoing clip is covered during the first half and
            // the incoming one uncovered during the second. At p = 0.75 the cover is 0.5.
            if (shared) {
                // The cut lies under a fully covered frame: the incoming clip waits for it.
                layer.dipAmount = 2 * (1 - p);
                return p >= 0.5f;
            }
            layer.dipAmount = 1 - p;
            return true;
        case TransitionType::wipe:
            // Reveals from the left: at p = 0.25 a 1920-wide frame shows the first 480 pixels.
            layer.wipe = {0, 0, f.width * p, f.height};
            return true;
        case TransitionType::push:
        case TransitionType::slide:
            // Comes in from the right: at p = 0.25 in a 1920-wide frame the clip is still shifted
            // by 1440 pixels.
            layer.offsetX = (1 - p) * f.width;
            return true;
        case TransitionType::crossZoom:
            layer.opacity = p;
            // Starts at 2.5 times the size and settles at 1.
            layer.zoom = 1 + 1.5f * (1 - p);
            // applyOut overwrites the opacity, so the fade-in is handed on to it. A clip fading in
            // at p = 0.5 and out at q = 0.2 gets 0.8 × 0.5 = 0.4.
            carry = p;
            return true;
        case TransitionType::irisBox:
            layer.wipe = centredBox(f, p);
            return true;
        case TransitionType::filmDissolve:
            layer.opacity = p;
            layer.blend = std::int32_t(BlendMode::filmDissolve);
            carry = p;
            return true;
        case TransitionType::irisRound:
            layer.irisRadius = irisRadiusAt(f, p);
            return true;
        case TransitionType::morphCut:
            // A morph needs a clip on both sides; without one the transition leaves the switch and
            // fades like a dissolve.
            if (shared) {
                layer.morphIn = true;
                layer.morphProgress = p;
                return true;
            }
            break;
        default:
            break;
    }
    // Cross Dissolve, and every other number (audio transitions, newer files).
    layer.opacity = p;
    carry = p;
    return true;
}

// The outgoing side at progress q. False when the layer is not drawn.
bool applyOut(LayerPlan& layer, TransitionType type, float q, bool shared, const OutputFrame& f, float carry) {
    // Runs on the layer applyIn has already filled. In a shared transition many cases leave the
    // outgoing clip whole, because the incoming one is drawn over it.
    switch (type) {
        case TransitionType::none:
            return true;
        case TransitionType::dipToBlack:
        case TransitionType::dipToWhite:
            layer.dipColour = dipColourOf(type);
            if (shared) {
                // The cover is complete at q = 0.5, and from there the incoming side takes over.
                layer.dipAmount = 2 * q;
                return q < 0.5f;
            }
            layer.dipAmount = q;
            return true;
        case TransitionType::wipe:
            // Alone, the clip is cleared from the left: at q = 0.25 a 1920-wide frame still shows
            // pixels 480 to 1920.
            if (!shared)
                layer.wipe = {f.width * q, 0, f.width * (1 - q), f.height};
            return true;
        case TransitionType::push:
            // At equal progress the two sides of a push are exactly one frame width apart, so
            // their edges stay together.
            layer.offsetX = -f.width * q;
            return true;
        case TransitionType::slide:
            if (!shared)  // shared, the incoming clip slides over a still one
                layer.offsetX = -f.width * q;
            return true;
        case TransitionType::crossZoom:
            // The zoom grows from 1 to 2.5 even when shared; only the fade is left to the incoming
            // clip.
            layer.zoom = 1 + 1.5f * q;
            if (!shared)
                layer.opacity = (1 - q) * carry;
            return true;
        case TransitionType::irisBox:
            if (!shared)
                layer.wipe = centredBox(f, 1 - q);
            return true;
        case TransitionType::filmDissolve:
            if (!shared) {
                layer.opacity = (1 - q) * carry;
                layer.blend = std::int32_t(BlendMode::filmDissolve);
            }
            return true;
        case TransitionType::irisRound:
            if (!shared)
                layer.irisRadius = irisRadiusAt(f, 1 - q);
            return true;
        case TransitionType::morphCut:
            if (shared)
                layer.morphOut = true;
            else
                layer.opacity = (1 - q) * carry;
            return true;
        // If both sides faded, two half-opaque layers would cover only 0.5 + 0.5 × 0.5 = 0.75 and
        // what lies beneath would show through mid-transition.
        default:
            break;
    }
    // Cross Dissolve and the rest: shared, the outgoing clip stays opaque under the incoming.
    if (!shared)
        layer.opacity = (1 - q) * carry;
    return true;
}

}  // namespace

std::vector<LayerPlan> planLayers(const Sequence& sequence, double t, int width, int height) {
    std::vector<LayerPlan> plan;
    const float w = float(width), h = float(height);
    const OutputFrame frame{w, h, std::sqrt(w * w + h * h)};
    // Room for the two sides of a transition on one track.
    std::array<ActiveClip, 2> active;
    for (const Track& track : sequence.video) {
        if (track.muted)
            continue;
        const int count = activeClipsAt(track, t, active);
        for (int i = 0; i < count; ++i) {
            const ActiveClip& a = active[std::size_t(i)];
            if (!a.clip->enabled)
                continue;
            LayerPlan layer;
            // Points into the sequence, so the plan may be used only while the sequence lives and
            // its clips stay in place.
            layer.clip = a.clip;
            float carry = 1;
            // The order is fixed: applyOut needs the carry that applyIn sets.
            const bool shownIn = applyIn(layer, a.inType, float(a.inProgress), a.inPaired, frame, carry);
            const bool shownOut = applyOut(layer, a.outType, float(a.outProgress), a.outPaired, frame, carry);
            if (shownIn && shownOut)
                plan.push_back(std::move(layer));
        }
    }
    // Renderers pass frame + 0.5, and the floor gives back the whole frame that captions are
    // looked up by.
    if (auto caption = captionClipAt(sequence, morvel::floorToInt64(t))) {
        LayerPlan layer;
        // This clip belongs to no track, so the layer owns it. It sits on the heap, so the raw
        // pointer stays valid when the layer is moved or copied.
        layer.owner = std::make_shared<Clip>(std::move(*caption));
        layer.clip = layer.owner.get();
        plan.push_back(std::move(layer));
    }
    return plan;
}

namespace {

// The caption's first kMaxCaptionLines lines, cut to kMaxCaptionBytes.
morvel::String shownCaptionText(std::string_view text) {
    std::size_t end = 0;
    // Each pass moves end just beyond the next line feed, or to the end of the text when there is
    // none.
    for (std::size_t lines = 0; end < text.size() && lines < kMaxCaptionLines; ++lines) {
        const std::size_t feed = text.find('\n', end);
        end = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    std::string_view shown = morvel::unicode::truncateUTF8(text.substr(0, end), kMaxCaptionBytes);
    // Only a shortened text loses its final line feed, which would otherwise leave an empty last
    // line; a text shown in full keeps its own.
    if (shown.size() < text.size() && shown.ends_with('\n'))
        shown.remove_suffix(1);
    return morvel::String(shown);
}

}  // namespace

std::optional<Clip> captionClipAt(const Sequence& sequence, std::int64_t frame) {
    if (!sequence.captionsVisible)
        return std::nullopt;
    const Caption* caption = sequence.captionAt(frame);
    if (caption == nullptr || caption->text.isEmpty())
        return std::nullopt;
    const CaptionStyle& style = sequence.captionStyle;
    Clip clip;
    clip.kind = ClipKind::text;
    clip.start = caption->start;
    clip.dur = caption->end - caption->start;
    // Motion must come first, as effects[0] receives the position below.
    clip.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    // Hashes the whole caption, not the shortened text, and gives ids from -1000 down to -1000999.
    clip.id = -1000 - std::int32_t(caption->text.hash() % 1000000);
    clip.text.text = shownCaptionText(caption->text.toStringView());
    // Style sizes are meant for a frame 1080 high: 48 becomes 96 in a sequence 2160 high.
    clip.text.size = double(sequence.height) / 1080.0 * style.size;
    clip.text.colour = style.colour;
    clip.text.bold = false;
    clip.text.leading = 1.15;
    // True when the ARGB colour's alpha byte is not zero.
    clip.text.bg = style.background > 0xFFFFFFu;
    clip.text.bgColour = style.background;
    // Measured only after the text, size, leading and background are set, since these decide the
    // box.
    const morvel::Rectangle<float> box = graphicBounds(clip);
    const double frameHeight = sequence.height;
    // Puts the bottom of the box at the margin. With height 1080, margin 0.1 and a box from -30 to
    // 30, the offset is 540 - 108 - 30 = 402, and the bottom lands at 540 + 402 + 30 = 972, which
    // is 108 above the frame's edge.
    clip.effects[0].params[MotionParam::positionY].value =
        frameHeight / 2 - frameHeight * style.margin - (double(box.y) + double(box.height));
    return clip;
}

bool hasMorphCut(const std::vector<LayerPlan>& plan) {
    // Tests the incoming side alone; an outgoing layer by itself does not count.
    return std::any_of(plan.begin(), plan.end(), [](const LayerPlan& layer) { return layer.morphIn; });
}

BlendMode blendModeOf(const Clip& clip) {
    const Effect* opacity = clip.findEffect(EffectType::opacity);
    if (opacity == nullptr || !opacity->on || opacity->params.size() < 2)
        return BlendMode::normal;
    // Reads the plain value rather than one at a frame, then rounds and clamps: 2.6 gives mode 3
    // and 12 gives mode 8.
    const std::int64_t mode = morvel::roundToInt64(opacity->params[OpacityParam::blendMode].value);
    return BlendMode(std::clamp<std::int64_t>(mode, 0, 8));
}

TrackMatte trackMatteOf(const Sequence& sequence, const Clip& clip, std::int64_t frame) {
    const Effect* key = clip.findEffect(EffectType::trackMatteKey);
    if (key == nullptr || !key->on || key->params.size() < 3)
        return {};
    // The parameter counts tracks from 1, so 0 means no matte and 2 means index 1.
    const std::int64_t n = morvel::roundToInt64(key->params[TrackMatteKeyParam::matteVideoTrack].at(frame));
    if (n < 1 || n > std::int64_t(sequence.video.size()))
        return {};
    const Track& track = sequence.video[std::size_t(n - 1)];
    // Compares ids rather than addresses, so a copy of the clip is recognised too. Its own track
    // is refused because the matte would then contain the clip it is meant to cut.
    if (std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return c.id == clip.id; }))
        return {};
    return {std::int32_t(n - 1), key->params[TrackMatteKeyParam::compositeUsing].value >= 0.5,
            key->params[TrackMatteKeyParam::reverse].value >= 0.5};
}

Sequence matteSequence(const Sequence& sequence, int track) {
    Sequence copy = sequence;
    // The chosen track is also unmuted, so a track hidden in the sequence can still serve as a
    // matte.
    for (std::size_t i = 0; i < copy.video.size(); ++i)
        copy.video[i].muted = int(i) != track;
    copy.captionsVisible = false;
    return copy;
}

morvel::Image irisMatte(int width, int height, float radius) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Created without clearing, since the loops write every pixel.
    morvel::Image image(morvel::Image::ARGB, width, height, false);
    const auto bd = image.getBitmapData();
    const float cx = float(width) / 2, cy = float(height) / 2;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y));
        const float dy = float(y) + 0.5f - cy;
        for (int x = 0; x < width; ++x) {
            const float dx = float(x) + 0.5f - cx;
            // Measured from pixel centres. A pixel exactly at the radius gets 0.5, and full cover
            // starts half a pixel further in.
            const float a = std::min(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 1.0f);
            // The multiplication copies the byte into all four channels, 0x80 becoming 0x80808080,
            // which is white premultiplied by that alpha.
            row[x] = pixel::toByte(a * 255.0f) * 0x01010101u;
        }
    }
    return image;
}

}  // namespace ardel
