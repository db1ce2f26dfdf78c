#include "app/model/edit/TrackEdits.h"

#include <algorithm>

#include <fmt/format.h>

namespace ardel::edit {

namespace {

const char* letterOf(TrackType type) noexcept {
    return type == TrackType::video ? "V" : "A";
}

}  // namespace

void addTrack(Sequence& s, TrackType type) {
    const TrackType listType = type == TrackType::video ? TrackType::video : TrackType::audio;
    auto& list = s.tracks(listType);
    Track track;
    track.id = ardel::detail::takeId(s);
    track.type = listType;
    track.name = fmt::format("{}{}", letterOf(listType), list.size() + 1);
    track.targeted = true;
    track.syncLock = true;
    list.push_back(std::move(track));
}

void removeTrack(Sequence& s, TrackRef ref) {
    auto& list = s.tracks(ref.type);
    if (ref.index < 0 || std::size_t(ref.index) >= list.size() || list.size() == 1)
        return;
    list.erase(list.begin() + ref.index);
    // The source patch follows its track: off when it was the one removed, down by one past it.
    std::int32_t& patch = ref.isVideo() ? s.srcV : s.srcA;
    if (patch == ref.index)
        patch = -1;
    else if (patch > ref.index)
        --patch;
    const char* letter = letterOf(ref.isVideo() ? TrackType::video : TrackType::audio);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (isDefaultTrackName(list[i].name))
            list[i].name = fmt::format("{}{}", letter, i + 1);
}

bool isDefaultTrackName(std::string_view name) noexcept {
    return name.size() >= 2 && (name.front() == 'V' || name.front() == 'A') &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace ardel::edit
