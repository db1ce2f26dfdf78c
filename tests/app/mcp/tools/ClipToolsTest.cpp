// The clip placement and arrangement tools through Server::handle, on the editor tests' small
// project over a 10 s movie made by ffmpeg:
//   V2:        [5 20..60)
//   V1: [1 0..50)[2 50..90)[3 90..150)      [4 200..230)
//   A1: [11     )[12      )[13       )      (linked to 1, 2, 3)
//   A2:        [15 20..60)                  (linked to 5)
// Each case: its exact text, error flag, recorded steps and, for refusals, an untouched project.
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/mcp/tools/EditingToolSupport.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// A missing clip is recorded as a failure and replaced by a blank one, so the case goes on to its
// other expectations instead of dereferencing null. The reference otherwise points into the
// editor's sequence and should not be kept across an edit.
const Clip& clipOf(const Editor& editor, std::int32_t id) {
    static const Clip none;
    const Clip* clip = editor.sequence.clip(id);
    EXPECT_NE(clip, nullptr) << "clip " << id;
    return clip ? *clip : none;
}

// Keeps the order of the reply, so comparing with a literal list checks the order of the clips and
// not just which ones are there.
std::vector<std::int64_t> clipIdsIn(const Var& result) {
    std::vector<std::int64_t> ids;
    const Var& clips = result["structuredContent"]["clips"];
    for (size_t i = 0; i < clips.size(); ++i)
        ids.push_back(clips[i]["id"].toInt64());
    return ids;
}

// GTEST_SKIP returns from this helper alone, not from the TEST that called it. Each test therefore
// makes this call its last statement; anything placed after it would run even without the media.
void runCases(const std::vector<ToolCase>& cases) {
    const auto& media = ardel::test::editor::MediaFixtures::get();
    if (!media.ok)
        GTEST_SKIP() << "ffmpeg or sox is missing";
    // Each call of the lambda builds a fresh bench, so edits made on one bench don't reach
    // another. The movie is imported first, then the sequence is replaced by the small project,
    // and the history is cleared last, so that the steps a case lists come from its setup and its
    // tool call and not from this preparation.
    runToolCases(cases, [&] {
        ToolBench bench = makeToolBench(false);
        EXPECT_TRUE(bench.editor->importFiles({media.file("ten.mp4").string()}).empty());
        bench.editor->sequence = ardel::test::editor::smallProject(1);
        bench.editor->clearHistory();
        return bench;
    });
}

// A list element that is no number is read as id 0, which no clip has, so the refusal names 0 and
// not the text that was sent.
const std::string kNoClip0 = "No clip with id 0 in the active sequence";

TEST(ClipTools, AddClipPlacesMediaAndBoundsTheTracksItAdds) {
    // The project has three video tracks, the top one empty. Dropping it leaves V1 and V2, so a
    // request for V4 has to create two tracks at once.
    const auto twoVideoTracks = [](Editor& editor) { editor.sequence.video.pop_back(); };
    // The sequence runs at 25 frames a second. One second inserted at 150 pushes clip 4 from 200
    // to 225, while "Insert" with a capital is not taken as insert and leaves it at 200. Two
    // limits bound new tracks: at most 32 past the last one, so A36 is refused when the last is A3
    // (33 past), and 256 in all. For V257 the setup widens the project to 250 tracks; being just 7
    // past the end, it gets by the first limit and meets the second.
    runCases({
        {.label = "V4 on two video tracks adds V3 and V4",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"video_track":"V4","at":300})",
         .steps = {"Overwrite"},
         .setup = twoVideoTracks,
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // Has to end the check when it fails, because video[3] is indexed below.
                 ASSERT_EQ(editor.sequence.video.size(), 4u);
                 const std::vector<std::int64_t> ids = clipIdsIn(call.result);
                 // The movie brings a picture and a sound clip, and the picture's id comes first.
                 ASSERT_EQ(ids.size(), 2u);
                 EXPECT_EQ(editor.sequence.video[3].clips.at(0).id, ids[0]);
                 EXPECT_EQ(call.structured()["clips"][0]["track"].toString(), "V4");
                 EXPECT_EQ(clipOf(editor, std::int32_t(ids[0])).start, 300);
             }},
        {.label = "Insert with a capital overwrites",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"mode":"Insert","at":10,"source_in_seconds":0,"source_out_seconds":1})",
         .steps = {"Overwrite"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 4).start, 200); }},
        {.label = "insert pushes later clips right",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"mode":"insert","at":150,"source_in_seconds":0,"source_out_seconds":1})",
         .steps = {"Insert"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 4).start, 225); }},
        {.label = "only video",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"only":"video","at":"00:00:12:00"})",
         .steps = {"Overwrite"},
         .check =
             [](const Editor&, const EditCall& call) {
                 // With the sound left out a single clip remains. 12 seconds at 25 frames a second
                 // is frame 300.
                 ASSERT_EQ(clipIdsIn(call.result).size(), 1u);
                 EXPECT_EQ(call.structured()["clips"][0]["start"].toInt64(), 300);
             }},
        {.label = "both parts skipped",
         .tool = "add_clip",
         .arguments = R"({"media_id":2,"only":"video"})",
         .text = "Nothing was placed (locked track or empty range?)",
         .isError = true,
         .setup =
             [](Editor& editor) {
                 // The tone becomes media 2, after the movie. It has sound alone, so
                 // "only":"video" leaves neither part to place, and the tool reports an error
                 // instead of an empty success.
                 const auto& media = ardel::test::editor::MediaFixtures::get();
                 ASSERT_TRUE(editor.importFiles({media.file("tone.wav").string()}).empty());
             }},
        {.label = "past the tracks a sequence can hold",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"video_track":"V257"})",
         .text = "Track V257 is past the last track a sequence can hold (V256)",
         .isError = true,
         .setup = [](Editor& editor) { editor.sequence.video.resize(250); }},
        {.label = "a source in point past the media's end",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"source_in_seconds":12})",
         .isError = true,
         .check =
             [](const Editor&, const EditCall& call) {
                 // Only the start of the text is compared, as the part in parentheses isn't
                 // spelled out here. rfind with position 0 can match nowhere but at the start, so
                 // 0 means the text begins this way.
                 EXPECT_EQ(call.text.rfind("source_in_seconds 12 is not before the end of media 1 (", 0), 0u)
                     << call.text;
             }},
        {.label = "an unknown media item",
         .tool = "add_clip",
         .arguments = R"({"media_id":99})",
         .text = "No media with id 99",
         .isError = true},
        {.label = "tracks of the wrong kinds",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"video_track":"A2"})",
         .text = "video_track must be Vn and audio_track An",
         .isError = true},
        {.label = "two billion tracks up is refused before any step",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"video_track":"V2000000000"})",
         .text = "Track V2000000000 is more than 32 tracks past the last video track",
         .isError = true},
        {.label = "33 audio tracks past the last one",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"audio_track":"A36"})",
         .text = "Track A36 is more than 32 tracks past the last audio track",
         .isError = true},
        {.label = "a malformed position changes nothing, tracks included",
         .tool = "add_clip",
         .arguments = R"({"media_id":1,"video_track":"V5","at":"abc"})",
         .text = "Invalid frame / timecode: abc",
         .isError = true},
    });
}

TEST(ClipTools, MoveClipsClampsWidensAndRefuses) {
    // The tool looks up the ids before it opens its step: an unknown clip is refused with no step
    // listed. A refusal for a locked track or a track below V1 comes later, so "Move" is listed
    // although the project is unchanged. An empty list isn't an error and records a step as well.
    runCases({
        {.label = "the delta stops at frame 0",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[4,3],"delta_frames":-100,"include_linked":false})",
         .steps = {"Move"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // Clip 3 starts at 90, so a delta of -100 is cut to -90 for the whole selection:
                 // clip 3 lands on 0 and clip 4 on 200 - 90 = 110. The distance between the two
                 // stays as it was.
                 EXPECT_EQ(clipOf(editor, 3).start, 0);
                 EXPECT_EQ(clipOf(editor, 4).start, 110);
                 // The argument named 4 before 3, so the reply does not simply repeat the
                 // argument's order.
                 EXPECT_EQ(clipIdsIn(call.result), (std::vector<std::int64_t>{3, 4}));
             }},
        {.label = "one past the top video track adds it",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[5],"track_delta":2,"include_linked":false})",
         .steps = {"Move"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // Clip 5 is on V2 and goes up two, one past the empty V3, so the move creates V4.
                 ASSERT_EQ(editor.sequence.video.size(), 4u);
                 EXPECT_EQ(editor.sequence.video[3].clips.at(0).id, 5);
             }},
        {.label = "below V1",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[1],"track_delta":-1,"include_linked":false})",
         .text = "Could not move (locked track or below the first track)",
         .isError = true,
         .steps = {"Move"},
         .unchanged = true},
        {.label = "a locked source track",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[4],"delta_frames":5})",
         .text = "Could not move (locked track or below the first track)",
         .isError = true,
         .steps = {"Move"},
         .unchanged = true,
         .setup = [](Editor& editor) { editor.sequence.video[0].locked = true; }},
        {.label = "a linked partner moves along",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[12],"delta_frames":0})",
         .text = "",
         .steps = {"Move"},
         .check =
             [](const Editor&, const EditCall& call) {
                 // Only 12 was named. Its partner 2 is found through the link, and both are listed
                 // even though a delta of 0 moves neither.
                 EXPECT_EQ(clipIdsIn(call.result), (std::vector<std::int64_t>{2, 12}));
             }},
        {.label = "without its linked partner",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[4,4],"delta_frames":"10","include_linked":false})",
         .steps = {"Move"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // Naming clip 4 twice moves it once, to 210 and not 220, and the reply lists it
                 // once. The delta sent as the string "10" is read as a number.
                 EXPECT_EQ(clipOf(editor, 4).start, 210);
                 EXPECT_EQ(clipIdsIn(call.result), (std::vector<std::int64_t>{4}));
             }},
        {.label = "an empty list",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[]})",
         .text = R"({"clips":[]})",
         .steps = {"Move"},
         .unchanged = true},
        {.label = "one number for a list",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":4,"delta_frames":1})",
         .steps = {"Move"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 4).start, 201); }},
        {.label = "an element that is no number",
         .tool = "move_clips",
         .arguments = R"({"clip_ids":[4,"x"],"delta_frames":1})",
         .text = kNoClip0,
         .isError = true},
    });
}

// applied_delta tells the caller how far the edge really went, which may be less than asked. A
// trim held at 0 still records its step. A split without clip_id also moves the playhead to the
// given frame, even where there is nothing to cut.
TEST(ClipTools, TrimAndSplitReportWhatTheyDid) {
    const auto trimmed = [](std::int32_t id, std::int64_t applied, std::int64_t start, std::int64_t dur) {
        // Captured by value, because the returned check runs after trimmed has returned and its
        // parameters are gone.
        return [=](const Editor& editor, const EditCall& call) {
            EXPECT_EQ(call.structured()["applied_delta"].toInt64(), applied);
            EXPECT_EQ(clipOf(editor, id).start, start);
            EXPECT_EQ(clipOf(editor, id).dur, dur);
        };
    };
    // The media holds 10 s or 250 frames. Clip 4 starts 1 s into it, so it can be at most 225
    // frames long; from its 30 frames, a delta of 1000 is therefore cut to 195. Clip 1 starts at
    // frame 0, and its start edge cannot go earlier, so -10 becomes 0.
    runCases({
        {.label = "an edge other than start trims the end",
         .tool = "trim_clip",
         .arguments = R"({"clip_id":4,"edge":"middle","delta_frames":-5})",
         .steps = {"Trim"},
         .check = trimmed(4, -5, 200, 25)},
        {.label = "no further than the media holds (9 s from 1 s in)",
         .tool = "trim_clip",
         .arguments = R"({"clip_id":4,"edge":"end","delta_frames":1000})",
         .steps = {"Trim"},
         .check = trimmed(4, 195, 200, 225)},
        {.label = "a start edge that cannot move",
         .tool = "trim_clip",
         .arguments = R"({"clip_id":1,"edge":"start","delta_frames":-10})",
         .steps = {"Trim"},
         .unchanged = true,
         .check = trimmed(1, 0, 0, 50)},
        {.label = "ripple takes the linked clip with the same edge",
         .tool = "trim_clip",
         .arguments = R"({"clip_id":3,"edge":"end","delta_frames":-10,"ripple":true})",
         .steps = {"Ripple Trim"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // Clip 3 and its sound 13 both end at 150 and go from 60 to 50 frames. Ripple
                 // then pulls what follows left by the same 10 frames, which takes clip 4 from 200
                 // to 190.
                 EXPECT_EQ(call.structured()["applied_delta"].toInt64(), -10);
                 EXPECT_EQ(clipOf(editor, 13).dur, 50);
                 EXPECT_EQ(clipOf(editor, 4).start, 190);
             }},
        {.label = "an unknown clip",
         .tool = "trim_clip",
         .arguments = R"({"clip_id":77,"edge":"end","delta_frames":1})",
         .text = "No clip with id 77 in the active sequence",
         .isError = true},
        {.label = "split at a clip's first frame",
         .tool = "split_clip",
         .arguments = R"({"clip_id":4,"at":200})",
         .text = "Frame 200 is not inside clip 4 (200..230)",
         .isError = true},
        {.label = "split at a clip's last frame",
         .tool = "split_clip",
         .arguments = R"({"clip_id":4,"at":229})",
         .steps = {"Razor"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // A cut must leave at least one frame on each side. Frame 229 is the last that
                 // does so for 200..230: 29 frames stay in clip 4 and the new clip holds one.
                 // Frame 200 would leave the left part empty and is refused.
                 const Var& ids = call.structured()["new_clip_ids"];
                 ASSERT_EQ(ids.size(), 1u);
                 EXPECT_EQ(clipOf(editor, std::int32_t(ids[0].toInt64())).start, 229);
                 EXPECT_EQ(clipOf(editor, 4).dur, 29);
             }},
        {.label = "split across tracks where no clip is",
         .tool = "split_clip",
         .arguments = R"({"at":170})",
         .text = R"({"new_clip_ids":[]})",
         .steps = {"Add Edit"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(editor.playhead, 170); }},
        {.label = "split across tracks lists the new clips video first",
         .tool = "split_clip",
         .arguments = R"({"at":"00:00:01:05"})",
         .steps = {"Add Edit"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // 00:00:01:05 is 25 + 5 = frame 30. It lies inside clips 1, 5, 11 and 15, so each
                 // of the four gives one new clip.
                 const Var& ids = call.structured()["new_clip_ids"];
                 ASSERT_EQ(ids.size(), 4u);
                 // Expected tracks in reply order, as video or not and a zero-based index: V1, V2,
                 // A1, A2.
                 const std::pair<bool, std::size_t> tracks[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}};
                 for (size_t i = 0; i < 4; ++i) {
                     const Clip& clip = clipOf(editor, std::int32_t(ids[i].toInt64()));
                     EXPECT_EQ(clip.start, 30);
                     const auto [video, index] = tracks[i];
                     // find looks the new clip up in the sequence itself, so its track is checked
                     // against the project and not against the reply.
                     EXPECT_EQ(editor.sequence.find(clip.id).first,
                               (TrackRef{video ? TrackType::video : TrackType::audio, std::int32_t(index)}));
                 }
             }},
        {.label = "a timecode that does not parse",
         .tool = "split_clip",
         .arguments = R"({"at":true})",
         .text = "Invalid frame / timecode: true",
         .isError = true},
    });
}

TEST(ClipTools, DeleteCloseSpeedAndProperties) {
    // On V1 the gap runs from clip 3's end at 150 to clip 4's start at 200, so closing it moves
    // clip 4 to 150. Space before a first clip counts as a gap too: clip 5 goes from 20 to 0.
    // After the last clip there is none. A lower-case "v2" is accepted, and the answer writes it
    // as V2. A speed change or link request that alters nothing still records its step.
    runCases({
        {.label = "one clip of a linked pair takes both",
         .tool = "delete_clips",
         .arguments = R"({"clip_ids":[2]})",
         .text = "Deleted 2 clip(s)",
         .steps = {"Clear"},
         .setup =
             [](Editor& editor) {
                 // Clip 1 is selected along with clip 2 but is not deleted, so the check below can
                 // tell a selection that was cleared from one that merely lost the deleted clip.
                 editor.select({1, 2}, false);
             },
         .check =
             [](const Editor& editor, const EditCall&) {
                 // Only clip 2 was named; 12 goes with it through the link, which is why the text
                 // counts two.
                 EXPECT_EQ(editor.sequence.clip(12), nullptr);
                 // A plain delete leaves the 40 frames of clip 2 empty, and clip 3 stays at 90.
                 // With ripple, the next case finds it at 90 - 40 = 50.
                 EXPECT_EQ(clipOf(editor, 3).start, 90);
                 EXPECT_TRUE(editor.selection.empty());
             }},
        {.label = "ripple closes up",
         .tool = "delete_clips",
         .arguments = R"({"clip_ids":[2],"ripple":true,"include_linked":"true"})",
         .text = "Deleted 2 clip(s)",
         .steps = {"Ripple Delete"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 3).start, 50); }},
        {.label = "an unknown clip deletes nothing",
         .tool = "delete_clips",
         .arguments = R"({"clip_ids":[2,99]})",
         .text = "No clip with id 99 in the active sequence",
         .isError = true},
        {.label = "the gap between two clips",
         .tool = "close_gap",
         .arguments = R"({"track":"V1","at":170})",
         .text = "Closed 50 frame gap on V1",
         .steps = {"Ripple Delete Gap"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 4).start, 150); }},
        {.label = "the gap before the first clip",
         .tool = "close_gap",
         .arguments = R"({"track":"v2","at":5})",
         .text = "Closed 20 frame gap on V2",
         .steps = {"Ripple Delete Gap"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 5).start, 0); }},
        {.label = "after the last clip",
         .tool = "close_gap",
         .arguments = R"({"track":"V1","at":300})",
         .text = "No gap on V1 at frame 300",
         .isError = true},
        {.label = "a track that does not exist",
         .tool = "close_gap",
         .arguments = R"({"track":"A7","at":0})",
         .text = "No gap on A7 at frame 0",
         .isError = true},
        {.label = "a locked track",
         .tool = "close_gap",
         .arguments = R"({"track":"V1","at":170})",
         .text = "Track V1 is locked",
         .isError = true,
         .setup = [](Editor& editor) { editor.sequence.video[0].locked = true; }},
        {.label = "1 % plays at 5 %",
         .tool = "set_clip_speed",
         .arguments = R"({"clip_ids":[4],"speed_percent":1})",
         .steps = {"Speed/Duration"},
         .check = [](const Editor& editor, const EditCall&) { EXPECT_EQ(clipOf(editor, 4).speed, 0.05); }},
        {.label = "10000 % plays at 2000 %, with the linked clip",
         .tool = "set_clip_speed",
         .arguments = R"({"clip_ids":[13],"speed_percent":10000})",
         .steps = {"Speed/Duration"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // 10000 % would be a factor of 100 and is held to 20.0, as 1 % is raised to 0.05.
                 // Naming the sound clip 13 changes its picture 3 as well, so the two keep the
                 // same length.
                 EXPECT_EQ(clipOf(editor, 3).speed, 20.0);
                 EXPECT_EQ(clipOf(editor, 13).speed, 20.0);
                 EXPECT_EQ(clipIdsIn(call.result), (std::vector<std::int64_t>{3, 13}));
             }},
        {.label = "only reverse keeps the speed",
         .tool = "set_clip_speed",
         .arguments = R"({"clip_ids":[4],"reverse":true})",
         .steps = {"Speed/Duration"},
         .check =
             [](const Editor& editor, const EditCall&) {
                 // Direction is a flag of its own: the speed stays at 1.0 and does not turn
                 // negative.
                 EXPECT_TRUE(clipOf(editor, 4).reversed);
                 EXPECT_EQ(clipOf(editor, 4).speed, 1.0);
             }},
        {.label = "neither records an empty step",
         .tool = "set_clip_speed",
         .arguments = R"({"clip_ids":[4]})",
         .steps = {"Speed/Duration"},
         .unchanged = true},
        {.label = "linking a single clip links nothing",
         .tool = "set_clip_properties",
         .arguments = R"({"clip_ids":[4],"link":true})",
         .steps = {"Clip Properties"},
         .unchanged = true},
        {.label = "unlinking",
         .tool = "set_clip_properties",
         .arguments = R"({"clip_ids":[1],"link":false})",
         .steps = {"Clip Properties"},
         .check = [](const Editor& editor,
                     const EditCall&) { EXPECT_EQ(editor.sequence.linkedClipIds(1), (std::vector<std::int32_t>{1})); }},
        {.label = "names and flags in the argument's order",
         .tool = "set_clip_properties",
         .arguments = R"({"clip_ids":[11,1],"name":"Açılış","enabled":false})",
         .steps = {"Clip Properties"},
         .check =
             [](const Editor& editor, const EditCall& call) {
                 // Unlike move_clips, which answers [4,3] with 3 first, this tool keeps the order
                 // of the argument.
                 EXPECT_EQ(clipIdsIn(call.result), (std::vector<std::int64_t>{11, 1}));
                 for (const std::int32_t id : {1, 11}) {
                     EXPECT_EQ(clipOf(editor, id).name, "Açılış");
                     EXPECT_FALSE(clipOf(editor, id).enabled);
                 }
                 // Clip 2 was not named, so it shows that the change stayed with the listed clips.
                 EXPECT_TRUE(clipOf(editor, 2).enabled);
             }},
    });
}

}  // namespace
}  // namespace ardel::mcp::test
