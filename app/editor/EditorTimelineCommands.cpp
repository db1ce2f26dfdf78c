// The timeline commands that act on the selection or at the playhead: delete, lift and
// extract, add edit and the razor, trims to the playhead, nudges, frame holds and the time
// interpolation of retimed clips.
#include <fmt/format.h>
#include <algorithm>
#include <cstdlib>

#include "app/editor/Editor.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/MoveEdits.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/edit/TransitionEdits.h"

namespace ardel {

namespace {

// Every video track, then every audio track, whose lock is clear, each in index order.
std::vector<TrackRef> unlockedTracks(const Sequence& s, bool targetedOnly = false) {
    std::vector<TrackRef> refs;
    // Locks are read from the sequence passed in, so the list holds for the moment of the call.
    // With targetedOnly set, a track needs its targeted flag as well as an open lock.
    for (const TrackType type : {TrackType::video, TrackType::audio}) {
        const auto& tracks = s.tracks(type);
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (!tracks[i].locked && (!targetedOnly || tracks[i].targeted))
                refs.push_back({type, std::int32_t(i)});
    }
    return refs;
}

// The first selected video clip (ascending id) over the frame, else the video clip under it on
// the topmost video track that has one; locks and targets play no part.
const Clip* videoClipForHold(const Sequence& s, const std::set<std::int32_t>& selection, std::int64_t frame) {
    for (const std::int32_t id : selection) {
        const Clip* c = s.clip(id);
        // The end is exclusive: a clip with start 10 and end() 20 is taken at frame 19 but not at
        // frame 20.
        if (c != nullptr && c->kind == ClipKind::video && c->start <= frame && frame < c->end())
            return c;
    }
    // Tracks are stored bottom first, so the walk runs backwards: with three video tracks, index 2
    // is asked before 1 and 0.
    for (auto track = s.video.rbegin(); track != s.video.rend(); ++track)
        if (const Clip* c = track->clipAt(frame); c != nullptr && c->kind == ClipKind::video)
            return c;
    return nullptr;
}

}  // namespace

// Handles one thing per call, and the first kind found wins: clips, then a caption, a transition,
// a gap, and last the In to Out range. The ripple flag matters for clips and the range only; a gap
// is closed up either way.
void Editor::deleteSelection(bool ripple) {
    if (!selection.empty()) {
        // The ids are gathered before the step, while the selection still names them, and the
        // selection is cleared afterwards because those clips are gone.
        const std::vector<std::int32_t> ids = selectedWithLinks();
        edit(ripple ? "Ripple Delete" : "Clear", [&](Sequence& s) { edit::removeClips(s, ids, ripple); });
        clearSelection();
    } else if (selectedCaption >= 0 && selectedCaption < std::int32_t(sequence.captions.size())) {
        deleteCaption(selectedCaption);
    } else if (selectedTransition) {
        // Copied out so that the lambda holds its own value and not a reference into the optional
        // that is reset below.
        const TransitionSel target = *selectedTransition;
        edit("Remove Transition", [&](Sequence& s) { edit::removeTransition(s, target.clip, target.edge); });
        selectedTransition.reset();
        notify(&Listener::selectionChanged);
    } else if (selectedGap) {
        const Gap gap = *selectedGap;
        edit("Ripple Delete Gap", [&](Sequence& s) { edit::closeGap(s, gap.track, gap.start, gap.end); });
        selectedGap.reset();
        notify(&Listener::selectionChanged);
    } else if (sequence.in >= 0 && sequence.in < sequence.out) {
        // Needs both marks: an In with no Out after it does nothing here, although liftOrExtract
        // itself would take an unset In as frame 0.
        liftOrExtract(ripple);
    }
}

// Lift leaves the hole, extract closes it up:
// | A | B | C |  In..Out over B  ->  lift | A |   | C |   extract | A | C |
void Editor::liftOrExtract(bool extract) {
    // An unset mark is -1, so a missing In counts as the start of the sequence.
    const std::int64_t start = std::max<std::int64_t>(sequence.in, 0);
    const std::int64_t end = edit::outOrDuration(sequence);
    if (start >= end)
        return;
    // Targets play no part here. A locked track keeps its clips and is not shifted by an extract
    // either, so the same list has to serve both calls below.
    const std::vector<TrackRef> tracks = unlockedTracks(sequence);
    edit(extract ? "Extract" : "Lift", [&](Sequence& s) {
        edit::clearRangeOnTracks(s, tracks, start, end);
        // The shift is negative: with In at 100 and Out at 160, what follows frame 160 moves by
        // -60. The range has to be cleared first, or the later clips would land on material that
        // is still there.
        if (extract)
            edit::shiftAfter(s, end, start - end, tracks);
        // The marks are unset inside the step, so they belong to the same change as the clips.
        s.in = -1;
        s.out = -1;
    });
}

void Editor::addEdit(bool allTracks) {
    const std::int64_t f = playhead;
    edit("Add Edit", [&](Sequence& s) {
        if (!allTracks && !selection.empty()) {
            bool cut = false;
            // Cuts strictly inside a clip: at its first frame or its end there is nothing to
            // divide. splitClip stands left of the || so that it runs for each such clip, even
            // once cut is true.
            for (const std::int32_t id : selection)
                if (const Clip* c = s.clip(id); c != nullptr && c->start < f && f < c->end())
                    cut = edit::splitClip(s, id, f) != 0 || cut;
            if (cut)
                return;
        }
        // Also reached when clips are selected but none was cut, so a playhead outside the
        // selection still cuts the tracks.
        edit::splitAllTracks(s, f, !allTracks);
    });
}

void Editor::razorAt(std::int32_t clipId, std::int64_t frame) {
    const bool linked = linkedSelection;
    edit("Razor", [&](Sequence& s) {
        if (linked)
            edit::splitLinked(s, clipId, frame);
        else
            edit::splitClip(s, clipId, frame);
    });
}

// Ripple trim of the previous edit: the material between the edit and the playhead goes and
// the rest closes up; the playhead follows it.
// | A    |  B      |  ->  | A    |B   |
//        ^from  ^p               ^playhead
bool Editor::trimToPlayhead(bool previous, bool ripple) {
    // The binary searches below need these points in ascending order.
    const std::vector<std::int64_t> points = edit::editPoints(sequence, false);
    const std::int64_t p = playhead;
    std::int64_t from = -1, to = -1;
    if (previous) {
        // Finds the first point at or after the playhead, so the one before it lies strictly
        // earlier. With points 0, 50 and 120, a playhead at 80 gives 50, and one exactly on 50
        // gives 0. With no earlier point, from stays -1 and the trim is refused below.
        const auto before = std::lower_bound(points.begin(), points.end(), p);
        from = before == points.begin() ? -1 : *std::prev(before);
        to = p;
    } else {
        // Finds the first point strictly after the playhead: with points 0, 50 and 120, a playhead
        // on 50 gives 120.
        const auto after = std::upper_bound(points.begin(), points.end(), p);
        if (after == points.end())
            return false;
        from = p;
        to = *after;
    }
    if (from < 0 || from >= to)
        return false;
    const std::vector<TrackRef> all = unlockedTracks(sequence);
    // A ripple clears the same tracks it shifts, since a track shifted without being cleared would
    // have clips moved onto its own material. Without ripple nothing moves, so targets may narrow
    // the list; when nothing is targeted, all unlocked tracks are used.
    const std::vector<TrackRef> cleared = ripple || !edit::anyTargeted(sequence) ? all : unlockedTracks(sequence, true);
    const char* name = ripple
                           ? (previous ? "Ripple Trim Previous Edit to Playhead" : "Ripple Trim Next Edit to Playhead")
                           : (previous ? "Trim Previous Edit to Playhead" : "Trim Next Edit to Playhead");
    edit(name, [&](Sequence& s) {
        edit::clearRangeOnTracks(s, cleared, from, to);
        // The offset is negative: clearing 50 to 80 moves what starts after it by -30.
        if (ripple)
            edit::shiftAfter(s, to, from - to, all);
    });
    // The removed part lay before the playhead, so the picture under it has moved to from. When
    // the next edit is trimmed, the removed part lies after the playhead, which can stay where it
    // is.
    if (ripple && previous)
        setPlayhead(from);
    return true;
}

// Returns the distance really moved, which may be shorter than asked, or 0 when no step was made.
std::int64_t Editor::nudgeSelection(std::int64_t frames) {
    if (frames == 0 || selection.empty())
        return 0;
    const std::vector<std::int32_t> ids = selectedWithLinks();
    // One clip on a locked track stops the whole nudge, so linked clips are not pulled apart.
    for (const std::int32_t id : ids)
        if (const auto [ref, index] = sequence.find(id); index >= 0 && sequence.track(ref)->locked)
            return 0;
    const std::int64_t d = edit::clampMoveDelta(sequence, ids, frames);
    if (d == 0)
        return 0;
    // The negation is done unsigned because the lowest 64-bit value has no positive counterpart
    // and negating it signed would overflow. For d = -3 this gives 3.
    const std::uint64_t magnitude = d < 0 ? 0 - std::uint64_t(d) : std::uint64_t(d);
    const std::string name =
        fmt::format("Nudge {} {} Frame{}", d < 0 ? "Left" : "Right", magnitude, magnitude == 1 ? "" : "s");
    edit(name, [&](Sequence& s) { edit::moveClips(s, ids, d, 0, 0, false); });
    return d;
}

// Video tracks count up from V1 and audio tracks down from A1, so "up" lowers an audio index.
bool Editor::nudgeSelectionTrack(int direction) {
    if (selection.empty() || direction == 0)
        return false;
    const bool up = direction >= 1;
    const std::vector<std::int32_t> ids = selectedWithLinks();
    bool video = false, audio = false;
    // All clips are checked before the step begins, so one that is locked or has no track to go to
    // stops the move for the rest too.
    for (const std::int32_t id : ids) {
        const auto [ref, index] = sequence.find(id);
        if (index < 0)
            continue;
        if (sequence.track(ref)->locked)
            return false;
        // A clip on V1 cannot go down and one on A1 cannot go up, as index 0 is the lowest of both
        // kinds.
        if (ref.isVideo() ? (!up && ref.index == 0) : (up && ref.index == 0))
            return false;
        (ref.isVideo() ? video : audio) = true;
    }
    // Up gives video +1 and audio -1. A kind with no clip among the ids gets an offset of 0.
    const std::int32_t step = up ? 1 : -1;
    bool moved = false;
    edit(up ? "Nudge Clip Up" : "Nudge Clip Down",
         [&](Sequence& s) { moved = edit::moveClips(s, ids, 0, video ? step : 0, audio ? -step : 0, false); });
    return moved;
}

void Editor::addFrameHold() {
    const Clip* target = videoClipForHold(sequence, selection, playhead);
    if (target == nullptr)
        return;
    // The step gets the id and not the pointer, which leads into the live sequence that the step
    // is about to change.
    const std::int32_t id = target->id;
    const std::int64_t frame = playhead;
    std::int32_t held = 0;
    edit("Add Frame Hold", [&](Sequence& s) { held = edit::addFrameHold(s, id, frame); });
    if (held != 0)
        select({held}, false);
}

void Editor::insertFrameHoldSegment(double seconds) {
    const Clip* target = videoClipForHold(sequence, selection, playhead);
    if (target == nullptr)
        return;
    const std::int32_t id = target->id;
    const std::int64_t frame = playhead;
    const std::int64_t length = edit::framesFor(sequence, seconds);
    std::int32_t held = 0;
    edit("Insert Frame Hold Segment", [&](Sequence& s) { held = edit::insertFrameHoldSegment(s, id, frame, length); });
    // A result of 0 means no held clip was made, and the selection is then left alone.
    if (held != 0)
        select({held}, false);
}

void Editor::removeFrameHold() {
    // Takes just the selected clips; linked partners are not added here, unlike in the delete and
    // nudge commands.
    const std::vector<std::int32_t> ids(selection.begin(), selection.end());
    edit("Remove Frame Hold", [&](Sequence& s) { edit::removeFrameHold(s, ids); });
}

void Editor::enableTimeRemapping() {
    // The clip at the playhead comes first; the primary selected clip is used only when there is
    // none, and only if it is a video clip. A clip that already has the effect is left as it is.
    const Clip* target = videoClipForHold(sequence, selection, playhead);
    if (target == nullptr)
        if (const Clip* primary = primarySelectedClip(); primary != nullptr && primary->kind == ClipKind::video)
            target = primary;
    if (target == nullptr || target->findEffect(EffectType::timeRemapping) != nullptr)
        return;
    addEffect(target->id, EffectType::timeRemapping);
}

void Editor::setTimeInterpolation(TimeInterpolation mode) {
    // Clips already in this mode are left out, so choosing the present mode again makes no step.
    std::vector<std::int32_t> targets;
    for (const std::int32_t id : selectedWithLinks())
        if (const Clip* c = sequence.clip(id); c != nullptr && c->kind == ClipKind::video && c->interpolation != mode)
            targets.push_back(id);
    if (targets.empty())
        return;
    // Each id was found in the sequence just above, which is why the lookup inside is not tested
    // for null.
    edit("Time Interpolation", [&](Sequence& s) {
        for (const std::int32_t id : targets)
            s.clip(id)->interpolation = mode;
    });
}

}  // namespace ardel
