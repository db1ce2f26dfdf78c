#include "app/model/edit/TrimEdits.h"

#include <algorithm>
#include <limits>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/edit/internal/EditLists.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

using namespace detail;

namespace {

bool isEndEdge(Edge edge) noexcept {
    return edge != Edge::start;
}

// The listed clip on its track (located again: earlier edits of the same call may have moved
// it along the track, never to another track).
Clip& clipOf(Sequence& s, const ListedClip& c) {
    Track& track = *s.track(c.where.ref);
    return track.clips[std::size_t(indexOnTrack(track, c.id))];
}

// Moves the clips of a track that start at or after `from` by delta, except the one edited.
void shiftRestOfTrack(Track& track, const Clip& edited, std::int64_t from, std::int64_t delta) {
    for (Clip& c : track.clips)
        if (&c != &edited && c.start >= from)
            c.start = shiftedStart(c, delta);
}

// The end of the clip before index i on its track; 0 for the first clip.
std::int64_t previousEnd(const std::vector<Clip>& clips, std::size_t i) noexcept {
    return i > 0 ? clips[i - 1].end() : 0;
}

}  // namespace

std::int64_t clampTrimDelta(const Sequence& s, const std::vector<std::int32_t>& ids, Edge edge, std::int64_t delta,
                            bool ripple) {
    for (const auto& c : locateDistinct(s, ids)) {
        const auto& clips = s.track(c.where.ref)->clips;
        const std::size_t i = c.where.index;
        const Clip& clip = clips[i];
        if (isEndEdge(edge)) {
            delta = std::max(delta, 1 - clip.dur);
            delta = std::min(delta, spareSourceAfter(clip, s.fps));
            delta = std::min(delta, ripple ? roomAtEnd(s) : morvel::subtractSaturated(kLatestEnd, clip.end()));
            delta = std::min(delta, roomToGrow(clip));
            // The next clip bounds the edge even when it is listed too: its start does not move.
            if (!ripple && i + 1 < clips.size())
                delta = std::min(delta, clips[i + 1].start - clip.end());
        } else {
            delta = std::min(delta, clip.dur - 1);
            delta = std::max(delta, -spareSourceBefore(clip, s.fps));
            delta = std::max(delta, -roomToGrow(clip));
            if (!ripple)
                delta = std::max(delta, previousEnd(clips, i) - clip.start);
            else
                delta = std::max(delta, -roomAtEnd(s));
        }
    }
    return delta;
}

std::int64_t trim(Sequence& s, const std::vector<std::int32_t>& ids, Edge edge, std::int64_t delta, bool ripple) {
    const auto listed = locateDistinct(s, ids);
    const std::int64_t d = listed.empty() ? 0 : clampTrimDelta(s, ids, edge, delta, ripple);
    if (d == 0)
        return 0;
    struct RippleShift {
        TrackRef ref;
        std::int64_t from;
        std::int64_t amount;
    };
    std::vector<RippleShift> shifts;
    for (const auto& c : listed) {
        Track& track = *s.track(c.where.ref);
        Clip& clip = clipOf(s, c);
        const std::int64_t oldEnd = clip.end();
        if (isEndEdge(edge)) {
            clip.dur += d;
            fitTransitions(clip);
            if (ripple) {
                shiftRestOfTrack(track, clip, oldEnd, d);
                shifts.push_back(RippleShift{c.where.ref, oldEnd, d});
            }
        } else if (!ripple) {
            moveHead(clip, clip.start + d, s.fps);
        } else {
            // The content is trimmed as by a head move; the start stays and the rest follows.
            const std::int64_t start = clip.start;
            moveHead(clip, start + d, s.fps);
            clip.start = start;
            shiftRestOfTrack(track, clip, oldEnd, -d);
            shifts.push_back(RippleShift{c.where.ref, oldEnd, -d});
        }
        track.sortClips();
    }
    if (shifts.empty())
        return d;

    const RippleShift& first = shifts.front();
    const auto trimmed = sortedIds(listed);
    const std::int64_t reach = first.amount < 0 ? first.from + first.amount : first.from;
    std::vector<TrackRef> following;
    for (TrackRef ref : allTrackRefs(s)) {
        const Track& t = *s.track(ref);
        if (t.locked || !t.syncLock)
            continue;
        const bool holdsTrimmed = std::any_of(t.clips.begin(), t.clips.end(), [&](const Clip& c) {
            return std::binary_search(trimmed.begin(), trimmed.end(), c.id);
        });
        const bool crosses = std::any_of(t.clips.begin(), t.clips.end(),
                                         [&](const Clip& c) { return c.start < first.from && c.end() > reach; });
        if (!holdsTrimmed && !crosses)
            following.push_back(ref);
    }
    shiftAfter(s, first.from, first.amount, following);
    return d;
}

void slip(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t delta) {
    for (const auto& c : locateDistinct(s, ids)) {
        Clip& clip = clipOf(s, c);
        if (!(clip.srcLen > 0.0))
            continue;
        const double span = clip.speed * double(clip.dur) / s.fps;
        const double e = clip.in + clip.speed * double(delta) / s.fps;
        if (!clip.reversed)
            clip.in = std::max(0.0, std::min(e, std::max(clip.srcLen - span, 0.0)));
        else
            clip.in = std::min(std::max(e, std::min(span, clip.srcLen)), clip.srcLen);
    }
}

namespace {

struct Cut {
    TrackRef ref;
    std::size_t left;  // the clip before the cut; the one after it is at left + 1
};

// Where the clip lies, when a clip starts exactly at its end directly after it.
std::optional<Cut> cutAfter(const Sequence& s, std::int32_t clipId) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0)
        return std::nullopt;
    const auto& clips = s.track(ref)->clips;
    const auto i = std::size_t(index);
    if (i + 1 >= clips.size() || clips[i + 1].start != clips[i].end())
        return std::nullopt;
    return Cut{ref, i};
}

// The clips whose end is the cut a roll moves: the clip, then with `linked` the clips of its
// link group that end on the same frame and are directly followed by a clip.
std::vector<std::int32_t> rollLefts(const Sequence& s, std::int32_t clipId, bool linked) {
    std::vector<std::int32_t> lefts{clipId};
    const Clip* clip = s.clip(clipId);
    if (!linked || clip == nullptr)
        return lefts;
    for (std::int32_t mate : s.linkedClipIds(clipId))
        if (mate != clipId && s.clip(mate)->end() == clip->end() && cutAfter(s, mate))
            lefts.push_back(mate);
    return lefts;
}

}  // namespace

std::int64_t clampRollDelta(const Sequence& s, std::int32_t clipId, std::int64_t delta, bool linked) {
    for (std::int32_t id : rollLefts(s, clipId, linked)) {
        const auto cut = cutAfter(s, id);
        if (!cut)
            return 0;
        const auto& clips = s.track(cut->ref)->clips;
        const Clip& left = clips[cut->left];
        const Clip& right = clips[cut->left + 1];
        delta = std::max(delta, 1 - left.dur);
        delta = std::min(delta, spareSourceAfter(left, s.fps));
        delta = std::min(delta, right.dur - 1);
        delta = std::max(delta, -spareSourceBefore(right, s.fps));
        delta = std::min(delta, roomToGrow(left));
        delta = std::max(delta, -roomToGrow(right));
    }
    return delta;
}

std::int64_t roll(Sequence& s, std::int32_t clipId, std::int64_t delta, bool linked) {
    const std::int64_t d = clampRollDelta(s, clipId, delta, linked);
    if (d == 0)
        return 0;
    for (std::int32_t id : rollLefts(s, clipId, linked)) {
        const auto cut = cutAfter(s, id);
        if (!cut)
            continue;
        auto& clips = s.track(cut->ref)->clips;
        Clip& left = clips[cut->left];
        Clip& right = clips[cut->left + 1];
        left.dur += d;
        fitTransitions(left);
        moveHead(right, right.start + d, s.fps);
    }
    return d;
}

std::int64_t rateStretch(Sequence& s, const std::vector<std::int32_t>& ids, Edge edge, std::int64_t delta) {
    const auto listed = locateDistinct(s, ids);
    const bool endEdge = edge == Edge::end;
    for (const auto& c : listed) {
        const auto& clips = s.track(c.where.ref)->clips;
        const std::size_t i = c.where.index;
        const Clip& clip = clips[i];
        if (!(clip.srcLen > 0.0) || clip.kind == ClipKind::nest)
            return 0;
        if (endEdge) {
            delta = std::max(delta, 1 - clip.dur);
            delta = std::min(delta, morvel::subtractSaturated(kLatestEnd, clip.end()));
            delta = std::min(delta, roomToGrow(clip));
            if (i + 1 < clips.size())
                delta = std::min(delta, clips[i + 1].start - clip.end());
        } else {
            delta = std::min(delta, clip.dur - 1);
            delta = std::max(delta, previousEnd(clips, i) - clip.start);
            delta = std::max(delta, -roomToGrow(clip));
        }
    }
    if (delta == 0 || listed.empty())
        return 0;
    for (const auto& c : listed) {
        Clip& clip = clipOf(s, c);
        const std::int64_t oldLength = clip.dur;
        if (endEdge) {
            clip.dur += delta;
        } else {
            clip.start += delta;
            clip.dur -= delta;
        }
        clip.speed = std::clamp(clip.speed * double(oldLength) / double(clip.dur), kMinSpeed, kMaxSpeed);
        fitTransitions(clip);
        s.track(c.where.ref)->sortClips();
    }
    return delta;
}

std::int64_t clampSlideDelta(const Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t delta) {
    const auto listed = locateDistinct(s, ids);
    const auto sliding = sortedIds(listed);
    // A listed neighbour slides along by the same delta: it neither bounds nor gives.
    auto stays = [&](const Clip& c) { return !std::binary_search(sliding.begin(), sliding.end(), c.id); };
    for (const auto& c : listed) {
        const auto& clips = s.track(c.where.ref)->clips;
        const std::size_t i = c.where.index;
        const Clip& clip = clips[i];
        if (i > 0 && stays(clips[i - 1])) {
            if (clips[i - 1].end() == clip.start) {
                delta = std::max(delta, 1 - clips[i - 1].dur);
                delta = std::min(delta, spareSourceAfter(clips[i - 1], s.fps));
            } else {
                delta = std::max(delta, -(clip.start - clips[i - 1].end()));
            }
        } else if (i == 0) {
            delta = std::max(delta, -clip.start);
        }
        delta = std::min(delta, morvel::subtractSaturated(kLatestEnd, clip.end()));
        if (i + 1 < clips.size() && stays(clips[i + 1])) {
            if (clips[i + 1].start == clip.end()) {
                delta = std::min(delta, clips[i + 1].dur - 1);
                delta = std::max(delta, -spareSourceBefore(clips[i + 1], s.fps));
            } else {
                delta = std::min(delta, clips[i + 1].start - clip.end());
            }
        }
    }
    return delta;
}

std::int64_t slide(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t delta) {
    const auto listed = locateDistinct(s, ids);
    const std::int64_t d = listed.empty() ? 0 : clampSlideDelta(s, ids, delta);
    if (d == 0)
        return 0;
    const auto sliding = sortedIds(listed);
    auto stays = [&](const Clip& c) { return !std::binary_search(sliding.begin(), sliding.end(), c.id); };
    // Neighbours are judged where the clips lie before any of them moves, so that clips sliding
    // together cannot pass each other on the way; nothing is re-sorted until all have moved.
    struct Slid {
        Clip* clip;
        Clip* before;  // adjacent neighbours that stay, or null
        Clip* after;
    };
    std::vector<Slid> slid;
    for (const auto& c : listed) {
        auto& clips = s.track(c.where.ref)->clips;
        const std::size_t i = c.where.index;
        Slid e{&clips[i], nullptr, nullptr};
        if (i > 0 && stays(clips[i - 1]) && clips[i - 1].end() == clips[i].start)
            e.before = &clips[i - 1];
        if (i + 1 < clips.size() && stays(clips[i + 1]) && clips[i + 1].start == clips[i].end())
            e.after = &clips[i + 1];
        slid.push_back(e);
    }
    for (const Slid& e : slid) {
        if (e.before != nullptr) {
            e.before->dur += d;
            fitTransitions(*e.before);
        }
        if (e.after != nullptr)
            moveHead(*e.after, e.after->start + d, s.fps);
        e.clip->start += d;
    }
    for (const auto& c : listed)
        s.track(c.where.ref)->sortClips();
    return d;
}

}  // namespace ardel::edit
