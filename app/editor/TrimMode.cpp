// Trim mode: one edit point moved from the keyboard, each nudge one step, with the frames on
// either side of the cut shown two-up; and the comparison view that shares that display.
#include <cstdlib>
#include <optional>

#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/TrimEdits.h"

namespace ardel {

namespace {

// Two touching clips of one track, by id, with the cut's distance in frames from the frame asked
// about.
struct Cut {
    std::int32_t outgoing = 0, incoming = 0;
    std::int64_t distance = 0;
};

// The touching pair nearest the frame on the unlocked targeted tracks of a list; the first of
// equally near cuts wins.
std::optional<Cut> nearestCut(const std::vector<Track>& tracks, std::int64_t frame) {
    std::optional<Cut> best;
    for (const Track& track : tracks) {
        if (track.locked || !track.targeted)
            continue;
        for (std::size_t i = 1; i < track.clips.size(); ++i) {
            const Clip& left = track.clips[i - 1];
            const Clip& right = track.clips[i];
            // A gap between the clips leaves no shared edge to trim.
            if (left.end() != right.start)
                continue;
            const std::int64_t distance = std::llabs(right.start - frame);
            if (!best || distance < best->distance)
                best = Cut{left.id, right.id, distance};
        }
    }
    return best;
}

}  // namespace

bool Editor::enterTrimMode() {
    std::optional<Cut> cut = nearestCut(sequence.video, playhead);
    // Audio is searched only if no video track offers a cut, even when an audio cut is closer.
    if (!cut)
        cut = nearestCut(sequence.audio, playhead);
    if (!cut)
        return false;
    stopPlayback();
    trimMode = true;
    trimOut = cut->outgoing;
    trimIn = cut->incoming;
    trimSide = TrimSide::rolling;
    trimTotal = 0;
    refreshTrimMode();
    return true;
}

// Brings playhead and view back to the cut after an edit, and leaves trim mode once the two clips
// no longer touch.
void Editor::refreshTrimMode() {
    if (!trimMode)
        return;
    if (!edit::touchingPair(sequence, trimOut, trimIn)) {
        exitTrimMode();
        return;
    }
    const std::int64_t cut = sequence.clip(trimIn)->start;
    if (playhead != cut)
        setPlayhead(cut);
    // A cut at 100 shows frame 99, the last outgoing one, beside frame 100, the first incoming
    // one.
    const TrimView shown{true, cut - 1, cut};
    if (trimView != shown)
        trimView = shown;
    // Sent even if the view is unchanged: a ripple trim of the incoming start can leave the cut in
    // place and still change trimTotal.
    notify(&Listener::trimViewChanged);
}

void Editor::exitTrimMode() {
    if (!trimMode)
        return;
    trimMode = false;
    trimOut = trimIn = 0;
    trimSide = TrimSide::rolling;
    trimTotal = 0;
    if (trimView != TrimView{}) {
        trimView = TrimView{};
        notify(&Listener::trimViewChanged);
    }
}

void Editor::cycleTrimSide() {
    if (!trimMode)
        return;
    trimSide = (trimSide + 1) % TrimSide::count;
    notify(&Listener::trimViewChanged);
}

// Returns what was really applied: asking for 10 where the clamp allows 4 moves 4. A clamp to 0
// skips edit, which would otherwise record an undo step that changes nothing.
std::int64_t Editor::trimModeNudge(std::int64_t frames) {
    if (frames == 0 || !trimMode)
        return 0;
    std::int64_t applied = 0;
    if (trimSide == TrimSide::rolling) {
        applied = edit::clampRollDelta(sequence, trimOut, frames, true);
        if (applied != 0)
            edit("Rolling Edit", [&](Sequence& s) { edit::roll(s, trimOut, applied, true); });
    } else {
        // A ripple trim works on one clip's edge: the outgoing clip's end or the incoming clip's
        // start.
        const std::vector<std::int32_t> ids{trimSide == TrimSide::outgoingEnd ? trimOut : trimIn};
        const edit::Edge edge = trimSide == TrimSide::outgoingEnd ? edit::Edge::end : edit::Edge::start;
        applied = edit::clampTrimDelta(sequence, ids, edge, frames, true);
        if (applied != 0)
            edit("Ripple Trim", [&](Sequence& s) { edit::trim(s, ids, edge, applied, true); });
    }
    // The edit may have ended trim mode, and exitTrimMode has then zeroed the total already.
    if (trimMode)
        trimTotal += applied;
    refreshTrimMode();
    return applied;
}

void Editor::setTrimView(TrimView view) {
    if (view == trimView)
        return;
    trimView = view;
    notify(&Listener::trimViewChanged);
}

void Editor::setReferenceFrame(std::int64_t frame) {
    // A negative value stands for not yet chosen, which toggleComparisonView fills with the
    // playhead, so none is stored here.
    referenceFrame = std::max<std::int64_t>(frame, 0);
    notify(&Listener::trimViewChanged);
}

void Editor::toggleComparisonView() {
    comparisonView = !comparisonView;
    if (comparisonView && referenceFrame < 0)
        referenceFrame = playhead;
    notify(&Listener::trimViewChanged);
}

}  // namespace ardel
