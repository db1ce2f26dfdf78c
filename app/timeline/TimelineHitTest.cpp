// What lies under the pointer (clips with their edge handles, transitions with their length
// handles), the two snapping rules and the hover feedback.
#include <algorithm>
#include <cmath>

#include "app/model/edit/MoveEdits.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

using namespace timeline;
using RectF = morvel::Rectangle<float>;

namespace {

// The snap points of the sequence without the listed clips, then the playhead.
std::vector<std::int64_t> snapTargets(const Sequence& s, std::int64_t playhead,
                                      const std::vector<std::int32_t>& excluded) {
    // Dragged clips have to be left out, or their own old edges would be the nearest targets and
    // hold the drag in place.
    std::vector<std::int64_t> points = edit::snapPoints(s, excluded);
    points.push_back(playhead);
    return points;
}

}  // namespace

// The track is filled in even when no clip is hit, and clip 0 stands for none. Clips are tried in
// list order and the first match wins.
TimelinePanel::Hit TimelinePanel::hitClip(morvel::Point<float> p) const {
    Hit hit;
    const auto lane = laneAt(int(p.y));
    if (!lane || p.x < kHeaderWidth)
        return hit;
    hit.track = lane->track;
    // Relies on laneAt returning only lanes whose track exists; there is no null check.
    const Track& track = *editor.sequence.track(lane->track);
    for (const Clip& clip : track.clips) {
        const float sx = pixel(xOf(double(clip.start)));
        const float ex = pixel(xOf(double(clip.start) + double(clip.dur)));
        // A clip can be caught two pixels beyond either end. With a cut at x 200, a pointer at 201
        // still gets the earlier clip and its end edge.
        if (p.x < sx - 2 || p.x >= ex + 2)
            continue;
        // The edge zones take at most a third of the clip each, so a middle remains to grab: a
        // clip 9 pixels wide has zones of 3, and from 18 pixels on they are 6.
        const float tol = std::min((ex - sx) / 3.0f, 6.0f);
        hit.clip = clip.id;
        if (p.x < sx + tol) {
            hit.edge = edit::Edge::start;
            hit.onEdge = true;
        } else if (p.x > ex - tol) {
            hit.edge = edit::Edge::end;
            hit.onEdge = true;
        }
        return hit;
    }
    return hit;
}

// Looks at each clip's start transition before its end transition and returns the first match. A
// strip at the clip's own edge is left free, so that hitClip can still find that edge.
std::optional<TimelinePanel::TransitionHit> TimelinePanel::hitTransition(morvel::Point<float> p) const {
    const auto lane = laneAt(int(p.y));
    if (!lane || p.x < kHeaderWidth)
        return std::nullopt;
    const Track& track = *editor.sequence.track(lane->track);
    // The band lies inside the lane: y 100 and height 40 give rows 101 to 137.
    const float band = float(lane->y + 1), bandHeight = float(lane->height - 3);
    if (p.y < band || p.y >= band + bandHeight)
        return std::nullopt;
    for (std::size_t i = 0; i < track.clips.size(); ++i) {
        const Clip& clip = track.clips[i];
        if (clip.tin.exists()) {
            const double len = double(clip.tin.dur);
            // The transition straddles the cut only if the previous clip ends exactly where this
            // one starts. With start 100 and length 20 it covers 90 to 110 when centred, otherwise
            // 100 to 120.
            const bool centred = i > 0 && track.clips[i - 1].end() == clip.start;
            const double first = centred ? double(clip.start) - len / 2.0 : double(clip.start);
            const float left = pixel(xOf(first)), right = pixel(xOf(first + len)), width = right - left;
            // A quarter of the width, kept between 2 and 6 pixels: width 12 gives 3, width 40
            // gives 6.
            const float tol = std::clamp(width / 4.0f, 2.0f, 6.0f);
            if (p.x >= left - tol && p.x <= right + tol) {
                // Without a clip before it, the left end is the clip's own start, so only the
                // right end changes the length.
                bool grabLeft = centred && std::abs(p.x - left) <= tol;
                bool grabRight = std::abs(p.x - right) <= tol;
                // On a very narrow transition both handles match; the nearer one wins, and the
                // right one on a tie.
                if (grabLeft && grabRight) {
                    grabLeft = p.x - left < right - p.x;
                    grabRight = !grabLeft;
                }
                const bool inside = p.x >= left && p.x < right;
                // The first pixels of an uncentred transition, up to 6 or a third of its width,
                // are given up to the clip's start edge.
                const bool startStrip =
                    !centred && !grabLeft && !grabRight && std::abs(p.x - left) <= std::min(width / 3.0f, 6.0f);
                if ((inside || grabLeft || grabRight) && !startStrip)
                    return TransitionHit{clip.id, 0,         RectF(left, band, width, bandHeight), grabLeft, grabRight,
                                         centred, clip.start};
            }
        }
        // The mirror case: this transition ends at the clip's end, so only its left side is a
        // length handle and the strip at the right goes to the clip's edge.
        if (clip.tout.exists()) {
            const double end = double(clip.start) + double(clip.dur);
            const float left = pixel(xOf(end - double(clip.tout.dur))), right = pixel(xOf(end)), width = right - left;
            const float tol = std::clamp(width / 4.0f, 2.0f, 6.0f);
            if (p.x >= left - tol && p.x <= right + tol) {
                const bool grabLeft = std::abs(p.x - left) <= tol;
                const bool inside = p.x >= left && p.x < right;
                const bool endStrip = !grabLeft && std::abs(p.x - right) <= std::min(width / 3.0f, 6.0f);
                if ((inside || grabLeft) && !endStrip)
                    return TransitionHit{clip.id, 1,         RectF(left, band, width, bandHeight), grabLeft, false,
                                         false,   clip.end()};
            }
        }
    }
    return std::nullopt;
}

// A drag snaps to the sequence as its gesture began: the live one already holds the drag's last
// step, whose moved edges would hold the pointer where it just was.
const Sequence& TimelinePanel::snapBase() const {
    return editor.gestureActive ? editor.gestureStart.sequence : editor.sequence;
}

std::int64_t TimelinePanel::snapFrame(double frame, const std::vector<std::int32_t>& excluded, bool* snapped) const {
    std::int64_t result = roundFrame(frame);
    if (snapped != nullptr)
        *snapped = false;
    if (!editor.snapping)
        return result;
    // Dividing by zoom turns pixels into frames, so the reach looks the same at every zoom: 8
    // pixels at zoom 2 would be 4 frames.
    double best = kFrameSnapPixels / zoom;
    for (const std::int64_t point : snapTargets(snapBase(), editor.playhead, excluded)) {
        // The distance is taken from the unrounded frame. A point exactly at the limit does not
        // snap, and of two equally near points the first wins.
        const double d = std::abs(double(point) - frame);
        if (d < best) {
            best = d;
            result = point;
            if (snapped != nullptr)
                *snapped = true;
        }
    }
    return result;
}

// Returns a shift for the whole group, so the dragged clips keep their distances from each other.
// Without a near point the delta comes back unchanged.
std::int64_t TimelinePanel::snapDelta(std::int64_t delta, const std::vector<std::int32_t>& dragged) {
    // The old indicator goes before the snapping test, so it also disappears once snapping has
    // been turned off.
    if (snapIndicatorShown) {
        snapIndicatorShown = false;
        repaint();
    }
    if (!editor.snapping)
        return delta;
    const Sequence& base = snapBase();
    const std::vector<std::int64_t> points = snapTargets(base, editor.playhead, dragged);
    std::vector<std::int64_t> edges;
    // Edges are read from the same base as the points, since delta counts from the positions
    // there. Ids it does not hold are skipped.
    for (const std::int32_t id : dragged)
        if (const Clip* c = base.clip(id)) {
            edges.push_back(c->start);
            edges.push_back(c->end());
        }
    double best = kGroupSnapPixels / zoom;
    std::int64_t result = delta;
    for (const std::int64_t e : edges)
        for (const std::int64_t p : points) {
            // How far this snap would depart from the wanted shift. Edge 100, point 150 and delta
            // 47 give a shift of 50 and a departure of 3.
            const double c = double(p - e) - double(delta);
            if (std::abs(c) < best) {
                best = std::abs(c);
                result = p - e;
                snapIndicatorFrame = p;
                snapIndicatorShown = true;
            }
        }
    if (snapIndicatorShown)
        repaint();
    return result;
}

// The razor's guide stands on the frame under the pointer while the pointer is over the lanes'
// time area; moving it repaints the columns it leaves and enters, not the panel.
void TimelinePanel::moveRazorGuide(const morvel::MouseEvent* e) {
    // -1 stands for no guide; a null event, as from mouseExit, always leads to it.
    float guide = -1.0f;
    if (e != nullptr && editor.tool == Tool::razor && e->y >= lanesTop() && e->y < getHeight() - kZoomBarHeight &&
        e->x >= kHeaderWidth)
        guide = pixel(xOf(double(snapFrame(frameAt(e->position.x), {}))));
    // Moving within one frame gives the same column again, so nothing is repainted.
    if (guide == razorGuideX)
        return;
    for (const float column : {razorGuideX, guide})
        if (column >= 0)
            repaint(int(std::floor(column)), lanesTop(), 2, viewportHeight());
    razorGuideX = guide;
}

// The two calls at the top come before the early returns, so they run on every move. After that,
// the first area or tool that matches sets the cursor.
void TimelinePanel::mouseMove(const morvel::MouseEvent& e) {
    clearStaleDropPreview();
    moveRazorGuide(&e);
    const Sequence& s = editor.sequence;
    const int x = e.x, y = e.y;
    const auto cursor = [this](morvel::MouseCursor c) { setMouseCursor(c); };
    using morvel::MouseCursor;
    // The in and out handles react within 6 pixels, and only while a real range is set.
    if (y >= 49 && y <= 57 && x >= kHeaderWidth) {
        const bool near = s.in >= 0 && s.out > s.in &&
                          (std::abs(x - xOf(double(s.in))) <= 6 || std::abs(x - xOf(double(s.out))) <= 6);
        return cursor(near ? MouseCursor::leftRightResizeCursor : MouseCursor::normalCursor);
    }
    if (y < lanesTop() || y >= getHeight() - kZoomBarHeight)
        return cursor(MouseCursor::normalCursor);
    if (x < kHeaderWidth) {
        // The same test as the height handle in headerClick, with the 4 written out; the two have
        // to change together.
        const auto lane = laneAt(y);
        return cursor(lane && y > lane->y + lane->height - 4 ? MouseCursor::upDownResizeCursor
                                                             : MouseCursor::normalCursor);
    }
    const Tool tool = editor.tool;
    // Transitions lie over clips, so they are asked first. A hit on the body ends the search with
    // the normal cursor, and the clip below is not tried.
    if (tool == Tool::selection || tool == Tool::ripple)
        if (const auto t = hitTransition(e.position))
            return cursor(t->grabLeft || t->grabRight ? MouseCursor::leftRightResizeCursor : MouseCursor::normalCursor);
    switch (tool) {
        case Tool::rolling:
        case Tool::rateStretch:
        case Tool::slip:
        case Tool::slide:
            return cursor(MouseCursor::leftRightResizeCursor);
        case Tool::razor:
            return cursor(MouseCursor::crosshairCursor);
        case Tool::hand:
            return cursor(MouseCursor::draggingHandCursor);
        case Tool::trackSelectForward:
        case Tool::trackSelectBackward:
            return cursor(MouseCursor::pointingHandCursor);
        default:
            break;
    }
    const Hit hit = hitClip(e.position);
    if (hit.onEdge)
        return cursor(MouseCursor::leftRightResizeCursor);
    if (hit.clip != 0) {
        const Clip& clip = *s.clip(hit.clip);
        const Rubber rubber = rubberFor(clip);
        const RectF area = rubberArea(clipRect(clip, hit.track));
        // A negative effect index means there is no line to grab. The size and parameter checks
        // must come before params[0] is read.
        if (rubber.effect >= 0 && area.height >= 10 && !clip.effects[std::size_t(rubber.effect)].params.empty()) {
            // Parameter values are stored by frame within the clip: the pointer at frame 130 over
            // a clip starting at 100 reads the value at 30.
            const double value =
                clip.effects[std::size_t(rubber.effect)].params[0].at(floorFrame(frameAt(e.position.x)) - clip.start);
            if (std::abs(rubberY(area, rubber, value) - e.position.y) <= 4)
                return cursor(MouseCursor::upDownResizeCursor);
        }
    }
    cursor(MouseCursor::normalCursor);
}

void TimelinePanel::mouseExit(const morvel::MouseEvent&) {
    moveRazorGuide(nullptr);
}

}  // namespace ardel
