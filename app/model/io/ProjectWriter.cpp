// The project document writer: every object with its keys in the format's order, optional
// keys only when their condition holds.
#include <cstdint>

#include "app/model/io/ProjectFile.h"
#include "app/model/io/internal/ProjectVar.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "framework/core/JSON.h"

namespace ardel {

namespace {

using morvel::String;
using morvel::Var;

// An object filled in key order; the keys are distinct, so nothing is looked up.
class ObjectBuilder {
public:
    explicit ObjectBuilder(std::size_t capacity) { object_.reserve(capacity); }
    ObjectBuilder& add(std::string_view key, Var value) {
        object_.set(key, std::move(value));
        return *this;
    }
    Var build() { return Var(std::move(object_)); }

private:
    Var::Object object_;
};

Var colourVar(std::uint32_t colour) {
    return Var(std::int64_t(colour));
}
Var textVar(std::string_view text) {
    return Var(text);
}

template <typename T, typename Convert>
Var arrayOf(const std::vector<T>& items, Convert convert) {
    Var::Array elements;
    elements.reserve(items.size());
    for (const auto& item : items)
        elements.push_back(convert(item));
    return Var(std::move(elements));
}

std::string_view mediaKindName(MediaKind kind) {
    switch (kind) {
        case MediaKind::audio:
            return "audio";
        case MediaKind::image:
            return "image";
        default:
            return "video";
    }
}

Var keyframeVar(const Keyframe& k) {
    const int flags = (k.hold ? 1 : 0) + (k.easeIn ? 2 : 0) + (k.easeOut ? 4 : 0);
    Var::Array entries{Var(k.frame), Var(k.value)};
    if (flags != 0)
        entries.push_back(Var(flags));
    return Var(std::move(entries));
}

Var paramVar(const Param& p) {
    ObjectBuilder o(2);
    o.add("v", p.value);
    if (!p.keys.empty())
        o.add("k", arrayOf(p.keys, keyframeVar));
    return o.build();
}

Var effectVar(const Effect& e) {
    ObjectBuilder o(5);
    o.add("type", textVar(effectDef(e.type).name)).add("on", e.on).add("params", arrayOf(e.params, paramVar));
    if (!e.data.empty())
        o.add("data", arrayOf(e.data, [](float f) { return Var(double(f)); }));
    if (e.text.isNotEmpty())
        o.add("text", e.text);
    return o.build();
}

Var textStyleVar(const TextStyle& t) {
    return ObjectBuilder(17)
        .add("text", t.text)
        .add("size", t.size)
        .add("colour", colourVar(t.colour))
        .add("bold", t.bold)
        .add("bg", t.bg)
        .add("bgColour", colourVar(t.bgColour))
        .add("font", t.font)
        .add("italic", t.italic)
        .add("align", t.align)
        .add("leading", t.leading)
        .add("stroke", t.stroke)
        .add("strokeColour", colourVar(t.strokeColour))
        .add("shadow", t.shadow)
        .add("shadowColour", colourVar(t.shadowColour))
        .add("shadowDistance", t.shadowDistance)
        .add("shadowAngle", t.shadowAngle)
        .add("shadowBlur", t.shadowBlur)
        .build();
}

Var shapeVar(const ShapeStyle& s) {
    return ObjectBuilder(8)
        .add("type", std::int32_t(s.type))
        .add("w", s.w)
        .add("h", s.h)
        .add("corner", s.corner)
        .add("filled", s.filled)
        .add("fill", colourVar(s.fill))
        .add("stroke", s.stroke)
        .add("strokeColour", colourVar(s.strokeColour))
        .build();
}

Var trackVar(const Track& t) {
    ObjectBuilder o(14);
    o.add("id", t.id)
        .add("name", t.name)
        .add("muted", t.muted)
        .add("solo", t.solo)
        .add("locked", t.locked)
        .add("targeted", t.targeted)
        .add("syncLock", t.syncLock)
        .add("height", t.height);
    if (t.volume != 0.0)
        o.add("volume", t.volume);
    if (t.pan != 0.0)
        o.add("pan", t.pan);
    if (!t.effects.empty())
        o.add("effects", detail::effectsToVar(t.effects));
    if (t.group != 0)
        o.add("group", t.group);
    if (!t.sends.empty())
        o.add("sends", arrayOf(t.sends, [](double d) { return Var(d); }));
    o.add("clips", arrayOf(t.clips, detail::clipToVar));
    return o.build();
}

Var trackGroupVar(const TrackGroup& g) {
    return ObjectBuilder(4)
        .add("id", g.id)
        .add("name", g.name)
        .add("colour", colourVar(g.colour))
        .add("collapsed", g.collapsed)
        .build();
}

Var busVar(const AudioBus& b) {
    return ObjectBuilder(4)
        .add("name", b.name)
        .add("volume", b.volume)
        .add("muted", b.muted)
        .add("effects", detail::effectsToVar(b.effects))
        .build();
}

Var markerVar(const Marker& m) {
    return ObjectBuilder(5)
        .add("frame", m.frame)
        .add("name", m.name)
        .add("colour", colourVar(m.colour))
        .add("duration", m.duration)
        .add("comment", m.comment)
        .build();
}

Var captionVar(const Caption& c) {
    return ObjectBuilder(3).add("start", c.start).add("end", c.end).add("text", c.text).build();
}

Var captionStyleVar(const CaptionStyle& c) {
    return ObjectBuilder(4)
        .add("size", c.size)
        .add("colour", colourVar(c.colour))
        .add("background", colourVar(c.background))
        .add("margin", c.margin)
        .build();
}

Var mediaVar(const MediaInfo& m) {
    ObjectBuilder o(13);
    o.add("id", m.id).add("path", m.path);
    if (m.imageSequence)
        o.add("imageSequence", true).add("sequenceFps", m.fps);
    if (m.proxy.isNotEmpty())
        o.add("proxy", m.proxy);
    o.add("name", m.name)
        .add("kind", textVar(mediaKindName(m.kind)))
        .add("width", m.width)
        .add("height", m.height)
        .add("duration", m.duration)
        .add("fps", m.fps)
        .add("hasVideo", m.hasVideo)
        .add("hasAudio", m.hasAudio);
    return o.build();
}

Var subclipVar(const Subclip& s) {
    return ObjectBuilder(5)
        .add("id", s.id)
        .add("media", s.media)
        .add("name", s.name)
        .add("in", s.in)
        .add("out", s.out)
        .build();
}

// A map written in ascending key order as small arrays made by `entry`.
template <typename Map, typename Entry>
Var mapVar(const Map& map, Entry entry) {
    Var::Array elements;
    elements.reserve(map.size());
    for (const auto& [key, value] : map)
        elements.push_back(Var(entry(key, value)));
    return Var(std::move(elements));
}

}  // namespace

namespace detail {

Var transitionToVar(const Transition& t) {
    if (!t.exists())
        return Var();
    ObjectBuilder o(4);
    o.add("type", textVar(transitionName(t.type))).add("dur", t.dur);
    if (t.trimL > 0)
        o.add("trimL", t.trimL);
    if (t.trimR > 0)
        o.add("trimR", t.trimR);
    return o.build();
}

Var effectsToVar(const std::vector<Effect>& effects) {
    return arrayOf(effects, effectVar);
}

Var clipToVar(const Clip& c) {
    ObjectBuilder o(25);
    o.add("id", c.id)
        .add("kind", textVar(clipKindName(c.kind)))
        .add("media", c.media)
        .add("name", c.name)
        .add("start", c.start)
        .add("dur", c.dur)
        .add("in", c.in)
        .add("speed", c.speed)
        .add("srcLen", c.srcLen)
        .add("link", c.link);
    if (c.group != 0)
        o.add("group", c.group);
    o.add("enabled", c.enabled).add("colour", colourVar(c.colour));
    if (c.kind == ClipKind::nest)
        o.add("sequence", c.sequence).add("angle", c.angle);
    if (c.reversed)
        o.add("reversed", true);
    if (c.audioType != AudioRole::none)
        o.add("audioType", textVar(audioRoleName(c.audioType)));
    if (c.hold >= 0.0)
        o.add("hold", c.hold);
    if (c.interpolation != TimeInterpolation::frameSampling)
        o.add("interpolation", textVar(c.interpolation == TimeInterpolation::opticalFlow ? "flow" : "blend"));
    o.add("effects", effectsToVar(c.effects));
    if (c.tin.exists())
        o.add("tin", transitionToVar(c.tin));
    if (c.tout.exists())
        o.add("tout", transitionToVar(c.tout));
    if (c.kind == ClipKind::text)
        o.add("text", textStyleVar(c.text));
    if (c.kind == ClipKind::shape)
        o.add("shape", shapeVar(c.shape));
    return o.build();
}

String projectJsonText(const Var& value, morvel::JSON::Layout layout) {
    morvel::JSON::FormatOptions options;
    options.layout = layout;
    options.indent = 2;
    options.sortKeys = false;
    options.escapeNonAscii = false;
    options.decimals = -1;
    return morvel::JSON::toString(value, options);
}

Var sequenceToVar(const Sequence& s) {
    ObjectBuilder o(24);
    o.add("id", s.id).add("multicam", s.multicam).add("name", s.name).add("width", s.width).add("height", s.height);
    o.add("fps", s.fps);
    if (s.master != 0.0)
        o.add("master", s.master);
    if (s.colour != Sequence::Colour::sdr)
        o.add("colour", textVar(s.colour == Sequence::Colour::hlg ? "hlg" : "pq"));
    if (s.highPrecision)
        o.add("highPrecision", true);
    o.add("audioRate", s.audioRate)
        .add("nextId", s.nextId)
        .add("in", s.in)
        .add("out", s.out)
        .add("srcV", s.srcV)
        .add("srcA", s.srcA)
        .add("video", arrayOf(s.video, trackVar))
        .add("audio", arrayOf(s.audio, trackVar));
    if (!s.trackGroups.empty())
        o.add("trackGroups", arrayOf(s.trackGroups, trackGroupVar));
    if (!s.buses.empty())
        o.add("buses", arrayOf(s.buses, busVar));
    o.add("markers", arrayOf(s.markers, markerVar))
        .add("captions", arrayOf(s.captions, captionVar))
        .add("captionStyle", captionStyleVar(s.captionStyle));
    if (!s.captionsVisible)
        o.add("captionsHidden", true);
    return o.build();
}

}  // namespace detail

String projectToJson(const ProjectData& p) {
    ObjectBuilder o(13);
    o.add("app", "Ardel").add("version", 1);
    if (p.savedAt != 0)
        o.add("autosaveOf", p.autosaveOf).add("savedAt", p.savedAt);
    o.add("media", arrayOf(p.media, mediaVar))
        .add("sequence", detail::sequenceToVar(p.sequence))
        .add("sequences", arrayOf(p.sequences, detail::sequenceToVar))
        .add("bins", arrayOf(p.bins, [](const String& name) { return Var(name); }))
        .add("binItems", mapVar(p.binItems, [](std::int32_t id, const String& bin) {
                 return Var::Array{Var(id), Var(bin)};
             }));
    if (!p.items.labels.empty())
        o.add("labels", mapVar(p.items.labels, [](std::int32_t id, std::int32_t label) {
                  return Var::Array{Var(id), Var(label)};
              }));
    if (!p.items.subclips.empty())
        o.add("subclips", arrayOf(p.items.subclips, subclipVar));
    if (!p.items.interpretFps.empty())
        o.add("interpretFps", mapVar(p.items.interpretFps, [](std::int32_t id, double fps) {
                  return Var::Array{Var(id), Var(fps)};
              }));
    if (!p.sourceMarks.empty())
        o.add("sourceMarks", mapVar(p.sourceMarks, [](std::int32_t id, const std::pair<double, double>& marks) {
                  return Var::Array{Var(id), Var(marks.first), Var(marks.second)};
              }));

    return detail::projectJsonText(o.build(), morvel::JSON::Layout::indented);
}

}  // namespace ardel
