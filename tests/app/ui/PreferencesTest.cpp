// The preferences record against Python: fixtures written by Python's json module load with
// the defaults for what is bad and the bounds for what is out of range; the saved bytes are
// what Python's json.dumps gives for the same object; a write that fails leaves the old file,
// and a file that does not read is kept beside as .bak before a save replaces it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "app/ui/Preferences.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {

void PrintTo(const Preferences& p, std::ostream* os) {
    *os << p.autosaveMinutes << ' ' << p.stillSeconds << ' ' << p.transitionSeconds << ' ' << p.gpu << p.scrubAudio
        << p.snapping << p.linkedSelection << p.overlapTransitions << p.showDroppedFrames << ' ' << p.undoLevels << ' '
        << p.aiTextSize << ' ' << p.projectView << ' ' << p.mcpServer << ' ' << p.mcpPort << ' '
        << p.language.toStdString();
}

namespace {

constexpr const char* kScript = "app/ui/preferences_fixture.py";

morvel::File fileAt(const std::filesystem::path& path) {
    return morvel::File(path.string());
}

struct LoadCase {
    const char* kind;  // how Python writes the text (preferences_fixture.py)
    const char* text;
    std::function<void(Preferences&)> expected;  // applied to the defaults
};

TEST(Preferences, PythonFixturesLoadWithDefaultsAndBounds) {
    const std::vector<LoadCase> cases = {
        {"value", "{'undoLevels': 5}", [](Preferences& p) { p.undoLevels = 10; }},
        {"value", "{'undoLevels': '300'}", [](Preferences& p) { p.undoLevels = 300; }},
        {"value", "{'mcpPort': 70000}", [](Preferences& p) { p.mcpPort = 65535; }},
        {"value", "{'mcpPort': -1}", [](Preferences& p) { p.mcpPort = 0; }},
        {"value", "{'language': 'TR'}", [](Preferences&) {}},
        {"value", "{'language': 'tr', 'projectView': 2}",
         [](Preferences& p) {
             p.language = "tr";
             p.projectView = 2;
         }},
        {"value", "{'gpu': 0, 'snapping': None, 'overlapTransitions': 'yes'}",
         [](Preferences& p) {
             p.gpu = false;
             p.snapping = false;
             p.overlapTransitions = true;
         }},
        {"value", "{'autosaveMinutes': -3, 'aiTextSize': 40, 'stillSeconds': None, 'transitionSeconds': 500}",
         [](Preferences& p) {
             p.autosaveMinutes = 0;
             p.aiTextSize = 30;
             p.stillSeconds = 0.1;
             p.transitionSeconds = 60;
         }},
        // Narrowed before clamping these would become 10 undo levels and port 80.
        {"value", "{'undoLevels': 3000000000, 'mcpPort': 4294967376}",
         [](Preferences& p) {
             p.undoLevels = 10000;
             p.mcpPort = 65535;
         }},
        {"value", "{'projectView': -9223372036854775809, 'undoLevels': 1e300}",
         [](Preferences& p) { p.undoLevels = 10000; }},
        {"raw", R"({"autosaveMinutes": 1e400, "undoLevels": -1e400, "mcpServer": false})",
         [](Preferences& p) {
             p.autosaveMinutes = 120;
             p.undoLevels = 10;
             p.mcpServer = false;
         }},
        {"value", "[{'undoLevels': 300}]", [](Preferences&) {}},
        {"value", "'undoLevels'", [](Preferences&) {}},
        {"raw", R"({"undoLevels": 300,)", [](Preferences&) {}},
        {"raw", "", [](Preferences&) {}},
        {"padded", "{'undoLevels': 300}", [](Preferences&) {}},
    };
    test::TempDir dir;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::filesystem::path path = dir / "Preferences.json";
        ASSERT_EQ(test::runPythonScript(kScript, {"write", path.string(), c.kind, c.text}).exitCode, 0);
        Preferences expected;
        c.expected(expected);
        EXPECT_EQ(Preferences::load(fileAt(path)), expected);
    }
    EXPECT_EQ(Preferences::load(fileAt(dir / "missing.json")), Preferences{});
}

TEST(Preferences, SavedBytesArePythonsDumpAndReadBack) {
    test::TempDir dir;
    Preferences p;
    p.autosaveMinutes = 0;
    p.stillSeconds = 0.1;
    p.transitionSeconds = 1.0 / 3.0;
    p.gpu = false;
    p.overlapTransitions = true;
    p.undoLevels = 10000;
    p.aiTextSize = 12.5;
    p.projectView = 3;
    p.mcpPort = 0;
    p.language = "tr";
    for (const Preferences& record : {Preferences{}, p}) {
        const std::filesystem::path path = dir / "sub" / "Preferences.json";  // the folder is made
        ASSERT_TRUE(record.save(fileAt(path)));
        const test::CommandResult python = test::runPythonScript(kScript, {"dump", path.string()});
        ASSERT_EQ(python.exitCode, 0) << python.output;
        EXPECT_EQ(test::readFile(path), python.output);
        EXPECT_EQ(Preferences::load(fileAt(path)), record);
    }
}

// In a child process under a file-size limit (ulimit -f): the write fails with EFBIG.
bool saveUnderSizeLimit(const Preferences& p, const morvel::File& path, rlim_t bytes) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(p.save(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status) == 0;
}

// A file that does not read as settings is the user's: a save first keeps its bytes beside it
// as Preferences.json.bak (the bytes of an earlier damaged file there give way); a readable file,
// partial or out of range, is only replaced.
TEST(Preferences, ADamagedFileIsKeptAsBakBeforeASave) {
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"not json", "{\"undoLevels\": 300,", true},
        {"a list", "[1, 2]", true},
        {"empty", "", true},
        {"over the size limit", std::string(Preferences::kMaxFileBytes + 1, ' ') + "{}", true},
        {"partial", R"({"undoLevels": 5})", false},
        {"other members", R"({"colour": "blue"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::filesystem::path path = dir / "Preferences.json", bak = dir / "Preferences.json.bak";
        test::writeFile(bak, "an older damaged file");
        test::writeFile(path, c.text);
        Preferences p;
        p.undoLevels = 321;
        ASSERT_TRUE(p.save(fileAt(path)));
        EXPECT_EQ(Preferences::load(fileAt(path)), p);
        // Compared whole, not printed: one text is over a megabyte.
        EXPECT_TRUE(test::readFile(bak) == (c.kept ? c.text : "an older damaged file"));
    }
}

TEST(Preferences, AFailedSaveLeavesTheOldFile) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "Preferences.json";
    const std::string old = R"({"undoLevels": 300})";
    test::writeFile(path, old);
    Preferences p;
    p.language = "tr";
    EXPECT_FALSE(saveUnderSizeLimit(p, fileAt(path), 64));
    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(test::filesIn(dir.path()).size(), 1u);  // no temporary file left
    EXPECT_TRUE(saveUnderSizeLimit(p, fileAt(path), 1 << 20));
    EXPECT_EQ(Preferences::load(fileAt(path)), p);
}

TEST(Preferences, ApplyToSetsTheEditorAndRestartsMcpOnlyOnChange) {
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    int restarts = 0;
    editor->onMcpSettingsChanged = [&] { ++restarts; };
    Preferences p;
    p.autosaveMinutes = 0.5;
    p.stillSeconds = 2;
    p.transitionSeconds = 0.5;
    p.scrubAudio = p.snapping = p.linkedSelection = p.showDroppedFrames = false;
    p.overlapTransitions = true;
    p.undoLevels = 42;
    p.aiTextSize = 14;
    p.projectView = 2;
    p.applyTo(*editor);
    EXPECT_EQ(editor->autosaveSeconds, 30.0);
    EXPECT_EQ(editor->stillSeconds, 2.0);
    EXPECT_EQ(editor->transitionSeconds, 0.5);
    EXPECT_FALSE(editor->scrubAudio || editor->snapping || editor->linkedSelection || editor->showDroppedFrames);
    EXPECT_TRUE(editor->overlapTransitions);
    EXPECT_EQ(editor->undoLevels, 42);
    EXPECT_EQ(editor->aiTextSize, 14.0);
    EXPECT_EQ(editor->projectView, 2);
    EXPECT_EQ(restarts, 0);  // MCP settings as the Editor had them

    p.mcpPort = 47801;
    p.applyTo(*editor);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(editor->mcpPort, 47801);
    p.applyTo(*editor);
    EXPECT_EQ(restarts, 1);
    p.mcpServer = false;
    p.applyTo(*editor);
    EXPECT_EQ(restarts, 2);
    EXPECT_FALSE(editor->mcpServer);

    p.gpu = false;
    p.applyTo(*editor);
    EXPECT_FALSE(editor->gpuPreferred);

    // from gives the record back, with the language the file holds, whatever runs now.
    test::TempDir dir;
    const std::filesystem::path path = dir / "Preferences.json";
    test::writeFile(path, R"({"language": "tr"})");
    ::setenv("ARDEL_PREFS_FILE", path.c_str(), 1);
    EXPECT_EQ(Preferences::file().getFullPathName().toStdString(), path.string());
    Preferences back = Preferences::from(*editor);
    ::unsetenv("ARDEL_PREFS_FILE");
    EXPECT_EQ(back.language, "tr");
    back.language = p.language;
    EXPECT_EQ(back, p);
}

}  // namespace
}  // namespace ardel
