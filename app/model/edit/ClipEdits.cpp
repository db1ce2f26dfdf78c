#include "app/model/edit/ClipEdits.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "app/model/edit/internal/EditLists.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "app/model/edit/internal/OverwriteBatch.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

using namespace detail;

namespace {

bool contains(const std::vector<TrackRef>& refs, TrackRef ref) {
    return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

// The index of the first clip with that id on one track, or -1.
int indexOnTrack(const Track& track, std::int32_t clipId) noexcept {
    for (std::size_t i = 0; i < track.clips.size(); ++i)
        if (track.clips[i].id == clipId)
            return int(i);
    return -1;
}

// Keeps the placements whose tracks the call may use (see TrackLimit), in order, each starting
// inside the range of frame numbers.
std::vector<Placement> allowedPlacements(const Sequence& s, std::vector<Placement> clips) {
    const TrackLimit limit(s);
    std::erase_if(clips, [&](const Placement& p) { return !limit.allows(p.first); });
    for (Placement& p : clips)
        p.second.start = shiftedStart(p.second, 0);
    return clips;
}

// Closes each space, in order, that the track is free over when its turn comes, as the
// per-space walk of removeClips does, on a track whose clips lie apart in order from frame 0,
// each at least a frame long (false, with nothing changed, on any other). The spaces come latest
// first, and a clip they moved can only have come to rest in or after the next space, where it
// keeps the track from being free: so each space shifts the clips that started at or after its
// end before anything moved. The shifts are summed in a Fenwick tree over the clip indexes; each
// space costs a binary search and two sums, and the clips move once.
bool closeSpacesInOnePass(Track& track, const std::vector<FrameRange>& spaces) {
    auto& clips = track.clips;
    const std::size_t n = clips.size();
    if (!liesApart(clips) || (n > 0 && clips[0].start < 0))
        return false;
    std::vector<std::int64_t> starts(n);
    for (std::size_t i = 0; i < n; ++i)
        starts[i] = clips[i].start;
    std::vector<std::int64_t> tree(n + 1, 0);    // 1-based sums of `difference`
    std::vector<std::int64_t> difference(n, 0);  // shift of clip i minus that of clip i - 1
    auto add = [&](std::size_t from, std::int64_t delta) {
        difference[from] += delta;
        for (std::size_t i = from + 1; i <= n; i += i & (~i + 1))
            tree[i] += delta;
    };
    auto shiftOf = [&](std::size_t index) {
        std::int64_t shift = 0;
        for (std::size_t i = index + 1; i > 0; i -= i & (~i + 1))
            shift += tree[i];
        return shift;
    };
    for (const FrameRange& r : spaces) {
        const auto after = std::size_t(std::lower_bound(starts.begin(), starts.end(), r.end) - starts.begin());
        if (after < n && starts[after] + shiftOf(after) < r.end)
            continue;  // a clip moved into the space
        if (after > 0 && starts[after - 1] + shiftOf(after - 1) + clips[after - 1].dur > r.start)
            continue;  // the clip before it reaches into the space
        if (after < n)
            add(after, r.start - r.end);
    }
    std::int64_t shift = 0;
    for (std::size_t i = 0; i < n; ++i) {
        shift += difference[i];
        if (shift != 0)
            clips[i].start += shift;
    }
    return true;
}

}  // namespace

void overwriteClips(Sequence& s, std::vector<Placement> clips) {
    if (!overwriteInOnePass(s, clips))
        overwriteInTurn(s, std::move(clips));
}

void insertClips(Sequence& s, std::vector<Placement> clips) {
    clips = allowedPlacements(s, std::move(clips));
    if (clips.empty())
        return;
    const std::int64_t at = clips.front().second.start;
    std::int64_t length = 0;
    for (const auto& p : clips)
        length = std::max(length, p.second.dur);

    const TrackLimit limit(s);
    std::vector<TrackRef> named;
    for (const auto& p : clips) {
        limit.ensure(s, p.first);
        named.push_back(TrackRef{p.first.isVideo() ? TrackType::video : TrackType::audio, p.first.index});
    }

    std::vector<TrackRef> affected;
    for (TrackRef ref : allTrackRefs(s)) {
        const Track& t = *s.track(ref);
        if (!t.locked && (t.syncLock || contains(named, ref)))
            affected.push_back(ref);
    }
    for (TrackRef ref : affected) {
        const int i = s.track(ref)->indexOfClipAt(at);
        if (i >= 0 && s.track(ref)->clips[std::size_t(i)].start < at)
            splitAt(s, ref, std::size_t(i), at);
    }
    shiftAfter(s, at, length, affected);
    overwriteClips(s, std::move(clips));
}

void removeClips(Sequence& s, const std::vector<std::int32_t>& ids, bool ripple) {
    struct Removed {
        TrackRef ref;
        std::int64_t start;
        std::int64_t end;
    };
    std::vector<Removed> removed;
    std::map<std::pair<int, int>, std::vector<std::size_t>> doomed;  // (type, track) -> clip indexes
    auto doom = [&](const ClipLocation& where) {
        const Clip& c = s.track(where.ref)->clips[where.index];
        removed.push_back(Removed{where.ref, c.start, c.end()});
        doomed[{int(where.ref.isVideo() ? 0 : 1), where.ref.index}].push_back(where.index);
    };
    // An id listed again names the next clip with that id, which only a hand-made file has.
    if (sortedIds(ids).size() == ids.size()) {
        for (const auto& c : locateDistinct(s, ids))
            doom(c.where);
    } else {
        for (const auto& where : locateClips(s, ids, Repeats::nextClip))
            if (where)
                doom(*where);
    }
    for (auto& [key, indexes] : doomed) {
        auto& clips = s.tracks(key.first == 0 ? TrackType::video : TrackType::audio)[std::size_t(key.second)].clips;
        std::sort(indexes.begin(), indexes.end());
        std::size_t write = 0, next = 0;
        for (std::size_t read = 0; read < clips.size(); ++read) {
            if (next < indexes.size() && indexes[next] == read) {
                ++next;
                continue;
            }
            if (write != read)
                clips[write] = std::move(clips[read]);
            ++write;
        }
        clips.resize(write);
    }
    if (!ripple || removed.empty())
        return;

    std::vector<TrackRef> lost;
    for (const auto& r : removed)
        if (!contains(lost, r.ref))
            lost.push_back(r.ref);
    // Latest first, so that closing a later space never moves an earlier one.
    std::stable_sort(removed.begin(), removed.end(),
                     [](const Removed& a, const Removed& b) { return a.start > b.start; });
    std::vector<FrameRange> spaces;
    spaces.reserve(removed.size());
    for (const auto& r : removed)
        spaces.push_back(FrameRange{r.start, r.end});
    // Each track closes the spaces it is free over on its own, so tracks go one at a time.
    const bool fromZero = std::all_of(spaces.begin(), spaces.end(), [](const FrameRange& r) { return r.start >= 0; });
    std::int64_t earliestEnd = std::numeric_limits<std::int64_t>::max();
    for (const auto& r : spaces)
        earliestEnd = std::min(earliestEnd, r.end);
    for (TrackRef ref : allTrackRefs(s)) {
        Track& t = *s.track(ref);
        if (t.locked || !(t.syncLock || contains(lost, ref)))
            continue;
        // Shifts only pull clips back, so a track whose last clip starts before every space's end
        // keeps its clips where they are.
        if (t.clips.empty() || t.clips.back().start < earliestEnd)
            continue;
        if (fromZero && closeSpacesInOnePass(t, spaces))
            continue;
        for (const auto& r : spaces)
            if (isFree(t, r.start, r.end))
                shiftAfter(s, r.end, r.start - r.end, std::vector<TrackRef>{ref});
    }
}

namespace {

struct SplitPieces {
    std::int32_t left;
    std::int32_t right;
};

// clearRange on one track; the clips it splits in two are added to `splits`.
void clearTrackRange(Sequence& s, TrackRef ref, std::int64_t from, std::int64_t to, std::vector<SplitPieces>& splits) {
    Track* track = s.track(ref);
    if (track == nullptr || from >= to)
        return;
    // Rebuilt in place: dropped clips are squeezed out as the walk goes, and the right part of
    // a clip that spans the range is put back directly after its left part at the end.
    auto& clips = track->clips;
    std::vector<std::pair<std::size_t, Clip>> rights;  // (index of the left part, right part)
    std::size_t write = 0;
    for (std::size_t read = 0; read < clips.size(); ++read) {
        Clip& c = clips[read];
        std::optional<Clip> right;
        if (!clearClipRange(s, c, from, to, right))
            continue;
        if (right) {
            splits.push_back(SplitPieces{c.id, right->id});
            rights.emplace_back(write, std::move(*right));
        }
        if (write != read)
            clips[write] = std::move(c);
        ++write;
    }
    clips.erase(clips.begin() + std::ptrdiff_t(write), clips.end());
    for (auto it = rights.rbegin(); it != rights.rend(); ++it)
        clips.insert(clips.begin() + std::ptrdiff_t(it->first) + 1, std::move(it->second));
    track->sortClips();
}

}  // namespace

void clearRange(Sequence& s, TrackRef ref, std::int64_t from, std::int64_t to) {
    std::vector<SplitPieces> splits;
    clearTrackRange(s, ref, from, to, splits);
}

void clearRangeOnTracks(Sequence& s, const std::vector<TrackRef>& tracks, std::int64_t from, std::int64_t to) {
    std::vector<SplitPieces> splits;
    for (const TrackRef ref : tracks)
        clearTrackRange(s, ref, from, to, splits);
    // The right parts of one link group, by the link their left parts keep.
    std::map<std::int32_t, std::vector<std::int32_t>> rightsByLink;
    for (const SplitPieces& p : splits)
        if (const Clip* left = s.clip(p.left); left != nullptr && left->link != 0)
            rightsByLink[left->link].push_back(p.right);
    for (const auto& [link, rights] : rightsByLink) {
        if (rights.size() < 2)
            continue;
        const std::int32_t fresh = freshLinkId(s);
        for (const std::int32_t id : rights)
            s.clip(id)->link = fresh;
    }
}

void shiftAfter(Sequence& s, std::int64_t from, std::int64_t delta,
                const std::optional<std::vector<TrackRef>>& tracks) {
    if (delta > 0)
        delta = std::min(delta, roomAtEnd(s));
    auto shift = [&](Track& t) {
        if (t.locked)
            return;
        for (auto& c : t.clips)
            if (c.start >= from)
                c.start = shiftedStart(c, delta);
        t.sortClips();
    };
    if (tracks) {
        for (TrackRef ref : *tracks)
            if (Track* t = s.track(ref))
                shift(*t);
    } else {
        for (auto* list : {&s.video, &s.audio})
            for (auto& t : *list)
                shift(t);
    }
}

std::int32_t splitClip(Sequence& s, std::int32_t clipId, std::int64_t frame) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0)
        return 0;
    return splitAt(s, ref, std::size_t(index), frame);
}

namespace {

struct Member {
    TrackRef ref;
    std::int32_t id;
};

// Splits a link group (members in search order) at the frame, as splitLinked does; `freshLink`
// is the id the right halves take when the group has two or more members. Returns the right
// halves made.
std::vector<Member> splitGroup(Sequence& s, const std::vector<Member>& group, std::int64_t frame,
                               std::int32_t freshLink) {
    std::vector<Member> rights;
    for (const Member& m : group) {
        Track& track = *s.track(m.ref);
        const int i = indexOnTrack(track, m.id);
        if (i < 0)
            continue;
        const auto link = group.size() >= 2 ? std::optional<std::int32_t>(freshLink) : std::nullopt;
        if (const std::int32_t right = splitAt(s, m.ref, std::size_t(i), frame, link))
            rights.push_back(Member{m.ref, right});
    }
    return rights;
}

// The clips sharing the clip's link, in search order (just the clip when its link is 0).
std::vector<Member> linkGroupOf(const Sequence& s, std::int32_t clipId) {
    const Clip* clip = s.clip(clipId);
    if (clip == nullptr)
        return {};
    std::vector<Member> group;
    for (TrackRef ref : allTrackRefs(s))
        for (const Clip& c : s.track(ref)->clips)
            if (clip->link == 0 ? c.id == clipId && group.empty() : c.link == clip->link)
                group.push_back(Member{ref, c.id});
    return group;
}

}  // namespace

void splitLinked(Sequence& s, std::int32_t clipId, std::int64_t frame) {
    const auto group = linkGroupOf(s, clipId);
    if (group.empty())
        return;
    splitGroup(s, group, frame, group.size() >= 2 ? freshLinkId(s) : 0);
}

void splitAllTracks(Sequence& s, std::int64_t frame, bool targetedOnly) {
    auto takesPart = [&](TrackRef ref) {
        const Track& t = *s.track(ref);
        return !t.locked && (!targetedOnly || t.targeted);
    };
    const auto refs = allTrackRefs(s);

    // The link groups that the walk can meet, gathered in one pass: those of the clips that
    // cover the frame now, and (added as they are made) those of the right halves.
    std::vector<std::int32_t> links;
    for (TrackRef ref : refs)
        if (takesPart(ref))
            if (const Clip* c = s.track(ref)->clipAt(frame); c != nullptr && c->link != 0)
                links.push_back(c->link);
    std::sort(links.begin(), links.end());
    std::map<std::int32_t, std::vector<Member>> groups;
    std::int32_t largestLink = 0;
    for (TrackRef ref : refs)
        for (const Clip& c : s.track(ref)->clips) {
            largestLink = std::max(largestLink, c.link);
            if (std::binary_search(links.begin(), links.end(), c.link))
                groups[c.link].push_back(Member{ref, c.id});
        }

    std::set<std::int32_t> handled;
    for (TrackRef ref : refs) {
        if (!takesPart(ref))
            continue;
        Track& track = *s.track(ref);
        const int index = track.indexOfClipAt(frame);
        if (index < 0)
            continue;
        const Clip& clip = track.clips[std::size_t(index)];
        if (handled.count(clip.id) != 0)
            continue;
        const std::int32_t link = clip.link;
        std::vector<Member> group = {Member{ref, clip.id}};
        if (link != 0) {
            auto found = groups.find(link);
            group = found != groups.end() ? found->second : linkGroupOf(s, clip.id);
        }

        const bool together =
            std::all_of(group.begin(), group.end(), [&](const Member& m) { return takesPart(m.ref); });
        if (!together) {
            handled.insert(clip.id);
            splitAt(s, ref, std::size_t(index), frame, 0);
            continue;
        }
        for (const Member& m : group)
            handled.insert(m.id);
        if (group.size() < 2) {
            // A lone clip's right half keeps its link, and joins its group.
            for (const Member& right : splitGroup(s, group, frame, 0))
                if (link != 0)
                    groups[link].push_back(right);
            continue;
        }
        const std::int32_t fresh =
            largestLink < std::numeric_limits<std::int32_t>::max() ? largestLink + 1 : freshLinkId(s);
        auto rights = splitGroup(s, group, frame, fresh);
        if (!rights.empty()) {
            largestLink = std::max(largestLink, fresh);
            groups[fresh] = std::move(rights);
        }
    }
}

std::vector<std::int32_t> duplicateClips(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t frameDelta,
                                         std::int32_t videoTrackOffset, std::int32_t audioTrackOffset) {
    std::int32_t largestLink = 0, largestGroup = 0;
    for (const auto* list : {&s.video, &s.audio})
        for (const auto& t : *list)
            for (const auto& c : t.clips) {
                largestLink = std::max(largestLink, c.link);
                largestGroup = std::max(largestGroup, c.group);
            }
    std::map<std::int32_t, std::int32_t> linkMap, groupMap;
    auto renumber = [](std::map<std::int32_t, std::int32_t>& map, std::int32_t& largest, std::int32_t old) {
        auto [it, added] = map.try_emplace(old, 0);
        if (added)
            it->second = largest < std::numeric_limits<std::int32_t>::max() ? ++largest : largest;
        return it->second;
    };

    const TrackLimit limit(s);
    std::vector<Placement> copies;
    for (const auto& where : locateClips(s, ids, Repeats::sameClip)) {
        if (!where)
            continue;
        const TrackType type = where->ref.isVideo() ? TrackType::video : TrackType::audio;
        const std::int64_t offset = type == TrackType::video ? videoTrackOffset : audioTrackOffset;
        const std::int64_t index = std::max<std::int64_t>(0, std::int64_t(where->ref.index) + offset);
        const TrackRef dest{type,
                            std::int32_t(std::min<std::int64_t>(index, std::numeric_limits<std::int32_t>::max()))};
        if (!limit.ensure(s, dest))
            continue;
        if (s.track(dest)->locked)
            return {};
        Clip copy = s.track(where->ref)->clips[where->index];
        copy.start = shiftedStart(copy, frameDelta);
        if (copy.link != 0)
            copy.link = renumber(linkMap, largestLink, copy.link);
        if (copy.group != 0)
            copy.group = renumber(groupMap, largestGroup, copy.group);
        copies.emplace_back(dest, std::move(copy));
    }
    if (copies.empty())
        return {};

    // A copy never stays linked alone.
    std::map<std::int32_t, int> linkCounts;
    for (const auto& p : copies)
        if (p.second.link != 0)
            ++linkCounts[p.second.link];
    std::vector<std::int32_t> made;
    made.reserve(copies.size());
    for (auto& p : copies) {
        if (p.second.link != 0 && linkCounts[p.second.link] < 2)
            p.second.link = 0;
        p.second.id = ardel::detail::takeId(s);
        made.push_back(p.second.id);
        overwriteClips(s, {std::move(p)});
    }
    return made;
}

std::optional<FrameRange> gapAt(const Sequence& s, TrackRef ref, std::int64_t frame) {
    const Track* track = s.track(ref);
    if (track == nullptr || track->clips.empty() || track->clipAt(frame) != nullptr)
        return std::nullopt;
    std::int64_t start = 0;
    std::optional<std::int64_t> end;
    for (const Clip& c : track->clips) {
        if (c.end() <= frame)
            start = std::max(start, c.end());
        if (c.start > frame)
            end = end ? std::min(*end, c.start) : c.start;
    }
    if (!end || start >= *end)
        return std::nullopt;
    return FrameRange{start, *end};
}

bool closeGap(Sequence& s, TrackRef ref, std::int64_t from, std::int64_t to) {
    const Track* track = s.track(ref);
    if (track == nullptr || from >= to || track->locked || !isFree(*track, from, to))
        return false;
    const TrackRef self{ref.isVideo() ? TrackType::video : TrackType::audio, ref.index};
    std::vector<TrackRef> shifting = {self};
    for (TrackRef other : allTrackRefs(s)) {
        const Track& t = *s.track(other);
        if (other != self && !t.locked && t.syncLock && isFree(t, from, to))
            shifting.push_back(other);
    }
    shiftAfter(s, to, from - to, shifting);
    return true;
}

}  // namespace ardel::edit
