// Placing media on the timeline: the clips for a source range, three-point edits, drops from
// the project panel, and pointing timeline clips at other media.
#include <algorithm>
#include <cmath>

#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/SourceEdits.h"
#include "app/model/values/ClipFactory.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

bool hasPicture(const MediaInfo& item) {
    return item.kind == MediaKind::image || item.hasVideo;
}

// The parts a placement of the item makes: a still is one picture; a movie or sound a picture
// part where it has video and a sound part where it has (or is still decoding) sound.
struct Parts {
    bool video = false;
    bool audio = false;
};

Parts partsOf(MediaPool& pool, const MediaInfo& item, bool noVideo, bool noAudio) {
    if (item.kind == MediaKind::image)
        return {!noVideo, false};
    return {item.hasVideo && !noVideo, (item.hasAudio || pool.audioPending(item.id)) && !noAudio};
}

}  // namespace

std::vector<edit::Placement> Editor::clipsForMedia(std::int32_t mediaId, double in, double out, std::int64_t frame,
                                                   std::int32_t videoTrack, std::int32_t audioTrack, bool noVideo,
                                                   bool noAudio) {
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    if (!item)
        return {};
    // A preview outside any step: the ids are the ones the sequence hands out next, and the
    // live sequence keeps its counter.
    const std::int32_t nextId = sequence.nextId;
    std::vector<edit::Placement> clips =
        clipsFor(sequence, *item, in, out, frame, videoTrack, audioTrack, noVideo, noAudio);
    sequence.nextId = nextId;
    return clips;
}

std::vector<edit::Placement> Editor::clipsFor(Sequence& s, const MediaInfo& item, double in, double out,
                                              std::int64_t frame, std::int32_t videoTrack, std::int32_t audioTrack,
                                              bool noVideo, bool noAudio) {
    std::vector<edit::Placement> clips;
    const Parts parts = partsOf(mediaPool, item, noVideo, noAudio);
    const TrackRef videoRef{TrackType::video, std::max(videoTrack, 0)};
    if (item.kind == MediaKind::image) {
        if (parts.video) {
            Clip still = makeClip(s, ClipKind::video);
            still.media = item.id;
            still.name = item.name;
            still.start = frame;
            still.dur = std::max<std::int64_t>(1, morvel::roundToInt64(stillSeconds * s.fps));
            clips.emplace_back(videoRef, std::move(still));
        }
        return clips;
    }
    const double duration = std::max(item.duration, 0.0);
    if (!(in >= 0.0))
        in = 0.0;
    if (!(out >= 0.0) || out > duration)
        out = duration;
    const std::int64_t length = std::max<std::int64_t>(1, morvel::floorToInt64((out - in) * s.fps + kFrameEpsilon));
    const std::int32_t link = parts.video && parts.audio ? edit::nextLinkId(s) : 0;
    const double speed = interpretedSpeed(item.id);
    const bool interpreted = std::abs(speed - 1.0) > 0.000000001;
    const auto part = [&](ClipKind kind) {
        Clip clip = makeClip(s, kind);
        clip.media = item.id;
        clip.name = item.name;
        clip.start = frame;
        clip.dur = length;
        clip.in = in;
        clip.srcLen = duration;
        clip.link = link;
        if (interpreted) {
            clip.speed = speed;
            clip.dur = std::max<std::int64_t>(1, morvel::roundToInt64(static_cast<double>(length) / speed));
        }
        return clip;
    };
    if (parts.video)
        clips.emplace_back(videoRef, part(ClipKind::video));
    if (parts.audio)
        clips.emplace_back(TrackRef{TrackType::audio, std::max(audioTrack, 0)}, part(ClipKind::audio));
    return clips;
}

std::vector<std::int32_t> Editor::placeMedia(std::int32_t mediaId, double in, double out, std::int64_t frame,
                                             std::int32_t videoTrack, std::int32_t audioTrack, bool overwrite,
                                             bool noVideo, bool noAudio) {
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    if (!item)
        return {};
    if (frame < 0)
        frame = playhead;
    // An empty sequence takes the movie's format (before the step decides anything else), when
    // its markers, captions, In and Out fit at the movie's rate.
    const bool adopt = sequence.duration() == 0 && item->kind == MediaKind::video && item->width >= 1 &&
                       item->fps > 0.0 && edit::rateFits(sequence, item->fps);
    if (videoTrack < 0) {
        videoTrack = sequence.srcV;
        noVideo = noVideo || videoTrack < 0;
    }
    if (audioTrack < 0) {
        audioTrack = sequence.srcA;
        noAudio = noAudio || audioTrack < 0;
    }
    // A locked track takes no part (an existing one: a track the step adds is unlocked).
    const auto locked = [this](TrackType type, std::int32_t index) {
        const Track* t = sequence.track({type, index});
        return t != nullptr && t->locked;
    };
    noVideo = noVideo || locked(TrackType::video, videoTrack);
    noAudio = noAudio || locked(TrackType::audio, audioTrack);
    // Nothing to place (no part left, or a track past those a command may add): no step.
    const Parts parts = partsOf(mediaPool, *item, noVideo, noAudio);
    if ((!parts.video && !parts.audio) || (parts.video && videoTrack >= edit::kMaxTracksPerKind) ||
        (parts.audio && audioTrack >= edit::kMaxTracksPerKind))
        return {};

    const double oldFps = sequence.fps;
    std::vector<std::int32_t> ids;
    edit(overwrite ? "Overwrite" : "Insert", [&](Sequence& s) {
        ids.clear();
        std::int64_t at = frame;
        if (adopt) {
            s.width = item->width;
            s.height = item->height;
            // Markers, captions and the In and Out points keep their times, and so does the frame.
            edit::changeRate(s, item->fps);
            if (oldFps > 0.0)
                at = morvel::roundToInt64(static_cast<double>(frame) * item->fps / oldFps);
        }
        std::vector<edit::Placement> clips = clipsFor(s, *item, in, out, at, videoTrack, audioTrack, noVideo, noAudio);
        for (const auto& [ref, clip] : clips) {
            ids.push_back(clip.id);
            edit::ensureTrack(s, ref.type, ref.index);
        }
        if (overwrite)
            edit::overwriteClips(s, std::move(clips));
        else
            edit::insertClips(s, std::move(clips));
    });
    if (adopt && oldFps > 0.0 && sequence.fps != oldFps)
        setPlayhead(morvel::roundToInt64(static_cast<double>(playhead) * sequence.fps / oldFps));
    select(ids, false);
    return ids;
}

void Editor::sourceToTimeline(bool overwrite, std::int32_t mediaId, std::int64_t frame, std::int32_t videoTrack,
                              std::int32_t audioTrack, bool noVideo, bool noAudio) {
    if (mediaId == 0)
        mediaId = sourceMedia;
    if (mediaId == 0)
        return;
    const auto [in, out] = sourceMarks(mediaId);
    placeMedia(mediaId, in, out, frame, videoTrack, audioTrack, overwrite, noVideo, noAudio);
}

void Editor::dropMedia(std::int32_t itemId, std::int64_t frame, TrackRef track, bool insert) {
    const ItemRange range = itemRange(itemId == 0 ? sourceMedia : itemId);
    const std::optional<MediaInfo> item = mediaPool.info(range.media);
    if (!item)
        return;
    const auto last = [this](TrackType type) { return static_cast<std::int32_t>(sequence.tracks(type).size()) - 1; };
    // The other part goes to the track of the same number, or the last of its kind.
    std::int32_t videoTrack = track.index, audioTrack = track.index;
    bool noVideo = false;
    if (track.isVideo()) {
        audioTrack = std::min(track.index, last(TrackType::audio));
    } else {
        videoTrack = std::min(track.index, last(TrackType::video));
        noVideo = item->kind == MediaKind::audio;
    }
    placeMedia(range.media, range.in, range.out, frame, videoTrack, audioTrack, !insert, noVideo, false);
}

Editor::ItemRange Editor::itemRange(std::int32_t itemId) const {
    if (const std::optional<Subclip> found = subclip(itemId))
        return {found->media, found->in, found->out};
    const auto [in, out] = sourceMarks(itemId);
    return {itemId, in, out};
}

std::optional<Subclip> Editor::subclip(std::int32_t itemId) const {
    if (itemId <= editor::kLastMediaId)
        return std::nullopt;
    for (const Subclip& found : projectItems.subclips)
        if (found.id == itemId)
            return found;
    return std::nullopt;
}

void Editor::replaceClipMedia(std::int32_t clipId, std::int32_t mediaId) {
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    if (!item || sequence.clip(clipId) == nullptr || !hasPicture(*item))
        return;
    replaceLinkedSource("Replace With Clip", clipId, *item, 0.0);
}

void Editor::replaceFromSource() {
    const Clip* target = clipForCommand();
    const std::optional<MediaInfo> item = mediaPool.info(sourceMedia);
    if (target == nullptr || !item)
        return;
    replaceLinkedSource("Replace With Source Clip", target->id, *item, sourceIn >= 0.0 ? sourceIn : sourcePosition);
}

void Editor::replaceLinkedSource(const char* stepName, std::int32_t clipId, const MediaInfo& item, double in) {
    // Picture clips take media with pictures, sound clips media with sound; the rest stay.
    std::vector<std::int32_t> targets;
    for (const std::int32_t id : sequence.linkedClipIds(clipId))
        if (const Clip* clip = sequence.clip(id);
            (clip->kind == ClipKind::video && hasPicture(item)) || (clip->kind == ClipKind::audio && item.hasAudio))
            targets.push_back(id);
    if (targets.empty())
        return;
    edit(stepName, [&](Sequence& s) {
        for (const std::int32_t id : targets)
            edit::replaceSource(s, id, item.id, in, item.duration, item.name);
    });
}

}  // namespace ardel
