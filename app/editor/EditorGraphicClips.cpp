// Clips that need no media: titles, shapes, colour mattes and adjustment layers, and the
// animation presets written onto selected clips.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/values/EffectParams.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

constexpr double kGraphicSeconds = 5.0;
constexpr double kTitleSizeOfHeight = 0.08;
constexpr double kMinTitleSize = 24.0;
constexpr double kShapeWidthOfWidth = 0.35;
constexpr double kShapeHeightOfHeight = 0.18;

// The top video track, added.
std::int32_t addVideoTrackOnTop(Sequence& s) {
    edit::addTrack(s, TrackType::video);
    return std::int32_t(s.video.size()) - 1;
}

// The first unlocked video track free over the span from V2 up (V1 when it is the only one);
// a new track on top when none is.
std::int32_t freeTrackFromV2(Sequence& s, edit::FrameRange span) {
    if (s.video.empty())
        return addVideoTrackOnTop(s);
    for (std::size_t i = s.video.size() >= 2 ? 1 : 0; i < s.video.size(); ++i)
        if (!s.video[i].locked && edit::isFree(s.video[i], span))
            return std::int32_t(i);
    return addVideoTrackOnTop(s);
}

// Directly above the highest track with content in the span, locks aside:
//   V4 free  <- the layer
//   V3 [  ]
//   V2 free
//   V1 [  ]
std::int32_t trackAboveContent(Sequence& s, edit::FrameRange span) {
    if (s.video.empty())
        return addVideoTrackOnTop(s);
    for (std::size_t i = s.video.size(); i-- > 0;)
        if (!edit::isFree(s.video[i], span))
            return i + 1 < s.video.size() ? std::int32_t(i + 1) : addVideoTrackOnTop(s);
    return 0;
}

// A clip of the kind with its defaults, from start for that many seconds.
Clip clipAt(Sequence& s, ClipKind kind, const char* name, std::int64_t start, double seconds) {
    Clip c = makeClip(s, kind);
    c.name = tr(name);
    c.start = start;
    c.dur = edit::framesFor(s, seconds);
    return c;
}

void setPosition(Clip& clip, double x, double y) {
    if (Effect* motion = clip.findEffect(EffectType::motion)) {
        motion->params[MotionParam::positionX].value = x;
        motion->params[MotionParam::positionY].value = y;
    }
}

// The new clip, placed on the track that `chooseTrack` picks inside the step, becomes the
// selection.
template <typename Build, typename ChooseTrack>
void placeNewClip(Editor& e, const morvel::String& stepName, Build&& build, ChooseTrack&& chooseTrack) {
    std::int32_t id = 0;
    e.edit(stepName, [&](Sequence& s) {
        Clip clip = build(s);
        const std::int32_t track = chooseTrack(s, edit::FrameRange{clip.start, clip.end()});
        id = clip.id;
        edit::overwriteClips(s, {{TrackRef{TrackType::video, track}, std::move(clip)}});
    });
    if (id != 0 && e.sequence.clip(id) != nullptr)
        e.select({id}, false);
}

}  // namespace

void Editor::newTitle(std::int64_t frame, double x, double y) {
    const std::int64_t start = frame < 0 ? playhead : frame;
    placeNewClip(
        *this, "New Title",
        [&](Sequence& s) {
            Clip c = clipAt(s, ClipKind::text, "Graphic", start, kGraphicSeconds);
            c.text.text = tr("New Title");
            c.text.size = std::max(kTitleSizeOfHeight * double(s.height), kMinTitleSize);
            setPosition(c, x, y);
            return c;
        },
        freeTrackFromV2);
}

void Editor::newShape(ShapeType type, std::int64_t frame, std::optional<morvel::Rectangle<double>> rect) {
    const std::int64_t start = frame < 0 ? playhead : frame;
    placeNewClip(
        *this, "New Shape",
        [&](Sequence& s) {
            Clip c = clipAt(s, ClipKind::shape, type == ShapeType::ellipse ? "Ellipse" : "Rectangle", start,
                            kGraphicSeconds);
            c.shape.type = type;
            const double width = double(s.width), height = double(s.height);
            if (!rect) {
                c.shape.w = kShapeWidthOfWidth * width;
                c.shape.h = type == ShapeType::ellipse ? c.shape.w : kShapeHeightOfHeight * height;
                return c;
            }
            // The shape's centre on the rectangle's centre, from its unrounded size.
            c.shape.w = std::max(1.0, std::round(rect->width));
            c.shape.h = std::max(1.0, std::round(rect->height));
            setPosition(c, std::round(rect->x + rect->width / 2 - width / 2),
                        std::round(rect->y + rect->height / 2 - height / 2));
            return c;
        },
        freeTrackFromV2);
}

void Editor::newColorMatte(std::uint32_t argb) {
    const std::int64_t start = playhead;
    placeNewClip(
        *this, "Color Matte",
        [&](Sequence& s) {
            Clip c = clipAt(s, ClipKind::colour, "Color Matte", start, stillSeconds);
            c.colour = argb;
            return c;
        },
        [](Sequence& s, edit::FrameRange) { return s.video.empty() ? addVideoTrackOnTop(s) : 0; });
}

void Editor::newAdjustmentLayer() {
    const std::int64_t start = playhead;
    placeNewClip(
        *this, "Adjustment Layer",
        [&](Sequence& s) { return clipAt(s, ClipKind::adjustment, "Adjustment Layer", start, stillSeconds); },
        trackAboveContent);
}

void Editor::applyPreset(GraphicPreset preset) {
    const std::string_view name = graphicPresetName(preset);
    if (name.empty())
        return;
    // Worked out on copies first: a clip without Opacity and Motion, or one that already has
    // the preset's keyframes, is not changed, and a preset that changes nothing is no step.
    std::vector<Clip> changed;
    for (const std::int32_t id : selection)
        if (const Clip* c = sequence.clip(id); c != nullptr && c->kind != ClipKind::audio) {
            Clip animated = *c;
            applyGraphicPreset(animated, preset, sequence.fps);
            if (animated != *c)
                changed.push_back(std::move(animated));
        }
    if (changed.empty())
        return;
    edit(morvel::String(name), [&](Sequence& s) {
        for (const Clip& animated : changed)
            *s.clip(animated.id) = animated;
    });
}

}  // namespace ardel
