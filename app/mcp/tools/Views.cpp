// The JSON views through which agents see the project: keys in published order, optional keys
// left out (never null) when they do not apply.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/model/values/Timecode.h"
#include "framework/core/JSONStream.h"
#include "framework/core/NodeBlocks.h"
#include "framework/core/Saturating.h"
#include "framework/system/Time.h"

namespace ardel::mcp {

namespace {

using morvel::Var;

// A speed factor this close to 1 shows no "speed_percent".
constexpr double kNormalSpeedTolerance = 0.000000001;

// Seconds reached by adding frames carry a last-bit error (1.9999999999999998 for 2 s); a time
// that close to a frame of the sequence shows that frame's time.
double onFrameIfClose(double seconds, double fps) {
    // Written as a negation so that a NaN rate is caught along with zero and negative ones, before
    // the division below.
    if (!(fps > 0.0) || !std::isfinite(seconds))
        return seconds;
    // The time is rounded to the nearest frame and turned back into seconds. At 25 fps
    // 1.9999999999999998 becomes frame 50 and then exactly 2, while 2.01 also rounds to frame 50
    // but lies 0.01 away and is returned unchanged.
    const double frame = std::round(seconds * fps);
    const double exact = frame / fps;
    // The tolerance is absolute up to one second and grows with the time beyond that, as the
    // rounding error of a double does.
    return std::abs(seconds - exact) <= 1e-12 * std::max(1.0, std::abs(seconds)) ? exact : seconds;
}

// Every view object is built in its published key order with each key once, so it takes its
// pairs without the duplicate-key scan, in an object sized for them up front.
Var objectOf(size_t pairs) {
    return Var::objectWithCapacity(pairs);
}

// An empty array with room for what it will hold, so that filling it allocates once.
Var arrayOf(size_t elements) {
    Var v = Var::array();
    v.getArray()->reserve(elements);
    return v;
}

// Declared early because trackVar calls it, while its definition stands further down, after
// effectVar's users and the public views.
Var clipOnTrackVar(const Sequence& sequence, const Clip& clip, TrackRef track, bool includeEffects);

// Values other than 0 and 2 show as "center", including ones outside the expected range.
std::string_view alignName(std::int32_t align) {
    if (align == 0)
        return "left";
    return align == 2 ? "right" : "center";
}

// Rectangle shares the final return with values the switch does not list.
std::string_view shapeName(ShapeType type) {
    switch (type) {
        case ShapeType::ellipse:
            return "ellipse";
        case ShapeType::roundedRectangle:
            return "rounded_rectangle";
        case ShapeType::rectangle:
            break;
    }
    return "rectangle";
}

// Called for transitions that clipOnTrackVar has found to exist, so the type "none" does not reach
// this view from there.
Var transitionVar(const Transition& transition) {
    Var v = objectOf(2);
    v.appendProperty("type", transitionName(transition.type));
    v.appendProperty("duration", transition.dur);
    return v;
}

// The number passed to objectOf counts the pairs appended below it, here and in the other views; a
// new key should raise it too, or the object may have to grow.
Var textStyleVar(const TextStyle& text) {
    Var v = objectOf(7);
    v.appendProperty("text", text.text);
    v.appendProperty("font", text.font);
    v.appendProperty("font_size", text.size);
    v.appendProperty("colour", colourText(text.colour));
    v.appendProperty("bold", text.bold);
    v.appendProperty("italic", text.italic);
    v.appendProperty("align", alignName(text.align));
    return v;
}

Var shapeStyleVar(const ShapeStyle& shape) {
    Var v = objectOf(8);
    v.appendProperty("type", shapeName(shape.type));
    v.appendProperty("width", shape.w);
    v.appendProperty("height", shape.h);
    v.appendProperty("corner", shape.corner);
    v.appendProperty("filled", shape.filled);
    v.appendProperty("fill", colourText(shape.fill));
    v.appendProperty("stroke_width", shape.stroke);
    v.appendProperty("stroke_colour", colourText(shape.strokeColour));
    return v;
}

// A stored parameter value shown by its definition: a colour as colour text, a choice by its
// name (or the index when it names none), anything else as the number.
Var paramValueVar(const ParamDef& def, double value) {
    // Parameters are stored as doubles. Converting one outside the 32-bit range with a plain cast
    // would be undefined, hence the saturating conversion. Colour is tested first, so a definition
    // marked both ways shows as a colour.
    if (def.colour)
        return colourText(morvel::convertSaturating<std::uint32_t>(value));
    if (def.isChoice()) {
        // The stored number is rounded to a whole index first, so 0.9999 still names choice 1.
        const std::int64_t index = morvel::roundToInt64(value);
        // The index-th "|"-separated name, found without splitting the whole text.
        std::string_view rest = def.choices;
        // For "A|B|C" and index 1, the first pass drops "A|" and the second returns "B". A
        // negative index never enters the loop, and index 3 runs out of bars at "C"; both fall
        // through to the number.
        for (std::int64_t i = 0; index >= 0; ++i) {
            const size_t bar = rest.find('|');
            // Tested before the missing-bar check so that the last name is found: with no bar
            // left, substr(0, npos) returns the remaining text.
            if (i == index)
                return rest.substr(0, bar);
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
        // The index goes out as text, so a choice parameter's value is a string in either case.
        return morvel::String(std::to_string(index));
    }
    return value;
}

Var sequenceSummaryVar(const Editor::SequenceInfo& info) {
    Var v = objectOf(8);
    v.appendProperty("id", info.id);
    v.appendProperty("name", info.name);
    v.appendProperty("active", info.active);
    v.appendProperty("multicam", info.multicam);
    v.appendProperty("duration", info.duration);
    v.appendProperty("width", info.width);
    v.appendProperty("height", info.height);
    v.appendProperty("fps", info.fps);
    return v;
}

// Where a view goes: into its value, into a text as well (each element written right after it is
// made, while its tree is still in the cache: a second walk over a large view would find it in
// memory), or into the text alone (each element let go once written).
struct ViewOutput {
    // Not owned. Null means the view is built as a value and nothing is written.
    morvel::JSONStream* text = nullptr;
    // False makes sense just with a text stream, since the elements would otherwise be made for
    // nothing.
    bool keep = true;
};

// Fills the empty array under `key` in `object` with make(0) ... make(count - 1), or with none of
// them when the output does not keep them. Given a text stream, it writes the whole object too
// (make writes each element).
template <typename Make>
void fillWhileWriting(Var& object, std::string_view key, size_t count, ViewOutput output, Make&& make) {
    // The key must already be in the object and hold an array, as the result of find is used
    // unchecked. The reference has to stay valid through the fill, so make must not add keys to
    // this object.
    Var& array = *object.getObject()->find(key);
    morvel::JSONStream* const text = output.text;
    // Without a stream the elements are appended whatever output.keep says.
    if (text == nullptr) {
        for (size_t i = 0; i < count; ++i)
            array.append(make(i));
        return;
    }
    // Pairs are written in the object's own order, so text and value agree on key order. Keys
    // appended after this call would be missing from the text, so callers add the others first.
    text->beginObject();
    for (const Var::Object::Pair& pair : *object.getObject()) {
        text->key(pair.key.toStringView());
        // The array's pair is recognised by its address; the other values are complete and are
        // written whole.
        if (&pair.value != &array) {
            text->value(pair.value);
            continue;
        }
        // make writes its element between these two calls. One that wrote nothing would leave the
        // element out of the text, and one that wrote twice would put it there twice.
        text->beginArray();
        for (size_t i = 0; i < count; ++i) {
            // When elements are not kept, this one is destroyed at the end of the pass, so the
            // elements' trees do not pile up.
            Var element = make(i);
            if (output.keep)
                array.append(std::move(element));
        }
        text->endArray();
    }
    text->endObject();
}

// Builds one track and, given a stream, writes it. When the output keeps nothing, the returned
// object has an empty "clips" and the text alone is complete.
Var trackVar(const Sequence& sequence, const Track& track, TrackRef ref, bool includeEffects, ViewOutput output) {
    // Three more pairs for an audio track and one for a named track: an unnamed video track has 4,
    // a named audio track 8.
    Var v = objectOf(4 + 3 * !ref.isVideo() + !track.name.isEmpty());
    v.appendProperty("track", trackName(ref));
    v.appendProperty("muted", track.muted);
    v.appendProperty("locked", track.locked);
    // The array goes in empty to hold its place in the key order. It is filled last, because
    // fillWhileWriting writes the whole object and needs the later keys present.
    v.appendProperty("clips", arrayOf(output.keep ? track.clips.size() : 0));
    if (!ref.isVideo()) {
        v.appendProperty("solo", track.solo);
        v.appendProperty("volume_db", track.volume);
        v.appendProperty("pan", track.pan);
    }
    if (!track.name.isEmpty())
        v.appendProperty("name", track.name);
    fillWhileWriting(v, "clips", track.clips.size(), output, [&](size_t i) {
        // The track is known here and passed along, which spares the search by id that clipVar
        // makes for each clip.
        Var clip = clipOnTrackVar(sequence, track.clips[i], ref, includeEffects);
        if (output.text != nullptr)
            output.text->value(clip);
        return clip;
    });
    return v;
}

}  // namespace

// The role's name as the views show it. A clip without a role leaves its "audio_type" key out, so
// "none" does not appear there.
std::string_view roleKey(AudioRole role) {
    switch (role) {
        case AudioRole::dialogue:
            return "dialogue";
        case AudioRole::music:
            return "music";
        case AudioRole::sfx:
            return "sfx";
        case AudioRole::ambience:
            return "ambience";
        case AudioRole::none:
            break;
    }
    return "none";
}

namespace {

// The autosaves a crashed session left, newest first: the file (open_project restores or
// discards it), the project it was made for (empty while untitled) and when it was written.
Var recoveriesVar(const std::vector<Editor::Recovery>& recoveries) {
    // The largest number of seconds that can be multiplied by 1000 without overflowing 64 bits:
    // 9223372036854775.
    constexpr std::int64_t kLatestSecond = std::numeric_limits<std::int64_t>::max() / 1000;
    Var list = Var::array();
    for (const Editor::Recovery& recovery : recoveries) {
        Var entry = objectOf(3);
        entry.appendProperty("path", recovery.file.getFullPathName());
        entry.appendProperty("project_file", recovery.projectPath);
        // A negative time is shown as the epoch and a huge one as the latest second, so the
        // conversion to milliseconds below stays in range.
        const std::int64_t seconds = std::clamp<std::int64_t>(recovery.savedAt, 0, kLatestSecond);
        entry.appendProperty("saved_at", morvel::Time(seconds * 1000).toISO8601(false, false));
        list.append(std::move(entry));
    }
    return list;
}

}  // namespace

// Gathers the state of the project and the editor in one object: a summary of each sequence, more
// on the active one, and the transport, selection and history. Clips are left to the timeline
// view.
Var projectVar(Editor& editor) {
    const Sequence& sequence = editor.sequence;
    Var sequences = Var::array();
    for (const Editor::SequenceInfo& info : editor.sequenceList())
        sequences.append(sequenceSummaryVar(info));
    // Unlike its entry in "sequences", the active sequence also shows its track counts.
    Var active = objectOf(8);
    active.appendProperty("id", sequence.id);
    active.appendProperty("name", sequence.name);
    active.appendProperty("width", sequence.width);
    active.appendProperty("height", sequence.height);
    active.appendProperty("fps", sequence.fps);
    active.appendProperty("duration", sequence.duration());
    active.appendProperty("video_tracks", std::int64_t(sequence.video.size()));
    active.appendProperty("audio_tracks", std::int64_t(sequence.audio.size()));
    Var selected = Var::array();
    for (const std::int32_t id : editor.selection)
        selected.append(id);

    // Twelve pairs are always there; the comparisons add one each when true. With In and Out set
    // and no recoveries offered, room is made for 14.
    Var v = objectOf(12 + (sequence.in >= 0) + (sequence.out >= 0) + !editor.offeredRecoveries.empty());
    v.appendProperty("project_file", editor.projectPath.getFullPathName());
    v.appendProperty("unsaved_changes", editor.modified);
    v.appendProperty("sequences", std::move(sequences));
    v.appendProperty("active_sequence", std::move(active));
    v.appendProperty("playhead", editor.playhead);
    v.appendProperty("playhead_timecode", timecode(editor.playhead, sequence.fps));
    v.appendProperty("playing", editor.engine.isPlaying());
    v.appendProperty("selected_clip_ids", std::move(selected));
    v.appendProperty("media_count", std::int64_t(editor.mediaPool.all().size()));
    v.appendProperty("can_undo", !editor.undoStack.empty());
    v.appendProperty("can_redo", !editor.redoStack.empty());
    // Which compositor renders the frames: the GPU one only on a GPU that counts as one.
    v.appendProperty("compositor", editor.gpuRendering ? "GPU" : "CPU");
    // Frame 0 is a valid In point, so the test is for a negative value and not for zero.
    if (sequence.in >= 0)
        v.appendProperty("in_point", sequence.in);
    if (sequence.out >= 0)
        v.appendProperty("out_point", sequence.out);
    if (!editor.offeredRecoveries.empty())
        v.appendProperty("recoveries", recoveriesVar(editor.offeredRecoveries));
    return v;
}

Var mediaVar(const MediaInfo& media) {
    // The width decides for both dimensions, hence the factor 2. A video with a size, a rate and a
    // codec but no transfer has 8 + 2 + 1 + 1 = 12 pairs.
    Var v =
        objectOf(8 + 2 * (media.width > 0) + (media.fps > 0.0) + !media.codec.isEmpty() + !media.transfer.isEmpty());
    v.appendProperty("id", media.id);
    v.appendProperty("name", media.name);
    // A kind that is neither video nor audio shows as "image".
    v.appendProperty("kind", media.kind == MediaKind::video   ? "video"
                             : media.kind == MediaKind::audio ? "audio"
                                                              : "image");
    v.appendProperty("path", media.path);
    v.appendProperty("duration_seconds", media.duration);
    v.appendProperty("has_video", media.hasVideo);
    v.appendProperty("has_audio", media.hasAudio);
    v.appendProperty("offline", media.offline);
    if (media.width > 0) {
        v.appendProperty("width", media.width);
        v.appendProperty("height", media.height);
    }
    if (media.fps > 0.0)
        v.appendProperty("fps", media.fps);
    if (!media.codec.isEmpty())
        v.appendProperty("codec", media.codec);
    // The value is the transfer's name and not a flag, so its presence alone marks the media as
    // having one.
    if (!media.transfer.isEmpty())
        v.appendProperty("hdr", media.transfer);
    return v;
}

// Adds to mediaVar's object what only the media pool knows: "audio_decoding" is present and true
// while the sound is pending, and absent afterwards. It goes last, beyond the size mediaVar
// reserved.
Var mediaListVar(Editor& editor) {
    Var items = Var::array();
    for (const MediaInfo& media : editor.mediaPool.all()) {
        Var item = mediaVar(media);
        // Until then its sound is silent in playback and waited for by an export.
        if (editor.mediaPool.audioPending(media.id))
            item.appendProperty("audio_decoding", true);
        items.append(std::move(item));
    }
    Var v = objectOf(1);
    v.appendProperty("media", std::move(items));
    return v;
}

namespace {

// Builds the active sequence with its tracks, markers and captions. The tracks hold nearly the
// whole bulk, so they alone go through fillWhileWriting; the rest is made as plain values
// beforehand.
Var timelineView(const Editor& editor, bool includeEffects, ViewOutput output) {
    const Sequence& sequence = editor.sequence;
    const std::int64_t duration = sequence.duration();
    Var head = objectOf(7);
    head.appendProperty("id", sequence.id);
    head.appendProperty("name", sequence.name);
    head.appendProperty("width", sequence.width);
    head.appendProperty("height", sequence.height);
    head.appendProperty("fps", sequence.fps);
    head.appendProperty("duration", duration);
    head.appendProperty("duration_timecode", timecode(duration, sequence.fps));

    // Video and audio tracks are put in one list so that a single index can run over both. With
    // two video tracks and one audio track, index 2 is audio track 0.
    std::vector<TrackRef> tracks;
    for (const TrackType type : {TrackType::video, TrackType::audio})
        for (size_t i = 0; i < sequence.tracks(type).size(); ++i)
            tracks.push_back(TrackRef{type, std::int32_t(i)});

    // Made before the tracks though published after them, since the object must be complete apart
    // from "tracks" when writing starts. "index" is the marker's position in the sequence's list.
    Var markers = arrayOf(sequence.markers.size());
    for (size_t i = 0; i < sequence.markers.size(); ++i) {
        const Marker& marker = sequence.markers[i];
        Var m = objectOf(6);
        m.appendProperty("index", std::int64_t(i));
        m.appendProperty("frame", marker.frame);
        m.appendProperty("name", marker.name);
        m.appendProperty("comment", marker.comment);
        m.appendProperty("duration", marker.duration);
        m.appendProperty("colour", colourText(marker.colour));
        markers.append(std::move(m));
    }

    Var captions = arrayOf(sequence.captions.size());
    for (size_t i = 0; i < sequence.captions.size(); ++i) {
        const Caption& caption = sequence.captions[i];
        Var c = objectOf(4);
        c.appendProperty("index", std::int64_t(i));
        c.appendProperty("start", caption.start);
        c.appendProperty("end", caption.end);
        c.appendProperty("text", caption.text);
        captions.append(std::move(c));
    }

    Var v = objectOf(4);
    v.appendProperty("sequence", std::move(head));
    // Stands in for the tracks in the published order, and stays empty when the output does not
    // keep them.
    v.appendProperty("tracks", arrayOf(output.keep ? tracks.size() : 0));
    v.appendProperty("markers", std::move(markers));
    v.appendProperty("captions", std::move(captions));
    // Nothing is written to the stream here: trackVar writes its own track through the same
    // output, and a second write would repeat it.
    fillWhileWriting(v, "tracks", tracks.size(), output, [&](size_t i) {
        const TrackRef ref = tracks[i];
        return trackVar(sequence, sequence.tracks(ref.type)[size_t(ref.index)], ref, includeEffects, output);
    });
    return v;
}

}  // namespace

// With a null text this just returns the value. With a stream it also writes the same view there,
// in one pass, and the caller keeps the stream.
Var timelineVar(const Editor& editor, bool includeEffects, morvel::JSONStream* text) {
    // A long timeline makes a few objects per clip, and they all die with the reply.
    const morvel::NodeBlocks nodes;
    return timelineView(editor, includeEffects, {text, true});
}

// The timeline as text alone, for callers with no use for the value.
morvel::String timelineText(const Editor& editor, bool includeEffects, const morvel::JSON::FormatOptions& options) {
    // Each clip's objects die once written; their blocks go together at the end.
    const morvel::NodeBlocks nodes;
    morvel::JSONStream text(options);
    // The returned object is dropped on purpose: its "tracks" array is empty, and the full view is
    // in the stream.
    timelineView(editor, includeEffects, {&text, false});
    return text.take();
}

// For a clip met on its own. Its track is looked up by id, so the sequence must be the one that
// holds the clip.
Var clipVar(const Sequence& sequence, const Clip& clip, bool includeEffects) {
    return clipOnTrackVar(sequence, clip, sequence.find(clip.id).first, includeEffects);
}

namespace {

// The optional keys are decided first, because each condition is needed twice: once to size the
// object and once to append the pair. A change to one of the appends below belongs in the count as
// well.
Var clipOnTrackVar(const Sequence& sequence, const Clip& clip, TrackRef track, bool includeEffects) {
    // Text, shape, colour and nest clips play no media file, so they show no source times.
    const bool hasSource = clip.kind == ClipKind::video || clip.kind == ClipKind::audio;
    // Reversal counts as a changed speed, so a clip reversed at normal speed shows -100 instead of
    // hiding it.
    const bool changedSpeed = std::abs(clip.speed - 1.0) > kNormalSpeedTolerance || clip.reversed;
    // A transition needs both a type and at least one frame; with either missing its key is left
    // out.
    const bool hasTransitionIn = clip.tin.type != TransitionType::none && clip.tin.dur >= 1;
    const bool hasTransitionOut = clip.tout.type != TransitionType::none && clip.tout.dur >= 1;
    const bool hasStyle = clip.kind == ClipKind::text || clip.kind == ClipKind::shape ||
                          clip.kind == ClipKind::colour || clip.kind == ClipKind::nest;
    // At most one of these two gets used: motion supplies "position" in the full view, and
    // effectNames sizes the list of names in the short one.
    const Effect* motion = nullptr;
    size_t effectNames = 0;
    if (includeEffects) {
        if (clip.kind != ClipKind::audio)
            motion = clip.findEffect(EffectType::motion);
        // "position" reads the first two parameters, so a motion effect with fewer is treated as
        // absent.
        if (motion != nullptr && motion->params.size() < 2)
            motion = nullptr;
    } else {
        // Intrinsic effects are not counted. A clip that has no others gets no "effects" key in
        // the short view.
        for (const Effect& effect : clip.effects)
            effectNames += effectDef(effect.type).intrinsic ? 0 : 1;
    }
    // hasStyle adds one pair because a clip has a single kind and so at most one of the four style
    // keys. An unlinked video clip with media, normal speed and no role, hold or transitions needs
    // 9 + 1 + 2 = 12, and 14 with effects and a position.
    Var v = objectOf(9 + (clip.media != 0) + 2 * hasSource + changedSpeed + (clip.hold >= 0.0) + (clip.link != 0) +
                     (clip.audioType != AudioRole::none) + hasTransitionIn + hasTransitionOut + hasStyle +
                     (includeEffects ? 1 + (motion != nullptr) : effectNames > 0));
    v.appendProperty("id", clip.id);
    v.appendProperty("name", clip.name);
    v.appendProperty("kind", clipKindName(clip.kind));
    v.appendProperty("track", trackName(track));
    v.appendProperty("start", clip.start);
    v.appendProperty("end", clip.end());
    v.appendProperty("duration", clip.dur);
    v.appendProperty("start_timecode", timecode(clip.start, sequence.fps));
    v.appendProperty("enabled", clip.enabled);

    const double signedSpeed = clip.reversed ? -clip.speed : clip.speed;
    if (clip.media != 0)
        v.appendProperty("media_id", clip.media);
    if (hasSource) {
        v.appendProperty("source_in_seconds", onFrameIfClose(clip.in, sequence.fps));
        // The source end follows from the timeline length and the signed speed. From 10 s, 50
        // frames at 25 fps and double speed reach 14 s; reversed they reach 6 s, so the out time
        // then lies before the in time.
        v.appendProperty("source_out_seconds",
                         onFrameIfClose(clip.in + double(clip.dur) / sequence.fps * signedSpeed, sequence.fps));
    }
    // The sign carries the direction: half speed in reverse shows as -50.
    if (changedSpeed)
        v.appendProperty("speed_percent", signedSpeed * 100.0);
    // A hold at 0.0 is a real one, on the very start of the source; a negative value means none.
    if (clip.hold >= 0.0)
        v.appendProperty("frame_hold_seconds", clip.hold);
    if (clip.link != 0)
        v.appendProperty("link_id", clip.link);
    if (clip.audioType != AudioRole::none)
        v.appendProperty("audio_type", roleKey(clip.audioType));
    if (hasTransitionIn)
        v.appendProperty("transition_in", transitionVar(clip.tin));
    if (hasTransitionOut)
        v.appendProperty("transition_out", transitionVar(clip.tout));
    if (clip.kind == ClipKind::text)
        v.appendProperty("text", textStyleVar(clip.text));
    if (clip.kind == ClipKind::shape)
        v.appendProperty("shape", shapeStyleVar(clip.shape));
    if (clip.kind == ClipKind::colour)
        v.appendProperty("colour", colourText(clip.colour));
    if (clip.kind == ClipKind::nest)
        v.appendProperty("sequence_id", clip.sequence);

    // The same key has two forms. Here it lists full effect objects, intrinsic ones included, and
    // is present even when empty; in the short view it lists bare names and is left out when there
    // are none.
    if (includeEffects) {
        Var effects = arrayOf(clip.effects.size());
        for (size_t i = 0; i < clip.effects.size(); ++i)
            effects.append(effectVar(clip.effects[i], int(i)));
        v.appendProperty("effects", std::move(effects));
        if (motion != nullptr) {
            Var position = objectOf(2);
            // The stored offset is measured from the centre of the frame, so half the frame's size
            // is added: 0, 0 in a 1920 by 1080 sequence shows as 960, 540. Dividing by 2.0 keeps
            // the half pixel of an odd size.
            position.appendProperty("x", motion->params[0].at(0) + sequence.width / 2.0);
            position.appendProperty("y", motion->params[1].at(0) + sequence.height / 2.0);
            v.appendProperty("position", std::move(position));
        }
    } else if (effectNames > 0) {
        // This pass must filter as the counting pass above did, since that count sized both the
        // array and the object.
        Var names = arrayOf(effectNames);
        for (const Effect& effect : clip.effects) {
            const EffectDef& def = effectDef(effect.type);
            if (!def.intrinsic)
                names.append(def.name);
        }
        v.appendProperty("effects", std::move(names));
    }
    return v;
}

}  // namespace

// position is the effect's place in its clip's list, supplied by the caller because the effect
// itself does not carry it here.
Var effectVar(const Effect& effect, int position) {
    const EffectDef& def = effectDef(effect.type);
    // Definition and stored effect may differ in their number of parameters; the view stops at the
    // shorter list, so neither is read past its end.
    Var params = arrayOf(std::min(def.params.size(), effect.params.size()));
    for (size_t i = 0; i < def.params.size() && i < effect.params.size(); ++i) {
        const ParamDef& paramDef = def.params[i];
        const Param& param = effect.params[i];
        Var p = objectOf(2 + !paramDef.unit.empty() + param.isAnimated());
        p.appendProperty("name", paramDef.name);
        // This is the parameter's stored value even when it is animated; the animation itself is
        // in "keyframes".
        p.appendProperty("value", paramValueVar(paramDef, param.value));
        if (!paramDef.unit.empty())
            p.appendProperty("unit", paramDef.unit);
        if (param.isAnimated()) {
            Var keys = arrayOf(param.keys.size());
            for (const Keyframe& key : param.keys) {
                Var k = objectOf(2);
                k.appendProperty("frame", key.frame);
                // Keyframe values go out as plain numbers: unlike "value" above, a choice or
                // colour is not turned into its name or colour text.
                k.appendProperty("value", key.value);
                keys.append(std::move(k));
            }
            p.appendProperty("keyframes", std::move(keys));
        }
        params.append(std::move(p));
    }
    Var v = objectOf(5 + !effect.text.isEmpty());
    v.appendProperty("index", position);
    v.appendProperty("name", def.name);
    v.appendProperty("enabled", effect.on);
    v.appendProperty("intrinsic", def.intrinsic);
    v.appendProperty("params", std::move(params));
    // The effect's text is published under "file", and left out when empty.
    if (!effect.text.isEmpty())
        v.appendProperty("file", effect.text);
    return v;
}

// Lists what can be applied, from the definitions alone, so it needs no editor and does not depend
// on the open project.
Var effectCatalogueVar() {
    Var effects = Var::array();
    for (const EffectDef& def : allEffectDefs()) {
        Var params = Var::array();
        for (const ParamDef& paramDef : def.params) {
            // Room for the most a parameter can have: four fixed pairs plus unit, choices and
            // colour.
            Var p = objectOf(7);
            p.appendProperty("name", paramDef.name);
            // The raw default, not passed through paramValueVar: for a choice it is the index into
            // "choices", while effectVar shows the name.
            p.appendProperty("default", paramDef.defaultValue);
            p.appendProperty("min", paramDef.min);
            p.appendProperty("max", paramDef.max);
            if (!paramDef.unit.empty())
                p.appendProperty("unit", paramDef.unit);
            if (paramDef.isChoice()) {
                Var choices = Var::array();
                for (morvel::String& name : splitChoices(paramDef.choices))
                    choices.append(std::move(name));
                p.appendProperty("choices", std::move(choices));
            }
            // Present just for colour parameters, so a missing key means false.
            if (paramDef.colour)
                p.appendProperty("colour", true);
            params.append(std::move(p));
        }
        Var e = objectOf(5);
        e.appendProperty("name", def.name);
        e.appendProperty("category", def.category);
        e.appendProperty("video", def.video);
        e.appendProperty("intrinsic", def.intrinsic);
        e.appendProperty("params", std::move(params));
        effects.append(std::move(e));
    }
    // These are the names that add_transition and set_transition match a "type" against. The
    // "audio" flag tells which clips accept one, as add_transition refuses a transition whose flag
    // does not fit the clip.
    Var transitions = Var::array();
    for (const TransitionType type : allTransitionTypes()) {
        Var t = objectOf(2);
        t.appendProperty("name", transitionName(type));
        t.appendProperty("audio", isAudioTransition(type));
        transitions.append(std::move(t));
    }
    Var v = objectOf(2);
    v.appendProperty("effects", std::move(effects));
    v.appendProperty("transitions", std::move(transitions));
    return v;
}

}  // namespace ardel::mcp
