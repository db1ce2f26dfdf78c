// The diagnostic report: the archive judged by Python's zipfile (entries, order, integrity),
// the dumps and notes beside the log chosen by their times (touch -d), the report's lines
// against patterns, the writer's failures leaving an earlier report as it was, files that vanish
// or cannot be read, and no log at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "app/base/Log.h"
#include "app/dialogs/DiagnosticReport.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Holds what the Python script printed about the archive. The names keep the order of that list,
// which the tests compare as the order of the entries.
struct Archive {
    morvel::Var json;
    Strings names() const {
        Strings out;
        for (size_t i = 0; i < json["names"].size(); ++i)
            out.push_back(json["names"][i].toString().toStdString());
        return out;
    }
    std::string text(std::string_view key) const { return json[key].toString().toStdString(); }
};

Archive readArchive(const fs::path& zip, const std::string& canary = {}) {
    Strings args{zip.string()};
    if (!canary.empty())
        args.push_back(canary);
    const auto r = test::runPythonScript("app/dialogs/report_zip.py", args);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return {morvel::JSON::fromString(r.output)};
}

// Creates the file only if it is missing, with bytes that depend on its name, then sets its
// modification time. A failing ASSERT leaves this helper only; the calling test goes on.
void touch(const fs::path& file, const std::string& date) {
    if (!fs::exists(file))
        test::writeFile(file, "bytes of " + file.filename().string());
    ASSERT_EQ(test::run({"touch", "-d", date, file.string()}).exitCode, 0);
}

// Runs a real log in a temporary folder, so that the report finds the log, the previous log and
// whatever dumps a test puts beside them. write() gives an empty string on success and the message
// for the user on failure.
class DiagnosticReport : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to exist before the log starts: starting keeps it as Ardel-previous.log, which the
        // archive tests expect as their third entry.
        test::writeFile(logs / "Ardel.log", "the run before\n");
        log::start(morvel::File(morvel::String((logs / "Ardel.log").string())));  // keeps it as the previous log
        log::info("a line of this run");
        editor = test::editor::headlessEditor();
        editor->sequence = test::editor::smallProject(1);
    }
    void TearDown() override {
        // The hook outlives the test, and one test stores a lambda that captures its fixture; left
        // in place, it would run later on a destroyed object.
        detail::afterReportListing() = nullptr;
        // The log stops here, before the fixture's members are destroyed and its temporary folder
        // with them.
        log::stop();
    }
    morvel::String write(const fs::path& target) {
        return writeDiagnosticReport(*editor, morvel::File(morvel::String(target.string())));
    }

    guitest::RecordingPlatform platform;
    test::TempDir logs, out;
    std::unique_ptr<Editor> editor;
};

TEST_F(DiagnosticReport, HoldsTheReportTheLogsTheNotesAndTheThreeNewestDumpsNewestFirst) {
    // By time the dumps run d2, d4, d3, d5, d1, so the first three stay and d5 and d1 drop out.
    // The two notes do not count towards the three: they are merged by time, which puts stderr.txt
    // between d2 and d4 and crash.txt last.
    touch(logs / "d1.dmp", "2024-01-01 10:00");
    touch(logs / "d2.dmp", "2024-01-05 10:00");
    touch(logs / "d3.dmp", "2024-01-03 10:00");
    touch(logs / "d4.dmp", "2024-01-04 10:00");
    touch(logs / "d5.dmp", "2024-01-02 10:00");
    touch(logs / "crash.txt", "2020-06-01 10:00");   // older than every dump, kept
    touch(logs / "stderr.txt", "2024-01-04 12:00");  // between d4 and d2
    // This file and the next are newer than the others, so a looser match on the extension would
    // put them ahead of d2.dmp and push real dumps out.
    touch(logs / "x.DMP", "2025-01-01 10:00");
    touch(logs / "a.dmp.txt", "2025-01-01 10:00");
    const fs::path zip = out / "report.zip";
    ASSERT_EQ(write(zip), "");

    // Python's own zip test reads the entries back and checks their checksums, independently of
    // the code that wrote them.
    EXPECT_EQ(test::run({test::kPython, "-m", "zipfile", "-t", zip.string()}).exitCode, 0);
    const Archive a = readArchive(zip);
    EXPECT_TRUE(a.json["bad"].isNull());
    EXPECT_EQ(a.names(), (Strings{"report.txt", "Ardel.log", "Ardel-previous.log", "d2.dmp", "stderr.txt", "d4.dmp",
                                  "d3.dmp", "crash.txt"}));
    // The success line is written before the log is copied.
    EXPECT_TRUE(a.text("logTail").ends_with("Diagnostic report saved")) << a.text("logTail");
    // sha256sum prints 64 hex digits and then the file name; only the digits are compared.
    EXPECT_EQ(a.json["sha256"]["Ardel-previous.log"].toString(),
              test::run({"sha256sum", (logs / "Ardel-previous.log").string()}).output.substr(0, 64));
}

TEST_F(DiagnosticReport, TextNamesTheMachineTheProjectTheSequenceAndEachMedium) {
    // The second rectangle differs from the first by 25 points in height; the report is expected
    // to give the full 982, not 957. Only the first screen is marked as main.
    platform.screens = {{{0, 0, 1512, 982}, {0, 25, 1512, 957}, 2.0f, true}, {{1512, 0, 1920, 1080}, {}, 1.0f, false}};
    MediaInfo movie;
    movie.kind = MediaKind::video;
    movie.path = "/media/holiday clip.mov";
    movie.codec = "h264";
    movie.width = 1920;
    movie.height = 1080;
    movie.fps = 25;
    movie.duration = 12.5;
    movie.hasAudio = true;
    // Added as offline, the clip needs no file on disk. The report shows its file name without the
    // folder.
    editor->mediaPool.addOffline(movie);
    const fs::path zip = out / "report.zip";
    ASSERT_EQ(write(zip), "");
    const std::string report = readArchive(zip).text("report");
    // Values that depend on the machine are matched loosely, the rest exactly: the heading has 23
    // characters, hence 23 equals signs. The patterns are searched one at a time, so neighbouring
    // lines can both claim the newline between them.
    const char* patterns[] = {
        R"(^Ardel diagnostic report\n={23}\n\nArdel \S+ \S+ \(.*\)\n)",
        R"(\nOS: .+ \(.+\)\n)",
        R"(\nCPU: .*, \d+ cores / \d+ threads, \d+ MHz, AVX2 \w+\n)",
        R"(\nRAM: \d+ MB\n)",
        R"(\nLanguage: \S*-\S*\n)",
        R"(\nDisplay 1: 1512x982 points, scale 2\.00 \(main\)\nDisplay 2: 1920x1080 points, scale 1\.00\nAudio: .*)"
        R"( \(NO DEVICE: playback runs on the wall clock, no sound\)\nRender engine: CPU \(GPU available: (yes|no)\)\n)",
        R"(\nProject: \(unsaved\)\n)",
        R"(\nSequence '[^']*': 1920x1080 25\.000 fps, \d+ video / \d+ audio tracks, duration \d+ frames, playhead 0\n)",
        R"(\nClips: 9\n\nMedia:\n  #1 video 'holiday clip\.mov': h264 1920x1080 25\.000 fps 12\.50 s, audio true, OFFLINE\n)",
        R"(\nLog: Ardel\.log\n$)",
    };
    for (const char* pattern : patterns)
        EXPECT_TRUE(std::regex_search(report, std::regex(pattern))) << pattern << "\n---\n" << report;
}

TEST_F(DiagnosticReport, AFailingTargetKeepsTheEarlierReportAndSaysWhy) {
    const fs::path zip = out / "report.zip";
    ASSERT_EQ(write(zip), "");
    // Kept in memory so that, after three failed writes, the earlier archive can be compared byte
    // for byte.
    const std::string before = test::readFile(zip);
    // A target that cannot be replaced: a folder in its place keeps the move from landing.
    const fs::path blocked = out / "blocked.zip";
    fs::create_directory(blocked);
    // The folder is met only when the finished report is moved into place, which gives a different
    // message from the cases below, where no file can be created at all.
    EXPECT_EQ(write(blocked), "Could not write the report: " + blocked.string());
    EXPECT_TRUE(fs::is_directory(blocked));
    const fs::path missing = out / "no such folder" / "report.zip";
    EXPECT_EQ(write(missing), "Could not write the file: " + missing.string());
    // The missing folder must not be created on the way.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    // Root ignores permission bits, so a folder without write permission would stop nothing and
    // the check is left out. The mode is put back afterwards, as the temporary folder could not be
    // emptied without it.
    if (geteuid() != 0) {
        ::chmod(out.path().c_str(), 0555);
        EXPECT_EQ(write(zip), "Could not write the file: " + zip.string());
        ::chmod(out.path().c_str(), 0755);
    }
    EXPECT_EQ(test::readFile(zip), before);
    EXPECT_EQ(test::filesIn(out.path()), (std::vector<fs::path>{zip}));  // no temporary left behind
}

TEST_F(DiagnosticReport, AFileThatVanishesOrCannotBeReadIsLeftOut) {
    touch(logs / "crash.txt", "2024-01-01 10:00");
    touch(logs / "gone.dmp", "2024-01-02 10:00");
    touch(logs / "kept.dmp", "2024-01-03 10:00");
    fs::create_directory(logs / "folder.dmp");  // not a regular file
    // Removes two files after they have been listed and before they are copied. The write must
    // still succeed, with neither an error nor an empty entry for them.
    detail::afterReportListing() = [this] {
        fs::remove(logs / "crash.txt");
        fs::remove(logs / "gone.dmp");
    };
    const fs::path zip = out / "report.zip";
    ASSERT_EQ(write(zip), "");
    EXPECT_EQ(test::run({test::kPython, "-m", "zipfile", "-t", zip.string()}).exitCode, 0);
    EXPECT_EQ(readArchive(zip).names(), (Strings{"report.txt", "Ardel.log", "Ardel-previous.log", "kept.dmp"}));
}

TEST_F(DiagnosticReport, LogsOfEightMebibytesOfInvalidUtf8AreArchivedByteForByte) {
    // The log must let go of its file first; a line written later, such as the success line, would
    // change the bytes being compared.
    log::stop();
    std::string bytes(8 * 1024 * 1024, '\0');
    // The product is shifted and cut to its low byte. For i = 0 this gives 0x00 and for i = 1 it
    // gives 2654435761 >> 13 = 324027, whose low byte is 0xbb: a continuation byte with no lead
    // byte, so the text is already invalid UTF-8 at its second byte.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u >> 13) & 0xff);  // \xff \xfe, broken sequences
    test::writeFile(logs / "Ardel.log", bytes);
    // One byte shorter, so the two logs have different digests and swapped entries would be
    // noticed.
    test::writeFile(logs / "Ardel-previous.log", bytes.substr(1));
    const fs::path zip = out / "report.zip";
    ASSERT_EQ(write(zip), "");
    const Archive a = readArchive(zip);
    for (const char* name : {"Ardel.log", "Ardel-previous.log"})
        EXPECT_EQ(a.json["sha256"][name].toString(),
                  test::run({"sha256sum", (logs / name).string()}).output.substr(0, 64))
            << name;
}

// The log never started: no log files and no listing of whatever folder the program runs in.
TEST(DiagnosticReportWithoutLog, HoldsOnlyTheReport) {
    // An empty path means that the log was never started. The log belongs to the process, so
    // fixture tests run earlier in the same program would break this precondition.
    if (!log::filePath().getFullPathName().isEmpty())
        GTEST_SKIP() << "the log was started earlier in this process (ctest runs each test alone)";
    test::TemporaryWorkingFolder here;
    // Both names would be picked up beside a log. If the empty log path were taken as the current
    // folder, they would end up in the archive.
    test::writeFile(here.path() / "crash.txt", "not ours");
    test::writeFile(here.path() / "core.dmp", "not ours");
    guitest::RecordingPlatform platform;
    auto editor = test::editor::headlessEditor();
    test::TempDir out;
    ASSERT_EQ(writeDiagnosticReport(*editor, morvel::File(morvel::String((out / "r.zip").string()))), "");
    EXPECT_EQ(readArchive(out / "r.zip").names(), Strings{"report.txt"});
}

TEST_F(DiagnosticReport, EnvironmentSummaryHasOneLinePerDisplayThenAudioThenTheRenderEngine) {
    // Here the second screen is the main one, which shows that displays are numbered in list order
    // and not main first. regex_match has to cover the whole text, so an extra line would fail as
    // well.
    platform.screens = {{{0, 0, 800, 600}, {}, 1.0f, false}, {{800, 0, 1280, 720}, {}, 1.5f, true}};
    const std::string text = environmentSummary(*editor).toStdString();
    EXPECT_TRUE(
        std::regex_match(text, std::regex("Display 1: 800x600 points, scale 1\\.00\n"
                                          "Display 2: 1280x720 points, scale 1\\.50 \\(main\\)\n"
                                          "Audio: .*\nRender engine: (CPU|GPU) \\(GPU available: (yes|no)\\)\n")))
        << text;
}

}  // namespace
}  // namespace ardel
