// Editing a clip's rubber band: the level, one keyframe, a keyframe added with Command, and the
// hand-over to a clip move when a level drag turns out to be sideways.
#include <algorithm>
#include <cmath>

#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

using namespace timeline;

namespace {

// Turns a press near a clip's rubber band into an edit of the first parameter of the effect that
// rubberFor picks. The press stores the clip, effect, range and starting values in the panel, and
// each drag step computes its result from those and the total travel, so steps do not add up. A
// level drag that leaves its lane or runs sideways gives up its gesture and continues as a clip
// move.
constexpr double kKeyReach = 5.0;
constexpr double kLineReach = 4.0;
constexpr float kMinBandHeight = 10.0f;
constexpr int kSidewaysTravel = 10;

// Finds the parameter by clip id and effect index in the sequence an edit is handed, so no pointer
// from the press is carried into it. Null means the clip, effect or parameter is not there, and
// callers then change nothing.
Param* bandParam(Sequence& s, std::int32_t clip, std::int32_t effect) {
    Clip* c = s.clip(clip);
    if (c == nullptr || effect < 0 || std::size_t(effect) >= c->effects.size() ||
        c->effects[std::size_t(effect)].params.empty())
        return nullptr;
    return &c->effects[std::size_t(effect)].params[0];
}

double clampTo(double v, double lo, double hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

bool TimelinePanel::rubberMouseDown(const morvel::MouseEvent& e, const Hit& hit) {
    const Clip* c = editor.sequence.clip(hit.clip);
    if (c == nullptr)
        return false;
    const Rubber rubber = rubberFor(*c);
    if (rubber.effect < 0 || c->effects[std::size_t(rubber.effect)].params.empty())
        return false;
    const auto area = rubberArea(clipRect(*c, hit.track));
    if (area.getHeight() < kMinBandHeight)
        return false;
    const Param& p = c->effects[std::size_t(rubber.effect)].params[0];
    // Keyframes count from the clip's start: a press at frame 130 on a clip starting at 100 gives
    // 30.
    const std::int64_t fr = floorFrame(frameAt(e.position.x)) - c->start;
    const auto take = [&] {
        rubberClip = c->id;
        rubberEffect = rubber.effect;
        rubberLo = rubber.lo;
        rubberHi = rubber.hi;
        rubberAreaHeight = area.getHeight();
    };
    // Keyframes are tested before the line because they lie on it, and a level drag would
    // otherwise take their presses.
    for (const Keyframe& k : p.keys)
        if (std::abs(xOf(double(c->start + k.frame)) - e.position.x) <= kKeyReach &&
            std::abs(rubberY(area, rubber, k.value) - e.position.y) <= kKeyReach) {
            take();
            rubberKeyFrame = k.frame;
            // A keyframe drag needs only this value, while a level drag below stores the whole
            // parameter with its keys.
            rubberStart.value = k.value;
            dragMode = timeline::rubberKeyframe;
            editor.select({c->id}, false);
            editor.beginGesture("Move Keyframe");
            return true;
        }
    if (std::abs(rubberY(area, rubber, p.at(fr)) - e.position.y) > kLineReach)
        return false;
    // Reached only once the line is hit, so a missed press leaves the stored band state alone.
    take();
    const std::int32_t id = c->id, effect = rubber.effect;
    const bool audio = c->kind == ClipKind::audio;
    rubberStart = p;
    editor.select({id}, false);
    if (e.mods.isCommandDown()) {
        // Adding a keyframe is a complete edit in itself, so no drag mode or gesture is started.
        rubberClip = 0;
        editor.edit("Add Keyframe", [id, effect, fr](Sequence& s) {
            if (Param* q = bandParam(s, id, effect)) {
                if (q->keys.empty())
                    q->setAnimated(true, fr);
                else
                    q->set(fr, q->at(fr));
            }
        });
        return true;
    }
    dragMode = timeline::rubberLevel;
    editor.beginGesture(audio ? "Volume" : "Opacity");
    return true;
}

bool TimelinePanel::rubberDrag(const morvel::MouseEvent& e, double f) {
    if (dragMode != timeline::rubberLevel && dragMode != timeline::rubberKeyframe)
        return false;
    const int dx = e.x - pressPoint.x, dy = e.y - pressPoint.y;
    if (dragMode == timeline::rubberLevel) {
        const auto lane = laneFor(pressTrack);
        const bool leftLane = lane && (e.y < lane->y - kDragThreshold || e.y > lane->y + lane->height + kDragThreshold);
        // Sideways means over 10 pixels across and over 1.5 times the vertical travel: 12 across
        // and 7 down becomes a move, 12 across and 8 down stays a level drag.
        if (leftLane || (std::abs(dx) > kSidewaysTravel && std::abs(dx) > 1.5 * std::abs(dy))) {
            // Cancelling first discards the level change made so far, so the move does not carry
            // it along.
            editor.cancelGesture();
            rubberClip = 0;
            if (editor.selection.count(pressClip) == 0)
                editor.select({pressClip}, false);
            dragClips = selectionInOrder();
            pressOnVideo = pressTrack.isVideo();
            dragMode = timeline::move;
            dragMove(e, f);
            return true;
        }
    }
    if (dx == 0 && dy == 0)
        return true;  // no travel: the press alone changes nothing
    // y grows downward, so upward travel raises the value, and the band's full height spans the
    // full range. With a range of 0 to 100 and a band 40 high, 10 pixels up adds 25.
    const double dv = (rubberHi - rubberLo) * (-double(dy) / std::max(double(rubberAreaHeight), 1.0));
    const double lo = rubberLo, hi = rubberHi;
    if (dragMode == timeline::rubberLevel) {
        editor.updateGesture([id = rubberClip, effect = rubberEffect, start = rubberStart, dv, lo, hi](Sequence& s) {
            Param* q = bandParam(s, id, effect);
            if (q == nullptr)
                return;
            if (start.keys.empty()) {
                q->value = clampTo(start.value + dv, lo, hi);
                return;
            }
            // Starting again from the keys at the press keeps their spacing recoverable: with +25
            // in 0 to 100, keys at 20 and 90 become 45 and 100, and dragging back restores both.
            q->keys = start.keys;
            for (Keyframe& k : q->keys)
                k.value = clampTo(k.value + dv, lo, hi);
        });
        return true;
    }
    const std::int64_t df = roundFrame(dx / zoom);
    editor.updateGesture([id = rubberClip, effect = rubberEffect, from = rubberKeyFrame, value = rubberStart.value, df,
                          dv, lo, hi](Sequence& s) {
        Param* q = bandParam(s, id, effect);
        if (q == nullptr)
            return;
        const std::int64_t len = s.clip(id)->dur;
        // The key stays inside the clip: in one of 50 frames, a key at 45 dragged by 10 stops at
        // 49.
        const std::int64_t to = std::max<std::int64_t>(std::min(from + df, len - 1), 0);
        q->moveKey(from, to);
        if (Keyframe* k = q->keyAt(to))
            k->value = clampTo(value + dv, lo, hi);
    });
    return true;
}

}  // namespace ardel
