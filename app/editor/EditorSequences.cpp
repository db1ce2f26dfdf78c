/*
 * Keeps the project's sequences: the active one sits in `sequence`, the others in `sequences`, and
 * openSequence exchanges them by moving. Additions, renames and deletions run inside edit() under
 * a label, and the listeners are told afterwards; switching the active sequence does not go
 * through edit(). Nested and multicam sequences are placed as nest clips that name another
 * sequence by id, so deletion first looks for hosts that still hold such a clip. A multicam
 * sequence has one video track per angle, and the angle number of a nest clip counts those tracks
 * from 0.
 */
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/NestEdits.h"
#include "app/model/edit/Nesting.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/values/ClipFactory.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

Editor::SequenceInfo infoOf(const Sequence& s, bool active) {
    return {s.id, s.name, active, s.multicam, s.duration(), s.width, s.height, s.fps};
}

morvel::String numberedName(const char* pattern, std::int32_t id) {
    return fmt::format(fmt::runtime(tr(pattern)), id);
}

// Looks at the host's own clips only, picture and sound alike. A nest two levels down is found
// when the sequence in between is the host.
bool nestsSequence(const Sequence& host, std::int32_t id) {
    for (const auto* tracks : {&host.video, &host.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                if (clip.kind == ClipKind::nest && clip.sequence == id)
                    return true;
    return false;
}

}  // namespace

std::vector<Editor::SequenceInfo> Editor::sequenceList() const {
    std::vector<SequenceInfo> list;
    list.reserve(sequences.size() + 1);
    list.push_back(infoOf(sequence, true));
    for (const Sequence& other : sequences)
        list.push_back(infoOf(other, false));
    // The active sequence was listed first, and openSequence changes the order of the others, so
    // sorting by id keeps the list steady: with 2 active and 3, 1 stored, the result is 1, 2, 3.
    std::stable_sort(list.begin(), list.end(),
                     [](const SequenceInfo& a, const SequenceInfo& b) { return a.id < b.id; });
    return list;
}

// The pointer leads to the active member or into the vector, so opening, adding or removing a
// sequence can leave it naming another sequence or dangling. An unknown id gives null.
const Sequence* Editor::findSequence(std::int32_t id) const {
    if (sequence.id == id)
        return &sequence;
    const auto found = std::find_if(sequences.begin(), sequences.end(), [id](const Sequence& s) { return s.id == id; });
    return found != sequences.end() ? &*found : nullptr;
}

// Frame size, frame rate and audio rate come from the active sequence, the rest from makeDefault.
// The edit must come before openSequence, which finds the new one by searching the vector.
std::int32_t Editor::newSequence() {
    Sequence created = Sequence::makeDefault();
    created.id = nextSequenceId++;
    created.name = numberedName("Sequence {:02}", created.id);
    created.width = sequence.width;
    created.height = sequence.height;
    created.fps = sequence.fps;
    created.audioRate = sequence.audioRate;
    edit("New Sequence", [&](Sequence&) { sequences.push_back(created); });
    notify(&Listener::sequencesChanged);
    openSequence(created.id);
    return created.id;
}

void Editor::renameSequence(std::int32_t id, const morvel::String& name) {
    if (name.isEmpty())
        return;
    // The active sequence is not in the vector, so both places are checked for the id.
    edit("Rename Sequence", [&](Sequence& active) {
        if (active.id == id)
            active.name = name;
        for (Sequence& other : sequences)
            if (other.id == id)
                other.name = name;
    });
    notify(&Listener::sequencesChanged);
}

// Returns an empty string once the sequence is gone, or a translated message for the user when it
// was refused and nothing changed.
morvel::String Editor::deleteSequence(std::int32_t id) {
    if (id == sequence.id)
        return tr("The active sequence cannot be deleted (open another sequence first)");
    for (const auto& [hostId, host] : *library())
        if (nestsSequence(host, id))
            return fmt::format(fmt::runtime(tr("{} uses this sequence")), host.name.toStringView());
    edit("Delete Sequence",
         [&](Sequence&) { std::erase_if(sequences, [id](const Sequence& s) { return s.id == id; }); });
    notify(&Listener::sequencesChanged);
    return {};
}

void Editor::openSequence(std::int32_t id) {
    const auto chosen =
        std::find_if(sequences.begin(), sequences.end(), [id](const Sequence& s) { return s.id == id; });
    if (id == sequence.id || chosen == sequences.end())
        return;
    // Playback and a running gesture belong to the old sequence, so they end before it is moved
    // away.
    stopPlayback();
    endGesture();
    // The chosen one is moved out and erased before the old one is appended, because push_back may
    // reallocate and invalidate the iterator. With 1 active and 2, 3 stored, opening 2 leaves 3, 1
    // stored.
    Sequence opened = std::move(*chosen);
    sequences.erase(chosen);
    sequences.push_back(std::move(sequence));
    sequence = std::move(opened);
    // Ids are counted per sequence: nothing chosen in the old one may name a part of the new.
    selection.clear();
    selectedGap.reset();
    selectedTransition.reset();
    selectedCaption = -1;
    exitTrimMode();
    playhead = 0;
    engine.setPosition(0.0);
    sequenceDidChange(true);
    notify(&Listener::sequencesChanged);
    notify(&Listener::selectionChanged);
    notify(&Listener::playheadMoved);
    if (onZoomToFit)
        onZoomToFit();
}

void Editor::nestSelection() {
    const std::vector<std::int32_t> ids = selectedWithLinks();
    if (ids.empty())
        return;
    Sequence nested = Sequence::makeDefault();
    nested.id = nextSequenceId++;
    nested.name = numberedName("Nested Sequence {:02}", nested.id);
    std::int32_t nestId = 0;
    edit("Nest", [&](Sequence& active) {
        // Works on a copy, so the prepared sequence stays empty however often this function is
        // run; nestClips fills the copy and returns the id of the clip that is selected
        // afterwards.
        Sequence inner = nested;
        nestId = edit::nestClips(active, ids, inner);
        sequences.push_back(std::move(inner));
    });
    select({nestId}, false);
    notify(&Listener::sequencesChanged);
}

// A negative frame means the playhead and a negative track index means the sequence's source track
// for that kind. Unknown ids, a sequence without a frame rate and whatever canNest refuses leave
// everything unchanged.
void Editor::insertSequence(std::int32_t id, std::int64_t frame, TrackRef target, bool insert) {
    const Sequence* inner = findSequence(id);
    if (inner == nullptr || inner->fps <= 0.0 || !canNest(*library(), sequence.id, id))
        return;
    if (frame < 0)
        frame = playhead;
    if (target.index < 0)
        target.index = std::max(0, target.isVideo() ? sequence.srcV : sequence.srcA);
    if (target.index >= edit::kMaxTracksPerKind)
        return;
    // The length is carried over in seconds, not frames: 300 frames at 30 fps are 10 s, which
    // makes 250 frames in a 25 fps host. Even an empty sequence gets one frame.
    const double seconds = static_cast<double>(inner->duration()) / inner->fps;
    const std::int64_t length = std::max<std::int64_t>(1, morvel::roundToInt64(seconds * sequence.fps));
    bool sound = false;
    for (const Track& track : inner->audio)
        sound = sound || !track.clips.empty();
    const std::int32_t videoTrack = target.isVideo() ? target.index : 0;
    const std::int32_t audioTarget = target.index;
    // Copied out here so that the edit does not reach through `inner` while sequences are being
    // changed.
    const morvel::String name = inner->name;
    const bool multicam = inner->multicam;

    std::vector<std::int32_t> placed;
    edit(insert ? "Insert Sequence" : "Overwrite Sequence", [&](Sequence& s) {
        placed.clear();
        std::int32_t audioTrack = audioTarget;
        // A video target gives the sound the same track number, held to the tracks that exist:
        // index 2 with two audio tracks becomes index 1. An audio target keeps its own index, and
        // the picture then goes to video track 0.
        if (target.isVideo() && audioTrack >= static_cast<std::int32_t>(s.audio.size()))
            audioTrack = static_cast<std::int32_t>(s.audio.size()) - 1;
        edit::ensureTrack(s, TrackType::video, videoTrack);
        if (sound)
            edit::ensureTrack(s, TrackType::audio, audioTrack);
        const std::int32_t link = sound ? edit::nextLinkId(s) : 0;
        const auto nestClip = [&](ClipKind made) {
            Clip clip = makeClip(s, made);
            // The argument only chooses what makeClip starts from; the picture and the sound both
            // end up as nests of the same sequence, joined by one link id.
            clip.kind = ClipKind::nest;
            clip.sequence = id;
            clip.name = name;
            clip.start = frame;
            clip.dur = length;
            clip.srcLen = seconds;
            clip.link = link;
            return clip;
        };
        std::vector<edit::Placement> clips;
        Clip picture = nestClip(ClipKind::nest);
        // An angle of 0 or more is what marks a clip as switchable for multicamClipAtPlayhead; -1
        // marks a plain nest.
        picture.angle = multicam ? 0 : -1;
        clips.emplace_back(TrackRef{TrackType::video, videoTrack}, picture);
        if (sound)
            clips.emplace_back(TrackRef{TrackType::audio, audioTrack}, nestClip(ClipKind::audio));
        // The ids are noted before the clips are moved into the insert or overwrite.
        for (const auto& [ref, clip] : clips)
            placed.push_back(clip.id);
        if (insert)
            edit::insertClips(s, std::move(clips));
        else
            edit::overwriteClips(s, std::move(clips));
    });
    select(placed, false);
}

// Items that are unknown or not video are passed over, and the rest become angles in the order
// given. Returns 0 without using up an id when no angle is left or there are more than the track
// limit. The new sequence is not opened.
std::int32_t Editor::createMulticam(const std::vector<std::int32_t>& mediaIds) {
    std::vector<MediaInfo> angles;
    for (const std::int32_t id : mediaIds)
        if (std::optional<MediaInfo> item = mediaPool.info(id); item && item->kind == MediaKind::video)
            angles.push_back(std::move(*item));
    if (angles.empty() || static_cast<int>(angles.size()) > edit::kMaxTracksPerKind)
        return 0;
    Sequence multi = Sequence::makeDefault();
    multi.id = nextSequenceId++;
    multi.multicam = true;
    multi.name = numberedName("Multicam {:02}", multi.id);
    multi.width = angles.front().width;
    multi.height = angles.front().height;
    multi.fps = angles.front().fps > 0.0 ? angles.front().fps : sequence.fps;
    const auto count = static_cast<std::int32_t>(angles.size());
    edit::ensureTrack(multi, TrackType::video, count - 1);
    // Surplus default tracks go, from the last one down, so that the number of video tracks equals
    // the number of angles; switchAngle takes that number as its range.
    while (static_cast<std::int32_t>(multi.video.size()) > count)
        edit::removeTrack(multi, TrackRef{TrackType::video, static_cast<std::int32_t>(multi.video.size()) - 1});
    for (std::int32_t angle = 0; angle < count; ++angle) {
        const MediaInfo& item = angles[static_cast<std::size_t>(angle)];
        const auto clipOf = [&](ClipKind kind) {
            Clip clip = makeClip(multi, kind);
            clip.media = item.id;
            clip.name = item.name;
            // Rounded down so that the clip does not run past its media: 4.99 s at 25 fps is
            // 124.75, so 124 frames. The epsilon saves a frame when a whole product lands just
            // below its integer.
            clip.dur = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(std::floor(item.duration * multi.fps + kFrameEpsilon)));
            clip.srcLen = item.duration;
            return clip;
        };
        std::vector<edit::Placement> clips{{TrackRef{TrackType::video, angle}, clipOf(ClipKind::video)}};
        // Only the first angle brings sound, so the angles are not heard on top of each other.
        if (angle == 0 && item.hasAudio)
            clips.emplace_back(TrackRef{TrackType::audio, 0}, clipOf(ClipKind::audio));
        edit::overwriteClips(multi, std::move(clips));
    }
    edit("Create Multi-Camera Source Sequence", [&](Sequence&) { sequences.push_back(multi); });
    notify(&Listener::sequencesChanged);
    return multi.id;
}

// Searches from the top track down and passes over other clips, so a title above the multicam clip
// does not hide it.
const Clip* Editor::multicamClipAtPlayhead() const {
    for (auto track = sequence.video.rbegin(); track != sequence.video.rend(); ++track)
        if (const Clip* clip = track->clipAt(playhead);
            clip != nullptr && clip->kind == ClipKind::nest && clip->angle >= 0)
            return clip;
    return nullptr;
}

bool Editor::switchAngle(int angle) {
    const Clip* clip = multicamClipAtPlayhead();
    if (clip == nullptr)
        return false;
    const Sequence* nested = findSequence(clip->sequence);
    if (nested == nullptr || angle < 0 || angle >= static_cast<int>(nested->video.size()) || angle == clip->angle)
        return false;
    // While playing, a switch is a live cut from the playhead on; when stopped it changes the
    // whole clip. At the clip's first frame there is nothing to its left to keep, so no cut is
    // made.
    const bool cut = engine.isPlaying() && playhead > clip->start;
    const std::int32_t clipId = clip->id;
    const std::int64_t at = playhead;
    edit(fmt::format("Multi-Camera Angle {}", angle + 1), [&](Sequence& s) {
        std::int32_t target = clipId;
        // Playing at frame 120 of a clip from 100 to 200, the part before 120 keeps its angle and
        // the part after it takes the new one. If the split gives 0, the whole clip is switched.
        if (cut)
            if (const std::int32_t right = edit::splitClip(s, clipId, at); right != 0)
                target = right;
        if (Clip* switched = s.clip(target))
            switched->angle = angle;
    });
    return true;
}

}  // namespace ardel
