// Press dispatch and the clip-editing gestures. Every drag is one Editor gesture whose update
// re-runs the whole edit on the start state, so a step is computed from the press alone.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/base/Language.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/MoveEdits.h"
#include "app/model/edit/TrimEdits.h"
#include "app/timeline/TimelinePanel.h"
#include "app/timeline/internal/PixelMath.h"
#include "app/timeline/internal/PopupClick.h"
#include "framework/gui/MouseEvent.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace ardel {

using namespace timeline;

std::vector<std::int32_t> TimelinePanel::selectionInOrder() const {
    return {editor.selection.begin(), editor.selection.end()};
}

void TimelinePanel::selectWithoutLinks(const std::vector<std::int32_t>& ids) {
    const bool linked = editor.linkedSelection;
    // The setting is off only during the call, so exactly the given ids are selected, and the
    // user's choice is put back afterwards.
    editor.linkedSelection = false;
    editor.select(ids, false);
    editor.linkedSelection = linked;
}

std::vector<std::int32_t> TimelinePanel::linkedPartners(std::int32_t clipId, edit::Edge edge) const {
    const Sequence& s = editor.sequence;
    const Clip* c = s.clip(clipId);
    std::vector<std::int32_t> out;
    if (c == nullptr)
        return out;
    for (const std::int32_t id : s.linkedClipIds(clipId)) {
        const Clip* other = id == clipId ? nullptr : s.clip(id);
        // Being linked is not enough: the partner must share the very frame of the edge. Video at
        // 0 to 100 with linked sound at 0 to 90 are partners at the start but not at the end.
        if (other != nullptr && (edge == edit::Edge::end ? other->end() == c->end() : other->start == c->start))
            out.push_back(id);
    }
    return out;
}

void TimelinePanel::mouseDown(const morvel::MouseEvent& e) {
    // The order of the tests is the priority: fixed zones, then transitions, which lie on top of
    // clips, then the clip's menu, and the tool last.
    resetForPress(e);
    if (zonePress(e))
        return;
    const Tool tool = editor.tool;
    if (tool == Tool::selection || tool == Tool::ripple)
        if (const auto t = hitTransition(e.position))
            return transitionPress(e, *t);
    const Hit hit = hitClip(e.position);
    // Stored before the branches because a later drag measures its track offset from pressTrack
    // and places the snap line by pressClip.
    pressClip = hit.clip;
    pressTrack = hit.track;
    if (isPopupClick(e))
        return popupPress(e, hit);
    (this->*toolPress(tool))(e, hit);
}

void TimelinePanel::resetForPress(const morvel::MouseEvent& e) {
    dragMode = timeline::none;
    if (snapIndicatorShown) {
        snapIndicatorShown = false;
        repaint();
    }
    pressScrollX = scrollX;
    pressScrollY = scrollY;
    // Drags work from the difference to this frame, not to a pixel, so scrolling during the drag
    // does not distort the distance.
    downFrame = frameAt(e.position.x);
    pressPoint = {e.x, e.y};
    // Ids from the last gesture must not carry over: a press that starts no edit would otherwise
    // leave them for the next drag.
    dragClips.clear();
    snapExcluded.clear();
}

bool TimelinePanel::zonePress(const morvel::MouseEvent& e) {
    // Captions are asked before the ruler and the other zones, and a press they take goes no
    // further.
    if (e.y < kTopBarHeight || captionMouseDown(e))
        return true;
    // The ruler, zoom bar, scroll bar and header zones take their presses before the lanes.
    if (e.y < kRulerBottom && e.x >= kHeaderWidth)
        rulerPress(e);
    else if (e.y >= getHeight() - kZoomBarHeight)
        zoomBarPress(e);
    else if (e.x >= getWidth() - kScrollBarWidth && e.x < getWidth() && e.y >= lanesTop() && !vScrollThumb().isEmpty())
        scrollBarPress(e);
    else
        return headerClick(e);
    return true;
}

void TimelinePanel::popupPress(const morvel::MouseEvent& e, const Hit& hit) {
    if (hit.clip == 0)
        return showEmptyMenu(e);
    // A menu click inside the selection keeps all of it, while one on another clip selects that
    // clip first.
    if (editor.selection.count(hit.clip) == 0)
        editor.select({hit.clip}, false);
    showClipMenu(hit.clip);
}

TimelinePanel::ToolPress TimelinePanel::toolPress(Tool tool) {
    // One row per tool, in the tools' stored order, so that no tool can reach another's press.
    // clang-format off
    static constexpr auto kPresses = std::to_array<std::pair<Tool, ToolPress>>({
        {Tool::selection,           &TimelinePanel::selectionPress},
        {Tool::ripple,              &TimelinePanel::ripplePress},
        {Tool::rolling,             &TimelinePanel::rollingPress},
        {Tool::rateStretch,         &TimelinePanel::rateStretchPress},
        {Tool::razor,               &TimelinePanel::razorPress},
        {Tool::slip,                &TimelinePanel::slipPress},
        {Tool::slide,               &TimelinePanel::slidePress},
        {Tool::hand,                &TimelinePanel::handPress},
        {Tool::type,                &TimelinePanel::selectionPress},
        {Tool::rectangle,           &TimelinePanel::selectionPress},
        {Tool::ellipse,             &TimelinePanel::selectionPress},
        {Tool::pen,                 &TimelinePanel::selectionPress},
        {Tool::trackSelectForward,  &TimelinePanel::trackSelectForwardPress},
        {Tool::trackSelectBackward, &TimelinePanel::trackSelectBackwardPress},
    });
    // clang-format on
    static_assert(kPresses.size() == std::size_t(Tool::trackSelectBackward) + 1);
    // The lookup goes by position and not by the tool in the row, so a row out of order would run
    // another tool's press. This turns such a slip into a build error.
    static_assert([] {
        for (std::size_t i = 0; i < kPresses.size(); ++i)
            if (kPresses[i].first != Tool(i))
                return false;
        return true;
    }());
    const auto index = std::size_t(tool);
    // A value past the end of the table does nothing instead of reading beyond it.
    return index < kPresses.size() ? kPresses[index].second : &TimelinePanel::noPress;
}

bool TimelinePanel::onLockedTrack(const Hit& hit) const {
    const Track* track = editor.sequence.track(hit.track);
    return track != nullptr && track->locked;
}

// Only the body and trim presses test the lock.
void TimelinePanel::selectionPress(const morvel::MouseEvent& e, const Hit& hit) {
    if (hit.clip == 0)
        return emptyPress(e);
    if (onLockedTrack(hit))
        return;
    // Option is passed on to leave linked partners out of the trim.
    if (hit.onEdge)
        return trimPress(hit, e.mods.isAltDown(), false);
    bodyPress(e, hit);
}

void TimelinePanel::ripplePress(const morvel::MouseEvent& e, const Hit& hit) {
    if (hit.clip == 0)
        return emptyPress(e);
    if (onLockedTrack(hit))
        return;
    // Differs from selectionPress only in the ripple flag.
    if (hit.onEdge)
        return trimPress(hit, e.mods.isAltDown(), true);
    bodyPress(e, hit);
}

// A cut with a clip on each side rolls, on a locked track too; an edge without a neighbour
// trims.
void TimelinePanel::rollingPress(const morvel::MouseEvent& e, const Hit& hit) {
    if (hit.clip == 0 || !hit.onEdge)
        return selectionPress(e, hit);
    const auto [ref, index] = editor.sequence.find(hit.clip);
    const auto& clips = editor.sequence.track(ref)->clips;
    const std::size_t i = std::size_t(index);
    const bool end = hit.edge == edit::Edge::end;
    // The neighbour is the next clip for an end edge and the previous one for a start edge; the
    // first and last clips may have none.
    const Clip* neighbour = end ? (i + 1 < clips.size() ? &clips[i + 1] : nullptr) : (i > 0 ? &clips[i - 1] : nullptr);
    // The two clips must touch. With a gap between them there is no shared cut, so the press
    // becomes a trim.
    if (neighbour == nullptr || (end ? neighbour->start != clips[i].end() : neighbour->end() != clips[i].start))
        return selectionPress(e, hit);
    // rollClip is the clip left of the cut whichever side was pressed: pressing the start of B
    // after A stores A, and B becomes the right side.
    rollClip = end ? clips[i].id : neighbour->id;
    const std::int32_t right = end ? neighbour->id : clips[i].id;
    // Both sides of the cut and the cuts rolled with it move: none of them is a snap point.
    snapExcluded = {rollClip, right};
    for (const std::int32_t id : linkedPartners(rollClip, edit::Edge::end))
        snapExcluded.push_back(id);
    for (const std::int32_t id : linkedPartners(right, edit::Edge::start))
        snapExcluded.push_back(id);
    dragMode = timeline::rolling;
    // Both clips are selected as listed, and the gesture opens at once, so dragRoll can update it
    // from the first movement.
    editor.select({rollClip, right}, false);
    editor.beginGesture("Rolling Edit");
}

void TimelinePanel::rateStretchPress(const morvel::MouseEvent&, const Hit& hit) {
    if (hit.clip == 0 || !hit.onEdge)
        return;
    dragClips = {hit.clip};
    // With linked selection on, partners sharing this edge are stretched too; other linked clips
    // stay as they are.
    if (editor.linkedSelection)
        for (const std::int32_t id : linkedPartners(hit.clip, hit.edge))
            dragClips.push_back(id);
    dragEdge = hit.edge;
    dragMode = timeline::rateStretch;
    editor.select(dragClips, false);
    editor.beginGesture("Rate Stretch");
}

void TimelinePanel::razorPress(const morvel::MouseEvent& e, const Hit& hit) {
    if (hit.clip == 0)
        return;
    const std::int64_t frame = snapFrame(downFrame, {});
    if (e.mods.isShiftDown()) {
        // addEdit takes no frame, so the playhead is moved to the snapped frame first. Without
        // Shift only the pressed clip is cut and the playhead stays.
        editor.setPlayhead(frame);
        editor.addEdit(true);
    } else {
        editor.razorAt(hit.clip, frame);
    }
}

void TimelinePanel::slipPress(const morvel::MouseEvent&, const Hit& hit) {
    if (hit.clip != 0)
        slipOrSlidePress(hit, timeline::slip, "Slip");
}

void TimelinePanel::slidePress(const morvel::MouseEvent&, const Hit& hit) {
    if (hit.clip != 0)
        slipOrSlidePress(hit, timeline::slide, "Slide");
}

void TimelinePanel::slipOrSlidePress(const Hit& hit, timeline::DragMode mode, const char* step) {
    if (editor.selection.count(hit.clip) == 0)
        editor.select({hit.clip}, false);
    // Read after the selection may have changed. The linked clips are added here, as slip and
    // slide act on the listed ids.
    dragClips = editor.selectedWithLinks();
    dragMode = mode;
    editor.beginGesture(step);
}

void TimelinePanel::handPress(const morvel::MouseEvent&, const Hit&) {
    // No Editor gesture is opened, so mouseUp has no step to end.
    dragMode = timeline::hand;
}

void TimelinePanel::trackSelectForwardPress(const morvel::MouseEvent& e, const Hit&) {
    trackSelectPress(e, true);
}

void TimelinePanel::trackSelectBackwardPress(const morvel::MouseEvent& e, const Hit&) {
    trackSelectPress(e, false);
}

// Selects from the pressed frame on (or up to it) on every unlocked track, or with Shift on the
// lane's track alone; a drag then moves what was selected.
void TimelinePanel::trackSelectPress(const morvel::MouseEvent& e, bool forward) {
    const auto lane = laneAt(e.y);
    if (!lane)
        return;
    editor.selectTracksFrom(floorFrame(downFrame), forward,
                            e.mods.isShiftDown() ? std::optional<TrackRef>(lane->track) : std::nullopt, false);
    dragClips = selectionInOrder();
    if (dragClips.empty())
        return;
    // mouseDown took pressTrack from the clip hit, and this press may have missed every clip. The
    // lane under the pointer is what dragMove has to measure from.
    pressTrack = lane->track;
    pressOnVideo = pressTrack.isVideo();
    duplicating = false;
    // Like bodyPress, this leaves the gesture to dragMove, so a plain click selects and makes no
    // undo step.
    dragMode = timeline::move;
}

void TimelinePanel::noPress(const morvel::MouseEvent&, const Hit&) {}

void TimelinePanel::transitionPress(const morvel::MouseEvent& e, const TransitionHit& hit) {
    const Editor::TransitionSel sel{hit.clip, hit.edge == 0 ? edit::Edge::start : edit::Edge::end};
    editor.selectTransition(sel);
    if (isPopupClick(e)) {
        morvel::PopupMenu menu;
        menu.addItem(tr("Clear"), [panel = SafePointer<TimelinePanel>(this), sel] {
            // The menu runs later, when the panel may be gone, hence the guarded pointer.
            if (panel == nullptr)
                return;
            // The selection can change while the menu is open, so the transition is selected again
            // right before the deletion.
            panel->editor.selectTransition(sel);
            panel->editor.deleteSelection(false);
        });
        menu.showMenuAsync(morvel::PopupMenu::Options{}.withMousePosition(), {});
        return;
    }
    const auto [ref, index] = editor.sequence.find(hit.clip);
    const Track* track = index >= 0 ? editor.sequence.track(ref) : nullptr;
    // A transition on a locked track can be selected but not resized. A press between its two
    // handles likewise only selects it.
    if (track != nullptr && !track->locked && (hit.grabLeft || hit.grabRight)) {
        pressTransition = hit;
        dragMode = timeline::transitionLength;
        editor.beginGesture("Transition Duration");
    }
}

// The ripple flag only names the step here; dragTrim reads the tool again to decide how to trim.
void TimelinePanel::trimPress(const Hit& hit, bool option, bool ripple) {
    dragClips = {hit.clip};
    if (editor.linkedSelection && !option)
        for (const std::int32_t id : linkedPartners(hit.clip, hit.edge))
            dragClips.push_back(id);
    dragEdge = hit.edge;
    dragMode = timeline::trim;
    // The edge's partners are selected along with the clip. The pressed clip stays first in
    // dragClips, and dragTrim and updateTrimView depend on that.
    editor.select(dragClips, false);
    editor.beginGesture(ripple ? "Ripple Trim" : "Trim");
}

void TimelinePanel::bodyPress(const morvel::MouseEvent& e, const Hit& hit) {
    // The rubber band lies on the clip's body, so it gets the press first; otherwise it could not
    // be grabbed.
    if (rubberMouseDown(e, hit))
        return;
    // A press on a selected clip keeps the selection as it is, so that the drag moves all of it.
    if (e.mods.isShiftDown() || e.mods.isCommandDown())
        editor.toggleSelect(hit.clip);
    else if (editor.selection.count(hit.clip) != 0)
        editor.makePrimary(hit.clip);
    else if (e.mods.isAltDown())
        selectWithoutLinks({hit.clip});
    else
        editor.select({hit.clip}, false);
    // Read after the selection has changed, so that the drag carries what is selected now and not
    // what was before the press.
    dragClips = selectionInOrder();
    pressOnVideo = pressTrack.isVideo();
    duplicating = false;
    dragMode = timeline::move;
}

void TimelinePanel::emptyPress(const morvel::MouseEvent& e) {
    const bool adding = e.mods.isShiftDown() || e.mods.isCommandDown();
    // With Shift or Command the selection and the selected gap stay, so that a marquee can add to
    // them.
    if (!adding) {
        editor.clearSelection();
        if (const auto lane = laneAt(e.y)) {
            // A press between two clips selects that gap; anywhere else on a lane an earlier gap
            // selection is dropped.
            if (const auto gap = edit::gapAt(editor.sequence, lane->track, floorFrame(downFrame)))
                editor.selectGap(Editor::Gap{lane->track, gap->start, gap->end});
            else if (editor.selectedGap)
                editor.selectGap(std::nullopt);
        }
    }
    if (e.mods.isAltDown())
        return startRange(e);
    dragMode = timeline::marquee;
    // The marquee starts with no size at the press point.
    marquee = {e.position.x, e.position.y, 0.0f, 0.0f};
}

void TimelinePanel::mouseDrag(const morvel::MouseEvent& e) {
    const double f = frameAt(e.position.x);
    // Navigation and rubber band drags come first and end the event; only what they leave reaches
    // the clip edits below.
    if (navigationDrag(e, f) || rubberDrag(e, f))
        return;
    switch (dragMode) {
        case timeline::transitionLength: {
            const TransitionHit& t = pressTransition;
            // A centred transition grows on both sides of the cut, so a pointer 8 frames away
            // gives a length of 16. A one-sided one gives 8, and a pointer on the wrong side of
            // the cut gives the minimum of 1.
            const double len = t.centred ? 2.0 * std::abs(f - double(t.cutFrame))
                                         : (t.edge == 1 ? double(t.cutFrame) - f : f - double(t.cutFrame));
            editor.setTransitionDuration({t.clip, t.edge == 0 ? edit::Edge::start : edit::Edge::end},
                                         std::max<std::int64_t>(roundFrame(len), 1));
            return;
        }
        case timeline::move:
            return dragMove(e, f);
        case timeline::trim:
            return dragTrim(f);
        case timeline::rolling:
            return dragRoll(f);
        case timeline::slip: {
            // Slip takes the opposite sign to slide: a pointer 5 frames to the right passes -5
            // here and 5 there.
            const std::int64_t d = -roundFrame(f - downFrame);
            editor.updateGesture([ids = dragClips, d](Sequence& s) { edit::slip(s, ids, d); });
            return;
        }
        case timeline::slide: {
            const std::int64_t d = roundFrame(f - downFrame);
            editor.updateGesture([ids = dragClips, d](Sequence& s) { edit::slide(s, ids, d); });
            return;
        }
        case timeline::rateStretch: {
            const std::int64_t d = roundFrame(f - downFrame);
            editor.updateGesture(
                [ids = dragClips, edge = dragEdge, d](Sequence& s) { edit::rateStretch(s, ids, edge, d); });
            return;
        }
        default:
            return;
    }
}

void TimelinePanel::dragMove(const morvel::MouseEvent& e, double f) {
    if (!editor.gestureActive) {
        const int dx = e.x - pressPoint.x, dy = e.y - pressPoint.y;
        // Both directions must stay within the threshold for the drag to count as a click. Past it
        // in either one, the gesture opens and this test is not made again.
        if (std::abs(dx) <= kDragThreshold && std::abs(dy) <= kDragThreshold)
            return;
        // Counted before the gesture edits anything, because the move itself can add a track while
        // the drag goes on.
        pressVideoTracks = std::int32_t(editor.sequence.video.size());
        // Decided once, as the drag begins: pressing or releasing Option later does not switch
        // between moving and duplicating.
        duplicating = e.mods.isAltDown() && editor.tool == Tool::selection;
        editor.beginGesture(duplicating ? "Duplicate" : "Move");
    }
    std::int64_t d = snapDelta(roundFrame(f - downFrame), dragClips);
    // Only the kind of track that was pressed gets an offset, the other kind stays where it is.
    // From video 0 to video 2 gives vOff 2 and aOff 0. Above the top lane, the offset aims one
    // past the last video track.
    std::int32_t vOff = 0, aOff = 0;
    if (const auto lane = laneAt(e.y); lane && lane->track.type == pressTrack.type)
        (pressTrack.isVideo() ? vOff : aOff) = lane->track.index - pressTrack.index;
    else if (!lane && e.y < lanesTop() && pressTrack.isVideo())
        vOff = pressVideoTracks - pressTrack.index;
    const bool command = e.mods.isCommandDown();
    // Holding Command turns off both the magnet and overlapping for as long as it is down. With
    // overlapping on, the magnet is off as well, since it would pull the clips apart.
    const bool magnet = editor.snapping && !command && !editor.overlapTransitions;
    const bool overlap = editor.overlapTransitions && !command;
    bool magnetRaised = false;
    editor.updateGesture([&](Sequence& s) {
        // Keep every dragged clip within the tracks, from below and from above: the move
        // operation adds at most one track past the last and refuses the whole move otherwise.
        for (const std::int32_t id : dragClips) {
            const auto [ref, index] = s.find(id);
            if (index < 0)
                continue;
            // One offset serves all clips of a kind, so their spacing is kept. Each limit only
            // moves it towards 0, so a later clip cannot undo an earlier one's limit. With 3
            // tracks, a clip on track 2 and an offset of 4, it becomes 1.
            std::int32_t& off = ref.isVideo() ? vOff : aOff;
            const std::int32_t count = std::int32_t(s.tracks(ref.type).size());
            if (ref.index + off < 0)
                off = -ref.index;
            if (ref.index + off > count)
                off = count - ref.index;
        }
        if (magnet) {
            // Asked after the track offsets are final, because the result depends on which tracks
            // the clips land on.
            const std::int64_t m = edit::magneticDelta(s, dragClips, d, vOff, aOff);
            if (m != d) {
                d = m;
                magnetRaised = true;
            }
        }
        // Comes after the magnet, so that a distance the magnet chose is limited too.
        d = edit::clampMoveDelta(s, dragClips, d);
        if (duplicating) {
            duplicatedClips = edit::duplicateClips(s, dragClips, d, vOff, aOff);
            // Set again on each update, so mouseUp sees the outcome at the last pointer position
            // and not an earlier refusal.
            moveRefused_ = duplicatedClips.empty();
        } else {
            moveRefused_ = !edit::moveClips(s, dragClips, d, vOff, aOff, overlap);
        }
    });
    if (magnetRaised)
        if (const Clip* c = editor.sequence.clip(pressClip)) {
            const auto [ref, index] = editor.sequence.find(pressClip);
            const auto& clips = editor.sequence.track(ref)->clips;
            // The line goes where the pressed clip now touches: at its start if the clip before it
            // ends there, otherwise at its end.
            const bool abutted = index > 0 && clips[std::size_t(index) - 1].end() == c->start;
            snapIndicatorFrame = abutted ? c->start : c->end();
            snapIndicatorShown = true;
        }
}

void TimelinePanel::dragTrim(double f) {
    std::int64_t d = roundFrame(f - downFrame);
    if (editor.snapping && !dragClips.empty())
        if (const Clip* c = snapBase().clip(dragClips.front())) {
            // The snap is made on the edge itself and then turned back into a distance. An edge at
            // 100 moved by 7 that snaps to 105 gives 5. The first dragged clip is the pressed one,
            // and its distance is used for all the others.
            const std::int64_t o = dragEdge == edit::Edge::end ? c->end() : c->start;
            bool snapped = false;
            const std::int64_t target = snapFrame(double(o + d), dragClips, &snapped);
            snapIndicatorShown = snapped;
            if (snapped) {
                d = target - o;
                snapIndicatorFrame = target;
            }
        }
    const bool ripple = editor.tool == Tool::ripple;
    editor.updateGesture([&, ids = dragClips, edge = dragEdge](Sequence& s) { edit::trim(s, ids, edge, d, ripple); });
    // Runs after the edit, so that the view shows frames at the new edge.
    updateTrimView();
}

void TimelinePanel::dragRoll(double f) {
    std::int64_t d = roundFrame(f - downFrame);
    if (editor.snapping)
        if (const Clip* left = snapBase().clip(rollClip)) {
            // The cut is the left clip's end, read from the snap base and not from the sequence
            // the drag has already changed. The clips next to the cut are in snapExcluded, so it
            // cannot snap to itself.
            const std::int64_t o = left->end();
            bool snapped = false;
            const std::int64_t target = snapFrame(double(o + d), snapExcluded, &snapped);
            snapIndicatorShown = snapped;
            if (snapped) {
                d = target - o;
                snapIndicatorFrame = target;
            }
        }
    const bool linked = editor.linkedSelection;
    editor.updateGesture([&, id = rollClip](Sequence& s) { edit::roll(s, id, d, linked); });
    // The two pictures are the last frame before the cut and the first after it: a cut at 100
    // shows 99 and 100.
    if (const Clip* c = editor.sequence.clip(rollClip))
        editor.setTrimView({true, c->end() - 1, c->end()});
}

void TimelinePanel::updateTrimView() {
    if (dragClips.empty())
        return;
    const auto [ref, index] = editor.sequence.find(dragClips.front());
    if (index < 0)
        return;
    const auto& clips = editor.sequence.track(ref)->clips;
    const Clip& c = clips[std::size_t(index)];
    // -1 stands for a side without a clip, as at the start of the first clip or the end of the
    // last.
    Editor::TrimView view{true, -1, -1};
    if (dragEdge == edit::Edge::end) {
        view.a = c.end() - 1;
        view.b = std::size_t(index) + 1 < clips.size() ? clips[std::size_t(index) + 1].start : -1;
    } else {
        // The neighbour's frame is used even when there is a gap, so the two frames need not
        // follow each other.
        view.a = index > 0 ? clips[std::size_t(index) - 1].end() - 1 : -1;
        view.b = c.start;
    }
    editor.setTrimView(view);
}

bool TimelinePanel::cancelDrag() {
    // Caption drags are tracked apart from dragMode, so both must be idle for there to be nothing
    // to cancel. The result tells the caller whether a drag was stopped.
    if (dragMode == timeline::none && captionDragKind == 0)
        return false;
    // The sequence is restored before the drag's fields are cleared. These are the fields mouseUp
    // resets as well; a new one for drags belongs in both.
    editor.cancelGesture();
    if (editor.trimView.shown && !editor.trimMode)
        editor.setTrimView({false, -1, -1});
    dragMode = timeline::none;
    captionDragKind = 0;
    rangeStarted = false;
    duplicating = false;
    duplicatedClips.clear();
    moveRefused_ = false;
    snapIndicatorShown = false;
    repaint();
    return true;
}

void TimelinePanel::mouseUp(const morvel::MouseEvent& e) {
    captionDragKind = 0;
    // A range press that never became a drag counts as a click and moves the playhead, not before
    // frame 0.
    if (dragMode == timeline::range && !rangeStarted)
        editor.scrubTo(std::max<std::int64_t>(floorFrame(frameAt(e.position.x)), 0));
    const bool twoUp =
        editor.trimView.shown || (editor.comparisonView && editor.referenceFrame >= 0 && !editor.engine.isPlaying());
    // In trim mode the two pictures stay after the release, as in cancelDrag.
    if (twoUp && !editor.trimMode)
        editor.setTrimView({false, -1, -1});
    // Read now because ending the gesture below clears the state it depends on.
    const bool dup = dragMode == timeline::move && duplicating && editor.gestureActive;
    // A move the model refused where the pointer was let go leaves no step.
    if (editor.gestureActive && dragMode == timeline::move && moveRefused_ &&
        editor.sequence == editor.gestureStart.sequence)
        editor.cancelGesture();
    // Tested again, as a refused move has just cancelled its gesture and has nothing left to end.
    if (editor.gestureActive)
        editor.endGesture();
    moveRefused_ = false;
    // Selects exactly the copies, without letting links widen the choice. A refused duplicate has
    // an empty list and leaves the selection alone.
    if (dup && !duplicatedClips.empty())
        selectWithoutLinks(duplicatedClips);
    duplicating = false;
    duplicatedClips.clear();
    dragMode = timeline::none;
    snapIndicatorShown = false;
    repaint();
}

}  // namespace ardel
