#include "app/model/edit/MoveEdits.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/internal/EditLists.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "app/model/edit/internal/MoveLanding.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

using namespace detail;

namespace {

// Wide enough for any sum or difference of frames and deltas.
using Wide = __int128;

std::int64_t toFrame(Wide v) noexcept {
    constexpr Wide hi = std::numeric_limits<std::int64_t>::max(), lo = std::numeric_limits<std::int64_t>::min();
    return std::int64_t(std::clamp(v, lo, hi));
}

std::int32_t offsetFor(TrackRef ref, std::int32_t videoOffset, std::int32_t audioOffset) noexcept {
    return ref.isVideo() ? videoOffset : audioOffset;
}

// The ref with its type normalised and the offset added; an index outside the 32-bit range
// becomes -1, which no track has.
TrackRef destinationOf(TrackRef ref, std::int32_t offset) noexcept {
    const std::int64_t index = std::int64_t(ref.index) + offset;
    const bool inRange = index >= 0 && index <= std::numeric_limits<std::int32_t>::max();
    return TrackRef{ref.isVideo() ? TrackType::video : TrackType::audio, inRange ? std::int32_t(index) : -1};
}

bool isListed(const std::vector<std::int32_t>& sorted, std::int32_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Dissolves the transition on `right`'s start edge, where `left` ends, back into both clips'
// hidden material. Exactly one of the two stays; it grows at most by `room`, the free space on
// that side once the moving clips are gone, so it never reaches another clip that stays. A
// moving right clip grows its head only as far as frame 0 at its destination, `delta` away.
void separatePair(Clip& left, Clip& right, bool leftStays, std::int64_t room, std::int64_t delta, double fps) {
    const std::int64_t t1 = right.tin.trimL, t2 = right.tin.trimR;
    right.tin.clear();
    std::int64_t a = std::min(spareSourceAfter(left, fps), t1);
    if (leftStays)
        a = std::min(a, room);
    if (a >= 1)
        left.dur += a;
    std::int64_t b = std::min({spareSourceBefore(right, fps), t2, right.start});
    b = std::min(b, leftStays ? morvel::addSaturated(right.start, delta) : room);
    if (b >= 1)
        moveHead(right, right.start - b, fps);
}

struct Moving {
    TrackRef from;
    std::size_t index;  // on `from`, until the clips are taken out
    TrackRef to;
};

// Dissolves the transitions each moving clip shares with a neighbour that stays. Clip
// positions on the tracks do not change.
void dissolveSharedTransitions(Sequence& s, const std::vector<Moving>& moving, const std::vector<std::int32_t>& ids,
                               std::int64_t delta) {
    for (const Moving& m : moving) {
        auto& clips = s.track(m.from)->clips;
        const std::size_t i = m.index;
        Clip& clip = clips[i];
        if (i > 0 && clip.tin.exists() && clips[i - 1].end() == clip.start && !isListed(ids, clips[i - 1].id)) {
            // Up to the next clip that stays.
            std::size_t next = i;
            while (next < clips.size() && isListed(ids, clips[next].id))
                ++next;
            const std::int64_t room = next < clips.size() ? clips[next].start - clips[i - 1].end() : kUnlimitedSpare;
            separatePair(clips[i - 1], clip, true, room, delta, s.fps);
        }
        if (i + 1 < clips.size() && clips[i + 1].tin.exists() && clips[i + 1].start == clip.end() &&
            !isListed(ids, clips[i + 1].id)) {
            // Back to the previous clip that stays, or frame 0.
            std::size_t before = i + 1;
            while (before > 0 && isListed(ids, clips[before - 1].id))
                --before;
            const std::int64_t room = clips[i + 1].start - (before > 0 ? clips[before - 1].end() : 0);
            separatePair(clip, clips[i + 1], false, room, delta, s.fps);
        }
    }
}

std::int64_t clampedDelta(const Sequence& s, const std::vector<ListedClip>& listed, std::int64_t delta) {
    for (const auto& c : listed)
        delta = std::max(delta, -s.track(c.where.ref)->clips[c.where.index].start);
    return delta;
}

}  // namespace

std::int64_t clampMoveDelta(const Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t frameDelta) {
    return clampedDelta(s, locateDistinct(s, ids), frameDelta);
}

bool moveClips(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t frameDelta,
               std::int32_t videoTrackOffset, std::int32_t audioTrackOffset, bool overlapTransitions) {
    const auto listed = locateDistinct(s, ids);
    const std::int64_t delta = clampedDelta(s, listed, frameDelta);

    // Every refusal is decided before anything changes.
    const TrackLimit limit(s);
    std::vector<Moving> moving;
    moving.reserve(listed.size());
    for (const auto& c : listed) {
        const TrackRef from = c.where.ref;
        const TrackRef to = destinationOf(from, offsetFor(from, videoTrackOffset, audioTrackOffset));
        const Track* dest = s.track(to);
        if (s.track(from)->locked || !limit.allows(to) || (dest != nullptr && dest->locked))
            return false;
        moving.push_back(Moving{from, c.where.index, to});
    }
    if (moving.empty())
        return true;

    if (delta != 0 || videoTrackOffset != 0 || audioTrackOffset != 0)
        dissolveSharedTransitions(s, moving, sortedIds(listed), delta);

    BatchLanding batch(s);
    std::vector<std::int64_t> lengths;
    for (const Moving& m : moving) {
        batch.take(m.from, m.index);
        if (s.track(m.to) != nullptr)
            batch.addDestination(m.to);
        lengths.push_back(s.track(m.from)->clips[m.index].dur);
    }
    const bool batched = batch.ready(lengths);
    std::vector<Clip> clips;
    if (batched) {
        clips = batch.takenClips();
    } else {
        std::vector<ClipLocation> places;
        for (const Moving& m : moving)
            places.push_back(ClipLocation{m.from, m.index});
        clips = takeClips(s, places);
    }
    for (std::size_t i = 0; i < moving.size(); ++i) {
        limit.ensure(s, moving[i].to);
        Clip& clip = clips[i];
        // Held where its end still has a frame number, for deltas no drag makes.
        clip.start = toFrame(std::min(Wide(clip.start) + delta, Wide(kLatestEnd) - clip.dur));
        if (batched)
            batch.land(moving[i].to, std::move(clip), overlapTransitions);
        else
            landPlainly(s, moving[i].to, std::move(clip), overlapTransitions);
    }
    if (batched)
        batch.commit();
    return true;
}

namespace {

// A listed clip as magnetic snapping sees it, before the delta.
struct Noted {
    std::int64_t start, end, dur;
};

struct PushTest {
    bool blocked = false;
    bool overlaps = false;
    std::optional<Wide> push;  // the largest push proposed; the first one on equal magnitudes
};

// Clips of a track sorted by start that may overlap a range: from the first whose end, or an
// earlier clip's end, passes the range's start, up to the first that starts at its end.
class TrackScan {
public:
    explicit TrackScan(const Track& t) : track_(&t), reach_(t.clips.size()) {
        std::int64_t reach = std::numeric_limits<std::int64_t>::min();
        for (std::size_t i = 0; i < t.clips.size(); ++i)
            reach_[i] = reach = std::max(reach, t.clips[i].end());
    }

    template <typename Visit>
    void overlapping(Wide a, Wide b, Visit&& visit) const {
        auto first = std::upper_bound(reach_.begin(), reach_.end(), a, [](Wide v, std::int64_t r) { return v < r; });
        const auto& clips = track_->clips;
        for (auto i = std::size_t(first - reach_.begin()); i < clips.size() && clips[i].start < b; ++i)
            visit(clips[i]);
    }

private:
    const Track* track_;
    std::vector<std::int64_t> reach_;  // reach_[i]: the latest end among clips 0 .. i
};

PushTest testDelta(const std::vector<Noted>& noted, const std::vector<const TrackScan*>& scans,
                   const std::vector<std::int32_t>& listedIds, Wide d) {
    PushTest result;
    for (std::size_t n = 0; n < noted.size() && !result.blocked; ++n) {
        const Noted& m = noted[n];
        const Wide a = Wide(m.start) + d, b = Wide(m.end) + d;
        scans[n]->overlapping(a, b, [&](const Clip& o) {
            if (result.blocked || isListed(listedIds, o.id))
                return;
            const Wide overlap = std::min<Wide>(b, o.end()) - std::max<Wide>(a, o.start);
            if (overlap <= 0)
                return;
            result.overlaps = true;
            if (Wide(m.dur) < 2 * overlap) {
                result.blocked = true;
                return;
            }
            const Wide push = a + b < Wide(o.start) + o.end() ? Wide(o.start) - b : Wide(o.end()) - a;
            const auto magnitude = [](Wide v) { return v < 0 ? -v : v; };
            if (!result.push || magnitude(push) > magnitude(*result.push))
                result.push = push;
        });
    }
    return result;
}

}  // namespace

std::int64_t magneticDelta(const Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t frameDelta,
                           std::int32_t videoTrackOffset, std::int32_t audioTrackOffset) {
    const auto listed = locateDistinct(s, ids);
    const auto listedIds = sortedIds(listed);
    std::vector<Noted> noted;
    std::vector<std::pair<const Track*, TrackScan>> scanned;  // one scan per destination track
    std::vector<const TrackScan*> scans;
    scanned.reserve(s.video.size() + s.audio.size());
    for (const auto& c : listed) {
        const TrackRef from = c.where.ref;
        const Track* to = s.track(destinationOf(from, offsetFor(from, videoTrackOffset, audioTrackOffset)));
        if (to == nullptr)
            continue;
        const Clip& clip = s.track(from)->clips[c.where.index];
        noted.push_back(Noted{clip.start, clip.end(), clip.dur});
        const TrackScan* scan = nullptr;
        for (const auto& [track, made] : scanned)
            if (track == to)
                scan = &made;
        // Reserved for every track, so the pointers stay valid.
        scans.push_back(scan != nullptr ? scan : &scanned.emplace_back(to, TrackScan(*to)).second);
    }

    const PushTest given = testDelta(noted, scans, listedIds, frameDelta);
    if (given.blocked || !given.push)
        return frameDelta;
    const Wide pushed = Wide(frameDelta) + *given.push;
    for (const Noted& m : noted)
        if (Wide(m.start) + pushed < 0)
            return frameDelta;
    const PushTest again = testDelta(noted, scans, listedIds, pushed);
    if (again.blocked || again.overlaps)
        return frameDelta;
    return toFrame(pushed);
}

std::vector<std::int64_t> snapPoints(const Sequence& s, const std::vector<std::int32_t>& excludedIds) {
    const auto excluded = sortedIds(excludedIds);
    std::vector<std::int64_t> points;
    for (const auto* list : {&s.video, &s.audio})
        for (const auto& t : *list)
            for (const auto& c : t.clips)
                if (!isListed(excluded, c.id)) {
                    points.push_back(c.start);
                    points.push_back(c.end());
                }
    for (const auto& m : s.markers)
        points.push_back(m.frame);
    if (s.in >= 0)
        points.push_back(s.in);
    if (s.out >= 0)
        points.push_back(s.out);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

}  // namespace ardel::edit
