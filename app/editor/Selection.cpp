// What the user has selected: clips with a primary one, or a gap, or a transition.
#include <algorithm>

#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

namespace {

bool isVideoOrAudio(const Clip& clip) {
    return clip.kind == ClipKind::video || clip.kind == ClipKind::audio;
}

}  // namespace

// With linked selection on, picking A that is grouped with B, where B is linked to C, puts in A, B
// and C; the set absorbs repeats. With it off the id is stored without a look at the sequence.
void Editor::expandInto(std::set<std::int32_t>& into, std::int32_t clipId) const {
    if (!linkedSelection) {
        into.insert(clipId);
        return;
    }
    // Groups first, then each grouped clip's links; both lists hold the clip itself.
    for (const std::int32_t grouped : sequence.groupedClipIds(clipId))
        for (const std::int32_t linked : sequence.linkedClipIds(grouped))
            into.insert(linked);
}

// Ids not in the sequence are skipped. The first id becomes primary even if it was skipped, which
// primarySelectedClip copes with by checking again; an empty list leaves the old primary in place.
void Editor::select(const std::vector<std::int32_t>& ids, bool add) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    selectedGap.reset();
    selectedTransition.reset();
    if (!add)
        selection.clear();
    for (const std::int32_t id : ids)
        if (sequence.clip(id) != nullptr)
            expandInto(selection, id);
    if (!ids.empty())
        primaryClip = ids.front();
    notify(&Listener::selectionChanged);
}

// The clicked clip alone decides the direction: if A is linked to B and only B is selected, the
// first toggle adds both and the next removes both.
void Editor::toggleSelect(std::int32_t clipId) {
    std::set<std::int32_t> expansion;
    expandInto(expansion, clipId);
    if (selection.count(clipId) == 0) {
        selection.insert(expansion.begin(), expansion.end());
        primaryClip = clipId;
        // Without linked selection the id goes in unchecked; the next change removes it if missing.
        if (!linkedSelection)
            selectionVerified_ = false;
    } else {
        for (const std::int32_t id : expansion)
            selection.erase(id);
    }
    notify(&Listener::selectionChanged);
}

void Editor::makePrimary(std::int32_t clipId) {
    if (selection.count(clipId) != 0)
        primaryClip = clipId;
}

void Editor::selectAll() {
    selection.clear();
    forEachClip(sequence, [&](const Clip& clip) {
        selection.insert(clip.id);
        return true;
    });
    notify(&Listener::selectionChanged);
}

void Editor::clearSelection() {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (selection.empty() && !selectedTransition)
        return;
    selection.clear();
    selectedTransition.reset();
    notify(&Listener::selectionChanged);
}

// Passing no gap drops only the gap and leaves clips and transition as they are; listeners are
// told either way.
void Editor::selectGap(std::optional<Gap> gap) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    selectedGap = gap;
    if (gap) {
        selection.clear();
        selectedTransition.reset();
    }
    notify(&Listener::selectionChanged);
}

void Editor::selectTransition(std::optional<TransitionSel> transition) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    // A transition that no longer exists is treated like none: an earlier one is dropped, clips
    // stay selected, and listeners hear of it only if something was dropped.
    if (!transition || transitionOf(*transition) == nullptr) {
        if (selectedTransition) {
            selectedTransition.reset();
            notify(&Listener::selectionChanged);
        }
        return;
    }
    if (selectedTransition == transition && selection.empty())
        return;
    selectedTransition = transition;
    selection.clear();
    selectedGap.reset();
    notify(&Listener::selectionChanged);
}

// The result points into the sequence, so it must not be kept across an edit.
const Transition* Editor::transitionOf(const TransitionSel& transition) const {
    const Clip* clip = sequence.clip(transition.clip);
    if (clip == nullptr)
        return nullptr;
    const Transition& t = transition.edge == edit::Edge::start ? clip->tin : clip->tout;
    return t.type != TransitionType::none && t.dur >= 1 ? &t : nullptr;
}

// Only links are followed here, not groups. The ids come out ascending and without repeats,
// because they pass through a set.
std::vector<std::int32_t> Editor::selectedWithLinks() const {
    std::set<std::int32_t> ids = selection;
    if (linkedSelection)
        for (const std::int32_t id : selection)
            for (const std::int32_t linked : sequence.linkedClipIds(id))
                ids.insert(linked);
    return {ids.begin(), ids.end()};
}

const Clip* Editor::primarySelectedClip() const {
    if (selection.count(primaryClip) != 0)
        if (const Clip* clip = sequence.clip(primaryClip))
            return clip;
    // The primary is missing or deselected. The lowest id that is not audio wins: with audio 3 and
    // video 7 selected the answer is 7, and 3 is used only when there is nothing else.
    const Clip* firstExisting = nullptr;
    for (const std::int32_t id : selection) {
        const Clip* clip = sequence.clip(id);
        if (clip == nullptr)
            continue;
        if (clip->kind != ClipKind::audio)
            return clip;
        if (firstExisting == nullptr)
            firstExisting = clip;
    }
    return firstExisting;
}

const Clip* Editor::clipForCommand() const {
    if (const Clip* clip = primarySelectedClip(); clip != nullptr && isVideoOrAudio(*clip))
        return clip;
    // A selected clip of another kind does not count, so the search goes on under the playhead:
    // video tracks from last to first, then audio tracks in order. Muting rules out a video track
    // but not an audio track.
    for (auto track = sequence.video.rbegin(); track != sequence.video.rend(); ++track)
        if (track->targeted && !track->muted)
            if (const Clip* clip = track->clipAt(playhead); clip != nullptr && clip->kind == ClipKind::video)
                return clip;
    for (const Track& track : sequence.audio)
        if (track.targeted)
            if (const Clip* clip = track.clipAt(playhead))
                return clip;
    return nullptr;
}

// Once any track is targeted, the untargeted ones are ignored. Video tracks are gathered first, so
// a clip from one of them becomes primary when there is one.
void Editor::selectClipsAtPlayhead() {
    const bool onlyTargeted = edit::anyTargeted(sequence);
    std::vector<std::int32_t> found;
    for (const auto* list : {&sequence.video, &sequence.audio})
        for (const Track& track : *list) {
            if (track.locked || (onlyTargeted && !track.targeted))
                continue;
            if (const Clip* clip = track.clipAt(playhead))
                found.push_back(clip->id);
        }
    if (found.empty())
        clearSelection();
    else
        select(found, false);
}

void Editor::selectTracksFrom(std::int64_t frame, bool forward, std::optional<TrackRef> track, bool add) {
    std::vector<std::int32_t> found;
    const auto collect = [&](const Track& t) {
        if (t.locked)
            return;
        // A clip from 100 to 200 is taken in both directions at frame 150; at frame 200 only
        // backwards, as the end is exclusive.
        for (const Clip& clip : t.clips)
            if (forward ? clip.end() > frame : clip.start <= frame)
                found.push_back(clip.id);
    };
    if (track) {
        if (const Track* t = sequence.track(*track))
            collect(*t);
    } else {
        for (const auto* list : {&sequence.video, &sequence.audio})
            for (const Track& t : *list)
                collect(t);
    }
    // One track alone: its clips' links on other tracks stay out.
    const bool linked = linkedSelection;
    // select reads the flag through expandInto, so it is lowered for that call and put back
    // afterwards.
    if (track)
        linkedSelection = false;
    select(found, add);
    linkedSelection = linked;
}

}  // namespace ardel
