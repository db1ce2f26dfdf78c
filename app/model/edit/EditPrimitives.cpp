#include "app/model/edit/internal/EditPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/edit/TrackEdits.h"
#include "framework/core/Saturating.h"

namespace ardel::edit::detail {

namespace {

bool startsInOrder(const Clip& a, const Clip& b) noexcept {
    return a.start < b.start;
}

std::int64_t spareFrames(double x, const Clip& clip, double fps) noexcept {
    const double frames = x / (clip.speed / fps) + kFrameEpsilon;
    if (std::isnan(frames))
        return 0;
    return std::clamp(morvel::floorToInt64(frames), std::int64_t(0), kUnlimitedSpare);
}

bool hasLimitedSource(const Clip& clip) noexcept {
    return clip.srcLen > 0.0 && clip.hold < 0.0;
}

}  // namespace

std::vector<TrackRef> allTrackRefs(const Sequence& s) {
    std::vector<TrackRef> refs;
    refs.reserve(s.video.size() + s.audio.size());
    for (TrackType type : {TrackType::video, TrackType::audio})
        for (std::size_t i = 0; i < s.tracks(type).size(); ++i)
            refs.push_back(TrackRef{type, std::int32_t(i)});
    return refs;
}

void putClip(Sequence& s, TrackRef ref, Clip clip) {
    fitTransitions(clip);
    auto& clips = s.track(ref)->clips;
    if (std::is_sorted(clips.begin(), clips.end(), startsInOrder)) {
        auto after = std::upper_bound(clips.begin(), clips.end(), clip, startsInOrder);
        clips.insert(after, std::move(clip));
    } else {
        clips.push_back(std::move(clip));
        s.track(ref)->sortClips();
    }
}

Clip takeClip(Sequence& s, std::int32_t clipId, TrackRef* where) {
    const auto [ref, index] = s.find(clipId);
    auto& clips = s.track(ref)->clips;
    Clip clip = std::move(clips[std::size_t(index)]);
    clips.erase(clips.begin() + index);
    if (where != nullptr)
        *where = ref;
    return clip;
}

void fitTransitions(Clip& clip) noexcept {
    clip.tin.dur = std::min(clip.tin.dur, clip.dur);
    if (clip.tin.dur < 1)
        clip.tin.clear();
    clip.tout.dur = std::min(clip.tout.dur, clip.dur);
    if (clip.tout.dur <= 0)
        clip.tout.clear();
}

void moveHead(Clip& clip, std::int64_t f, double fps) {
    clip.in = clip.sourceTimeAt(double(f), fps);
    // A clip without a source length (a still, a graphic) may grow its head without limit, but
    // its in point stays a source time, as its file keeps it. One with a source length may
    // show more than its source only at a rate near 0; its in point stays within the source.
    if (clip.srcLen <= 0.0)
        clip.in = std::max(clip.in, 0.0);
    else
        clip.in = std::min(clip.in, clip.srcLen);
    const std::int64_t d = f - clip.start;
    clip.start = f;
    clip.dur -= d;
    if (d != 0)
        for (auto& effect : clip.effects)
            for (auto& param : effect.params)
                for (auto& key : param.keys)
                    key.frame -= d;
    fitTransitions(clip);
}

void cutTail(Clip& clip, std::int64_t f) noexcept {
    clip.dur = f - clip.start;
    clip.tin.dur = std::min(clip.tin.dur, clip.dur);
    if (clip.tin.dur <= 0)
        clip.tin.clear();
    clip.tout.clear();
}

bool cutOutRange(Clip& clip, std::int64_t from, std::int64_t to, double fps, std::optional<Clip>& right) {
    if (!overlaps(clip, from, to))
        return true;
    const bool before = clip.start<from, after = clip.end()> to;
    if (before && after) {
        right = clip;
        right->link = 0;
        right->tin.clear();
        moveHead(*right, to, fps);
        cutTail(clip, from);
    } else if (before) {
        cutTail(clip, from);
    } else if (after) {
        clip.tin.clear();
        moveHead(clip, to, fps);
    } else {
        return false;
    }
    return true;
}

bool clearClipRange(Sequence& s, Clip& clip, std::int64_t from, std::int64_t to, std::optional<Clip>& right) {
    std::optional<Clip> made;
    const bool keep = cutOutRange(clip, from, to, s.fps, made);
    if (made) {
        made->id = ardel::detail::takeId(s);
        right = std::move(made);
    }
    return keep;
}

std::int64_t spareSourceAfter(const Clip& clip, double fps) noexcept {
    if (!hasLimitedSource(clip))
        return kUnlimitedSpare;
    const double shown = double(clip.dur) / fps * clip.speed;
    const double x = clip.reversed ? clip.in - shown : clip.srcLen - (clip.in + shown);
    return spareFrames(x, clip, fps);
}

std::int64_t spareSourceBefore(const Clip& clip, double fps) noexcept {
    if (!hasLimitedSource(clip))
        return kUnlimitedSpare;
    const double x = clip.reversed ? clip.srcLen - clip.in : clip.in;
    return spareFrames(x, clip, fps);
}

std::int64_t shiftedStart(const Clip& clip, std::int64_t delta) noexcept {
    const std::int64_t latest = std::max<std::int64_t>(0, morvel::subtractSaturated(kLatestEnd, clip.dur));
    return std::clamp<std::int64_t>(morvel::addSaturated(clip.start, delta), 0, latest);
}

std::int64_t roomToGrow(const Clip& clip) noexcept {
    return std::max<std::int64_t>(0, kMaxFileDuration - clip.dur);
}

std::int64_t roomAtEnd(const Sequence& s) noexcept {
    return std::max<std::int64_t>(0, kLatestEnd - s.duration());
}

bool isFree(const Track& track, std::int64_t a, std::int64_t b) noexcept {
    return std::none_of(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return overlaps(c, a, b); });
}

std::int32_t freshLinkId(const Sequence& s) {
    std::int32_t largest = 0;
    for (const auto* list : {&s.video, &s.audio})
        for (const auto& t : *list)
            for (const auto& c : t.clips)
                largest = std::max(largest, c.link);
    if (largest < std::numeric_limits<std::int32_t>::max())
        return largest + 1;
    // Only a hand-made file gets here: take the smallest positive id not in use.
    std::vector<std::int32_t> used;
    for (const auto* list : {&s.video, &s.audio})
        for (const auto& t : *list)
            for (const auto& c : t.clips)
                if (c.link > 0)
                    used.push_back(c.link);
    std::sort(used.begin(), used.end());
    std::int32_t candidate = 1;
    for (std::int32_t id : used) {
        if (id > candidate)
            break;
        if (id == candidate)
            ++candidate;
    }
    return candidate;
}

std::int32_t splitAt(Sequence& s, TrackRef ref, std::size_t index, std::int64_t frame,
                     std::optional<std::int32_t> rightLink) {
    Track& track = *s.track(ref);
    Clip& left = track.clips[index];
    if (!(left.start < frame && frame < left.end()))
        return 0;
    Clip right = left;
    right.id = ardel::detail::takeId(s);
    right.tin.clear();
    if (rightLink)
        right.link = *rightLink;
    moveHead(right, frame, s.fps);
    cutTail(left, frame);
    const std::int32_t id = right.id;
    auto at = track.clips.insert(track.clips.begin() + std::ptrdiff_t(index) + 1, std::move(right));
    // Only a clip overlapping the left part can now start before the right one.
    if (at + 1 != track.clips.end() && (at + 1)->start < frame)
        track.sortClips();
    return id;
}

TrackLimit::TrackLimit(const Sequence& s) noexcept
    : videoCount_(std::int32_t(s.video.size())), audioCount_(std::int32_t(s.audio.size())) {}

bool TrackLimit::allows(TrackRef ref) const noexcept {
    return ref.index >= 0 && ref.index <= (ref.isVideo() ? videoCount_ : audioCount_);
}

bool TrackLimit::ensure(Sequence& s, TrackRef ref) const {
    if (!allows(ref))
        return false;
    const TrackType type = ref.isVideo() ? TrackType::video : TrackType::audio;
    while (std::size_t(ref.index) >= s.tracks(type).size())
        addTrack(s, type);
    return true;
}

std::vector<std::optional<ClipLocation>> locateClips(const Sequence& s, const std::vector<std::int32_t>& ids,
                                                     Repeats repeats) {
    std::vector<std::int32_t> wanted(ids);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

    // Every clip carrying a wanted id, in search order, grouped by id.
    struct Found {
        std::int32_t id;
        ClipLocation where;
    };
    std::vector<Found> found;
    for (TrackType type : {TrackType::video, TrackType::audio}) {
        const auto& list = s.tracks(type);
        for (std::size_t t = 0; t < list.size(); ++t) {
            const auto& clips = list[t].clips;
            for (std::size_t i = 0; i < clips.size(); ++i)
                if (std::binary_search(wanted.begin(), wanted.end(), clips[i].id))
                    found.push_back(Found{clips[i].id, ClipLocation{TrackRef{type, std::int32_t(t)}, i}});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.id < b.id; });

    std::vector<std::size_t> used(wanted.size(), 0);  // clips already handed out, per wanted id
    std::vector<std::optional<ClipLocation>> result;
    result.reserve(ids.size());
    for (std::int32_t id : ids) {
        const auto w = std::size_t(std::lower_bound(wanted.begin(), wanted.end(), id) - wanted.begin());
        auto first =
            std::lower_bound(found.begin(), found.end(), id, [](const Found& f, std::int32_t v) { return f.id < v; });
        const auto available = std::size_t(
            std::upper_bound(first, found.end(), id, [](std::int32_t v, const Found& f) { return v < f.id; }) - first);
        const std::size_t n = repeats == Repeats::nextClip ? used[w]++ : 0;
        if (n < available)
            result.push_back(first[std::ptrdiff_t(n)].where);
        else
            result.push_back(std::nullopt);
    }
    return result;
}

}  // namespace ardel::edit::detail
