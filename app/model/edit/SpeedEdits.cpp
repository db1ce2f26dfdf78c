#include "app/model/edit/SpeedEdits.h"

#include <algorithm>
#include <cmath>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/TrimEdits.h"
#include "app/model/edit/internal/EditLists.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

using namespace detail;

namespace {

// The nearest whole number, halves away from 0, saturated to the 64-bit range.
std::int64_t roundToFrame(double value) noexcept {
    return morvel::floorToInt64(std::round(value));
}

// Keyframes count from the clip's start: a copy that starts `by` frames later keeps them on
// the same sequence frames.
void moveKeys(Clip& clip, std::int64_t by) {
    for (auto& effect : clip.effects)
        for (auto& param : effect.params)
            for (auto& key : param.keys)
                key.frame -= by;
}

}  // namespace

void setDuration(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t length, bool ripple) {
    for (const auto& c : locateDistinct(s, ids))
        if (const Clip* clip = s.clip(c.id))
            trim(s, {c.id}, Edge::end, morvel::addSaturated(length, -clip->dur), ripple);
}

void setSpeed(Sequence& s, const std::vector<std::int32_t>& ids, double speed, bool ripple) {
    if (std::isnan(speed))
        return;
    speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    for (const auto& c : locateDistinct(s, ids)) {
        Track& track = *s.track(c.where.ref);
        const auto i = std::size_t(indexOnTrack(track, c.id));
        Clip& clip = track.clips[i];
        if (!(clip.srcLen > 0.0) || clip.kind == ClipKind::nest)
            continue;
        // The length that shows the same source at the new speed, and what the source has left.
        const std::int64_t wanted =
            std::max<std::int64_t>(1, roundToFrame(s.fps * (clip.speed * double(clip.dur) / s.fps) / speed));
        const double left = clip.reversed ? clip.in : clip.srcLen - clip.in;
        const std::int64_t available = std::max<std::int64_t>(1, morvel::floorToInt64(s.fps * left / speed));
        std::int64_t length = std::min(available, wanted);
        const std::int64_t oldLength = clip.dur, oldEnd = clip.end();
        if (!ripple && i + 1 < track.clips.size())
            length = std::min(length, track.clips[i + 1].start - clip.start);
        if (ripple)
            length = std::min(length, morvel::addSaturated(oldLength, roomAtEnd(s)));
        clip.speed = speed;
        clip.dur = length;
        fitTransitions(clip);
        if (ripple) {
            for (Clip& other : track.clips)
                if (&other != &clip && other.start >= oldEnd)
                    other.start = shiftedStart(other, length - oldLength);
            track.sortClips();
        }
    }
}

void setReversed(Sequence& s, const std::vector<std::int32_t>& ids, bool reversed) {
    for (const auto& c : locateDistinct(s, ids)) {
        Clip& clip = s.track(c.where.ref)->clips[c.where.index];
        if ((clip.kind != ClipKind::video && clip.kind != ClipKind::audio) || !(clip.srcLen > 0.0) ||
            clip.reversed == reversed)
            continue;
        const double shown = double(clip.dur) / s.fps * clip.speed;
        clip.reversed = reversed;
        // A clip may show a little past either end of its source (the source runs out there);
        // its in point stays within the source, as a saved project holds it.
        clip.in = std::clamp(clip.in + (reversed ? shown : -shown), 0.0, clip.srcLen);
    }
}

std::int32_t addFrameHold(Sequence& s, std::int32_t clipId, std::int64_t frame) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0)
        return 0;
    const Clip& clip = s.track(ref)->clips[std::size_t(index)];
    if (clip.kind != ClipKind::video || !(clip.start <= frame && frame < clip.end()))
        return 0;
    // A clip showing past the start of its source holds its first frame: a negative time is no hold.
    const double held = std::max(0.0, clip.sourceTimeAt(double(frame) + 0.5, s.fps));
    const std::int32_t holder = frame > clip.start ? splitAt(s, ref, std::size_t(index), frame) : clipId;
    Track& track = *s.track(ref);
    Clip& still = track.clips[std::size_t(indexOnTrack(track, holder))];
    still.hold = held;
    if (Effect* remap = still.findEffect(EffectType::timeRemapping))
        remap->on = false;
    return holder;
}

std::int32_t insertFrameHoldSegment(Sequence& s, std::int32_t clipId, std::int64_t frame, std::int64_t length) {
    const auto [ref, index] = s.find(clipId);
    if (index < 0 || length < 1)
        return 0;
    const Clip& clip = s.track(ref)->clips[std::size_t(index)];
    if (clip.kind != ClipKind::video || !(clip.start <= frame && frame < clip.end()))
        return 0;
    Clip still = clip;
    still.id = ardel::detail::takeId(s);
    still.link = 0;
    still.hold = std::max(0.0, clip.sourceTimeAt(double(frame) + 0.5, s.fps));
    moveKeys(still, frame - clip.start);
    still.start = frame;
    still.dur = length;
    still.tin.clear();
    still.tout.clear();
    const std::int32_t id = still.id;
    insertClips(s, {{ref, std::move(still)}});
    return id;
}

void removeFrameHold(Sequence& s, const std::vector<std::int32_t>& ids) {
    for (const auto& c : locateDistinct(s, ids)) {
        Clip& clip = s.track(c.where.ref)->clips[c.where.index];
        if (clip.hold < 0.0)
            continue;
        const double half = 0.5 * clip.speed / s.fps;
        clip.in = clip.reversed ? clip.hold + half : clip.hold - half;
        clip.hold = -1.0;
    }
}

}  // namespace ardel::edit
