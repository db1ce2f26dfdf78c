#include "app/model/values/Sequence.h"
#include "framework/core/Saturating.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace ardel {

namespace detail {

std::int32_t takeId(Sequence& s) noexcept {
    const std::int32_t id = s.nextId;
    if (s.nextId < std::numeric_limits<std::int32_t>::max())
        ++s.nextId;
    return id;
}

}  // namespace detail

namespace {

template <typename Field>
std::vector<std::int32_t> sharingClipIds(const Sequence& s, std::int32_t clipId, Field field) {
    const Clip* clip = s.clip(clipId);
    if (clip == nullptr)
        return {};
    const std::int32_t shared = clip->*field;
    if (shared == 0)
        return {clipId};
    std::vector<std::int32_t> ids;
    forEachClip(s, [&](const Clip& c) {
        if (c.*field == shared)
            ids.push_back(c.id);
        return true;
    });
    return ids;
}

}  // namespace

int Track::indexOfClipAt(std::int64_t frame) const noexcept {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].start <= frame && frame < clips[i].end())
            return int(i);
    return -1;
}

Clip* Track::clipAt(std::int64_t frame) noexcept {
    const int i = indexOfClipAt(frame);
    return i >= 0 ? &clips[std::size_t(i)] : nullptr;
}

const Clip* Track::clipAt(std::int64_t frame) const noexcept {
    return const_cast<Track*>(this)->clipAt(frame);
}

void Track::sortClips() {
    auto byStart = [](const Clip& a, const Clip& b) { return a.start < b.start; };
    // Edits leave tracks sorted far more often than not; checking first avoids the sort's buffer.
    if (!std::is_sorted(clips.begin(), clips.end(), byStart))
        std::stable_sort(clips.begin(), clips.end(), byStart);
}

Sequence Sequence::makeDefault() {
    Sequence s;
    for (TrackType type : {TrackType::video, TrackType::audio}) {
        for (int i = 0; i < 3; ++i) {
            Track t;
            t.id = detail::takeId(s);
            t.type = type;
            t.name = type == TrackType::video ? fmt::format("V{}", i + 1) : fmt::format("A{}", i + 1);
            s.tracks(type).push_back(std::move(t));
        }
    }
    return s;
}

Track* Sequence::track(TrackRef ref) noexcept {
    auto& list = tracks(ref.type);
    if (ref.index < 0 || std::size_t(ref.index) >= list.size())
        return nullptr;
    return &list[std::size_t(ref.index)];
}

const Track* Sequence::track(TrackRef ref) const noexcept {
    return const_cast<Sequence*>(this)->track(ref);
}

std::pair<TrackRef, std::int32_t> Sequence::find(std::int32_t clipId) const noexcept {
    for (TrackType type : {TrackType::video, TrackType::audio}) {
        const auto& list = tracks(type);
        for (std::size_t t = 0; t < list.size(); ++t) {
            const auto& clips = list[t].clips;
            for (std::size_t i = 0; i < clips.size(); ++i)
                if (clips[i].id == clipId)
                    return {TrackRef{type, std::int32_t(t)}, std::int32_t(i)};
        }
    }
    return {TrackRef{TrackType::video, 0}, -1};
}

Clip* Sequence::clip(std::int32_t clipId) noexcept {
    Clip* found = nullptr;
    forEachClip(*this, [&](Clip& c) {
        if (c.id != clipId)
            return true;
        found = &c;
        return false;
    });
    return found;
}

const Clip* Sequence::clip(std::int32_t clipId) const noexcept {
    return const_cast<Sequence*>(this)->clip(clipId);
}

std::vector<std::int32_t> Sequence::linkedClipIds(std::int32_t clipId) const {
    return sharingClipIds(*this, clipId, &Clip::link);
}

std::vector<std::int32_t> Sequence::groupedClipIds(std::int32_t clipId) const {
    return sharingClipIds(*this, clipId, &Clip::group);
}

const TrackGroup* Sequence::trackGroup(std::int32_t groupId) const noexcept {
    for (const auto& g : trackGroups)
        if (g.id == groupId)
            return &g;
    return nullptr;
}

std::vector<TrackRef> Sequence::groupMates(TrackRef ref) const {
    const Track* t = track(ref);
    if (t == nullptr || t->group == 0 || trackGroup(t->group) == nullptr)
        return {ref};
    std::vector<TrackRef> mates;
    for (TrackType type : {TrackType::video, TrackType::audio}) {
        const auto& list = tracks(type);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].group == t->group)
                mates.push_back(TrackRef{type, std::int32_t(i)});
    }
    return mates;
}

std::int64_t Sequence::duration() const noexcept {
    std::int64_t longest = 0;
    for (const auto* list : {&video, &audio})
        for (const auto& t : *list)
            if (!t.clips.empty())
                longest = std::max(longest, t.clips.back().end());
    return longest;
}

std::int64_t Sequence::secondsToFrame(double seconds) const noexcept {
    return morvel::floorToInt64(seconds * fps + kFrameEpsilon);
}

int Sequence::captionIndexAt(std::int64_t frame) const noexcept {
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (captions[i].start <= frame && frame < captions[i].end)
            return int(i);
    return -1;
}

const Caption* Sequence::captionAt(std::int64_t frame) const noexcept {
    const int i = captionIndexAt(frame);
    return i >= 0 ? &captions[std::size_t(i)] : nullptr;
}

std::int64_t markerLengthWithin(const Sequence& s, std::int64_t frame, std::int64_t length) noexcept {
    const std::int64_t remaining = std::max<std::int64_t>(0, morvel::subtractSaturated(s.duration(), frame));
    return std::clamp<std::int64_t>(length, 0, remaining);
}

}  // namespace ardel
