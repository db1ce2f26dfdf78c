#include "app/model/edit/NestEdits.h"

#include <algorithm>
#include <limits>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/edit/internal/EditLists.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "app/model/values/ClipFactory.h"
#include "framework/core/Saturating.h"

namespace ardel::edit {

using namespace detail;

std::int32_t nestClips(Sequence& s, const std::vector<std::int32_t>& ids, Sequence& nested) {
    const auto listed = locateDistinct(s, ids);
    if (listed.empty())
        return 0;
    std::int64_t from = std::numeric_limits<std::int64_t>::max(), to = std::numeric_limits<std::int64_t>::min();
    std::vector<ClipLocation> places;
    for (const auto& c : listed) {
        const Clip& clip = s.track(c.where.ref)->clips[c.where.index];
        from = std::min(from, clip.start);
        to = std::max(to, clip.end());
        places.push_back(c.where);
    }

    nested.width = s.width;
    nested.height = s.height;
    nested.fps = s.fps;
    nested.audioRate = s.audioRate;
    nested.video.clear();
    nested.audio.clear();
    nested.markers.clear();
    // Raised before the tracks are added, so that no track takes the id of a clip moved in.
    nested.nextId = std::max(nested.nextId, s.nextId);
    for (TrackType type : {TrackType::video, TrackType::audio})
        while (nested.tracks(type).size() < s.tracks(type).size())
            addTrack(nested, type);

    auto clips = takeClips(s, places);
    std::int32_t lowest[2] = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const TrackRef ref = places[i].ref;
        auto& low = lowest[ref.isVideo() ? 0 : 1];
        low = std::min(low, ref.index);
        clips[i].start -= from;
        putClip(nested, ref, std::move(clips[i]));
    }

    const bool both =
        lowest[0] != std::numeric_limits<std::int32_t>::max() && lowest[1] != std::numeric_limits<std::int32_t>::max();
    const std::int32_t link = both ? freshLinkId(s) : 0;
    std::int32_t made[2] = {0, 0};
    for (TrackType type : {TrackType::video, TrackType::audio}) {
        const int k = type == TrackType::video ? 0 : 1;
        if (lowest[k] == std::numeric_limits<std::int32_t>::max())
            continue;
        Clip nest = makeClip(s, ClipKind::nest);
        nest.sequence = nested.id;
        nest.name = nested.name;
        nest.start = from;
        nest.dur = to - from;
        nest.in = 0.0;
        nest.srcLen = morvel::clampToFinite(double(nest.dur) / s.fps);
        nest.link = link;
        if (type == TrackType::audio)
            nest.effects = {Effect::make(EffectType::volume)};
        made[k] = nest.id;
        const TrackRef ref{type, lowest[k]};
        clearRange(s, ref, from, to);
        putClip(s, ref, std::move(nest));
    }
    return made[0] != 0 ? made[0] : made[1];
}

}  // namespace ardel::edit
