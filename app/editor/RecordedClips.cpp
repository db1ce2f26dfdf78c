/*
 * Turns one recorded media file into a video clip, an audio clip or both, placed at the same frame
 * and linked to each other.
 */
#include "app/editor/internal/RecordedClips.h"

#include <algorithm>

#include "app/model/edit/LinkEdits.h"
#include "app/model/values/ClipFactory.h"

namespace ardel::timeline {

std::vector<std::int32_t> placeRecording(Sequence& s, const MediaInfo& media, bool hasSound, std::int64_t frame,
                                         std::int32_t videoTrack, std::int32_t audioTrack) {
    // A take shorter than one frame still gets one, so no clip is empty.
    const std::int64_t length = std::max<std::int64_t>(s.secondsToFrame(media.duration), 1);
    std::vector<edit::Placement> placements;
    const auto add = [&](ClipKind kind, TrackType type, std::int32_t index) {
        Clip clip = makeClip(s, kind);
        clip.media = media.id;
        clip.name = media.name;
        clip.start = frame;
        clip.dur = length;
        clip.srcLen = media.duration;
        placements.emplace_back(TrackRef{type, index}, std::move(clip));
    };
    // A negative track index leaves that kind out, as stopVoiceover does with -1 for video.
    if (media.hasVideo && videoTrack >= 0)
        add(ClipKind::video, TrackType::video, videoTrack);
    if (hasSound && audioTrack >= 0)
        add(ClipKind::audio, TrackType::audio, audioTrack);
    // Collected before the move below gives the placements away; link needs the ids afterwards.
    std::vector<std::int32_t> ids;
    for (const auto& placement : placements)
        ids.push_back(placement.second.id);
    edit::overwriteClips(s, std::move(placements));
    edit::link(s, ids);
    return ids;
}

}  // namespace ardel::timeline
