// The JSON views and the five JSON reading tools: the fixture project's timeline against an
// independent computation from the saved file, every reply as a client parses it, and the
// optional keys and value forms case by case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <set>
#include <string>

#include <fmt/format.h>

#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/values/ClipFactory.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "framework/core/JSON.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp {
namespace {

using morvel::Var;

// Comparing the written text also pins the order of the keys and the form of the numbers: 30.0 and
// 30 differ here.
std::string compact(const Var& value) {
    return morvel::JSON::toString(value).toStdString();
}

// Hands the reply's text to a Python script, which works out the timeline from the saved project
// and compares the two. The flag must match the one the reply was asked with, as it decides
// whether the script expects effects.
void expectTimelineMatchesFile(const Var& result, bool withEffects) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("ardel-mcp-timeline-" + std::to_string(::getpid()) + (withEffects ? "-e" : "") + ".json");
    // The name holds the process id and the flag, so test processes running side by side do not
    // overwrite each other's file.
    ardel::test::writeFile(file, test::firstText(result));
    std::vector<std::string> args = {test::fixtureProjectPath().string(),
                                     (ardel::test::dataDir() / "model" / "effect_table.txt").string(), file.string()};
    if (withEffects)
        args.push_back("--effects");
    const auto check = ardel::test::runPythonScript("app/mcp/tools/timeline_view.py", args);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // Reached after a mismatch too, because EXPECT does not leave the function.
    std::filesystem::remove(file);
}

TEST(ToolViews, TimelineOfTheFixtureEqualsTheViewComputedFromTheFile) {
    const auto bench = test::makeToolBench();
    expectTimelineMatchesFile(test::callTool(*bench.server, "get_timeline"), false);
    expectTimelineMatchesFile(test::callTool(*bench.server, "get_timeline", R"({"include_effects":true})"), true);
    // Only "true" and "1" are true.
    const Var shortViews = test::callTool(*bench.server, "get_timeline", R"({"include_effects":"yes"})");
    // "yes" counts as false, so this reply must equal the view without effects.
    expectTimelineMatchesFile(shortViews, false);
}

// get_timeline writes its text while it makes the view: the same bytes as the view written whole,
// whatever the sequence holds (named and empty tracks, markers, captions, no tracks at all).
TEST(ToolViews, TimelineTextWrittenWhileMadeIsTheViewWrittenWhole) {
    const auto bench = test::makeToolBench();
    Sequence& sequence = bench.editor->sequence;
    // Holds the bench and the sequence by reference, so each call sees the edits made since the
    // last one.
    const auto expectSameText = [&](const char* what) {
        for (const bool effects : {false, true}) {
            morvel::JSONStream text;
            // With a stream given, the function writes the text as it goes and also returns the
            // view, so one call yields both sides of the comparison.
            const Var view = timelineVar(*bench.editor, effects, &text);
            EXPECT_EQ(text.take().toStdString(), compact(view)) << what << (effects ? ", with effects" : "");
            // Passing a stream must not change the view that is returned, so it is compared with a
            // call that has none.
            EXPECT_EQ(compact(view), compact(timelineVar(*bench.editor, effects))) << what;
        }
    };
    expectSameText("the fixture");
    // back() on an empty vector is undefined, so the test stops here if there is no audio track.
    ASSERT_FALSE(sequence.audio.empty());
    // The quotes here, and the line breaks in the marker and the caption below, need escaping,
    // which both ways of writing must do alike.
    sequence.audio.back().name = "Dialogue \"A\"";
    sequence.video.front().clips.clear();
    sequence.markers.push_back(Marker{12, "cut", 0xff0000ff, 3, "a \n comment"});
    sequence.captions.push_back(Caption{0, 25, "two\nlines"});
    expectSameText("named and empty tracks, a marker, a caption");
    // With no tracks the list is empty, a case where separators and brackets written piece by
    // piece could go wrong.
    sequence.video.clear();
    sequence.audio.clear();
    expectSameText("no tracks");
}

// Sends whole JSON-RPC messages and lets Python's parser judge the replies, one reply to a line.
TEST(ToolViews, EveryJsonReplyParsesToItsStructuredContent) {
    const auto bench = test::makeToolBench();
    // In is set and Out is not, so the project reply carries one optional mark and leaves out the
    // other.
    bench.editor->sequence.in = 10;
    bench.editor->sequence.out = -1;
    const char* calls[] = {
        R"({"name":"get_project"})",
        R"({"name":"list_media"})",
        R"({"name":"get_timeline"})",
        R"({"name":"get_timeline","arguments":{"include_effects":true}})",
        R"({"name":"get_clip","arguments":{"clip_id":7}})",
        R"({"name":"get_clip","arguments":{"clip_id":"8"}})",
        R"({"name":"list_effects"})",
    };
    std::string replies;
    for (const char* call : calls) {
        // A new session for each call, so that no reply depends on the calls before it.
        Session session;
        const std::string message =
            std::string(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)") + call + "}";
        // The script reads line by line, so a reply must not contain a raw line break.
        replies += bench.server->handle(message, session).toStdString() + '\n';
    }
    // A client's view: the text item parsed equals the structured content, and every number
    // that the views call a number has a fraction in the text (json.loads gives a float).
    const auto check = ardel::test::runPython(
        "import json,sys\n"
        "for line in sys.stdin:\n"
        "  r=json.loads(line)['result']\n"
        "  assert r['isError'] is False and len(r['content'])==1, r\n"
        "  v=json.loads(r['content'][0]['text'])\n"
        "  assert v==r['structuredContent'], line\n"
        "  def walk(x):\n"
        "    if isinstance(x,dict):\n"
        "      for k,y in x.items():\n"
        "        if k in ('fps','source_in_seconds','source_out_seconds','speed_percent','volume_db','pan',\n"
        "                 'duration_seconds','font_size','corner','stroke_width','x','y','default','min','max'):\n"
        "          assert type(y) is float, (k,y)\n"
        "        if k in ('id','start','end','duration','playhead','media_count','index','frame','in_point'):\n"
        "          assert type(y) is int, (k,y)\n"
        "        walk(y)\n"
        "    elif isinstance(x,list):\n"
        "      for y in x: walk(y)\n"
        "  walk(v)\n"
        "print('ok')\n",
        {}, replies);
    // Python takes 30 and 30.0 as equal, so comparing the text with the structured content cannot
    // tell them apart; the walk over the types does. It also rejects true where an integer is due,
    // because the type must match exactly.
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The "ok" shows that the script got through all its input.
    EXPECT_EQ(check.output, "ok\n");
}

// Without the fixture project the bench holds a new project, so the complete replies can be
// written out here, with the keys in their order.
TEST(ToolViews, ProjectViewOfANewProject) {
    const auto bench = test::makeToolBench(false);
    const Var project = test::callTool(*bench.server, "get_project")["structuredContent"];
    EXPECT_EQ(compact(project),
              R"({"project_file":"","unsaved_changes":false,"sequences":[{"id":1,"name":"Sequence 01","active":true,)"
              R"("multicam":false,"duration":0,"width":1920,"height":1080,"fps":30.0}],"active_sequence":{"id":1,)"
              R"("name":"Sequence 01","width":1920,"height":1080,"fps":30.0,"duration":0,"video_tracks":3,)"
              R"("audio_tracks":3},"playhead":0,"playhead_timecode":"00:00:00:00","playing":false,)"
              R"("selected_clip_ids":[],"media_count":0,"can_undo":false,"can_redo":false,"compositor":"CPU"})");
    const Var timeline = test::callTool(*bench.server, "get_timeline")["structuredContent"];
    EXPECT_EQ(compact(timeline["sequence"]),
              R"({"id":1,"name":"Sequence 01","width":1920,"height":1080,"fps":30.0,"duration":0,)"
              R"("duration_timecode":"00:00:00:00"})");
    // A video track has no solo, volume or pan key; the audio track below has all three.
    EXPECT_EQ(compact(timeline["tracks"][0]), R"({"track":"V1","muted":false,"locked":false,"clips":[],"name":"V1"})");
    // The three video tracks come first in the list, so index 3 is the first audio track.
    EXPECT_EQ(compact(timeline["tracks"][3]),
              R"({"track":"A1","muted":false,"locked":false,"clips":[],"solo":false,"volume_db":0.0,"pan":0.0,)"
              R"("name":"A1"})");
    // With no media the reply still has the key, holding an empty array.
    EXPECT_EQ(compact(test::callTool(*bench.server, "list_media")["structuredContent"]), R"({"media":[]})");
}

// An item whose sound is still being decoded says so, held there by the pool's decode hook.
TEST(ToolViews, MediaListShowsAPendingDecode) {
    const ardel::test::TempDir dir;
    const std::string tone = (dir / "tone.wav").string();
    ASSERT_EQ(ardel::test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=d=1", tone}).exitCode, 0);
    const auto bench = test::makeToolBench(false);
    MediaPool& pool = bench.editor->mediaPool;
    // Keeps the decode waiting until the value is set. If a check ends the test early, this
    // promise is destroyed before the bench, which was declared earlier, and a future whose
    // promise is gone counts as ready, so the decode is not left waiting.
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    // Must be set before the import, which starts the decode. The hook keeps its own copy of the
    // shared future, so it does not refer to the local variable.
    pool.beforeDecode = [opened](std::int32_t) { opened.wait(); };
    morvel::String error;
    // Returns while the sound is still held back, so the list can be read in that state. An id
    // above 0 means success.
    const std::int32_t id = pool.importFile(morvel::String(tone), error);
    ASSERT_GT(id, 0) << error.toStdString();
    EXPECT_EQ(test::callTool(*bench.server, "list_media")["structuredContent"]["media"][0]["audio_decoding"],
              Var(true));
    // Has to come before waitForAudio, which would otherwise wait for a decode that cannot go on.
    open.set_value();
    // After the decode the key is absent, not false, as the next check requires.
    ASSERT_TRUE(pool.waitForAudio(id, nullptr));
    EXPECT_FALSE(
        test::callTool(*bench.server, "list_media")["structuredContent"]["media"][0].hasProperty("audio_decoding"));
}

TEST(ToolViews, ProjectViewFollowsTheEditor) {
    const auto bench = test::makeToolBench();
    Editor& editor = *bench.editor;
    // With linked selection on, selecting a clip could bring in its links; off, the selection is
    // just the ids given.
    editor.linkedSelection = false;
    // Given as 9, 7 and shown as [7,9]: the view lists ids in ascending order, not in the order of
    // selection.
    editor.select({9, 7}, false);
    // At 30 fps frame 45 is one second and 15 frames.
    editor.playhead = 45;
    // Frame 0 is a real mark and must be shown; only -1 means unset. A test for "greater than 0"
    // in the view would lose it.
    editor.sequence.out = 0;
    editor.sequence.in = -1;
    const Var project = projectVar(editor);
    EXPECT_EQ(compact(project["selected_clip_ids"]), "[7,9]");
    EXPECT_EQ(project["playhead_timecode"].toString().toStdString(), "00:00:01:15");
    EXPECT_FALSE(project.hasProperty("in_point"));
    EXPECT_EQ(project["out_point"], Var(0));
    EXPECT_EQ(project["media_count"], Var(3));
    EXPECT_EQ(project["sequences"].size(), 2u);
    EXPECT_EQ(project["sequences"][0]["active"], Var(true));
    EXPECT_EQ(project["sequences"][1]["name"].toString().toStdString(), "Nested");
    EXPECT_EQ(project["compositor"].toString().toStdString(), "CPU");
    // The compositor's name is read from this flag at each call.
    editor.gpuRendering = true;
    EXPECT_EQ(projectVar(editor)["compositor"].toString().toStdString(), "GPU");
}

// Builds the records by hand, so no media files are needed. The first has every optional key, the
// second none of them.
TEST(ToolViews, MediaViewKeysFollowTheRecord) {
    MediaInfo video;
    video.id = 4;
    video.path = "/a.mov";
    video.name = "a";
    video.duration = 2.0;
    video.fps = 25.0;
    video.width = 640;
    video.height = 360;
    video.hasVideo = true;
    video.codec = "h264";
    video.transfer = "PQ";
    // The kind was not set, so "video" is the record's default. The transfer name appears under
    // the key "hdr".
    EXPECT_EQ(compact(mediaVar(video)),
              R"({"id":4,"name":"a","kind":"video","path":"/a.mov","duration_seconds":2.0,"has_video":true,)"
              R"("has_audio":false,"offline":false,"width":640,"height":360,"fps":25.0,"codec":"h264","hdr":"PQ"})");
    MediaInfo sound;
    sound.id = 5;
    sound.kind = MediaKind::audio;
    sound.path = "/b.wav";
    sound.name = "b";
    sound.duration = 1.5;
    sound.hasAudio = true;
    sound.offline = true;
    // Width, height, fps, codec and hdr are left out altogether, not written as zeros or empty
    // strings. An offline item still shows its path and duration.
    EXPECT_EQ(compact(mediaVar(sound)), R"({"id":5,"name":"b","kind":"audio","path":"/b.wav","duration_seconds":1.5,)"
                                        R"("has_video":false,"has_audio":true,"offline":true})");
    MediaInfo other;
    // A value outside the enum must still give a readable kind, which is "image".
    other.kind = MediaKind(9);
    EXPECT_EQ(mediaVar(other)["kind"].toString().toStdString(), "image");
}

// One row of the clip view test. The In point is in seconds of the source, the duration in frames
// of the sequence.
struct ClipCase {
    const char* what;
    ClipKind kind;
    std::int64_t dur;
    double in, speed;
    bool reversed;
    const char* expected;  // the clip view without effects, after the nine fixed keys
};

// Checks the keys that depend on the kind of clip, and how the source times are worked out and
// rounded.
TEST(ToolViews, ClipViewOptionalKeys) {
    Sequence sequence = Sequence::makeDefault();
    // At 24 fps a clip of 48 frames lasts 2 seconds, which the expected times below build on.
    sequence.fps = 24.0;
    // The source Out is the In plus the length times the speed: from 2.0 at double speed, 2.0 + 2
    // * 2 = 6.0. A reversed clip counts down, 5.0 - 2 = 3.0, and shows its speed as negative. A
    // speed that differs from 1 by 0.0000000001 still moves the Out but shows no "speed_percent".
    const ClipCase cases[] = {
        {"audio at normal speed", ClipKind::audio, 48, 1.0, 1.0, false,
         R"("media_id":3,"source_in_seconds":1.0,"source_out_seconds":3.0})"},
        {"audio reversed", ClipKind::audio, 48, 5.0, 1.0, true,
         R"("media_id":3,"source_in_seconds":5.0,"source_out_seconds":3.0,"speed_percent":-100.0})"},
        {"video at double speed", ClipKind::video, 48, 2.0, 2.0, false,
         R"("media_id":3,"source_in_seconds":2.0,"source_out_seconds":6.0,"speed_percent":200.0})"},
        {"a hair off normal speed", ClipKind::video, 24, 0.0, 1.0000000001, false,
         R"("media_id":3,"source_in_seconds":0.0,"source_out_seconds":1.0000000001})"},
        // Frames summed in seconds leave a last-bit error; a time on a frame shows that frame.
        {"an In left a bit short of a frame by summed frames", ClipKind::video, 24, 1.9999999999999998, 1.0, false,
         R"("media_id":3,"source_in_seconds":2.0,"source_out_seconds":3.0})"},
        {"an In a bit past a frame by summed frames", ClipKind::audio, 5, 2.0000000000000004, 1.0, false,
         R"("media_id":3,"source_in_seconds":2.0,"source_out_seconds":2.2083333333333335})"},
        {"an In between frames stays as it is", ClipKind::video, 24, 2.01, 1.0, false,
         R"("media_id":3,"source_in_seconds":2.01,"source_out_seconds":3.01})"},
        {"text", ClipKind::text, 24, 0.0, 1.0, false,
         R"("media_id":3,"text":{"text":"Title","font":"","font_size":96.0,"colour":"#FFFFFFFF","bold":true,)"
         R"("italic":false,"align":"center"}})"},
        {"colour matte", ClipKind::colour, 24, 0.0, 1.0, false, R"("media_id":3,"colour":"#FF2060C0"})"},
        {"shape", ClipKind::shape, 24, 0.0, 1.0, false,
         R"("media_id":3,"shape":{"type":"rectangle","width":600.0,"height":200.0,"corner":32.0,"filled":true,)"
         R"("fill":"#FF2D8CEB","stroke_width":0.0,"stroke_colour":"#FFFFFFFF"}})"},
    };
    for (const ClipCase& c : cases) {
        // Each case works on a fresh copy, so the clips of earlier cases are not in its tracks.
        Sequence s = sequence;
        Clip clip = makeClip(s, c.kind);
        // Set for every kind, which is why the expected text has a media id even for text, matte
        // and shape clips.
        clip.media = 3;
        clip.start = 10;
        clip.dur = c.dur;
        clip.in = c.in;
        clip.speed = c.speed;
        clip.reversed = c.reversed;
        // Placed on the second track of its type, so the expected name is A2 or V2 and a view that
        // reported the first track would fail.
        s.tracks(c.kind == ClipKind::audio ? TrackType::audio : TrackType::video)[1].clips.push_back(clip);
        // "end" is exclusive: start 10 plus 48 frames gives 58. The kind of a matte is spelled
        // "color", while its own key is "colour".
        const std::string fixed = fmt::format(R"({{"id":{},"name":"","kind":"{}","track":"{}2","start":10,"end":{},)"
                                              R"("duration":{},"start_timecode":"00:00:00:10","enabled":true,)",
                                              clip.id,
                                              c.kind == ClipKind::audio   ? "audio"
                                              : c.kind == ClipKind::video ? "video"
                                              : c.kind == ClipKind::text  ? "text"
                                              : c.kind == ClipKind::shape ? "shape"
                                                                          : "color",
                                              c.kind == ClipKind::audio ? 'A' : 'V', 10 + c.dur, c.dur);
        // Joining the two parts also checks that the fixed keys come first.
        EXPECT_EQ(compact(clipVar(s, clip, false)), fixed + c.expected) << c.what;
    }
}

// The same clip is viewed twice, first without effects and then with them, to show which keys
// belong only to the full view.
TEST(ToolViews, ClipViewEffectsAndPosition) {
    Sequence s = Sequence::makeDefault();
    Clip picture = makeClip(s, ClipKind::video);
    picture.effects[0].params[0].value = 100.0;  // Position X
    picture.effects[0].params[1].value = -40.5;  // Position Y
    picture.link = 5;
    picture.audioType = AudioRole::music;
    // A hold at 0.0 is a real hold on the first moment of the source, so the key must appear
    // although the value is zero.
    picture.hold = 0.0;
    picture.tin = {TransitionType::dipToBlack, 12};
    picture.tout = {TransitionType::wipe, 0};  // no length: no transition
    s.video[0].clips.push_back(picture);
    const Var brief = clipVar(s, picture, false);
    EXPECT_FALSE(brief.hasProperty("effects"));  // Motion and Opacity are built in
    // The position is left out as well, although the clip has been moved.
    EXPECT_FALSE(brief.hasProperty("position"));
    EXPECT_FALSE(brief.hasProperty("transition_out"));
    EXPECT_EQ(compact(brief["transition_in"]), R"({"type":"Dip to Black","duration":12})");
    EXPECT_EQ(brief["frame_hold_seconds"], Var(0.0));
    EXPECT_EQ(brief["link_id"], Var(5));
    EXPECT_EQ(brief["audio_type"].toString().toStdString(), "music");

    const Var full = clipVar(s, picture, true);
    // The list in the full view includes the built-in effects, and the size is asserted before the
    // entries are read.
    ASSERT_EQ(full["effects"].size(), 2u);
    EXPECT_EQ(full["effects"][0]["name"].toString().toStdString(), "Motion");
    EXPECT_EQ(full["effects"][1]["index"], Var(1));
    EXPECT_EQ(full["effects"][1]["intrinsic"], Var(true));
    // The offset is added to the centre of the 1920 by 1080 frame: 960 + 100 = 1060 and 540 - 40.5
    // = 499.5.
    EXPECT_EQ(compact(full["position"]), R"({"x":1060.0,"y":499.5})");

    Clip sound = makeClip(s, ClipKind::audio);
    // A role outside the enum is shown as "none".
    sound.audioType = AudioRole(9);
    s.audio[0].clips.push_back(sound);
    // A sound clip has no place in the picture, so even the full view has no position.
    EXPECT_FALSE(clipVar(s, sound, true).hasProperty("position"));
    EXPECT_EQ(clipVar(s, sound, true)["audio_type"].toString().toStdString(), "none");
    EXPECT_EQ(clipVar(s, sound, true)["effects"][0]["name"].toString().toStdString(), "Volume");
}

// The first definition with a parameter of that shape.
std::pair<const EffectDef*, size_t> findParam(bool (*wanted)(const ParamDef&)) {
    // Returns a pointer into the shared list of definitions and the parameter's index within that
    // definition. The search goes by shape, not by name, so the tests do not depend on which
    // effects exist.
    for (const EffectDef& def : allEffectDefs())
        for (size_t i = 0; i < def.params.size(); ++i)
            if (wanted(def.params[i]))
                return {&def, i};
    // Nothing matched. Callers must check the pointer before using the index, as 0 is also a valid
    // one.
    return {nullptr, 0};
}

// Stored values are doubles, and any double, even NaN or infinity, must give a text without an
// undefined conversion to an integer.
TEST(ToolViews, EffectParameterValuesByKindSaturate) {
    // Exactly three choices, because the rows below use the names at 0, 1 and 2 and need 7 to lie
    // beyond the list.
    const auto [choiceDef, choice] = findParam([](const ParamDef& p) { return splitChoices(p.choices).size() == 3; });
    const auto [colourDef, colour] = findParam([](const ParamDef& p) { return p.colour; });
    ASSERT_NE(choiceDef, nullptr);
    ASSERT_NE(colourDef, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto names = splitChoices(choiceDef->params[choice].choices);
    // A choice is rounded to the nearest index: 1.4 gives the second name, 1.5 the third and -0.4
    // the first. An index outside the list is shown as a number, held to the limits of 64 bits,
    // and NaN counts as 0.
    const std::pair<double, std::string> choiceRows[] = {
        {7.0, "7"},
        {-1.0, "-1"},
        {1.4, names[1].toStdString()},
        {1.5, names[2].toStdString()},
        {-0.4, names[0].toStdString()},
        {1e300, "9223372036854775807"},
        {-inf, "-9223372036854775808"},
        {nan, names[0].toStdString()},
    };
    for (const auto& [value, shown] : choiceRows) {
        Effect effect = Effect::make(choiceDef->type);
        effect.params[choice].value = value;
        EXPECT_EQ(effectVar(effect, 0)["params"][choice]["value"].toString().toStdString(), shown) << value;
    }
    // A colour is held to the 32-bit range, so -5 gives all zeros and 5e9 all ones. Its fraction
    // is cut off, not rounded as for a choice: 4278190080.9 stays #FF000000.
    const std::pair<double, std::string> colourRows[] = {
        {double(0xff102030u), "#FF102030"},
        {-5.0, "#00000000"},
        {nan, "#00000000"},
        {5e9, "#FFFFFFFF"},
        {inf, "#FFFFFFFF"},
        {4278190080.9, "#FF000000"},
    };
    for (const auto& [value, shown] : colourRows) {
        Effect effect = Effect::make(colourDef->type);
        effect.params[colour].value = value;
        EXPECT_EQ(effectVar(effect, 0)["params"][colour]["value"].toString().toStdString(), shown) << value;
    }
    Effect lut = Effect::make(colourDef->type);
    // The effect's text is shown under the key "file".
    lut.text = "/luts/film.cube";
    lut.on = false;
    // With keys present the parameter shows them as frame and value pairs, in the order they are
    // stored.
    lut.params[0].keys = {{.frame = 0, .value = 1.0}, {.frame = 12, .value = 2.5}};
    // The index is passed in by the caller, since an effect does not know its place in the clip.
    const Var view = effectVar(lut, 3);
    EXPECT_EQ(view["index"], Var(3));
    EXPECT_EQ(view["enabled"], Var(false));
    EXPECT_EQ(view["file"].toString().toStdString(), "/luts/film.cube");
    EXPECT_EQ(compact(view["params"][0]["keyframes"]), R"([{"frame":0,"value":1.0},{"frame":12,"value":2.5}])");
    // Parameters are listed while both the definition and the effect have them.
    lut.params.resize(1);
    // The effect now has one value left, and the view must stop there and not read past the end of
    // the shorter list.
    EXPECT_EQ(effectVar(lut, 0)["params"].size(), 1u);
}

// Goes through the catalogue next to the definitions, entry by entry, so an effect that is
// missing, added or out of order fails.
TEST(ToolViews, ListEffectsShowsEveryDefinitionAndTransition) {
    const Var catalogue = effectCatalogueVar();
    ASSERT_EQ(catalogue["effects"].size(), allEffectDefs().size());
    size_t intrinsic = 0;
    for (size_t i = 0; i < allEffectDefs().size(); ++i) {
        const EffectDef& def = allEffectDefs()[i];
        const Var& e = catalogue["effects"][i];
        EXPECT_EQ(e["name"].toString().toStdString(), def.name);
        // A bool adds as 0 or 1, so this counts the built-in effects.
        intrinsic += e["intrinsic"].toBool();
        for (size_t p = 0; p < def.params.size(); ++p) {
            const Var& param = e["params"][p];
            // Optional keys are left out when they do not apply, so their presence is compared,
            // not just their value.
            EXPECT_EQ(param.hasProperty("unit"), !def.params[p].unit.empty());
            EXPECT_EQ(param.hasProperty("choices"), def.params[p].isChoice());
            EXPECT_EQ(param.hasProperty("colour"), def.params[p].colour);
        }
    }
    EXPECT_EQ(intrinsic, 3u);
    const auto [choiceDef, choice] =
        findParam([](const ParamDef& p) { return p.isChoice() && p.unit.empty() && !p.colour; });
    ASSERT_NE(choiceDef, nullptr);
    // The pointer's distance from the start of the definitions is the index in the catalogue,
    // since the loop above showed both to be in the same order.
    const Var& choiceParam = catalogue["effects"][size_t(choiceDef - allEffectDefs().data())]["params"][choice];
    // Checks that "max" is written before "choices". A missing "choices" would pass here, because
    // find then returns the largest value, but the loop above has already checked for that key.
    EXPECT_EQ(compact(choiceParam).find(R"("max":)") < compact(choiceParam).find(R"("choices":[)"), true);
    const Var& transitions = catalogue["transitions"];
    // Asserted first, so that the loop below covers the full set of transitions.
    ASSERT_EQ(transitions.size(), 13u);
    for (size_t i = 0; i < transitions.size(); ++i) {
        const std::string name = transitions[i]["name"].toString().toStdString();
        // The catalogue starts at the enum's value 1; value 0 is not listed.
        EXPECT_EQ(name, transitionName(TransitionType(i + 1)));
        // These two are the only transitions marked as meant for sound.
        EXPECT_EQ(transitions[i]["audio"].toBool(), name == "Constant Power" || name == "Constant Gain") << name;
    }
}

// The error text repeats the id as the tool understood it, so the rows also show how odd arguments
// are converted.
TEST(ToolViews, GetClipLooksOnlyInTheActiveSequence) {
    const auto bench = test::makeToolBench();
    // Put a clip with an id the active sequence does not have into the other sequence.
    Clip stray = makeClip(bench.editor->sequences.at(0), ClipKind::colour);
    // The id is replaced after the clip is made, so it cannot match one that makeClip gave out.
    stray.id = 4242;
    bench.editor->sequences[0].video.at(0).clips.push_back(stray);
    // Text that is not a number, an array and 1e400, which is too large for a double, all become
    // 0. An integer beyond the range of an id is held to the largest one, 2147483647.
    const std::pair<const char*, const char*> rows[] = {
        {R"({"clip_id":4242})", "No clip with id 4242 in the active sequence"},
        {R"({"clip_id":"abc"})", "No clip with id 0 in the active sequence"},
        {R"({"clip_id":1e400})", "No clip with id 0 in the active sequence"},
        {R"({"clip_id":9223372036854775808})", "No clip with id 2147483647 in the active sequence"},
        {R"({"clip_id":[7]})", "No clip with id 0 in the active sequence"},
    };
    for (const auto& [args, message] : rows) {
        const Var result = test::callTool(*bench.server, "get_clip", args);
        EXPECT_TRUE(result["isError"].toBool()) << args;
        EXPECT_EQ(test::firstText(result), message) << args;
    }
    // A fraction is accepted: 7.4 finds clip 7.
    const Var found = test::callTool(*bench.server, "get_clip", R"({"clip_id":7.4})");
    EXPECT_FALSE(found["isError"].toBool());
    EXPECT_EQ(found["structuredContent"]["id"], Var(7));
    // get_clip shows the effects without being asked, unlike get_timeline.
    EXPECT_TRUE(found["structuredContent"].hasProperty("effects"));
    const Var missing = test::request(*bench.server, "tools/call", R"({"name":"get_clip","arguments":{}})");
    // A missing argument may be refused either by the protocol, with "error", or by the tool, with
    // "isError"; both are accepted.
    EXPECT_TRUE(missing.hasProperty("error") || missing["result"]["isError"].toBool()) << compact(missing);
}

// Puts the editor in a state that is not the default, records it, calls the reading tools and
// compares.
TEST(ToolViews, ReadingToolsChangeNothing) {
    const auto bench = test::makeToolBench();
    Editor& editor = *bench.editor;
    editor.linkedSelection = false;
    editor.select({8}, false);
    editor.playhead = 33;
    // A full copy, so the comparison below covers the whole sequence and not just chosen fields.
    const Sequence before = editor.sequence;
    // The counter would show a change that was made and then taken back, which the comparison of
    // the sequence cannot see.
    const auto counter = editor.changeCounter;
    const auto undo = editor.undoStack.size();
    const bool modified = editor.modified;
    for (const char* name : {"get_project", "list_media", "get_timeline", "list_effects"})
        EXPECT_FALSE(test::callTool(*bench.server, name)["isError"].toBool()) << name;
    test::callTool(*bench.server, "get_clip", R"({"clip_id":7})");
    // Drawing a frame is included because it reads the sequence as well. Its reply is not checked
    // here, only that the editor stays as it was.
    test::callTool(*bench.server, "render_frame", R"({"width":64})");
    EXPECT_TRUE(editor.sequence == before);
    EXPECT_EQ(editor.changeCounter, counter);
    EXPECT_EQ(editor.undoStack.size(), undo);
    EXPECT_EQ(editor.modified, modified);
    // The playhead was moved off 0 beforehand, so a tool that reset it would be noticed.
    EXPECT_EQ(editor.playhead, 33);
    EXPECT_EQ(editor.selection, (std::set<std::int32_t>{8}));
}

}  // namespace
}  // namespace ardel::mcp
