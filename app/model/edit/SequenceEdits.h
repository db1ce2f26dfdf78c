#pragma once
// What the editor's commands ask of a sequence and the small changes they make to one, on a
// sequence alone.
#include <cstdint>
#include <set>
#include <vector>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/values/Sequence.h"

namespace ardel::edit {

// Both clips exist on one track and the first ends where the second starts.
bool touchingPair(const Sequence& s, std::int32_t outgoing, std::int32_t incoming);

bool hasNestClip(const Sequence& s);

// Adds tracks of the type until the one at `index` exists.
void addTracksThrough(Sequence& s, TrackType type, std::int32_t index);
// The same for an index from outside: false, adding nothing, below 0 or at kMaxTracksPerKind
// or past it.
bool ensureTrack(Sequence& s, TrackType type, std::int32_t index);

// A link id no clip uses: one above the highest (1 when there is none), or the smallest
// free one when the highest is the largest 32-bit value.
std::int32_t nextLinkId(const Sequence& s);

// The rate, with every frame number of the sequence (clips, transitions, keyframes, markers,
// captions, In and Out) moved to the nearest frame at it, halves away from zero.
void changeRate(Sequence& s, double fps);

// Every frame number and clip length of the sequence at that rate stays within what a project
// file holds (kMaxFileFrame, kMaxFileDuration), so that it saves and reads back as it is.
bool rateFits(const Sequence& s, double fps);

// Removes the ids that name no clip of the sequence, in one pass over the clips.
void keepExisting(const Sequence& s, std::set<std::int32_t>& ids);

// The loop between In and Out: from max(In, 0) to Out (the duration while Out is unset), at
// least one frame long.
FrameRange loopFrames(const Sequence& s);

// The frame the playback ends at: Out, or the duration while Out is unset.
std::int64_t outOrDuration(const Sequence& s);

// 0 and the start and end of every clip, ascending without repeats; unless allTracks, only
// the targeted tracks count when any track is targeted.
std::vector<std::int64_t> editPoints(const Sequence& s, bool allTracks);

// No clip of the track overlaps the span.
bool isFree(const Track& track, FrameRange span) noexcept;

// Seconds at the sequence's rate, rounded to the nearest frame, at least one frame.
std::int64_t framesFor(const Sequence& s, double seconds) noexcept;

// Some track of either kind is targeted.
bool anyTargeted(const Sequence& s);

}  // namespace ardel::edit
