// The reports of a sequence and of a timeline clip.
#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/model/values/Timecode.h"
#include "app/ui/PropertySections.h"

namespace ardel {

namespace {

morvel::String count(std::size_t n) {
    return morvel::String::fromNumber(std::int64_t(n));
}

const char* kindText(ClipKind kind) {
    switch (kind) {
        case ClipKind::video:
            return "Video";
        case ClipKind::audio:
            return "Audio";
        case ClipKind::text:
            return "Text";
        case ClipKind::colour:
            return "Color Matte";
        case ClipKind::shape:
            return "Shape";
        case ClipKind::nest:
            return "Nested Sequence";
        case ClipKind::adjustment:
            return "Adjustment Layer";
    }
    // Reached only for a value outside the listed kinds; the null makes the clip report leave out
    // its Type row.
    return nullptr;
}

// Indexes start at 0, so video index 0 reads "V1". A track's own name follows in brackets, as in
// "V1  (Titles)", unless the track is not found, has no name, or is named just like its number.
morvel::String trackText(const Sequence& sequence, TrackRef ref) {
    const morvel::String number(fmt::format("{}{}", ref.isVideo() ? "V" : "A", ref.index + 1));
    const Track* track = sequence.track(ref);
    if (track == nullptr || track->name.isEmpty() || track->name == number)
        return number;
    return number + "  (" + track->name + ")";
}

morvel::String effectsText(const Clip& clip) {
    morvel::String names;
    for (const Effect& effect : clip.effects) {
        const EffectDef& def = effectDef(effect.type);
        // A clip that has only intrinsic effects therefore gives an empty string, the same as one
        // with no effects.
        if (def.intrinsic)
            continue;
        if (names.isNotEmpty())
            names += ", ";
        names += tr(morvel::String(def.name));
    }
    return names;
}

morvel::String transitionText(const Transition& t) {
    // A transition without a positive length counts as none, whatever its type; a type without a
    // name gives empty text too.
    if (t.type == TransitionType::none || t.dur <= 0)
        return {};
    const std::string_view name = transitionName(t.type);
    return name.empty() ? morvel::String() : tr(morvel::String(name));
}

}  // namespace

// Returns exactly one section, and the nested case of clipPropertySections relies on that when it
// takes front().
std::vector<PropertySection> sequencePropertySections(const Sequence& sequence) {
    PropertySection s{tr(sequence.multicam ? "Multi-Camera Sequence" : "Sequence"), {}};
    s.add("Name", sequence.name);
    s.add("Frame size", sizeText(sequence.width, sequence.height));
    s.add("Frame rate", fpsText(sequence.fps));
    s.add("Audio sample rate", morvel::String(fmt::format("{} Hz", sequence.audioRate)));
    s.add("Duration", timecode(sequence.duration(), sequence.fps));
    s.add("Color space", sequence.colour == Sequence::Colour::sdr   ? "Rec.709"
                         : sequence.colour == Sequence::Colour::hlg ? "Rec.2100 HLG"
                                                                    : "Rec.2100 PQ");
    s.add("Video tracks", count(sequence.video.size()));
    s.add("Audio tracks", count(sequence.audio.size()));
    std::size_t clips = 0;
    // Counts over both track lists, so a video clip and an audio clip cut from the same media
    // count as two.
    for (const auto* tracks : {&sequence.video, &sequence.audio})
        for (const Track& track : *tracks)
            clips += track.clips.size();
    s.add("Clips", count(clips));
    // Markers and captions get a row only when there are some, while the track and clip counts are
    // shown even at zero.
    if (!sequence.markers.empty())
        s.add("Markers", count(sequence.markers.size()));
    if (!sequence.captions.empty())
        s.add("Captions", count(sequence.captions.size()));
    return {s};
}

// The clip's own section comes first, followed by what it plays: the sections of its media, or the
// section of its nested sequence. An unknown id gives an empty list.
std::vector<PropertySection> clipPropertySections(Editor& editor, std::int32_t clipId) {
    const Sequence& sequence = editor.sequence;
    const Clip* clip = sequence.clip(clipId);
    if (clip == nullptr)
        return {};
    const auto [ref, index] = sequence.find(clipId);
    const double r = sequence.fps;
    const bool media = clip->kind == ClipKind::video || clip->kind == ClipKind::audio;

    PropertySection s{tr("Clip"), {}};
    s.add("Name", clip->name);
    if (const char* kind = kindText(clip->kind))
        s.add("Type", tr(kind));
    if (index >= 0)
        s.add("Track", trackText(sequence, ref));
    s.add("Start", timecode(clip->start, r));
    s.add("End", timecode(clip->end(), r));
    s.add("Duration", timecode(clip->dur, r));
    if (media) {
        // The timeline length in seconds, scaled by speed, gives the source distance played;
        // reversed playback runs back from in. With in 10, 60 frames at 30 fps and speed 2, e is
        // 14, or 6 when reversed.
        const double e = clip->in + (double(clip->dur) / r) * (clip->reversed ? -clip->speed : clip->speed);
        // Ordered by position, not by play direction, so the reversed example reads from 6 to 10.
        s.add("Source In", clockText(std::min(clip->in, e)));
        s.add("Source Out", clockText(std::max(clip->in, e)));
    }
    // Reversal alone is enough for this row: speed 1 reversed reads "100%, reversed", and 1.5
    // forwards reads "150%".
    if (clip->speed != 1.0 || clip->reversed)
        s.add("Speed", morvel::String(fmt::format("{:g}%{}", clip->speed * 100.0,
                                                  clip->reversed ? ", " + std::string(tr("reversed")) : "")));
    // A negative hold means there is none; 0 is a real position and is shown.
    if (clip->hold >= 0)
        s.add("Frame hold", clockText(clip->hold));
    // Frame sampling is treated as the ordinary case and not mentioned.
    if (clip->kind == ClipKind::video && clip->interpolation != TimeInterpolation::frameSampling)
        s.add("Time interpolation", tr(morvel::String(timeInterpolationName(clip->interpolation))));
    if (!clip->enabled)
        s.add("Enabled", tr("No"));
    s.add("Effects", effectsText(*clip));
    s.add("Transition in", transitionText(clip->tin));
    s.add("Transition out", transitionText(clip->tout));
    if (clip->kind == ClipKind::text)
        s.add("Text", clip->text.text);

    std::vector<PropertySection> sections{s};
    if (media) {
        for (PropertySection& more : mediaPropertySections(editor, clip->media))
            sections.push_back(std::move(more));
    } else if (clip->kind == ClipKind::nest) {
        // Goes one level down only: the nested sequence is summarised without visiting its clips,
        // so deeper nesting adds nothing. If the sequence is not found, the clip's section stands
        // alone.
        if (const Sequence* nested = editor.findSequence(clip->sequence))
            sections.push_back(sequencePropertySections(*nested).front());
    }
    return sections;
}

}  // namespace ardel
