// The tools that put media on the timeline and rearrange the clips of the active sequence.
// Every change is one named step through the Editor; each handler resolves its clips and
// tracks before that step, so an unknown id or a malformed track changes nothing.
#include <set>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/LinkEdits.h"
#include "app/model/edit/MoveEdits.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/edit/TrimEdits.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

// The views of the ids that are in the active sequence, in the given order.
Var clipsVar(const Editor& editor, const std::vector<std::int32_t>& ids) {
    Var clips = Var::array();
    for (const std::int32_t id : ids)
        if (const Clip* clip = editor.sequence.clip(id))
            clips.append(clipVar(editor.sequence, *clip, false));
    return Var::object({{"clips", std::move(clips)}});
}

// The argument's ids widened by their links, every one of them a clip of the active sequence.
std::vector<std::int32_t> needLinkedClips(const Editor& editor, const Var& args) {
    // withLinks collects into a sorted set, so an id given twice, or given and also linked,
    // appears once, and the order is by id rather than as in the argument.
    std::vector<std::int32_t> ids = withLinks(editor, argIds(args, "clip_ids"), argBool(args, "include_linked", true));
    for (const std::int32_t id : ids)
        needClip(editor, id);
    return ids;
}

// Each added track is a step holding a copy of the project, so a track far above the last one
// is refused rather than reached one step at a time; so is one the Editor would not place on.
void refuseDistantTrack(const Sequence& sequence, TrackRef ref) {
    // Signed 64-bit arithmetic keeps this right for a kind without tracks: last is then -1, and
    // index 0 counts as one track past it.
    const std::int64_t last = std::int64_t(sequence.tracks(ref.type).size()) - 1;
    if (std::int64_t(ref.index) - last > kMaxTracksAddedByClip)
        throw ToolError(fmt::format("Track {} is more than {} tracks past the last {} track", trackName(ref),
                                    kMaxTracksAddedByClip, ref.isVideo() ? "video" : "audio"));
    // Indices start at 0, so the highest one allowed is kMaxTracksPerKind - 1, which is the track
    // the message names.
    if (ref.index >= edit::kMaxTracksPerKind)
        throw ToolError(fmt::format("Track {} is past the last track a sequence can hold ({})", trackName(ref),
                                    trackName({ref.type, edit::kMaxTracksPerKind - 1})));
}

// Works in two halves: first all arguments are read and checked without touching the project, then
// tracks are added, the media is placed and the resulting steps are joined. A new argument belongs
// in the first half, since a refusal after the tracks are added would come too late to leave the
// project as it was.
ToolResult addClip(Editor& editor, const Var& args) {
    const std::int32_t mediaId = argInt(args, "media_id", 0);
    const std::optional<MediaInfo> media = editor.mediaPool.info(mediaId);
    if (!media)
        throw ToolError(fmt::format("No media with id {}", mediaId));
    const TrackRef video = parseTrack(argStr(args, "video_track", "V1").toStringView());
    const TrackRef audio = parseTrack(argStr(args, "audio_track", "A1").toStringView());
    if (!video.isVideo() || audio.isVideo())
        throw ToolError("video_track must be Vn and audio_track An");
    refuseDistantTrack(editor.sequence, video);
    refuseDistantTrack(editor.sequence, audio);
    // Read before the tracks are added, so that a malformed position changes nothing.
    const String only = argStr(args, "only", "both");
    // -1 stands for a point not given and is handed to placeMedia as it is. It also passes the
    // check below, which compares only against the media's end: for 10 s of media, 9.9 is accepted
    // and 10 refused. A duration of 0 skips that check.
    const double in = argNum(args, "source_in_seconds", -1.0);
    const double out = argNum(args, "source_out_seconds", -1.0);
    // The Editor would place a clip that starts past its media's end; its file would not keep it.
    if (media->duration > 0.0 && in >= media->duration)
        throw ToolError(
            fmt::format("source_in_seconds {} is not before the end of media {} ({} s)", in, mediaId, media->duration));
    const std::int64_t at = argFrame(args, "at", editor.sequence.fps, editor.playhead);
    // Only "insert" turns overwriting off; any other text overwrites.
    const bool overwrite = argStr(args, "mode", "overwrite") != "insert";

    // The tracks it adds and the placing are one step, named as the placing.
    const std::uint64_t mark = editor.historyMark();
    // With one video track and V3 asked for (index 2), this adds two tracks. The size is read
    // again on each turn because addTrack changes it, and refuseDistantTrack has already bounded
    // the number of turns.
    for (const TrackRef ref : {video, audio})
        while (std::size_t(ref.index) >= editor.sequence.tracks(ref.type).size())
            editor.addTrack(ref.type);
    // Any value of only other than "audio" and "video", "both" included, leaves the last two flags
    // false.
    const std::vector<std::int32_t> placed =
        editor.placeMedia(mediaId, in, out, at, video.index, audio.index, overwrite, only == "audio", only == "video");
    editor.joinStepsSince(mark, Editor::JoinedName::last);
    if (placed.empty())
        throw ToolError("Nothing was placed (locked track or empty range?)");
    return ToolResult::json(clipsVar(editor, placed));
}

ToolResult moveClips(Editor& editor, const Var& args) {
    const std::vector<std::int32_t> ids = needLinkedClips(editor, args);
    const std::int32_t trackDelta = argInt(args, "track_delta", 0);
    // Carries the outcome out of the lambda, so that the refusal can be thrown once the edit has
    // returned.
    bool moved = true;
    editor.edit("Move", [&](Sequence& s) {
        // The frames asked for are clamped for the whole group before the move, so the clips may
        // travel less far than delta_frames. The reply shows their state after the move.
        const std::int64_t delta = edit::clampMoveDelta(s, ids, argInt(args, "delta_frames", 0));
        moved = edit::moveClips(s, ids, delta, trackDelta, trackDelta, argBool(args, "overlap_transitions", true));
    });
    if (!moved)
        throw ToolError("Could not move (locked track or below the first track)");
    return ToolResult::json(clipsVar(editor, ids));
}

ToolResult trimClip(Editor& editor, const Var& args) {
    const Clip& clip = needClip(editor, argInt(args, "clip_id", 0));
    // The id is copied because clip refers into the sequence that the edit below changes; after
    // the edit the clip is looked up again by this id.
    const std::int32_t clipId = clip.id;
    // Only "start" selects the start; a missing or different value trims the end.
    const edit::Edge edge = argStr(args, "edge", {}) == "start" ? edit::Edge::start : edit::Edge::end;
    std::vector<std::int32_t> ids{clipId};
    if (argBool(args, "include_linked", true))
        for (const std::int32_t id : editor.sequence.linkedClipIds(clipId)) {
            // A linked clip follows only if its edge lies on the same frame. With video at 0..100
            // and linked audio at 0..120, trimming the start takes both, while trimming the end
            // leaves the audio alone.
            const Clip* other = editor.sequence.clip(id);
            if (id != clipId && other != nullptr &&
                (edge == edit::Edge::start ? other->start == clip.start : other->end() == clip.end()))
                ids.push_back(id);
        }
    const bool ripple = argBool(args, "ripple", false);
    std::int64_t applied = 0;
    editor.edit(ripple ? "Ripple Trim" : "Trim",
                [&](Sequence& s) { applied = edit::trim(s, ids, edge, argInt(args, "delta_frames", 0), ripple); });
    Var view = clipVar(editor.sequence, needClip(editor, clipId), false);
    // Reports what edit::trim returned, so the caller can see when it differs from the
    // delta_frames asked for.
    view.setProperty("applied_delta", applied);
    return ToolResult::json(view);
}

// splitClip takes this snapshot before cutting; whatever id is not in it afterwards belongs to a
// new clip.
std::set<std::int32_t> clipIdsOf(const Sequence& sequence) {
    std::set<std::int32_t> ids;
    for (const auto* tracks : {&sequence.video, &sequence.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                ids.insert(clip.id);
    return ids;
}

// Cuts one named clip, or goes through the playhead when no clip_id is given. Neither call's
// result is used: the new clips are found by comparing the ids before and after, so the snapshot
// must be taken before either cut.
ToolResult splitClip(Editor& editor, const Var& args) {
    const std::int64_t frame = argFrame(args, "at", editor.sequence.fps, editor.playhead);
    const std::set<std::int32_t> before = clipIdsOf(editor.sequence);
    if (hasArg(args, "clip_id")) {
        const Clip& clip = needClip(editor, argInt(args, "clip_id", 0));
        // The frame must lie strictly inside: a clip at 10..20 can be cut at 11 to 19, since a cut
        // at 10 or 20 would leave one part empty.
        if (!(clip.start < frame && frame < clip.end()))
            throw ToolError(
                fmt::format("Frame {} is not inside clip {} ({}..{})", frame, clip.id, clip.start, clip.end()));
        editor.razorAt(clip.id, frame);
    } else {
        // addEdit is given no frame, so the playhead has to be moved first; it stays there after
        // the call.
        editor.setPlayhead(frame);
        editor.addEdit(true);
    }
    // Lists new ids with the video tracks first, then audio. If nothing was cut the list is empty,
    // which is not an error.
    Var added = Var::array();
    for (const auto* tracks : {&editor.sequence.video, &editor.sequence.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                if (!before.contains(clip.id))
                    added.append(clip.id);
    return ToolResult::json(Var::object({{"new_clip_ids", std::move(added)}}));
}

ToolResult deleteClips(Editor& editor, const Var& args) {
    const std::vector<std::int32_t> ids = needLinkedClips(editor, args);
    const bool ripple = argBool(args, "ripple", false);
    editor.edit(ripple ? "Ripple Delete" : "Clear", [&](Sequence& s) { edit::removeClips(s, ids, ripple); });
    // The selection could still hold ids of the clips just removed.
    editor.clearSelection();
    // Counts the widened list: one id with one linked clip reports 2.
    return ToolResult::text(fmt::format("Deleted {} clip(s)", ids.size()));
}

ToolResult closeGap(Editor& editor, const Var& args) {
    const TrackRef ref = parseTrack(argStr(args, "track", {}).toStringView());
    const std::int64_t frame = argFrame(args, "at", editor.sequence.fps, 0);
    const std::optional<edit::FrameRange> gap = edit::gapAt(editor.sequence, ref, frame);
    const String name = trackName(ref);
    if (!gap)
        throw ToolError(fmt::format("No gap on {} at frame {}", name.toStringView(), frame));
    if (editor.sequence.track(ref)->locked)
        throw ToolError(fmt::format("Track {} is locked", name.toStringView()));
    // A refusal inside the change leaves no step behind.
    editor.edit("Ripple Delete Gap", [&](Sequence& s) {
        if (!edit::closeGap(s, ref, gap->start, gap->end))
            throw ToolError(fmt::format("Could not close the gap on {}", name.toStringView()));
    });
    // The gap's end is exclusive, so a gap at 50..80 reports 30 frames.
    return ToolResult::text(fmt::format("Closed {} frame gap on {}", gap->end - gap->start, name.toStringView()));
}

// Both changes share one step, direction first and then speed. An argument that is absent leaves
// its property alone, so speed can be set without touching the direction.
ToolResult setClipSpeed(Editor& editor, const Var& args) {
    const std::vector<std::int32_t> ids = needLinkedClips(editor, args);
    editor.edit("Speed/Duration", [&](Sequence& s) {
        if (hasArg(args, "reverse"))
            edit::setReversed(s, ids, argBool(args, "reverse", false));
        // The argument is a percentage and setSpeed takes a factor: 200 becomes 2.0.
        if (hasArg(args, "speed_percent"))
            edit::setSpeed(s, ids, argNum(args, "speed_percent", 100.0) / 100.0, argBool(args, "ripple", false));
    });
    // clipsVar silently leaves out ids it cannot find, so the clips are looked up again here to
    // turn a missing one into an error.
    for (const std::int32_t id : ids)
        needClip(editor, id);
    return ToolResult::json(clipsVar(editor, ids));
}

ToolResult setClipProperties(Editor& editor, const Var& args) {
    // Takes the ids as given, without widening them by links, so renaming or disabling a clip does
    // not reach its linked partners.
    const std::vector<std::int32_t> ids = argIds(args, "clip_ids");
    for (const std::int32_t id : ids)
        needClip(editor, id);
    editor.edit("Clip Properties", [&](Sequence& s) {
        for (const std::int32_t id : ids) {
            // Needs no null test, as every id was looked up before the edit began.
            Clip& clip = *s.clip(id);
            if (hasArg(args, "name"))
                clip.name = argStr(args, "name", {});
            if (hasArg(args, "enabled"))
                clip.enabled = argBool(args, "enabled", true);
        }
        // Stands outside the loop because linking works on the whole list at once. Without the
        // argument, existing links stay as they are.
        if (hasArg(args, "link")) {
            if (argBool(args, "link", false))
                edit::link(s, ids);
            else
                edit::unlink(s, ids);
        }
    });
    return ToolResult::json(clipsVar(editor, ids));
}

// Ties each published name to its handler. Names are compared exactly, so an entry must be spelled
// as in the catalogue.
constexpr NamedTool kTools[] = {
    {"add_clip", addClip},
    {"move_clips", moveClips},
    {"trim_clip", trimClip},
    {"split_clip", splitClip},
    {"delete_clips", deleteClips},
    {"close_gap", closeGap},
    {"set_clip_speed", setClipSpeed},
    {"set_clip_properties", setClipProperties},
};

}  // namespace

// Gives an empty handler for a name that is not in the table.
ToolHandler clipToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kTools, name, editor);
}

}  // namespace ardel::mcp
