// The project, media, sequence and track tools through Server::handle, one table of cases:
// each with its exact text, error flag, recorded steps and, for refusals, an untouched project.
// Every result's text is read back by Python's json module against its structured content.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/model/io/FileFrames.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/mcp/tools/EditingToolSupport.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

std::string fixtureFile(const std::string& name) {
    return ardel::test::editor::MediaFixtures::get().file(name).string();
}

// Shared by the open_project and new_project cases, which must refuse with exactly the same text.
const std::string kUnsaved = "The current project has unsaved changes (save it or pass discard_unsaved: true)";

// Hands over a function that makes a bench rather than a bench. The cases depend on starting from
// the fresh fixture: several in a row each expect the next sequence id to be 3, which would fail
// if they shared one project.
void runCases(const std::vector<ToolCase>& cases) {
    runToolCases(cases, [] { return makeToolBench(); });
}

// A missing file does not fail the call while another file is imported, but a call in which no
// file could be imported is an error. A text in place of the list counts as no paths at all and
// gives two empty lists without an error. An id that is no number is read as 0, hence the message
// for "nine".
TEST(ProjectTools, MediaAreImportedAndRemoved) {
    // The skip leaves the whole test, including the two removal cases that need no media files.
    if (!ardel::test::editor::MediaFixtures::get().ok)
        GTEST_SKIP() << "ffmpeg or sox is missing";
    const std::string movie = fixtureFile("four.mp4");
    // A sibling of a real file, so the folder exists and only the file itself is absent.
    const std::string missing = (std::filesystem::path(movie).parent_path() / "absent.mp4").string();
    runCases({
        {.label = "one good and one missing file",
         .tool = "import_media",
         .arguments = R"({"paths":[")" + movie + R"(",")" + missing + R"("]})",
         .check =
             [&](Editor& editor, const EditCall& call) {
                 const Var& imported = call.structured()["imported"];
                 // Asserted, not just expected, because the next line reads the first element.
                 // Inside the check this ends the lambda, not the test.
                 ASSERT_EQ(imported.size(), 1u);
                 EXPECT_EQ(imported[0]["id"].toInt64(), 4);  // after the fixture's three
                 EXPECT_EQ(call.structured()["errors"].size(), 1u);
                 // The reported id must also be the one under which the pool knows the item.
                 EXPECT_TRUE(editor.mediaPool.info(4).has_value());
             }},
        {.label = "only missing files",
         .tool = "import_media",
         .arguments = R"({"paths":[")" + missing + R"("]})",
         .isError = true,
         .check =
             [](Editor&, const EditCall& call) {
                 // A call refused as a whole still carries both lists, so a client can read which
                 // file failed and why.
                 EXPECT_EQ(call.structured()["imported"].size(), 0u);
                 EXPECT_EQ(call.structured()["errors"].size(), 1u);
             }},
        {.label = "paths as one text",
         .tool = "import_media",
         .arguments = R"({"paths":")" + movie + R"("})",
         .text = R"({"imported":[],"errors":[]})",
         .unchanged = true},
        {.label = "remove a media item with its clips",
         .tool = "remove_media",
         .arguments = R"({"media_id":1})",
         .text = "Removed media 1",
         .steps = {"Remove Media"},
         .check = [](Editor& editor, const EditCall&) { EXPECT_FALSE(editor.mediaPool.info(1).has_value()); }},
        {.label = "remove an unknown item",
         .tool = "remove_media",
         .arguments = R"({"media_id":"nine"})",
         .text = "No media with id 0",
         .isError = true},
    });
}

// The save cases fix how the target is found: .ardel is appended unless the path already ends in
// exactly that, so cut.json becomes cut.json.ardel and cut.ARDEL becomes cut.ARDEL.ardel. A
// missing, null or empty path means the project's own file. The later cases fix the guard: opening
// or starting a project over unsaved changes needs discard_unsaved to read as true, which the text
// "true" does and "yes" does not.
TEST(ProjectTools, SavingAndOpeningFollowTheTargetAndTheUnsavedGuard) {
    // Declared before the cases because their paths and one setup refer to it, so it must live
    // until runCases returns. All the cases share it, and files saved by one remain for the next.
    ardel::test::TempDir folder;
    const std::string base = (folder / "cut").string();
    // Builds a check for one expected path: the file exists, the editor has taken it as the
    // project's path, and the unsaved mark is cleared. The path is copied into the returned
    // lambda, since the parameter is gone by the time the check runs.
    const auto savedTo = [](std::string path) {
        return [path](Editor& editor, const EditCall&) {
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
            EXPECT_EQ(editor.projectPath.getFullPathName().toStdString(), path);
            EXPECT_FALSE(editor.modified);
        };
    };
    // Gives the project a file of its own, then marks it modified again. Without that second step
    // the mark would already be clear from this first save, and savedTo could not tell whether the
    // tool had saved anything. An empty result from saveProject means success.
    const auto saveFirst = [base](Editor& editor) {
        ASSERT_TRUE(editor.saveProject(base + "-first.ardel").isEmpty());
        editor.modified = true;
    };
    // Sets the mark directly instead of making an edit, so the guard is met while the project's
    // content and its undo steps stay as the fixture made them.
    const auto modify = [](Editor& editor) { editor.modified = true; };
    runCases({
        {.label = "a path ending in .ardel",
         .tool = "save_project",
         .arguments = R"({"path":")" + base + R"(.ardel"})",
         .text = "Saved " + base + ".ardel",
         .check = savedTo(base + ".ardel")},
        {.label = "another extension is kept",
         .tool = "save_project",
         .arguments = R"({"path":")" + base + R"(.json"})",
         .text = "Saved " + base + ".json.ardel",
         .check = savedTo(base + ".json.ardel")},
        {.label = "the extension is matched with its case",
         .tool = "save_project",
         .arguments = R"({"path":")" + base + R"(.ARDEL"})",
         .text = "Saved " + base + ".ARDEL.ardel"},
        {.label = "a dot in a folder name is no extension",
         .tool = "save_project",
         .arguments = R"({"path":")" + (folder / "v1.ardel").string() + R"(/x"})",
         .text = "Saved " + (folder / "v1.ardel" / "x.ardel").string(),
         .setup = [&](Editor&) { std::filesystem::create_directories(folder / "v1.ardel"); }},
        {.label = "no path writes back to the project's file",
         .tool = "save_project",
         .text = "Saved " + base + "-first.ardel",
         .setup = saveFirst,
         .check = savedTo(base + "-first.ardel")},
        {.label = "a null path is no path",
         .tool = "save_project",
         .arguments = R"({"path":null})",
         .text = "Saved " + base + "-first.ardel",
         .setup = saveFirst},
        {.label = "an untitled project without a path",
         .tool = "save_project",
         .text = "The project has no file yet: give a path",
         .isError = true},
        {.label = "an empty path",
         .tool = "save_project",
         .arguments = R"({"path":""})",
         .text = "The project has no file yet: give a path",
         .isError = true},
        {.label = "open over unsaved changes, discard given as yes",
         .tool = "open_project",
         .arguments = R"({"path":")" + fixtureProjectPath().string() + R"(","discard_unsaved":"yes"})",
         .text = kUnsaved,
         .isError = true,
         .setup = modify},
        {.label = "open over unsaved changes, discard given as the text true",
         .tool = "open_project",
         .arguments = R"({"path":")" + fixtureProjectPath().string() + R"(","discard_unsaved":"true"})",
         .setup = modify,
         .check =
             [](Editor& editor, const EditCall& call) {
                 EXPECT_EQ(call.structured()["project_file"].toString().toStdString(), fixtureProjectPath().string());
                 // The setup had set the mark, so finding it clear shows that the opened project
                 // has replaced the modified one.
                 EXPECT_FALSE(editor.modified);
                 // The fixture's media are not on this machine: the notice follows the view.
                 const Var& content = call.result["content"];
                 // Two items are needed before the second is read: the first is the view of the
                 // project, the second the notice.
                 ASSERT_EQ(content.size(), 2u);
                 // rfind with position 0 can only match at the very start, so this tests for a
                 // prefix. The names that follow are left open.
                 EXPECT_EQ(content[1]["text"].toString().toStdString().rfind("Missing media:\n", 0), 0u);
             }},
        {.label = "open a file that is not there",
         .tool = "open_project",
         .arguments = R"({"path":")" + base + R"(-absent.ardel"})",
         .isError = true},
        {.label = "new over unsaved changes",
         .tool = "new_project",
         .text = kUnsaved,
         .isError = true,
         .setup = modify},
        {.label = "new, discarding",
         .tool = "new_project",
         .arguments = R"({"discard_unsaved":true})",
         .setup = modify,
         .check =
             [](Editor& editor, const EditCall& call) {
                 // Discarding leaves nothing of the fixture behind: no media, no file to save back
                 // to and no sequences in the list.
                 EXPECT_EQ(call.structured()["media_count"].toInt64(), 0);
                 EXPECT_EQ(call.structured()["project_file"].toString(), "");
                 EXPECT_TRUE(editor.sequences.empty());
             }},
    });
}

// Settings left out of new_sequence come from the active sequence, so a call giving only a rate of
// 25 keeps 3840 by 2160. Unlike track levels, which are clamped, a size or rate out of range is
// refused and the project stays as it was. Sizes given as numeric text, such as "480", are
// accepted.
TEST(ProjectTools, SequencesAreMadeOpenedAndSetWithinTheSchemasRanges) {
    // Builds a check of the active sequence's format. After new_sequence it therefore also shows
    // that the new sequence has become the active one. The three numbers are captured by value
    // because the returned lambda outlives this call.
    const auto format = [](int width, int height, double fps) {
        return [=](Editor& editor, const EditCall&) {
            EXPECT_EQ(editor.sequence.width, width);
            EXPECT_EQ(editor.sequence.height, height);
            // Compared exactly, without a tolerance, so an inherited rate must come through
            // without rounding.
            EXPECT_EQ(editor.sequence.fps, fps);
        };
    };
    // Written as the fraction, since a rounded 29.97 would fail the exact comparison.
    const double fixtureFps = 30000.0 / 1001.0;
    // Kept in a variable because the refusals are appended further down. In the last case going
    // from about 29.97 to 240 fps multiplies frame numbers by about 8, so a clip starting at a
    // quarter of kMaxFileFrame would land at about twice that limit, and the change is refused as
    // a whole.
    std::vector<ToolCase> cases = {
        {.label = "new sequence without settings",
         .tool = "new_sequence",
         .text = R"({"sequence_id":3,"name":"Sequence 03"})",
         .steps = {"New Sequence"},
         .check = format(3840, 2160, fixtureFps)},
        {.label = "new sequence with only a rate",
         .tool = "new_sequence",
         .arguments = R"({"fps":25})",
         .text = R"({"sequence_id":3,"name":"Sequence 03"})",
         .steps = {"New Sequence"},
         .check = format(3840, 2160, 25.0)},
        {.label = "new sequence with a name and a size",
         .tool = "new_sequence",
         .arguments = R"({"name":"Kısa","width":640,"height":"480"})",
         .text = R"({"sequence_id":3,"name":"Kısa"})",
         .steps = {"New Sequence"},
         .check = format(640, 480, fixtureFps)},
        {.label = "open an unknown sequence",
         .tool = "open_sequence",
         .arguments = R"({"sequence_id":9})",
         .text = "No sequence with id 9",
         .isError = true},
        {.label = "open the nested sequence",
         .tool = "open_sequence",
         .arguments = R"({"sequence_id":2})",
         .text = "Active sequence: Nested",
         .check = [](Editor& editor, const EditCall&) { EXPECT_EQ(editor.sequence.id, 2); }},
        {.label = "settings without arguments",
         .tool = "set_sequence_settings",
         .steps = {"Sequence Settings"},
         .check = format(3840, 2160, fixtureFps)},
        {.label = "settings at the edges of the ranges",
         .tool = "set_sequence_settings",
         .arguments = R"({"width":16,"height":8192,"fps":240})",
         .steps = {"Sequence Settings"},
         .check =
             [&](Editor& editor, const EditCall& call) {
                 // Reuses the format check, then compares the result the client sees with the same
                 // values. The lambda refers to format by reference, which holds because the cases
                 // run inside this test.
                 format(16, 8192, 240.0)(editor, call);
                 EXPECT_EQ(call.structured()["fps"].toDouble(), 240.0);
                 EXPECT_EQ(call.structured()["width"].toInt64(), 16);
             }},
        {.label = "a rate that would carry a clip past what a project holds",
         .tool = "set_sequence_settings",
         .arguments = R"({"fps":240})",
         .text = "At 240 fps the sequence would run past the latest frame a project holds",
         .isError = true,
         .unchanged = true,
         .setup = [](Editor& editor) { editor.sequence.video[0].clips[0].start = kMaxFileFrame / 4; }},
    };
    // Sizes and rates outside the schema's ranges, for both tools, change nothing.
    const std::pair<std::string, std::string> refused[] = {
        {R"({"width":0})", "width must be 16 to 8192 pixels (got 0)"},
        {R"({"height":15})", "height must be 16 to 8192 pixels (got 15)"},
        {R"({"width":2000000})", "width must be 16 to 8192 pixels (got 2000000)"},
        {R"({"height":"-1e300"})", "height must be 16 to 8192 pixels (got -1e300)"},
        {R"({"width":8193.4})", "width must be 16 to 8192 pixels (got 8193.4)"},
        {R"({"fps":0})", "fps must be above 0 and at most 240 (got 0)"},
        {R"({"fps":-30})", "fps must be above 0 and at most 240 (got -30)"},
        {R"({"fps":240.5})", "fps must be above 0 and at most 240 (got 240.5)"},
        {R"({"fps":"1e9"})", "fps must be above 0 and at most 240 (got 1e9)"},
    };
    // Crosses nine bad settings with two tools, giving 18 cases with the same message from both.
    // The loop variable is a std::string so that the label can be joined with +. The message
    // repeats the value as it was read, so the text "-1e300" appears there without its quotes.
    for (const std::string tool : {"new_sequence", "set_sequence_settings"})
        for (const auto& [arguments, message] : refused)
            cases.push_back({.label = tool + " " + arguments,
                             .tool = tool,
                             .arguments = arguments,
                             .text = message,
                             .isError = true,
                             .unchanged = true});
    runCases(cases);
}

// Levels out of range are brought to the nearest limit instead of being refused: 400 dB becomes
// 12, -1e308 becomes -96, and a pan of -1000 becomes -100. The fixture has three tracks of each
// kind, so an added one is V4 or A4. Only the exact text "audio" makes an audio track; "Audio"
// gives video.
TEST(ProjectTools, TracksAreAddedAndSetWithClampedLevels) {
    // Checks both levels even when a case sets one, so a change spilling over to the other would
    // show. In the case with the volume "loud" the setup first puts the track at -6 dB; otherwise
    // the expected 0 could simply be the untouched value.
    const auto audio1 = [](double volume, double pan) {
        return [=](Editor& editor, const EditCall&) {
            EXPECT_EQ(editor.sequence.audio[0].volume, volume);
            EXPECT_EQ(editor.sequence.audio[0].pan, pan);
        };
    };
    runCases({
        {.label = "a capital Audio adds a video track",
         .tool = "add_track",
         .arguments = R"({"type":"Audio"})",
         .text = "Added V4",
         .steps = {"Add Track"}},
        {.label = "audio",
         .tool = "add_track",
         .arguments = R"({"type":"audio"})",
         .text = "Added A4",
         .steps = {"Add Track"}},
        {.label = "pan on a lower-case a1",
         .tool = "set_track",
         .arguments = R"({"track":"a1","pan":-50})",
         .text = "Updated A1",
         .steps = {"Track Settings"},
         .check = audio1(0.0, -50.0)},
        {.label = "a volume that is no number sets 0 dB",
         .tool = "set_track",
         .arguments = R"({"track":"A1","volume_db":"loud"})",
         .text = "Updated A1",
         .steps = {"Track Settings"},
         .setup = [](Editor& editor) { editor.sequence.audio[0].volume = -6.0; },
         .check = audio1(0.0, 0.0)},
        {.label = "levels beyond the schema are clamped",
         .tool = "set_track",
         .arguments = R"({"track":"A1","volume_db":400,"pan":-1000})",
         .text = "Updated A1",
         .steps = {"Track Settings"},
         .check = audio1(12.0, -100.0)},
        {.label = "levels below the schema are clamped",
         .tool = "set_track",
         .arguments = R"({"track":"A1","volume_db":-1e308,"pan":"1e5"})",
         .steps = {"Track Settings"},
         .check = audio1(-96.0, 100.0)},
        {.label = "name and flags of a video track, its group mates untouched",
         .tool = "set_track",
         .arguments = R"({"track":"V2","name":"Titles","muted":true,"locked":"1","solo":"yes"})",
         .text = "Updated V2",
         .steps = {"Track Settings"},
         .check =
             [](Editor& editor, const EditCall&) {
                 // Track names count from 1 and the vector from 0, so V2 is element 1.
                 const Track& v2 = editor.sequence.video[1];
                 EXPECT_EQ(v2.name, "Titles");
                 EXPECT_TRUE(v2.muted);
                 // Given as the text "1", which is read as true.
                 EXPECT_TRUE(v2.locked);
                 // Given as "yes", which is read as false, the same reading that discard_unsaved
                 // gets above.
                 EXPECT_FALSE(v2.solo);
                 // V1 must keep its own setting: the call names V2 alone.
                 EXPECT_FALSE(editor.sequence.video[0].muted);
             }},
        {.label = "a track that does not exist",
         .tool = "set_track",
         .arguments = R"({"track":"V9","muted":true})",
         .text = "No track V9",
         .isError = true},
        {.label = "a malformed track",
         .tool = "set_track",
         .arguments = R"({"track":"X1"})",
         .text = R"(Invalid track "X1" (use V1, V2, ... or A1, A2, ...))",
         .isError = true},
    });
}

}  // namespace
}  // namespace ardel::mcp::test
