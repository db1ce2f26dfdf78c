#include "app/model/edit/SequenceEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/model/edit/TrackEdits.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

bool touchingPair(const Sequence& s, std::int32_t outgoing, std::int32_t incoming) {
    const auto [outTrack, outIndex] = s.find(outgoing);
    const auto [inTrack, inIndex] = s.find(incoming);
    if (outIndex < 0 || inIndex < 0 || !(outTrack == inTrack))
        return false;
    const Track& track = *s.track(outTrack);
    return track.clips[std::size_t(outIndex)].end() == track.clips[std::size_t(inIndex)].start;
}

bool hasNestClip(const Sequence& s) {
    bool found = false;
    forEachClip(s, [&](const Clip& clip) {
        found = clip.kind == ClipKind::nest;
        return !found;
    });
    return found;
}

void keepExisting(const Sequence& s, std::set<std::int32_t>& ids) {
    if (ids.empty())
        return;
    std::size_t found = 0;
    forEachClip(s, [&](const Clip& clip) {
        found += ids.count(clip.id);
        return found < ids.size();
    });
    if (found == ids.size())
        return;
    std::set<std::int32_t> existing;
    forEachClip(s, [&](const Clip& clip) {
        if (ids.count(clip.id) != 0)
            existing.insert(clip.id);
        return true;
    });
    ids = std::move(existing);
}

std::int64_t outOrDuration(const Sequence& s) {
    return s.out < 0 ? s.duration() : s.out;
}

FrameRange loopFrames(const Sequence& s) {
    const std::int64_t start = std::max<std::int64_t>(s.in, 0);
    return {start, std::max(outOrDuration(s), start + 1)};
}

bool anyTargeted(const Sequence& s) {
    for (const auto* list : {&s.video, &s.audio})
        for (const Track& track : *list)
            if (track.targeted)
                return true;
    return false;
}

std::vector<std::int64_t> editPoints(const Sequence& s, bool allTracks) {
    const bool onlyTargeted = !allTracks && anyTargeted(s);
    std::vector<std::int64_t> points{0};
    for (const auto* list : {&s.video, &s.audio})
        for (const Track& track : *list) {
            if (onlyTargeted && !track.targeted)
                continue;
            for (const Clip& clip : track.clips) {
                points.push_back(clip.start);
                points.push_back(clip.end());
            }
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

bool isFree(const Track& track, FrameRange span) noexcept {
    // Sorted by start: only clips starting before the span's end can reach into it.
    const auto past = std::lower_bound(track.clips.begin(), track.clips.end(), span.end,
                                       [](const Clip& c, std::int64_t end) { return c.start < end; });
    return std::none_of(track.clips.begin(), past, [&](const Clip& c) { return c.end() > span.start; });
}

std::int64_t framesFor(const Sequence& s, double seconds) noexcept {
    return std::max<std::int64_t>(1, morvel::roundToInt64(s.fps * seconds));
}

void addTracksThrough(Sequence& s, TrackType type, std::int32_t index) {
    while (static_cast<std::int32_t>(s.tracks(type).size()) <= index)
        addTrack(s, type);
}

bool ensureTrack(Sequence& s, TrackType type, std::int32_t index) {
    if (index < 0 || index >= kMaxTracksPerKind)
        return false;
    addTracksThrough(s, type, index);
    return true;
}

std::int32_t nextLinkId(const Sequence& s) {
    return detail::freshLinkId(s);
}

namespace {

// Frames at another rate: the nearest frame, halves away from zero; negatives mean unset.
struct Rescale {
    double ratio;
    std::int64_t operator()(std::int64_t frame) const {
        return frame < 0 ? frame : morvel::roundToInt64(static_cast<double>(frame) * ratio);
    }
    // Keys that round onto one frame become one, the last, as a rate stretch makes them.
    void keys(EffectStack& effects) const {
        for (Effect& effect : effects)
            for (Param& param : effect.params) {
                for (Keyframe& key : param.keys)
                    key.frame = (*this)(key.frame);
                ardel::detail::keepLastKeyOfEachFrame(param.keys);
            }
    }
};

// The latest frame number of the sequence and the longest clip, with how many frames the
// one-frame minimum may push the last of a track or of the captions on.
struct Extent {
    std::int64_t latest = 0;
    std::int64_t longest = 0;
    std::size_t pushes = 0;

    void keys(const std::vector<Effect>& effects) {
        for (const Effect& effect : effects)
            for (const Param& param : effect.params)
                for (const Keyframe& key : param.keys)
                    latest = std::max(latest, key.frame);
    }
};

Extent extentOf(const Sequence& s) {
    Extent extent;
    extent.latest = std::max(s.in, s.out);
    for (const auto* tracks : {&s.video, &s.audio})
        for (const Track& track : *tracks) {
            extent.keys(track.effects);
            extent.pushes = std::max(extent.pushes, track.clips.size());
            for (const Clip& clip : track.clips) {
                extent.latest = std::max(extent.latest, clip.end());
                extent.longest = std::max(extent.longest, clip.dur);
                extent.keys(clip.effects);
            }
        }
    for (const Marker& marker : s.markers)
        extent.latest = std::max({extent.latest, marker.frame, marker.duration});
    for (const Caption& caption : s.captions)
        extent.latest = std::max(extent.latest, caption.end);
    extent.pushes = std::max(extent.pushes, s.captions.size());
    return extent;
}

}  // namespace

bool rateFits(const Sequence& s, double fps) {
    // Lowering the rate moves nothing later: a pushed frame lands at most where its clip was.
    if (!(s.fps > 0.0) || !(fps > s.fps))
        return true;
    const double ratio = fps / s.fps;
    const Extent extent = extentOf(s);
    const double pushes = static_cast<double>(extent.pushes);
    return static_cast<double>(extent.latest) * ratio + pushes <= static_cast<double>(kMaxFileFrame) &&
           static_cast<double>(extent.longest) * ratio + pushes <= static_cast<double>(kMaxFileDuration);
}

void changeRate(Sequence& s, double fps) {
    if (!(s.fps > 0.0) || std::abs(fps - s.fps) <= 0.000001) {
        s.fps = fps;
        return;
    }
    const Rescale scale{fps / s.fps};
    s.fps = fps;
    for (auto* tracks : {&s.video, &s.audio})
        for (Track& track : *tracks) {
            scale.keys(track.effects);
            // As with captions: the one-frame minimum may push a later clip on, so that none
            // overlaps the one before, which the edits and the project reader count on.
            std::int64_t previousEnd = 0;
            for (Clip& clip : track.clips) {
                const std::int64_t start = std::max(scale(clip.start), previousEnd);
                clip.dur = std::max<std::int64_t>(1, scale(clip.end()) - start);
                clip.start = start;
                previousEnd = clip.end();
                // A transition that rounds to no frames is none, as the project file keeps it.
                for (Transition* transition : {&clip.tin, &clip.tout}) {
                    transition->dur = scale(transition->dur);
                    if (!transition->exists())
                        transition->clear();
                }
                scale.keys(clip.effects);
            }
        }
    for (Marker& marker : s.markers) {
        marker.frame = scale(marker.frame);
        marker.duration = scale(marker.duration);
    }
    // Rounding keeps the captions in order; the one-frame minimum may push a later one on.
    std::int64_t previousEnd = 0;
    for (Caption& caption : s.captions) {
        caption.start = std::max(scale(caption.start), previousEnd);
        caption.end = std::max(scale(caption.end), caption.start + 1);
        previousEnd = caption.end;
    }
    s.in = scale(s.in);
    s.out = scale(s.out);
}

}  // namespace ardel::edit
