#include "app/model/EditLists.h"

#include <algorithm>
#include <map>

namespace ardel::edit::detail {

std::vector<ListedClip> locateDistinct(const Sequence& s, const std::vector<std::int32_t>& ids) {
    const auto places = locateClips(s, ids, Repeats::sameClip);
    const auto distinct = sortedIds(ids);
    std::vector<bool> seen(distinct.size(), false);
    std::vector<ListedClip> listed;
    listed.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto k = std::size_t(std::lower_bound(distinct.begin(), distinct.end(), ids[i]) - distinct.begin());
        if (!places[i] || seen[k])
            continue;
        seen[k] = true;
        listed.push_back(ListedClip{ids[i], *places[i]});
    }
    return listed;
}

std::vector<std::int32_t> sortedIds(std::vector<std::int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<std::int32_t> sortedIds(const std::vector<ListedClip>& clips) {
    std::vector<std::int32_t> ids;
    ids.reserve(clips.size());
    for (const auto& c : clips)
        ids.push_back(c.id);
    return sortedIds(std::move(ids));
}

int indexOnTrack(const Track& track, std::int32_t clipId) noexcept {
    for (std::size_t i = 0; i < track.clips.size(); ++i)
        if (track.clips[i].id == clipId)
            return int(i);
    return -1;
}

std::vector<Clip> takeClips(Sequence& s, const std::vector<ClipLocation>& places) {
    // (type, track) -> (clip index, position in `places`), so each track is compacted once.
    std::map<std::pair<int, std::int32_t>, std::vector<std::pair<std::size_t, std::size_t>>> byTrack;
    for (std::size_t p = 0; p < places.size(); ++p)
        byTrack[{places[p].ref.isVideo() ? 0 : 1, places[p].ref.index}].emplace_back(places[p].index, p);
    std::vector<Clip> taken(places.size());
    for (auto& [key, indexes] : byTrack) {
        auto& clips = s.tracks(key.first == 0 ? TrackType::video : TrackType::audio)[std::size_t(key.second)].clips;
        std::sort(indexes.begin(), indexes.end());
        std::size_t write = 0, next = 0;
        for (std::size_t read = 0; read < clips.size(); ++read) {
            if (next < indexes.size() && indexes[next].first == read) {
                taken[indexes[next++].second] = std::move(clips[read]);
                continue;
            }
            if (write != read)
                clips[write] = std::move(clips[read]);
            ++write;
        }
        clips.resize(write);
    }
    return taken;
}

}  // namespace ardel::edit::detail
