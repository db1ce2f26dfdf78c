// The project document reader. Lenient: a missing key leaves the field's default (the struct's
// own initialiser, or the file format's where the two differ), a value of another JSON kind is
// converted (Var's conversions), an element that is not an object reads as one with every key
// missing. Refused are only what ProjectFile.h lists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <unordered_set>

#include "app/base/Language.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "app/model/io/FileFrames.h"
#include "app/model/io/ProjectFile.h"
#include "app/model/io/internal/ProjectVar.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "framework/core/JSON.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

using morvel::String;
using morvel::Var;

// Labels of the project items run from 1 to 8; subclip ids start here (lower ids are media).
constexpr std::int32_t kMinLabel = 1;
constexpr std::int32_t kMaxLabel = 8;
constexpr std::int32_t kMinSubclipId = 1000000;

// The value under the key, or null when the key is missing (or the value is no object).
const Var* find(const Var& object, std::string_view key) noexcept {
    const Var::Object* o = object.getObject();
    return o != nullptr ? o->find(key) : nullptr;
}

// Each read sets the field from its key, converted as Var converts, and leaves it as it is when
// the key is missing: with the struct's own initialiser, or with the file format's default
// where the reader put that in first.
void read(const Var& object, std::string_view key, bool& field) {
    if (const Var* v = find(object, key))
        field = v->toBool();
}

void read(const Var& object, std::string_view key, double& field) {
    if (const Var* v = find(object, key))
        field = v->toDouble();
}

void read(const Var& object, std::string_view key, std::int64_t& field) {
    if (const Var* v = find(object, key))
        field = v->toInt64();
}

// 32-bit fields keep the low 32 bits of the 64-bit value; colours as unsigned.
std::int32_t low32(std::int64_t value) {
    return std::int32_t(std::uint32_t(std::uint64_t(value)));
}

void read(const Var& object, std::string_view key, std::int32_t& field) {
    if (const Var* v = find(object, key))
        field = low32(v->toInt64());
}

void read(const Var& object, std::string_view key, std::uint32_t& field) {
    if (const Var* v = find(object, key))
        field = std::uint32_t(std::uint64_t(v->toInt64()));
}

void read(const Var& object, std::string_view key, String& field) {
    if (const Var* v = find(object, key))
        field = v->toString();
}

// Frame positions and lengths, held within the file bound so later sums cannot overflow.
void readFrame(const Var& object, std::string_view key, std::int64_t& field) {
    if (const Var* v = find(object, key))
        field = detail::clampFileFrame(v->toInt64());
}

// The text under the key; empty when it is missing.
String readText(const Var& object, std::string_view key) {
    String text;
    read(object, key, text);
    return text;
}

// The elements of the array under the key; none when it is missing or not an array.
const Var::Array& readArray(const Var& object, std::string_view key) {
    static const Var::Array none;
    const Var* v = find(object, key);
    const Var::Array* a = v != nullptr ? v->getArray() : nullptr;
    return a != nullptr ? *a : none;
}

ClipKind clipKindFromName(std::string_view name) {
    if (name == "audio")
        return ClipKind::audio;
    if (name == "text")
        return ClipKind::text;
    if (name == "color")
        return ClipKind::colour;
    if (name == "shape")
        return ClipKind::shape;
    if (name == "nest")
        return ClipKind::nest;
    if (name == "adjustment")
        return ClipKind::adjustment;
    return ClipKind::video;
}

MediaKind mediaKindFromName(std::string_view name) {
    if (name == "audio")
        return MediaKind::audio;
    if (name == "image")
        return MediaKind::image;
    return MediaKind::video;
}

bool isRate(double fps) {
    return fps > 0.0 && std::isfinite(fps);
}

// Values the edits cannot take, repaired: a start before 0 becomes 0, an end past the file
// bound is brought back to it; a speed that is no positive number becomes 1, one outside the
// edits' range is held within it; an in point that is no number, negative or past the source
// becomes 0 or the source's end; a source length or held time that is no number means none.
// False for a clip of no length, which is dropped.
bool makeEditable(Clip& c) {
    c.start = std::max<std::int64_t>(c.start, 0);
    c.dur = std::min({c.dur, kMaxFileDuration, kMaxFileFrame - c.start});
    if (c.dur < 1)
        return false;
    c.speed = isRate(c.speed) ? std::clamp(c.speed, edit::kMinSpeed, edit::kMaxSpeed) : 1.0;
    if (!std::isfinite(c.srcLen))
        c.srcLen = 0.0;
    if (!std::isfinite(c.hold))
        c.hold = -1.0;
    c.in = std::isfinite(c.in) ? std::max(c.in, 0.0) : 0.0;
    if (c.srcLen > 0.0)
        c.in = std::min(c.in, c.srcLen);
    return true;
}

// Sample rates the mixer can run at; anything else reads as the format's default.
constexpr std::int32_t kDefaultAudioRate = 48000;
constexpr std::int32_t kMaxAudioRate = 768000;

// The keys in frame order with one per frame, as every reader of a parameter assumes; of
// keys written for one frame the last wins, as a later setting of that frame would.
void sortAndDeduplicate(std::vector<Keyframe>& keys) {
    const auto byFrame = [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; };
    if (std::is_sorted(keys.begin(), keys.end(), byFrame) &&
        std::adjacent_find(keys.begin(), keys.end(),
                           [](const Keyframe& a, const Keyframe& b) { return a.frame == b.frame; }) == keys.end())
        return;
    std::stable_sort(keys.begin(), keys.end(), byFrame);
    ardel::detail::keepLastKeyOfEachFrame(keys);
}

Keyframe keyframeFrom(const Var& value) {
    Keyframe k;
    k.frame = detail::clampFileFrame(value[0].toInt64());
    k.value = value[1].toDouble();
    if (value.size() >= 3) {
        const auto flags = std::uint64_t(value[2].toInt64()) & 0xff;
        k.hold = (flags & 1) != 0;
        k.easeIn = (flags & 2) != 0;
        k.easeOut = (flags & 4) != 0;
    }
    return k;
}

TextStyle textStyleFrom(const Var& o) {
    TextStyle t;
    // The file format's own defaults where they differ from a new title's style.
    t.text = {};
    t.size = 0.0;
    t.colour = 0;
    t.bold = false;
    t.bgColour = 0;
    read(o, "text", t.text);
    read(o, "size", t.size);
    read(o, "colour", t.colour);
    read(o, "bold", t.bold);
    read(o, "bg", t.bg);
    read(o, "bgColour", t.bgColour);
    read(o, "font", t.font);
    read(o, "italic", t.italic);
    read(o, "align", t.align);
    read(o, "leading", t.leading);
    read(o, "stroke", t.stroke);
    read(o, "strokeColour", t.strokeColour);
    read(o, "shadow", t.shadow);
    read(o, "shadowColour", t.shadowColour);
    read(o, "shadowDistance", t.shadowDistance);
    read(o, "shadowAngle", t.shadowAngle);
    read(o, "shadowBlur", t.shadowBlur);
    return t;
}

ShapeStyle shapeFrom(const Var& o) {
    ShapeStyle s;
    // The file format's own defaults where they differ from a new shape's.
    s.w = 0.0;
    s.h = 0.0;
    s.corner = 0.0;
    s.filled = false;
    s.fill = 0;
    s.strokeColour = 0;
    auto type = std::int32_t(s.type);
    read(o, "type", type);
    s.type = ShapeType(std::clamp(type, std::int32_t(ShapeType::rectangle), std::int32_t(ShapeType::ellipse)));
    read(o, "w", s.w);
    read(o, "h", s.h);
    read(o, "corner", s.corner);
    read(o, "filled", s.filled);
    read(o, "fill", s.fill);
    read(o, "stroke", s.stroke);
    read(o, "strokeColour", s.strokeColour);
    return s;
}

Clip clipFrom(const Var& o) {
    Clip c;
    read(o, "id", c.id);
    c.kind = clipKindFromName(readText(o, "kind"));
    read(o, "media", c.media);
    read(o, "name", c.name);
    readFrame(o, "start", c.start);
    readFrame(o, "dur", c.dur);
    read(o, "in", c.in);
    read(o, "speed", c.speed);
    read(o, "srcLen", c.srcLen);
    read(o, "link", c.link);
    read(o, "group", c.group);
    read(o, "enabled", c.enabled);
    read(o, "colour", c.colour);
    read(o, "sequence", c.sequence);
    read(o, "angle", c.angle);
    read(o, "reversed", c.reversed);
    c.audioType = audioRoleFromName(readText(o, "audioType")).value_or(AudioRole::none);
    read(o, "hold", c.hold);
    const String interpolation = readText(o, "interpolation");
    if (interpolation == "flow")
        c.interpolation = TimeInterpolation::opticalFlow;
    else if (interpolation == "blend")
        c.interpolation = TimeInterpolation::frameBlending;
    c.effects = detail::effectsFromVar(o["effects"]);
    c.tin = detail::transitionFromVar(o["tin"]);
    c.tout = detail::transitionFromVar(o["tout"]);
    if (const Var* text = find(o, "text"); text != nullptr && text->isObject())
        c.text = textStyleFrom(*text);
    if (const Var* shape = find(o, "shape"); shape != nullptr && shape->isObject())
        c.shape = shapeFrom(*shape);
    return c;
}

// Clips overlap in no file this program writes, and the edits count on it: a clip that starts
// before the end of the one before it loses its head up to that end (what it shows after it
// stays in place), or goes when nothing of it is left.
void cutOverlaps(Track& t, double fps) {
    std::vector<Clip> kept;
    kept.reserve(t.clips.size());
    for (Clip& c : t.clips) {
        if (!kept.empty() && c.start < kept.back().end()) {
            const std::int64_t previousEnd = kept.back().end();
            if (c.end() <= previousEnd)
                continue;
            edit::detail::moveHead(c, previousEnd, fps);
        }
        kept.push_back(std::move(c));
    }
    t.clips = std::move(kept);
}

Track trackFrom(const Var& o, TrackType type, double fps) {
    Track t;
    t.type = type;
    read(o, "id", t.id);
    read(o, "name", t.name);
    read(o, "muted", t.muted);
    read(o, "solo", t.solo);
    read(o, "locked", t.locked);
    read(o, "targeted", t.targeted);
    read(o, "syncLock", t.syncLock);
    read(o, "height", t.height);
    read(o, "volume", t.volume);
    read(o, "pan", t.pan);
    t.effects = detail::effectsFromVar(o["effects"]);
    read(o, "group", t.group);
    for (const Var& send : readArray(o, "sends"))
        t.sends.push_back(send.toDouble());
    const Var::Array& clips = readArray(o, "clips");
    t.clips.reserve(clips.size());
    for (const Var& clip : clips)
        if (Clip c = clipFrom(clip); makeEditable(c))
            t.clips.push_back(std::move(c));
    t.sortClips();
    cutOverlaps(t, fps);
    return t;
}

TrackGroup trackGroupFrom(const Var& o) {
    TrackGroup g;
    // The file format gives a group without a colour the default group blue.
    g.colour = 0xff5b8def;
    read(o, "id", g.id);
    read(o, "name", g.name);
    read(o, "colour", g.colour);
    read(o, "collapsed", g.collapsed);
    return g;
}

AudioBus busFrom(const Var& o) {
    AudioBus b;
    read(o, "name", b.name);
    read(o, "volume", b.volume);
    read(o, "muted", b.muted);
    b.effects = detail::effectsFromVar(o["effects"]);
    return b;
}

Marker markerFrom(const Var& o) {
    Marker m;
    readFrame(o, "frame", m.frame);
    read(o, "name", m.name);
    read(o, "colour", m.colour);
    readFrame(o, "duration", m.duration);
    read(o, "comment", m.comment);
    return m;
}

Caption captionFrom(const Var& o) {
    Caption c;
    readFrame(o, "start", c.start);
    readFrame(o, "end", c.end);
    read(o, "text", c.text);
    return c;
}

CaptionStyle captionStyleFrom(const Var& o) {
    CaptionStyle c;
    read(o, "size", c.size);
    read(o, "colour", c.colour);
    read(o, "background", c.background);
    read(o, "margin", c.margin);
    return c;
}

MediaInfo mediaFrom(const Var& o) {
    MediaInfo m;
    read(o, "id", m.id);
    read(o, "path", m.path);
    read(o, "imageSequence", m.imageSequence);
    read(o, "proxy", m.proxy);
    read(o, "name", m.name);
    m.kind = mediaKindFromName(readText(o, "kind"));
    read(o, "width", m.width);
    read(o, "height", m.height);
    read(o, "duration", m.duration);
    read(o, m.imageSequence ? "sequenceFps" : "fps", m.fps);
    // Offline records keep these for the views, which count frames and pixels with them.
    if (m.width < 0 || m.width > kMaxFileSide || m.height < 0 || m.height > kMaxFileSide)
        m.width = m.height = 0;
    if (!(m.fps > 0.0 && m.fps <= kMaxFileRate))
        m.fps = 0.0;
    if (!(m.duration >= 0.0 && m.duration <= double(kMaxFileDuration) / kMaxFileRate))
        m.duration = 0.0;
    // The file format's default: pictures unless the item is a sound.
    m.hasVideo = m.kind != MediaKind::audio;
    read(o, "hasVideo", m.hasVideo);
    read(o, "hasAudio", m.hasAudio);
    return m;
}

// New clips and tracks take their ids from nextId: it must lie above every id in use.
void raiseNextId(Sequence& s) {
    std::int32_t highest = 0;
    for (const auto* tracks : {&s.video, &s.audio})
        for (const Track& track : *tracks) {
            highest = std::max(highest, track.id);
            for (const Clip& clip : track.clips)
                highest = std::max(highest, clip.id);
        }
    // An id at the very top leaves nothing above it; the counter then stays at the top.
    const std::int32_t above = highest < INT32_MAX ? highest + 1 : highest;
    s.nextId = std::max({s.nextId, above, std::int32_t(1)});
}

// The edits find a clip by its id: a clip whose id an earlier one holds takes a fresh id, or
// goes when the counter has none left.
void makeClipIdsUnique(Sequence& s) {
    std::unordered_set<std::int32_t> seen;
    for (auto* tracks : {&s.video, &s.audio})
        for (Track& track : *tracks)
            std::erase_if(track.clips, [&](Clip& clip) {
                if (seen.insert(clip.id).second)
                    return false;
                clip.id = detail::takeId(s);
                return !seen.insert(clip.id).second;
            });
}

void readProjectItems(const Var& root, ProjectData& p) {
    for (const Var& bin : readArray(root, "bins"))
        p.bins.push_back(bin.toString());
    for (const Var& e : readArray(root, "binItems"))
        p.binItems[low32(e[0].toInt64())] = e[1].toString();
    for (const Var& e : readArray(root, "labels")) {
        const std::int32_t label = low32(e[1].toInt64());
        if (e.size() == 2 && label >= kMinLabel && label <= kMaxLabel)
            p.items.labels[low32(e[0].toInt64())] = label;
    }
    for (const Var& o : readArray(root, "subclips")) {
        Subclip s;
        read(o, "id", s.id);
        read(o, "media", s.media);
        read(o, "name", s.name);
        read(o, "in", s.in);
        read(o, "out", s.out);
        if (s.id >= kMinSubclipId && s.media >= 1 && s.out > s.in)
            p.items.subclips.push_back(std::move(s));
    }
    for (const Var& e : readArray(root, "interpretFps")) {
        const double fps = e[1].toDouble();
        if (e.size() == 2 && isRate(fps))
            p.items.interpretFps[low32(e[0].toInt64())] = fps;
    }
    for (const Var& e : readArray(root, "sourceMarks"))
        if (e.size() == 3)
            p.sourceMarks[low32(e[0].toInt64())] = {e[1].toDouble(), e[2].toDouble()};
}

}  // namespace

namespace detail {

Transition transitionFromVar(const Var& value) {
    Transition t;
    if (!value.isObject())
        return t;
    t.type = transitionFromName(readText(value, "type")).value_or(TransitionType::none);
    readFrame(value, "dur", t.dur);
    readFrame(value, "trimL", t.trimL);
    readFrame(value, "trimR", t.trimR);
    t.trimL = std::max<std::int64_t>(t.trimL, 0);
    t.trimR = std::max<std::int64_t>(t.trimR, 0);
    return t;
}

std::vector<Effect> effectsFromVar(const Var& value) {
    std::vector<Effect> effects;
    const Var::Array* elements = value.getArray();
    if (elements == nullptr)
        return effects;
    effects.reserve(elements->size());
    for (const Var& o : *elements) {
        const auto type = effectTypeFromName(readText(o, "type"));
        if (!type)
            continue;
        Effect e = Effect::make(*type);
        read(o, "on", e.on);
        const Var::Array& params = readArray(o, "params");
        for (std::size_t i = 0; i < params.size() && i < e.params.size(); ++i) {
            Param& p = e.params[i];
            p.value = params[i]["v"].toDouble();
            p.keys.clear();
            if (const Var::Array* keys = params[i]["k"].getArray()) {
                p.keys.reserve(keys->size());
                for (const Var& key : *keys)
                    p.keys.push_back(keyframeFrom(key));
                sortAndDeduplicate(p.keys);
            }
        }
        for (const Var& number : readArray(o, "data"))
            e.data.push_back(morvel::toFloatSaturating(number.toDouble()));
        read(o, "text", e.text);
        effects.push_back(std::move(e));
    }
    return effects;
}

morvel::Result<Sequence> sequenceFromVar(const Var& o) {
    Sequence s;
    // The file format's own defaults where they differ from a new sequence's: no name, and a
    // size and rate of 0, which are refused below.
    s.name = {};
    s.width = 0;
    s.height = 0;
    s.fps = 0.0;
    s.nextId = 0;
    read(o, "id", s.id);
    read(o, "multicam", s.multicam);
    read(o, "name", s.name);
    // Read whole: the low 32 bits of a wider side could look like a sound one.
    std::int64_t width = 0, height = 0;
    read(o, "width", width);
    read(o, "height", height);
    read(o, "fps", s.fps);
    read(o, "master", s.master);
    const String colour = readText(o, "colour");
    s.colour = colour == "hlg" ? Sequence::Colour::hlg : colour == "pq" ? Sequence::Colour::pq : Sequence::Colour::sdr;
    read(o, "highPrecision", s.highPrecision);
    read(o, "audioRate", s.audioRate);
    read(o, "nextId", s.nextId);
    readFrame(o, "in", s.in);
    readFrame(o, "out", s.out);
    read(o, "srcV", s.srcV);
    read(o, "srcA", s.srcA);
    for (const Var& t : readArray(o, "video"))
        s.video.push_back(trackFrom(t, TrackType::video, s.fps));
    for (const Var& t : readArray(o, "audio"))
        s.audio.push_back(trackFrom(t, TrackType::audio, s.fps));
    for (const Var& g : readArray(o, "trackGroups"))
        s.trackGroups.push_back(trackGroupFrom(g));
    for (const Var& b : readArray(o, "buses"))
        s.buses.push_back(busFrom(b));
    for (const Var& c : readArray(o, "captions"))
        s.captions.push_back(captionFrom(c));
    if (const Var* style = find(o, "captionStyle"); style != nullptr && style->isObject())
        s.captionStyle = captionStyleFrom(*style);
    bool captionsHidden = !s.captionsVisible;
    read(o, "captionsHidden", captionsHidden);
    s.captionsVisible = !captionsHidden;
    for (const Var& m : readArray(o, "markers"))
        s.markers.push_back(markerFrom(m));

    // A huge literal reads as infinity, which is "above 0" but no rate.
    if (width < 1 || height < 1 || !isRate(s.fps))
        return morvel::Result<Sequence>::fail(tr("Invalid sequence settings"));
    if (width > kMaxFileSide || height > kMaxFileSide)
        return morvel::Result<Sequence>::fail(
            trf("Sequence frame size {} x {} is outside 1 to {} pixels a side", width, height, kMaxFileSide));
    if (s.fps > kMaxFileRate)
        return morvel::Result<Sequence>::fail(trf("Sequence frame rate {} fps is above {} fps", s.fps, kMaxFileRate));
    s.width = std::int32_t(width);
    s.height = std::int32_t(height);
    if (s.video.empty() || s.audio.empty())
        return morvel::Result<Sequence>::fail(tr("Sequence has no tracks"));
    if (s.audioRate < 1 || s.audioRate > kMaxAudioRate)
        s.audioRate = kDefaultAudioRate;
    // In and out points are frames or -1 (none); an out point before the in point is dropped.
    s.in = std::max<std::int64_t>(s.in, -1);
    s.out = std::max<std::int64_t>(s.out, -1);
    if (s.in >= 0 && s.out >= 0 && s.out < s.in)
        s.out = -1;
    raiseNextId(s);
    makeClipIdsUnique(s);
    return morvel::Result<Sequence>::ok(std::move(s));
}

}  // namespace detail

namespace {

using Outcome = morvel::Result<ProjectData>;

Outcome readProject(std::string_view text) {
    auto parsed = morvel::JSON::parse(text);
    if (!parsed)
        return Outcome::fail(trf("Could not read JSON: {}", parsed.getError().toStringView()));
    const Var& root = parsed.getValue();
    if (readText(root, "app") != "Ardel")
        return Outcome::fail(tr("Not a Ardel project file"));

    ProjectData p;
    read(root, "autosaveOf", p.autosaveOf);
    read(root, "savedAt", p.savedAt);
    const Var::Array& media = readArray(root, "media");
    p.media.reserve(media.size());
    for (const Var& m : media)
        p.media.push_back(mediaFrom(m));
    auto sequence = detail::sequenceFromVar(root["sequence"]);
    if (!sequence)
        return Outcome::fail(sequence.getError());
    p.sequence = sequence.takeValue();
    readProjectItems(root, p);
    for (const Var& element : readArray(root, "sequences")) {
        auto other = detail::sequenceFromVar(element);
        if (!other)
            return Outcome::fail(other.getError());
        p.sequences.push_back(other.takeValue());
    }
    return Outcome::ok(std::move(p));
}

}  // namespace

morvel::Result<ProjectData> projectFromJson(std::string_view text) {
    // A hostile document can ask for more memory than there is once it is parsed, too.
    try {
        return readProject(text);
    } catch (const std::bad_alloc&) {
        return Outcome::fail(trf("Could not read JSON: {}", "out of memory"));
    }
}

}  // namespace ardel
