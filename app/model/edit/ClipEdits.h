#pragma once
// The stateless editing operations that place, remove and split clips. Each changes the
// sequence in place, keeps no state and never fails: what it cannot do it leaves undone and
// reports through its result (an id of 0, an empty list, false, nothing).
//
// Conventions shared by every operation of ardel::edit:
// - A clip covers [start, start + dur). It overlaps [a, b) when it starts before b and ends
//   after a; a track is free over [a, b) when none of its clips overlaps it.
// - "All tracks" means the video tracks by index, then the audio tracks by index. Operations
//   that walk all tracks skip locked ones; operations handed tracks or clip ids directly do not
//   look at the lock, so their callers leave locked tracks out.
// - Ripple edits also shift the unlocked, sync-locked tracks that are free over the edited range.
// - New clips and tracks take their ids from the sequence's `nextId`.
// - Tracks are created on demand only up to one past the last existing track of each type in
//   one call; a clip aimed further (or at a negative index) is ignored.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"

namespace ardel::edit {

// A clip and the track to place it on.
using Placement = std::pair<TrackRef, Clip>;

// A range of frames, [start, end).
struct FrameRange {
    std::int64_t start = 0;
    std::int64_t end = 0;

    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// Both place a clip at frame 0 at the earliest and early enough that it ends at a frame number.
// Overwrite: each clip, in list order, replaces whatever lies under it on its track.
//   | A       |  + [N] at A's middle  ->  | A | N | A' |
void overwriteClips(Sequence& s, std::vector<Placement> clips);

// Insert: opens a gap as long as the longest clip at the first clip's start on the named and
// the sync-locked tracks (splitting clips that cross it), then places the clips there.
//   | A       | B |  + [N] inside A  ->  | A | N | A' | B |
void insertClips(Sequence& s, std::vector<Placement> clips);

// Removes the clips with those ids; with ripple the space each left closes up (latest first)
// on the tracks that lost a clip and on the sync-locked tracks, where they are free over it.
//   | A | B | C |  - B, ripple  ->  | A | C |
void removeClips(Sequence& s, const std::vector<std::int32_t>& ids, bool ripple);

// Clears [from, to) on one track, cutting, splitting or dropping what lies in it.
void clearRange(Sequence& s, TrackRef ref, std::int64_t from, std::int64_t to);

// Clears [from, to) on each of the tracks. The right parts of linked clips split by the range
// are linked among themselves, as a razor leaves them; the left parts keep their link.
void clearRangeOnTracks(Sequence& s, const std::vector<TrackRef>& tracks, std::int64_t from, std::int64_t to);

// Moves every clip that starts at or after `from` by delta (not before frame 0) on the given
// tracks, or on all tracks, skipping locked ones. Overlaps a negative delta might make are the
// caller's concern.
void shiftAfter(Sequence& s, std::int64_t from, std::int64_t delta,
                const std::optional<std::vector<TrackRef>>& tracks = std::nullopt);

// Splits the clip at a frame strictly inside it; returns the new right part's id, or 0.
std::int32_t splitClip(Sequence& s, std::int32_t clipId, std::int64_t frame);

// Splits the clip and its link group at the frame; the right halves form a new link group.
void splitLinked(Sequence& s, std::int32_t clipId, std::int64_t frame);

// Splits at the frame on every unlocked (and, when asked, targeted) track, link groups
// together when all their tracks take part, otherwise the clip alone with its right part unlinked.
void splitAllTracks(Sequence& s, std::int64_t frame, bool targetedOnly);

// Copies the clips by a frame delta and per-type track offsets, with fresh link and group ids
// shared among the copies, and overwrites them into place. Returns the new ids in the order of
// the given ids; empty, with no clip added, when a destination track is locked.
std::vector<std::int32_t> duplicateClips(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t frameDelta,
                                         std::int32_t videoTrackOffset, std::int32_t audioTrackOffset);

// The empty space around a frame between two clips of a track (from the end of the clip
// before, or 0, to the start of the clip after); nothing after the last clip.
std::optional<FrameRange> gapAt(const Sequence& s, TrackRef ref, std::int64_t frame);

// Closes the empty range [from, to) on an unlocked track, pulling later clips back on it and on
// the sync-locked tracks free over the range. False, with nothing changed, when it cannot.
bool closeGap(Sequence& s, TrackRef ref, std::int64_t from, std::int64_t to);

}  // namespace ardel::edit
