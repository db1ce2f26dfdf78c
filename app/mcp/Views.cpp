// The JSON views through which agents see the project: keys in published order, optional keys
// left out (never null) when they do not apply.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/editor/Editor.h"
#include "app/mcp/internal/ToolLayer.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/model/values/Timecode.h"
#include "framework/core/Saturating.h"

namespace ardel::mcp {

namespace {

using morvel::Var;

// A speed factor this close to 1 shows no "speed_percent".
constexpr double kNormalSpeedTolerance = 0.000000001;

// Empty containers with room for what they will hold, so that filling them allocates once.
Var objectOf(size_t pairs) {
    // The count is the number of key and value pairs, so a view that gains a key should raise the
    // number it passes here.
    Var v = Var::object();
    v.getObject()->reserve(pairs);
    return v;
}

Var arrayOf(size_t elements) {
    Var v = Var::array();
    v.getArray()->reserve(elements);
    return v;
}

// Declared ahead because trackVar below calls it, while its definition stands in the second
// unnamed namespace, after clipVar.
Var clipOnTrackVar(const Sequence& sequence, const Clip& clip, TrackRef track, bool includeEffects);

// Only 0 and 2 are told apart from the rest: 1 gives "center", and so does a value outside the
// range, such as -1 or 7.
std::string_view alignName(std::int32_t align) {
    if (align == 0)
        return "left";
    return align == 2 ? "right" : "center";
}

// The rectangle case leaves the switch instead of returning, so that a value matching no
// enumerator also ends at "rectangle" and the function has a result on every path.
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

// Writes whatever it is given, even a transition of type none; clipOnTrackVar makes the check for
// type and duration before calling.
Var transitionVar(const Transition& transition) {
    Var v = objectOf(2);
    v.setProperty("type", transitionName(transition.type));
    v.setProperty("duration", transition.dur);
    return v;
}

Var textStyleVar(const TextStyle& text) {
    Var v = objectOf(7);
    v.setProperty("text", text.text);
    v.setProperty("font", text.font);
    v.setProperty("font_size", text.size);
    v.setProperty("colour", colourText(text.colour));
    v.setProperty("bold", text.bold);
    v.setProperty("italic", text.italic);
    v.setProperty("align", alignName(text.align));
    return v;
}

// Every key is written for every shape: "corner" also for an ellipse, and "fill" also when
// "filled" is false. A reader has to look at "type" and "filled" to know which of them count.
Var shapeStyleVar(const ShapeStyle& shape) {
    Var v = objectOf(8);
    v.setProperty("type", shapeName(shape.type));
    v.setProperty("width", shape.w);
    v.setProperty("height", shape.h);
    v.setProperty("corner", shape.corner);
    v.setProperty("filled", shape.filled);
    v.setProperty("fill", colourText(shape.fill));
    v.setProperty("stroke_width", shape.stroke);
    v.setProperty("stroke_colour", colourText(shape.strokeColour));
    return v;
}

// A stored parameter value shown by its definition: a colour as colour text, a choice by its
// name (or the index when it names none), anything else as the number.
Var paramValueVar(const ParamDef& def, double value) {
    // Parameters are stored as doubles, colours included. The conversion saturates because a plain
    // cast of a double outside the 32-bit range would be undefined behaviour.
    if (def.colour)
        return colourText(morvel::convertSaturating<std::uint32_t>(value));
    if (def.isChoice()) {
        const std::int64_t index = morvel::roundToInt64(value);
        // The index-th "|"-separated name, found without splitting the whole text.
        std::string_view rest = def.choices;
        // With choices "A|B|C" and a value of 2.0, two passes cut off "A|" and "B|", and the third
        // returns "C", where no bar is left and substr takes the whole rest. An index of 3 finds
        // no further bar and breaks out. A negative index never enters the loop.
        for (std::int64_t i = 0; index >= 0; ++i) {
            const size_t bar = rest.find('|');
            if (i == index)
                return rest.substr(0, bar);
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
        // Reached only by an index that names no choice: 3 of "A|B|C" comes out as the text "3",
        // and -1 as "-1", so the result is text for every choice parameter.
        return morvel::String(std::to_string(index));
    }
    return value;
}

Var sequenceSummaryVar(const Editor::SequenceInfo& info) {
    Var v = objectOf(8);
    v.setProperty("id", info.id);
    v.setProperty("name", info.name);
    v.setProperty("active", info.active);
    v.setProperty("multicam", info.multicam);
    v.setProperty("duration", info.duration);
    v.setProperty("width", info.width);
    v.setProperty("height", info.height);
    v.setProperty("fps", info.fps);
    return v;
}

// Takes the track's reference from the caller and hands it to each clip, which spares the lookup
// by clip id that clipVar has to make. The eight reserved pairs are the most it can write: four
// fixed ones, three for a track that is not video, and the name.
Var trackVar(const Sequence& sequence, const Track& track, TrackRef ref, bool includeEffects) {
    Var clips = arrayOf(track.clips.size());
    for (const Clip& clip : track.clips)
        clips.append(clipOnTrackVar(sequence, clip, ref, includeEffects));
    Var v = objectOf(8);
    v.setProperty("track", trackName(ref));
    v.setProperty("muted", track.muted);
    v.setProperty("locked", track.locked);
    v.setProperty("clips", std::move(clips));
    if (!ref.isVideo()) {
        v.setProperty("solo", track.solo);
        v.setProperty("volume_db", track.volume);
        v.setProperty("pan", track.pan);
    }
    // An unnamed track has no "name" key; "track" is the one that identifies it in every case.
    if (!track.name.isEmpty())
        v.setProperty("name", track.name);
    return v;
}

}  // namespace

// Stands outside the unnamed namespace, unlike the other name functions here, so it can be called
// from other sources. The role none, and a value matching no enumerator, give "none";
// clipOnTrackVar leaves the key out for that role.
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

// Reads the Editor's live state without taking a lock, so it must run where nothing else can
// change the project meanwhile. Full details are given for the active sequence alone; the list
// under "sequences" holds a summary of each entry.
Var projectVar(Editor& editor) {
    const Sequence& sequence = editor.sequence;
    Var sequences = Var::array();
    for (const Editor::SequenceInfo& info : editor.sequenceList())
        sequences.append(sequenceSummaryVar(info));
    Var active = Var::object();
    active.setProperty("id", sequence.id);
    active.setProperty("name", sequence.name);
    active.setProperty("width", sequence.width);
    active.setProperty("height", sequence.height);
    active.setProperty("fps", sequence.fps);
    active.setProperty("duration", sequence.duration());
    // The container sizes are unsigned and are cast, so that they enter the Var as signed 64-bit
    // integers.
    active.setProperty("video_tracks", std::int64_t(sequence.video.size()));
    active.setProperty("audio_tracks", std::int64_t(sequence.audio.size()));
    Var selected = Var::array();
    for (const std::int32_t id : editor.selection)
        selected.append(id);

    Var v = Var::object();
    v.setProperty("project_file", editor.projectPath.getFullPathName());
    v.setProperty("unsaved_changes", editor.modified);
    v.setProperty("sequences", std::move(sequences));
    v.setProperty("active_sequence", std::move(active));
    v.setProperty("playhead", editor.playhead);
    // The same position twice: "playhead" as the frame number, this one as a timecode counted at
    // the active sequence's rate.
    v.setProperty("playhead_timecode", timecode(editor.playhead, sequence.fps));
    v.setProperty("playing", editor.engine.isPlaying());
    v.setProperty("selected_clip_ids", std::move(selected));
    v.setProperty("media_count", std::int64_t(editor.mediaPool.all().size()));
    v.setProperty("can_undo", !editor.undoStack.empty());
    v.setProperty("can_redo", !editor.redoStack.empty());
    // A negative value means that no point is set, while frame 0 is a real point and is shown. The
    // two points are tested separately, so one can appear without the other.
    if (sequence.in >= 0)
        v.setProperty("in_point", sequence.in);
    if (sequence.out >= 0)
        v.setProperty("out_point", sequence.out);
    return v;
}

Var mediaVar(const MediaInfo& media) {
    Var v = Var::object();
    v.setProperty("id", media.id);
    v.setProperty("name", media.name);
    // Any kind other than video and audio is reported as "image".
    v.setProperty("kind", media.kind == MediaKind::video   ? "video"
                          : media.kind == MediaKind::audio ? "audio"
                                                           : "image");
    v.setProperty("path", media.path);
    // Media durations are in seconds, whereas the durations of clips and sequences in these views
    // are in frames.
    v.setProperty("duration_seconds", media.duration);
    v.setProperty("has_video", media.hasVideo);
    v.setProperty("has_audio", media.hasAudio);
    v.setProperty("offline", media.offline);
    // The width alone decides for both keys, so that a reader finds either both dimensions or
    // neither.
    if (media.width > 0) {
        v.setProperty("width", media.width);
        v.setProperty("height", media.height);
    }
    if (media.fps > 0.0)
        v.setProperty("fps", media.fps);
    if (!media.codec.isEmpty())
        v.setProperty("codec", media.codec);
    // "hdr" carries the transfer text itself, not true or false; its absence means that the text
    // is empty.
    if (!media.transfer.isEmpty())
        v.setProperty("hdr", media.transfer);
    return v;
}

// The list is wrapped in an object, and an empty pool still gives "media" as an empty array, so
// the key can be relied on.
Var mediaListVar(Editor& editor) {
    Var items = Var::array();
    for (const MediaInfo& media : editor.mediaPool.all())
        items.append(mediaVar(media));
    Var v = Var::object();
    v.setProperty("media", std::move(items));
    return v;
}

Var timelineVar(const Editor& editor, bool includeEffects) {
    const Sequence& sequence = editor.sequence;
    // Computed once, since the frame count and its timecode below must describe the same length.
    const std::int64_t duration = sequence.duration();
    Var head = Var::object();
    head.setProperty("id", sequence.id);
    head.setProperty("name", sequence.name);
    head.setProperty("width", sequence.width);
    head.setProperty("height", sequence.height);
    head.setProperty("fps", sequence.fps);
    head.setProperty("duration", duration);
    head.setProperty("duration_timecode", timecode(duration, sequence.fps));

    Var tracks = Var::array();
    // Video tracks come first, then audio tracks, each in the sequence's own order. The index in
    // TrackRef starts again at 0 for each type, so the type is needed to tell the first video
    // track from the first audio track.
    for (const TrackType type : {TrackType::video, TrackType::audio}) {
        const std::vector<Track>& list = sequence.tracks(type);
        for (size_t i = 0; i < list.size(); ++i)
            tracks.append(trackVar(sequence, list[i], TrackRef{type, std::int32_t(i)}, includeEffects));
    }

    Var markers = arrayOf(sequence.markers.size());
    for (size_t i = 0; i < sequence.markers.size(); ++i) {
        const Marker& marker = sequence.markers[i];
        Var m = objectOf(6);
        // The index is the marker's position in the vector, not a lasting id: removing marker 0
        // turns marker 1 into marker 0, so an index from an earlier view may then point at another
        // marker.
        m.setProperty("index", std::int64_t(i));
        m.setProperty("frame", marker.frame);
        m.setProperty("name", marker.name);
        m.setProperty("comment", marker.comment);
        m.setProperty("duration", marker.duration);
        m.setProperty("colour", colourText(marker.colour));
        markers.append(std::move(m));
    }

    Var captions = arrayOf(sequence.captions.size());
    for (size_t i = 0; i < sequence.captions.size(); ++i) {
        const Caption& caption = sequence.captions[i];
        Var c = objectOf(4);
        // A position in the vector as for markers, and just as short-lived once captions are added
        // or removed before it.
        c.setProperty("index", std::int64_t(i));
        c.setProperty("start", caption.start);
        c.setProperty("end", caption.end);
        c.setProperty("text", caption.text);
        captions.append(std::move(c));
    }

    Var v = Var::object();
    v.setProperty("sequence", std::move(head));
    v.setProperty("tracks", std::move(tracks));
    v.setProperty("markers", std::move(markers));
    v.setProperty("captions", std::move(captions));
    return v;
}

// For callers that have a clip but not its track. The track is looked up by the clip's id, so the
// clip should belong to the sequence passed.
Var clipVar(const Sequence& sequence, const Clip& clip, bool includeEffects) {
    return clipOnTrackVar(sequence, clip, sequence.find(clip.id).first, includeEffects);
}

namespace {

// The sequence must be the one that holds the clip: its frame rate turns frames into timecodes and
// seconds, and its size turns the motion offsets into a position. The 24 reserved pairs leave some
// room, as a clip writes 20 at most.
Var clipOnTrackVar(const Sequence& sequence, const Clip& clip, TrackRef track, bool includeEffects) {
    Var v = objectOf(24);
    v.setProperty("id", clip.id);
    v.setProperty("name", clip.name);
    v.setProperty("kind", clipKindName(clip.kind));
    v.setProperty("track", trackName(track));
    v.setProperty("start", clip.start);
    v.setProperty("end", clip.end());
    v.setProperty("duration", clip.dur);
    v.setProperty("start_timecode", timecode(clip.start, sequence.fps));
    v.setProperty("enabled", clip.enabled);

    // Reverse playback is stored as a flag beside the speed; the views show it as a negative speed
    // instead.
    const double signedSpeed = clip.reversed ? -clip.speed : clip.speed;
    if (clip.media != 0)
        v.setProperty("media_id", clip.media);
    if (clip.kind == ClipKind::video || clip.kind == ClipKind::audio) {
        v.setProperty("source_in_seconds", clip.in);
        // Frames on the timeline become seconds of source. With a source in of 10 s, 50 frames at
        // 25 fps and speed 2, the out point is 10 + 50 / 25 * 2 = 14 s. Reversed, it is 10 - 4 = 6
        // s, so the out point of a reversed clip lies before its in point.
        v.setProperty("source_out_seconds", clip.in + double(clip.dur) / sequence.fps * signedSpeed);
    }
    // A reversed clip shows its speed even at the normal rate, as -100, since the key is the only
    // sign of the direction. Half speed forwards shows 50.
    if (std::abs(clip.speed - 1.0) > kNormalSpeedTolerance || clip.reversed)
        v.setProperty("speed_percent", signedSpeed * 100.0);
    // Negative means no hold; 0.0 is a hold on the very start and must still be shown.
    if (clip.hold >= 0.0)
        v.setProperty("frame_hold_seconds", clip.hold);
    if (clip.link != 0)
        v.setProperty("link_id", clip.link);
    if (clip.audioType != AudioRole::none)
        v.setProperty("audio_type", roleKey(clip.audioType));
    // Both tests are needed: a transition may still have a type while its duration is 0, and then
    // it is left out.
    if (clip.tin.type != TransitionType::none && clip.tin.dur >= 1)
        v.setProperty("transition_in", transitionVar(clip.tin));
    if (clip.tout.type != TransitionType::none && clip.tout.dur >= 1)
        v.setProperty("transition_out", transitionVar(clip.tout));
    if (clip.kind == ClipKind::text)
        v.setProperty("text", textStyleVar(clip.text));
    if (clip.kind == ClipKind::shape)
        v.setProperty("shape", shapeStyleVar(clip.shape));
    if (clip.kind == ClipKind::colour)
        v.setProperty("colour", colourText(clip.colour));
    // The id of the sequence nested in this clip, not of the sequence that the clip lies on.
    if (clip.kind == ClipKind::nest)
        v.setProperty("sequence_id", clip.sequence);

    // The flag changes the form of "effects". With it, the key is always there and holds objects,
    // intrinsic effects included. Without it, the key holds plain names of the effects that are
    // not intrinsic, and is missing when there are none.
    if (includeEffects) {
        Var effects = arrayOf(clip.effects.size());
        // The index counts all effects of the clip, intrinsic ones too, so it matches the position
        // in clip.effects.
        for (size_t i = 0; i < clip.effects.size(); ++i)
            effects.append(effectVar(clip.effects[i], int(i)));
        v.setProperty("effects", std::move(effects));
        if (clip.kind != ClipKind::audio) {
            // The size is checked because the two parameters are read by index below.
            if (const Effect* motion = clip.findEffect(EffectType::motion); motion && motion->params.size() >= 2) {
                Var position = objectOf(2);
                // The motion parameters are offsets from the middle of the frame, while "position"
                // counts from its corner. In a 1920 by 1080 sequence, offsets of 100 and -50 give
                // 960 + 100 = 1060 and 540 - 50 = 490. Dividing by 2.0 keeps the half pixel of an
                // odd size. An animated motion is shown by its value at 0 only.
                position.setProperty("x", motion->params[0].at(0) + sequence.width / 2.0);
                position.setProperty("y", motion->params[1].at(0) + sequence.height / 2.0);
                v.setProperty("position", std::move(position));
            }
        }
    } else {
        Var names = Var::array();
        for (const Effect& effect : clip.effects) {
            const EffectDef& def = effectDef(effect.type);
            if (!def.intrinsic)
                names.append(def.name);
        }
        if (names.size() > 0)
            v.setProperty("effects", std::move(names));
    }
    return v;
}

}  // namespace

// The position is the caller's index of the effect within its clip; it is copied out, not checked.
Var effectVar(const Effect& effect, int position) {
    const EffectDef& def = effectDef(effect.type);
    Var params = arrayOf(std::min(def.params.size(), effect.params.size()));
    // Definitions and stored parameters are paired by index, and the shorter list ends the loop.
    // With five definitions and three stored parameters, three are shown, and neither vector is
    // read past its end.
    for (size_t i = 0; i < def.params.size() && i < effect.params.size(); ++i) {
        const ParamDef& paramDef = def.params[i];
        const Param& param = effect.params[i];
        Var p = objectOf(4);
        p.setProperty("name", paramDef.name);
        // This is the stored value even when the parameter is animated; the animation itself is in
        // "keyframes".
        p.setProperty("value", paramValueVar(paramDef, param.value));
        if (!paramDef.unit.empty())
            p.setProperty("unit", paramDef.unit);
        if (param.isAnimated()) {
            Var keys = arrayOf(param.keys.size());
            for (const Keyframe& key : param.keys) {
                Var k = objectOf(2);
                k.setProperty("frame", key.frame);
                // Keyframe values stay raw numbers. For a choice, "value" above may read "B" while
                // its keyframes hold 1, and a colour shows as a number here too.
                k.setProperty("value", key.value);
                keys.append(std::move(k));
            }
            p.setProperty("keyframes", std::move(keys));
        }
        params.append(std::move(p));
    }
    Var v = objectOf(6);
    v.setProperty("index", position);
    v.setProperty("name", def.name);
    v.setProperty("enabled", effect.on);
    v.setProperty("intrinsic", def.intrinsic);
    v.setProperty("params", std::move(params));
    if (!effect.text.isEmpty())
        v.setProperty("file", effect.text);
    return v;
}

// Needs no Editor: all of it comes from the definition tables, so the result does not depend on
// the open project.
Var effectCatalogueVar() {
    Var effects = Var::array();
    for (const EffectDef& def : allEffectDefs()) {
        Var params = Var::array();
        for (const ParamDef& paramDef : def.params) {
            Var p = Var::object();
            p.setProperty("name", paramDef.name);
            // Default, min and max are raw numbers for choices and colours too. With choices A, B
            // and C, a default of 1 stands for B, as paramValueVar counts from 0.
            p.setProperty("default", paramDef.defaultValue);
            p.setProperty("min", paramDef.min);
            p.setProperty("max", paramDef.max);
            if (!paramDef.unit.empty())
                p.setProperty("unit", paramDef.unit);
            if (paramDef.isChoice()) {
                Var choices = Var::array();
                // The reference is not const, so that each name can be moved into the array
                // instead of copied.
                for (morvel::String& name : splitChoices(paramDef.choices))
                    choices.append(std::move(name));
                p.setProperty("choices", std::move(choices));
            }
            // Written only when true; a missing key means that the parameter is no colour.
            if (paramDef.colour)
                p.setProperty("colour", true);
            params.append(std::move(p));
        }
        Var e = Var::object();
        e.setProperty("name", def.name);
        e.setProperty("category", def.category);
        e.setProperty("video", def.video);
        e.setProperty("intrinsic", def.intrinsic);
        e.setProperty("params", std::move(params));
        effects.append(std::move(e));
    }
    Var transitions = Var::array();
    for (const TransitionType type : allTransitionTypes()) {
        Var t = Var::object();
        t.setProperty("name", transitionName(type));
        t.setProperty("audio", isAudioTransition(type));
        transitions.append(std::move(t));
    }
    Var v = Var::object();
    v.setProperty("effects", std::move(effects));
    v.setProperty("transitions", std::move(transitions));
    return v;
}

}  // namespace ardel::mcp
