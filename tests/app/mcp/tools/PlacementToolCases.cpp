// Argument makers of the reading tools and the project, media, sequence, track and clip tools
// for the random run: mostly ids, tracks and frames that exist, mixed with borderline and
// hostile values. Files are the ffmpeg-made media and names in a scratch folder of the run.
#include <algorithm>
#include <array>
#include <random>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "framework/core/Saturating.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/mcp/tools/RandomToolCases.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

namespace {

using morvel::Var;
using Random = std::mt19937_64;

// The draw lies in [0, 1), so p = 1.0 always succeeds and p = 0.0 never does. Each call takes from
// the generator, so adding, dropping or reordering calls changes everything drawn after them from
// the same seed.
bool chance(Random& random, double p) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p;
}

// The values must not be empty, as size() - 1 would wrap around; clipId and mediaId test for that
// before they call. The result refers into the caller's storage, which here is a static array or a
// local that outlives the copy made from it.
template <typename T>
const T& pick(Random& random, std::span<const T> values) {
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random)];
}

// Both ends can be drawn, and low must not exceed high.
std::int64_t between(Random& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// Values that belong nowhere: non-finite and huge numbers, texts, containers, flags.
Var hostile(Random& random) {
    // Built once, on the first call. Several entries are legal for some argument (0, true, an
    // empty text), so a call holding one of them is not bound to be refused.
    static const std::array<Var, 18> values = {Var(1e308),
                                               Var(-1e308),
                                               Var("nan"),
                                               Var("inf"),
                                               Var(std::int64_t(9223372036854775807)),
                                               Var(-1),
                                               Var(0),
                                               Var(2147483648.0),
                                               Var(-2.5),
                                               Var(""),
                                               Var("abc"),
                                               Var("0x1p3"),
                                               Var::array(),
                                               Var::object(),
                                               Var(true),
                                               Var(false),
                                               Var(1e-300),
                                               Var("99999999999999999999")};
    // The span is spelled out because pick deduces T from a span, and an array is not converted
    // during deduction.
    return pick(random, std::span<const Var>(values));
}

// The value is an argument, so it is made before the chance is drawn: it takes its random numbers
// even when the key is then left out. With the default p the key is present in half of the calls.
void maybeSet(Random& random, Var& args, std::string_view key, Var value, double p = 0.5) {
    if (chance(random, p))
        args.setProperty(key, std::move(value));
}

// Flags come as booleans, texts, numbers and an empty Var, as a client may send them. The texts
// matter: ProjectToolsTest shows "true" and "1" taken as set, but "yes" as not set.
Var flag(Random& random) {
    static const std::array<Var, 8> values = {Var(true),  Var(false), Var("true"), Var("1"),
                                              Var("yes"), Var(0),     Var(2),      Var()};
    return pick(random, std::span<const Var>(values));
}

// Collects the ids of one sequence, video tracks first and then audio. The makers pass the active
// sequence, so clips of other sequences are not offered as existing ones.
std::vector<std::int32_t> clipIdsOf(const Sequence& sequence) {
    std::vector<std::int32_t> ids;
    for (const auto* tracks : {&sequence.video, &sequence.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                ids.push_back(clip.id);
    return ids;
}

// About 85 in 100 ids belong to a clip of the active sequence. The rest are split evenly between a
// number from -2 to 400, which may hit a clip by accident, and a hostile value. A sequence without
// clips goes straight to the second group.
Var clipId(Random& random, const Editor& editor) {
    const std::vector<std::int32_t> ids = clipIdsOf(editor.sequence);
    if (!ids.empty() && chance(random, 0.85))
        return Var(pick(random, std::span<const std::int32_t>(ids)));
    return chance(random, 0.5) ? Var(between(random, -2, 400)) : hostile(random);
}

// One call in ten gives a bare id where a list is expected. Otherwise the list has 0 to 4 ids
// drawn independently, so empty lists, repeated ids and lists mixing good and bad ids all occur.
Var clipIds(Random& random, const Editor& editor) {
    if (chance(random, 0.1))
        return clipId(random, editor);
    Var ids = Var::array();
    // The length is drawn once, when the loop starts; a draw of 3 appends three ids.
    for (std::int64_t n = between(random, 0, 4); n > 0; --n)
        ids.append(clipId(random, editor));
    return ids;
}

// Seven in ten frames are whole numbers from 10 before the start to 60 past the end of the
// sequence. The sum saturates because earlier calls may have left a duration near the top of the
// 64-bit range, where a plain + 60 would overflow and could put the upper bound below the lower
// one.
Var frame(Random& random, const Editor& editor) {
    if (chance(random, 0.7))
        return Var(between(random, -10, morvel::addSaturated(editor.sequence.duration(), 60)));
    // Time codes, numbers as text, negatives and fractions. The last entry is 2 to the power 62:
    // it fits in 64 bits, but adding it to itself does not.
    static const std::array<Var, 9> values = {Var("00:00:01:00"), Var("1:10"), Var("150"),
                                              Var(1e18),          Var(-5),     Var("-1"),
                                              Var(2.5),           Var("abc"),  Var(std::int64_t(4611686018427387904))};
    return chance(random, 0.6) ? pick(random, std::span<const Var>(values)) : hostile(random);
}

// Without a type, video and audio are equally likely. The 15 in 100 odd names below ignore the
// type, so even a caller asking for an audio track can get "V0" or "V40".
Var track(Random& random, const Editor& editor, std::optional<TrackType> type = std::nullopt) {
    if (chance(random, 0.85)) {
        const TrackType kind = type ? *type : (chance(random, 0.5) ? TrackType::video : TrackType::audio);
        const std::int64_t count = std::int64_t(editor.sequence.tracks(kind).size());
        // Track names count from 1. With three video tracks this gives V1 to V5, the last two not
        // existing; with none it still has a valid range, V1 to V2.
        return Var(fmt::format("{}{}", kind == TrackType::video ? 'V' : 'A', between(random, 1, count + 2)));
    }
    static const std::array<Var, 8> values = {Var("V0"),  Var("X1"),  Var(""),    Var("V2000000000"),
                                              Var("a1 "), Var("V-1"), Var("V40"), Var("A300")};
    return pick(random, std::span<const Var>(values));
}

// Three in four values lie in [low, high). Callers pass bounds wider than what the tool accepts,
// so this group too holds values out of range.
Var number(Random& random, double low, double high) {
    if (chance(random, 0.75))
        return Var(std::uniform_real_distribution<double>(low, high)(random));
    return hostile(random);
}

// Works like clipId, but over the media pool. The const_cast only serves to reach all() through
// the const editor; the loop just copies ids.
Var mediaId(Random& random, const Editor& editor) {
    std::vector<std::int32_t> ids;
    for (const MediaInfo& media : const_cast<Editor&>(editor).mediaPool.all())
        ids.push_back(media.id);
    if (!ids.empty() && chance(random, 0.85))
        return Var(pick(random, std::span<const std::int32_t>(ids)));
    return chance(random, 0.5) ? Var(between(random, 0, 20)) : hostile(random);
}

// One folder for the whole process, made on first use, so a file written by one save_project call
// is there for a later open_project call.
const ardel::test::TempDir& scratch() {
    static const ardel::test::TempDir folder;
    return folder;
}

// Saving and opening draw from the same names, so an open can find an earlier save. Because
// save_project appends .ardel to any other ending, "run.json" is written as run.json.ardel and
// opening "run.json" does not find it, while "run.ardel" serves both ways.
Var projectFile(Random& random) {
    static const std::array<std::string_view, 5> names = {"run.ardel", "run.json", "run.ARDEL", "", "sub/none.ardel"};
    return Var((scratch().path() / std::string(pick(random, std::span<const std::string_view>(names)))).string());
}

// --- the cases ---------------------------------------------------------------------------------

Var noArguments(Random&, const Editor&) {
    // Takes the two parameters unused, so that it fits the same function type as the other makers
    // in kCases.
    return Var::object();
}

Var getTimeline(Random& random, const Editor&) {
    Var args = Var::object();
    maybeSet(random, args, "include_effects", flag(random));
    return args;
}

Var getClip(Random& random, const Editor& editor) {
    return Var::object({{"clip_id", clipId(random, editor)}});
}

// The width is set in each call, and nine in ten times it is at most 160, which keeps most
// rendered frames small; frame and format are left out half of the time.
Var renderFrameArgs(Random& random, const Editor& editor) {
    Var args = Var::object();
    maybeSet(random, args, "frame", frame(random, editor));
    args.setProperty("width", chance(random, 0.9) ? Var(between(random, 1, 160)) : hostile(random));
    static const std::array<Var, 4> formats = {Var("png"), Var("jpeg"), Var("jpg"), Var("gif")};
    maybeSet(random, args, "format", pick(random, std::span<const Var>(formats)));
    return args;
}

Var importMedia(Random& random, const Editor&) {
    const auto& media = ardel::test::editor::MediaFixtures::get();
    static const std::array<std::string_view, 6> names = {"four.mp4",  "tone.wav",   "still.png",
                                                          "notes.txt", "absent.mp4", "hd24.mp4"};
    Var paths = Var::array();
    for (std::int64_t n = between(random, 1, 2); n > 0; --n)
        paths.append(media.file(std::string(pick(random, std::span<const std::string_view>(names)))).string());
    // One call in ten passes the first path as a text instead of a list. The loop above runs at
    // least once, so paths[0] exists.
    return Var::object({{"paths", chance(random, 0.9) ? paths : paths[0]}});
}

Var removeMedia(Random& random, const Editor& editor) {
    return Var::object({{"media_id", mediaId(random, editor)}});
}

// Of 100 calls about 72 name a scratch file, 8 carry a hostile path and 20 give none, which asks
// for a save to the project's own file.
Var saveProject(Random& random, const Editor&) {
    Var args = Var::object();
    maybeSet(random, args, "path", chance(random, 0.9) ? projectFile(random) : hostile(random), 0.8);
    return args;
}

Var openProject(Random& random, const Editor&) {
    Var args = Var::object({{"path", projectFile(random)}});
    maybeSet(random, args, "discard_unsaved", flag(random), 0.3);
    return args;
}

// new_project refuses to drop unsaved changes without this flag. As it is passed in only one call
// of ten, an edited project mostly survives and later calls still have clips to work on.
Var newProject(Random& random, const Editor&) {
    Var args = Var::object();
    maybeSet(random, args, "discard_unsaved", flag(random), 0.1);
    return args;
}

// Makes the arguments of both new_sequence and set_sequence_settings. Sizes from 0 to 9000 fall on
// both sides of the accepted 16 to 8192, and the rates 0.0 and 241.0 lie just outside the accepted
// range. With three keys at 0.3 each, about a third of the calls (0.7 cubed) carry neither size
// nor rate.
Var sequenceSettings(Random& random, const Editor&) {
    Var args = Var::object();
    maybeSet(random, args, "name",
             chance(random, 0.8) ? Var("Kurgu " + std::to_string(between(random, 1, 9))) : hostile(random));
    maybeSet(random, args, "width", chance(random, 0.7) ? Var(between(random, 0, 9000)) : hostile(random), 0.3);
    maybeSet(random, args, "height", chance(random, 0.7) ? Var(between(random, 0, 9000)) : hostile(random), 0.3);
    static const std::array<double, 6> rates = {24.0, 25.0, 30000.0 / 1001.0, 60.0, 0.0, 241.0};
    maybeSet(random, args, "fps",
             chance(random, 0.8) ? Var(pick(random, std::span<const double>(rates))) : hostile(random), 0.3);
    return args;
}

Var openSequence(Random& random, const Editor& editor) {
    // The list is const so that std::span deduces a span of const elements, the form pick takes.
    const auto sequences = editor.sequenceList();
    if (chance(random, 0.8))
        return Var::object({{"sequence_id", pick(random, std::span(sequences)).id}});
    return Var::object({{"sequence_id", hostile(random)}});
}

Var addTrack(Random& random, const Editor&) {
    static const std::array<Var, 4> types = {Var("video"), Var("audio"), Var("Audio"), Var(3)};
    return Var::object({{"type", pick(random, std::span<const Var>(types))}});
}

// The track is always given, everything else is optional, so some calls name a track and ask for
// no change.
Var setTrack(Random& random, const Editor& editor) {
    Var args = Var::object({{"track", track(random, editor)}});
    maybeSet(random, args, "name", Var("Ses " + std::to_string(between(random, 1, 9))), 0.3);
    // Locked tracks refuse most edits, so a lock is rarer than the other flags.
    maybeSet(random, args, "muted", flag(random), 0.3);
    maybeSet(random, args, "solo", flag(random), 0.3);
    // Only about 6 in 100 calls (0.2 times 0.3) pass a flag that may lock the track; 14 in 100
    // pass a plain false, which can lift a lock left by an earlier call.
    maybeSet(random, args, "locked", chance(random, 0.7) ? Var(false) : flag(random), 0.2);
    // Reaches past the levels the tool clamps to, -96 to 12 dB, and the pan below goes past -100
    // to 100 in the same way.
    maybeSet(random, args, "volume_db", number(random, -120.0, 30.0), 0.4);
    maybeSet(random, args, "pan", number(random, -150.0, 150.0), 0.4);
    return args;
}

Var addClip(Random& random, const Editor& editor) {
    Var args = Var::object({{"media_id", mediaId(random, editor)}});
    maybeSet(random, args, "video_track", track(random, editor, TrackType::video), 0.5);
    maybeSet(random, args, "audio_track", track(random, editor, TrackType::audio), 0.5);
    static const std::array<Var, 4> only = {Var("both"), Var("video"), Var("audio"), Var("none")};
    maybeSet(random, args, "only", pick(random, std::span<const Var>(only)), 0.3);
    // In and out points are drawn independently, so the out point may come before the in point,
    // either may be negative, and one may be given without the other.
    maybeSet(random, args, "source_in_seconds", number(random, -1.0, 8.0), 0.4);
    maybeSet(random, args, "source_out_seconds", number(random, -1.0, 12.0), 0.4);
    maybeSet(random, args, "at", frame(random, editor), 0.8);
    static const std::array<Var, 3> modes = {Var("overwrite"), Var("insert"), Var("Insert")};
    maybeSet(random, args, "mode", pick(random, std::span<const Var>(modes)), 0.5);
    return args;
}

Var moveClips(Random& random, const Editor& editor) {
    Var args = Var::object({{"clip_ids", clipIds(random, editor)}});
    maybeSet(random, args, "delta_frames", chance(random, 0.85) ? Var(between(random, -200, 200)) : hostile(random));
    maybeSet(random, args, "track_delta", chance(random, 0.85) ? Var(between(random, -2, 2)) : hostile(random), 0.4);
    maybeSet(random, args, "include_linked", flag(random), 0.3);
    maybeSet(random, args, "overlap_transitions", flag(random), 0.3);
    return args;
}

Var trimClip(Random& random, const Editor& editor) {
    static const std::array<Var, 3> edges = {Var("start"), Var("end"), Var("middle")};
    Var args =
        Var::object({{"clip_id", clipId(random, editor)},
                     {"edge", pick(random, std::span<const Var>(edges))},
                     {"delta_frames", chance(random, 0.85) ? Var(between(random, -300, 300)) : hostile(random)}});
    maybeSet(random, args, "ripple", flag(random), 0.4);
    maybeSet(random, args, "include_linked", flag(random), 0.3);
    return args;
}

// A frame drawn over the whole sequence would seldom fall inside the chosen clip, so the last step
// often replaces it with one that does.
Var splitClip(Random& random, const Editor& editor) {
    Var args = Var::object();
    maybeSet(random, args, "clip_id", clipId(random, editor), 0.6);
    maybeSet(random, args, "at", frame(random, editor), 0.9);
    // The id is read back from the arguments; when no clip has it, the frame drawn before stands.
    // The new frame is taken from start to end with both edges included, so cuts exactly on an
    // edge are tried too. A one-frame clip is skipped, as it has no frame boundary inside.
    if (args.hasProperty("clip_id") && chance(random, 0.6))
        if (const Clip* clip = editor.sequence.clip(std::int32_t(args["clip_id"].toInt64())); clip && clip->dur > 1)
            args.setProperty("at", between(random, clip->start, clip->end()));
    return args;
}

Var deleteClips(Random& random, const Editor& editor) {
    Var args = Var::object({{"clip_ids", clipIds(random, editor)}});
    maybeSet(random, args, "ripple", flag(random), 0.4);
    maybeSet(random, args, "include_linked", flag(random), 0.3);
    return args;
}

Var closeGap(Random& random, const Editor& editor) {
    return Var::object({{"track", track(random, editor)}, {"at", frame(random, editor)}});
}

// The speed range crosses zero and goes below it, so zero-near, negative and very fast speeds all
// come up.
Var setClipSpeed(Random& random, const Editor& editor) {
    Var args = Var::object({{"clip_ids", clipIds(random, editor)}});
    maybeSet(random, args, "speed_percent", number(random, -50.0, 12000.0), 0.6);
    maybeSet(random, args, "reverse", flag(random), 0.4);
    maybeSet(random, args, "ripple", flag(random), 0.4);
    maybeSet(random, args, "include_linked", flag(random), 0.3);
    return args;
}

Var setClipProperties(Random& random, const Editor& editor) {
    Var args = Var::object({{"clip_ids", clipIds(random, editor)}});
    maybeSet(random, args, "name", chance(random, 0.8) ? Var("Çekim") : hostile(random), 0.4);
    maybeSet(random, args, "enabled", flag(random), 0.4);
    maybeSet(random, args, "link", flag(random), 0.4);
    return args;
}

// Each row ties a tool's name to the maker of its arguments. add_clip stands twice, which doubles
// its share when rows are picked evenly and helps to balance the tools that remove clips.
constexpr RandomToolCase kCases[] = {
    {"get_project", noArguments},
    {"list_media", noArguments},
    {"get_timeline", getTimeline},
    {"get_clip", getClip},
    {"list_effects", noArguments},
    {"render_frame", renderFrameArgs},
    {"import_media", importMedia},
    {"remove_media", removeMedia},
    {"save_project", saveProject},
    {"open_project", openProject},
    {"new_project", newProject},
    {"new_sequence", sequenceSettings},
    {"open_sequence", openSequence},
    {"set_sequence_settings", sequenceSettings},
    {"add_track", addTrack},
    {"set_track", setTrack},
    {"add_clip", addClip},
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

// The only way into this file's makers from outside. The span points at a static array, so it
// stays valid for the whole run.
std::span<const RandomToolCase> placementToolCases() {
    return kCases;
}

}  // namespace ardel::mcp::test
