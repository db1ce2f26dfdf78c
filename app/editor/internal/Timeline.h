#pragma once
// Questions the editor asks of the active sequence, kept apart from the state they serve.
#include <cstdint>
#include <set>
#include <vector>

#include "app/model/edit/ClipEdits.h"
#include "app/model/values/Sequence.h"

namespace ardel::timeline {

// Calls visit on every clip, video tracks first, each in clip order, while it returns true.
template <typename Visit>
void forEachClip(const Sequence& s, Visit&& visit) {
    for (const auto* list : {&s.video, &s.audio})
        for (const Track& track : *list)
            for (const Clip& clip : track.clips)
                if (!visit(clip))
                    return;
}

// Both clips exist on one track and the first ends where the second starts.
bool touchingPair(const Sequence& s, std::int32_t outgoing, std::int32_t incoming);

bool hasNestClip(const Sequence& s);

// Adds tracks of the type until the one at `index` exists.
void addTracksThrough(Sequence& s, TrackType type, std::int32_t index);
// The same for an index from outside: false, adding nothing, below 0 or past the tracks a
// command may add.
bool ensureTrack(Sequence& s, TrackType type, std::int32_t index);

// One above the highest link id of any clip.
std::int32_t nextLinkId(const Sequence& s);

// The rate, with every frame number of the sequence (clips, transitions, keyframes, markers,
// captions, In and Out) moved to the nearest frame at it, halves away from zero.
void changeRate(Sequence& s, double fps);

// Removes the ids that name no clip of the sequence, in one pass over the clips.
void keepExisting(const Sequence& s, std::set<std::int32_t>& ids);

// The loop between In and Out: from max(In, 0) to Out (the duration while Out is unset), at
// least one frame long.
edit::FrameRange loopFrames(const Sequence& s);

// The frame the playback ends at: Out, or the duration while Out is unset.
std::int64_t outOrDuration(const Sequence& s);

// 0 and the start and end of every clip, ascending without repeats; unless allTracks, only
// the targeted tracks count when any track is targeted.
std::vector<std::int64_t> editPoints(const Sequence& s, bool allTracks);

// No clip of the track overlaps the span.
bool isFree(const Track& track, edit::FrameRange span) noexcept;

// Seconds at the sequence's rate, rounded to the nearest frame, at least one frame.
std::int64_t framesFor(const Sequence& s, double seconds) noexcept;

// Some track of either kind is targeted.
bool anyTargeted(const Sequence& s);

}  // namespace ardel::timeline
