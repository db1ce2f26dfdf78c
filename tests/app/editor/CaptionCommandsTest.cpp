// Caption commands, as a table of cases on the small project (see TimelineCommandsTestSupport.h:
// captions "Hello" 0-40 and "World" 60-100 at 25 fps), and the caption files they read and
// write, judged by ffmpeg.
#include <signal.h>
#include <sys/resource.h>

#include <regex>

#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test;
using namespace ardel::test::editor;

// Checks that caption commands change the caption list, the selection and the history as expected,
// and that caption files survive a round trip. The tables pair a setup, a command, the step names
// it should record and a check; captions and playheadAt build such functions and capture by value,
// because the table outlives their arguments. runCommandCases runs the tables. The export tests
// use a fixture that writes into a temporary folder and reads the files back.
std::function<void(const Editor&)> captions(std::vector<Caption> expected, int selected) {
    return [=](const Editor& e) {
        EXPECT_EQ(e.sequence.captions, expected);
        EXPECT_EQ(e.selectedCaption, selected);
    };
}

std::function<void(Editor&)> playheadAt(std::int64_t frame) {
    return [=](Editor& e) { e.setPlayhead(frame); };
}

// Each entry holds a name, a setup, the command, the expected step names and a check; an empty
// setup leaves the project as it is, and an empty name list means no step. At 25 fps three seconds
// are 75 frames, so a caption added at 100 ends at 175. Added at 40 it would end at 115, but
// "World" starts at 60 and cuts it to 20 frames. The selected index is the place in the list
// ordered by time, which is why that one is 1.
const std::vector<CommandCase> kCaptionCases = {
    {"add caption: 3 seconds from the playhead",
     playheadAt(100),
     [](Editor& e) { e.addCaption("New"); },
     {"Add Caption"},
     captions({{0, 40, "Hello"}, {60, 100, "World"}, {100, 175, "New"}}, 2)},
    {"add caption ends where the next begins",
     playheadAt(40),
     [](Editor& e) { e.addCaption("New"); },
     {"Add Caption"},
     captions({{0, 40, "Hello"}, {40, 60, "New"}, {60, 100, "World"}}, 1)},
    {"add caption inside one selects it and empties the clip selection",
     [](Editor& e) {
         // A clip is selected first so that the check can see the selection emptied. Frame 70 lies
         // inside "World", 60-100, which has index 1.
         e.select({1}, false);
         e.setPlayhead(70);
     },
     [](Editor& e) { e.addCaption("New"); },
     {},
     [](const Editor& e) {
         EXPECT_EQ(e.selectedCaption, 1);
         EXPECT_TRUE(e.selection.empty());
     }},
    {"edit caption text",
     {},
     [](Editor& e) { e.setCaptionText(1, "Earth"); },
     {"Edit Caption"},
     captions({{0, 40, "Hello"}, {60, 100, "Earth"}}, -1)},
    {"edit caption to the text it has", {}, [](Editor& e) { e.setCaptionText(0, "Hello"); }, {}},
    {"edit caption past the list", {}, [](Editor& e) { e.setCaptionText(2, "x"); }, {}},
    {"edit caption before the list", {}, [](Editor& e) { e.setCaptionText(-1, "x"); }, {}},
    {"hide captions",
     {},
     [](Editor& e) { e.setCaptionsVisible(false); },
     {"Hide Captions"},
     [](const Editor& e) { EXPECT_FALSE(e.sequence.captionsVisible); }},
    {"show captions",
     [](Editor& e) { e.sequence.captionsVisible = false; },
     [](Editor& e) { e.setCaptionsVisible(true); },
     {"Show Captions"}},
    {"hide captions while hidden",
     [](Editor& e) { e.sequence.captionsVisible = false; },
     [](Editor& e) { e.setCaptionsVisible(false); },
     {}},
    {"show captions while shown", {}, [](Editor& e) { e.setCaptionsVisible(true); }, {}},
    {"caption style",
     {},
     [](Editor& e) {
         // The style is edited in a copy, because setCaptionStyle records a step only when the new
         // style differs from the sequence's. Changing the sequence in place would leave nothing
         // to differ.
         CaptionStyle style = e.sequence.captionStyle;
         style.margin = 0.1;
         e.setCaptionStyle(style);
     },
     {"Caption Style"},
     [](const Editor& e) { EXPECT_EQ(e.sequence.captionStyle.margin, 0.1); }},
    {"caption style unchanged", {}, [](Editor& e) { e.setCaptionStyle(e.sequence.captionStyle); }, {}},
};

TEST(CaptionCommands, EachRecordsItsStepsOrNone) {
    runCommandCases(kCaptionCases);
}

TEST(CaptionCommands, SelectingACaptionEmptiesTheClipSelectionOnly) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    e->select({4}, false);
    // Index -1 means no caption, and choosing it leaves the clip selection alone.
    e->selectCaption(-1);
    EXPECT_EQ(e->selection, std::set<std::int32_t>{4});
    e->selectCaption(1);
    EXPECT_EQ(e->selectedCaption, 1);
    EXPECT_TRUE(e->selection.empty());
    EXPECT_TRUE(e->undoStack.empty());
}

// At 25 fps the cues at 1-3 s and 5-6 s become frames 25-75 and 125-150. The first one overlaps
// both "Hello" (0-40) and "World" (60-100), and these are dropped whole, not trimmed. An empty
// returned string means success; a failed import returns its message and records no step.
TEST(CaptionCommands, ImportReplacesWhatItOverlapsInOneStep) {
    TempDir dir;
    writeFile(dir / "in.srt", "1\n00:00:01,000 --> 00:00:03,000\nOne\n\n2\n00:00:05,000 --> 00:00:06,000\nTwo\n");
    writeFile(dir / "bad.srt", "1\nnot a time --> either\nx\n");
    const std::string missing = (dir / "missing.vtt").string();
    // These cases capture the local folder by reference, so they have to run before this test
    // returns and could not move to a table at namespace scope.
    runCommandCases({
        {"an import over existing captions",
         {},
         [&](Editor& e) { EXPECT_EQ(e.importCaptions(morvel::File((dir / "in.srt").string())).toStdString(), ""); },
         {"Import Captions"},
         captions({{25, 75, "One"}, {125, 150, "Two"}}, -1)},
        {"an unreadable stamp",
         {},
         [&](Editor& e) {
             EXPECT_EQ(e.importCaptions(morvel::File((dir / "bad.srt").string())).toStdString(),
                       "line 2: could not read timestamp");
         },
         {}},
        {"a missing file",
         {},
         [&](Editor& e) {
             EXPECT_EQ(e.importCaptions(morvel::File(missing)).toStdString(), "could not open file: missing.vtt");
         },
         {}},
    });
}

struct CaptionExport : testing::Test {
    TempDir dir;
    std::unique_ptr<Editor> e = headlessEditor();

    void SetUp() override {
        e->sequence = smallProject(1);
        // This caption tests long times and awkward text: frame 1501 is 60.04 s and frame 91234 is
        // 3649.36 s, past the first hour. Its text has an ampersand and a line break.
        e->sequence.captions.push_back({1501, 91234, "Third & last\nline two"});
    }
    // Exports under the given name, expects no error message and returns the file's content.
    std::string exported(const std::string& name) {
        EXPECT_EQ(e->exportCaptions(morvel::File((dir / name).string())).toStdString(), "");
        return readFile(dir / name);
    }
};

TEST_F(CaptionExport, TheExtensionChoosesTheFormat) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The extension counts in any mix of cases.
    for (const char* name : {"a.VTT", "b.vtt", "c.Vtt"})
        EXPECT_EQ(exported(name).rfind("WEBVTT", 0), 0u) << name;
    // Other names, even without an extension, get SRT, and only the last extension counts in
    // "g.vtt.srt". Frame 40 at 25 fps is the 1,600 ms in the first stamp.
    for (const char* name : {"d.srt", "e.txt", "f", "g.vtt.srt"})
        EXPECT_EQ(exported(name).rfind("1\n00:00:00,000 --> 00:00:01,600\nHello", 0), 0u) << name;
    // Exporting only reads the project, so it adds no step and does not mark it modified.
    EXPECT_TRUE(e->undoStack.empty());
    EXPECT_FALSE(e->modified);
}

// ffmpeg reads both files back with the captions' times (frames at 25 fps, in milliseconds).
TEST_F(CaptionExport, FfmpegReadsTheTimesBack) {
    if (!haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    const std::vector<std::string> expected = {
        "00:00:00,000 --> 00:00:01,600",
        "00:00:02,400 --> 00:00:04,000",
        "00:01:00,040 --> 01:00:49,360",
    };
    for (const char* name : {"out.srt", "out.vtt"}) {
        SCOPED_TRACE(name);
        exported(name);
        // Both files are converted to SRT on standard output, so one pattern with a comma before
        // the milliseconds fits the two formats.
        const CommandResult r =
            run({"ffmpeg", "-v", "error", "-i", (dir / name).string(), "-f", "srt", "-"}, {}, false);
        ASSERT_EQ(r.exitCode, 0);
        std::vector<std::string> times;
        const std::regex timing(R"(\d\d:\d\d:\d\d,\d\d\d --> \d\d:\d\d:\d\d,\d\d\d)");
        for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), timing); it != std::sregex_iterator();
             ++it)
            times.push_back(it->str());
        EXPECT_EQ(times, expected);
        // The ampersand has to come back as plain text from WebVTT as well as from SRT.
        EXPECT_NE(r.output.find("Third & last"), std::string::npos) << r.output;
    }
}

TEST_F(CaptionExport, AMissingFolderIsNamed) {
    EXPECT_EQ(e->exportCaptions(morvel::File((dir / "nowhere" / "out.srt").string())).toStdString(),
              "Could not write the file: out.srt");
    // The export fails without creating the folder it lacks.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    // Here the target is itself an existing folder, and the message gives its last path component.
    EXPECT_EQ(e->exportCaptions(morvel::File(dir.path().string())).toStdString(),
              "Could not write the file: " + dir.path().filename().string());
}

// A limit on the file size fails the write part way: the earlier file stays whole and no
// sibling is left behind.
TEST_F(CaptionExport, AFailedWriteKeepsTheEarlierFile) {
    const std::string earlier = "1\n00:00:00,000 --> 00:00:01,000\nEarlier\n";
    writeFile(dir / "out.srt", earlier);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails instead and the export can report it.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The earlier
    // file has 40 bytes and was written before; the three exported captions need more than 64.
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept until limit and signal handler are restored, because both apply to the
    // whole process and could disturb the test's own output.
    const morvel::String error = e->exportCaptions(morvel::File((dir / "out.srt").string()));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(error.toStdString(), "Write error");
    EXPECT_EQ(readFile(dir / "out.srt"), earlier);
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
}

}  // namespace
