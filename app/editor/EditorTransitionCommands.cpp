// Transitions on clip edges: applying one or the defaults, changing a selected one's type and
// its length (a step of its own, or an update of the drag that is open).
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/TransitionEdits.h"
#include "app/model/values/ModelNames.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

// Audio transitions go on audio clips and the others on the rest: constantPower is refused on a
// video clip.
bool fits(const Clip& clip, TransitionType type) {
    return isAudioTransition(type) == (clip.kind == ClipKind::audio);
}

// The clip of the same track that starts where this one ends, or null.
const Clip* touchingNext(const Sequence& s, std::int32_t clipId) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0)
        return nullptr;
    // Relies on the clips of a track being in time order, so that only the following entry can
    // touch. If A ends at 50 and the next clip starts at 51, the result is null.
    const auto& clips = s.track(ref)->clips;
    const std::size_t next = std::size_t(index) + 1;
    return next < clips.size() && clips[next].start == clips[std::size_t(index)].end() ? &clips[next] : nullptr;
}

Transition* transitionAt(Sequence& s, const Editor::TransitionSel& at) {
    Clip* c = s.clip(at.clip);
    if (c == nullptr)
        return nullptr;
    // The start edge is stored in tin and the end edge in tout. The pointer leads into the clip,
    // so it is to be used at once, within the same step.
    return at.edge == edit::Edge::start ? &c->tin : &c->tout;
}

void applyDefaultAt(Sequence& s, const Clip& clip, edit::Edge edge, bool video, bool audio, std::int64_t length) {
    // The kind of the clip picks both the flag that admits it and the default type, so a call with
    // only video set passes over audio clips.
    const bool isAudio = clip.kind == ClipKind::audio;
    if (isAudio ? audio : video)
        edit::applyTransition(s, clip.id, edge, isAudio ? TransitionType::constantPower : TransitionType::crossDissolve,
                              length);
}

}  // namespace

void Editor::applyTransitionTo(std::int32_t clipId, edit::Edge edge, TransitionType type) {
    const Clip* c = sequence.clip(clipId);
    if (c == nullptr || !fits(*c, type))
        return;
    const std::int64_t length = edit::framesFor(sequence, transitionSeconds);
    edit("Apply " + std::string(transitionName(type)),
         [&](Sequence& s) { edit::applyTransition(s, clipId, edge, type, length); });
    // Looked up after the step, when the clips have their final positions. At a cut the transition
    // is selected as the start of the following clip: with A at 0 to 50 and B at 50 to 90,
    // applying to the end of A selects the start of B.
    const Clip* next = edge == edit::Edge::end ? touchingNext(sequence, clipId) : nullptr;
    selectTransition(next != nullptr ? TransitionSel{next->id, edit::Edge::start} : TransitionSel{clipId, edge});
}

// With nothing selected, each unlocked targeted track gets the edge nearest the playhead:
// | A     |  B   |      ->  | A    /B    |
//          ^playhead within two seconds of the cut
void Editor::applyDefaultTransition(bool video, bool audio) {
    const std::int64_t length = edit::framesFor(sequence, transitionSeconds);
    // Two seconds in frames, so 50 at 25 fps.
    const std::int64_t reach = morvel::roundToInt64(sequence.fps * 2.0);
    const std::int64_t p = playhead;
    const std::vector<std::int32_t> ids = selectedWithLinks();
    edit("Apply Default Transition", [&](Sequence& s) {
        if (!ids.empty()) {
            // With a selection, both edges of each clip are treated and neither the playhead nor
            // the targets count.
            for (const std::int32_t id : ids) {
                // Each application may change the clip, so it is looked up again.
                for (const edit::Edge edge : {edit::Edge::start, edit::Edge::end})
                    if (const Clip* c = s.clip(id); c != nullptr)
                        applyDefaultAt(s, Clip(*c), edge, video, audio, length);
            }
            return;
        }
        for (const TrackType type : {TrackType::video, TrackType::audio}) {
            for (std::size_t t = 0; t < s.tracks(type).size(); ++t) {
                const Track& track = s.tracks(type)[t];
                if (track.locked || !track.targeted)
                    continue;
                // Starting from the reach with strict comparisons leaves out an edge exactly that
                // far away: at 25 fps, 49 frames qualifies and 50 does not.
                std::int64_t best = reach;
                const Clip* winner = nullptr;
                edit::Edge winningEdge = edit::Edge::start;
                for (const Clip& c : track.clips) {
                    const std::int64_t toStart = std::llabs(c.start - p);
                    const std::int64_t toEnd = std::llabs(c.end() - p);
                    // On a tie the edge found first stays. With A at 0 to 100, B at 100 to 180 and
                    // the playhead at 110, the end of A sets best to 10, and the start of B, also
                    // 10 away, does not replace it.
                    if (toStart < best) {
                        best = toStart;
                        winner = &c;
                        winningEdge = edit::Edge::start;
                    }
                    if (toEnd < best && toEnd < toStart) {
                        best = toEnd;
                        winner = &c;
                        winningEdge = edit::Edge::end;
                    }
                }
                // The winner points into the track's clips, which the call may change, so a copy
                // is passed on.
                if (winner != nullptr)
                    applyDefaultAt(s, Clip(*winner), winningEdge, video, audio, length);
            }
        }
    });
}

void Editor::setTransitionType(TransitionSel transition, TransitionType type) {
    const Transition* current = transitionOf(transition);
    const Clip* c = sequence.clip(transition.clip);
    // A type already set, or one of the wrong kind for the clip, makes no step. Otherwise just the
    // type is written and the rest of the transition stays.
    if (current == nullptr || !current->exists() || current->type == type || !fits(*c, type))
        return;
    edit("Change Transition to " + std::string(transitionName(type)), [&](Sequence& s) {
        if (Transition* t = transitionAt(s, transition))
            t->type = type;
    });
}

void Editor::setTransitionDuration(TransitionSel transition, std::int64_t frames) {
    const Transition* current = transitionOf(transition);
    if (current == nullptr || !current->exists())
        return;
    // One change serves both ways below. While a gesture is open it updates that gesture, so the
    // stages of a drag do not each become a step.
    const auto change = [&](Sequence& s) { edit::setTransitionLength(s, transition.clip, transition.edge, frames); };
    if (gestureActive)
        updateGesture(change);
    else
        edit("Transition Duration", change);
}

}  // namespace ardel
