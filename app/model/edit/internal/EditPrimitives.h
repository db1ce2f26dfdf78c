#pragma once
// The building blocks shared by the editing operations of ardel::edit: placing and taking
// clips, the rules for moving a clip's head and cutting its tail, the source a clip has to
// spare at either end, and the bound on the tracks an edit may create. Not for use outside
// the editing operations.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/io/FileFrames.h"
#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"

namespace ardel::edit::detail {

// The latest frame an edit may make a clip end on: the bound of project files, so that an
// edited project saves and reads back as it is, and sums of a few frames stay far from overflow.
inline constexpr std::int64_t kLatestEnd = kMaxFileFrame;

// "Unlimited" spare source: never binds, and leaves room for sums without overflow.
inline constexpr std::int64_t kUnlimitedSpare = (std::int64_t(1) << 61) - 1;

// Every track in edit order: video tracks by index, then audio tracks by index.
std::vector<TrackRef> allTrackRefs(const Sequence& s);

// Appends the clip to an existing track, with its transitions cut to its length, and keeps
// the track sorted (the clip goes after every clip that starts at or before it).
void putClip(Sequence& s, TrackRef ref, Clip clip);

// Removes the clip with that id (which must exist) and returns it; `where` receives its track.
Clip takeClip(Sequence& s, std::int32_t clipId, TrackRef* where = nullptr);

// Cuts both transitions to the clip's length; a start transition below 1 frame and an end
// transition of 0 or less are cleared.
void fitTransitions(Clip& clip) noexcept;

// The start moves to f and the end stays: the in point follows the source time at f, the
// keyframes move the other way, and the transitions are cut to the new length.
void moveHead(Clip& clip, std::int64_t f, double fps);

// The start stays and the end moves to f: the start transition is cut to the new length and
// the end transition cleared.
void cutTail(Clip& clip, std::int64_t f) noexcept;

// Frames of source left after the clip's end / before its start; kUnlimitedSpare without a
// source length or with a held frame.
std::int64_t spareSourceAfter(const Clip& clip, double fps) noexcept;
std::int64_t spareSourceBefore(const Clip& clip, double fps) noexcept;

// The clip's start moved by delta, at frame 0 at the earliest and early enough that the clip
// ends by kLatestEnd.
std::int64_t shiftedStart(const Clip& clip, std::int64_t delta) noexcept;

// How much longer the clip may grow: a file holds no clip longer than kMaxFileDuration.
std::int64_t roomToGrow(const Clip& clip) noexcept;

// The frames after the latest end of any clip: how far an edit may push what follows it.
std::int64_t roomAtEnd(const Sequence& s) noexcept;

// The clip overlaps [a, b): it starts before b and ends after a.
inline bool overlaps(const Clip& clip, std::int64_t a, std::int64_t b) noexcept {
    return clip.start < b && clip.end() > a;
}

// The clips clipAt(0), clipAt(1), … follow one another without overlapping, each at least a
// frame long.
template <typename ClipAt>
bool liesApart(std::size_t count, ClipAt&& clipAt) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        if (clipAt(i).dur < 1 || (i > 0 && clipAt(i - 1).end() > clipAt(i).start))
            return false;
    return true;
}

inline bool liesApart(const std::vector<Clip>& clips) noexcept {
    return liesApart(clips.size(), [&clips](std::size_t i) -> const Clip& { return clips[i]; });
}

// Takes [from, to) out of one clip: a clip that does not overlap it is left alone, one inside
// it is to be dropped (false), one reaching past one end keeps the part outside, and one
// spanning the range keeps its left part and sets `right` to its right part (the next id, no
// link, no start transition). `right` is left as it was otherwise.
bool clearClipRange(Sequence& s, Clip& clip, std::int64_t from, std::int64_t to, std::optional<Clip>& right);

// clearClipRange's cut without taking an id: a right part keeps the clip's id.
bool cutOutRange(Clip& clip, std::int64_t from, std::int64_t to, double fps, std::optional<Clip>& right);

// No clip of the track overlaps [a, b).
bool isFree(const Track& track, std::int64_t a, std::int64_t b) noexcept;

// 1 + the largest link id of any clip (1 when there is none); never an id in use.
std::int32_t freshLinkId(const Sequence& s);

// Splits the clip at that index strictly inside it: the left part keeps the id and is cut at
// the frame, the right part (inserted after it) gets the next id, no start transition, the end
// transition, and the left part's link unless another is given. Returns the right part's id,
// or 0 when the frame is not inside the clip.
std::int32_t splitAt(Sequence& s, TrackRef ref, std::size_t index, std::int64_t frame,
                     std::optional<std::int32_t> rightLink = std::nullopt);

// The tracks an edit may create on demand: a destination index is allowed when it is not
// negative and at most one past the last track its list had when the edit began, so one call
// adds at most one track of each type. Callers that need more tracks add them first.
class TrackLimit {
public:
    explicit TrackLimit(const Sequence& s) noexcept;

    bool allows(TrackRef ref) const noexcept;

    // When allowed, makes the track exist (adding the one missing track) and returns true.
    bool ensure(Sequence& s, TrackRef ref) const;

private:
    std::int32_t videoCount_;
    std::int32_t audioCount_;
};

// Where the clips of a list of ids lie, found in one pass over the sequence (in place of one
// search per id). With `Repeats::sameClip` each id names the first clip with it, as
// Sequence::find does; with `Repeats::nextClip` the clips are located as if taken out one by
// one in list order, so an id listed again names the next clip with that id, or nothing.
struct ClipLocation {
    TrackRef ref;
    std::size_t index = 0;
};
enum class Repeats { sameClip, nextClip };
std::vector<std::optional<ClipLocation>> locateClips(const Sequence& s, const std::vector<std::int32_t>& ids,
                                                     Repeats repeats);

}  // namespace ardel::edit::detail
