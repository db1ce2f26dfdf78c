// The real `ardel` whose X server goes away under unsaved work: it keeps the work in an
// autosave, takes its MCP port file away and ends with a failure status, and the next start
// offers that autosave, whose Restore brings the work back.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

std::vector<fs::path> autosavesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".ardel")
                found.push_back(entry.path());
    return found;
}

TEST_F(ArdelProgramWithWindowManager, LosingTheDisplayKeepsTheWorkAndEnds) {
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(dataFile("mcp.json")); }, kDeadline));
    // An unsaved marker at the playhead.
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "m"}).exitCode, 0);
    ASSERT_TRUE(test::waitUntil([] { return markersOnTheTimeline() == 1; }, kDeadline));
    const pid_t pid = editor->pid();

    ASSERT_TRUE(server.kill());
    const int status = editor->wait();
    EXPECT_GT(status, 0) << "0 is a clean end, -1 still running";
    EXPECT_LT(status, 128) << "ended by a signal";
    EXPECT_FALSE(fs::exists(dataFile("mcp.json")));
    const std::vector<fs::path> autosaves = autosavesIn(dataFile("Autosave"));
    ASSERT_EQ(autosaves.size(), 1u);
    EXPECT_EQ(test::readFile(autosaves[0].string() + ".pid"), std::to_string(pid));

    // A fresh start without files offers it; Restore brings the marker back.
    const x11test::XServer fresh;
    ASSERT_TRUE(fresh.ok());
    Program next({}, root.path(), true);
    ASSERT_TRUE(
        test::waitUntil([&] { return logHas("Startup check 'Recovery': WARNING - autosave found"); }, kDeadline))
        << next.err();
    const std::string restored = windowNamed("^Ardel - Untitled");
    ASSERT_FALSE(restored.empty()) << next.err();
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Startup check 'Interface'"); }, kDeadline));
    ASSERT_EQ(test::run({"xdotool", "key", "--window", restored, "Return"}).exitCode, 0);
    EXPECT_FALSE(windowNamed("^Ardel - project \\*$").empty());
    EXPECT_EQ(markersOnTheTimeline(), 1);
    EXPECT_TRUE(autosavesIn(dataFile("Autosave")).empty());
}

}  // namespace
}  // namespace ardel::test::program
