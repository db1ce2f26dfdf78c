// The real `ardel` saving under a file-size limit (ulimit -f) smaller than its project: the
// write fails as a save error shown in the window, the editor lives on with its change, no
// temporary file is left and the project on disk is byte for byte the old one; once the limit
// is lifted the same change saves.
#include <sys/resource.h>

#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

constexpr int kMarkers = 4000;
constexpr rlim_t kFileSizeLimit = 256 * 1024;

// The window's picture in grey, averaged (0 black, 1 white); -1 when none is taken.
double meanBrightness(const std::string& window, const fs::path& shot) {
    if (test::run({"import", "-window", window, shot.string()}).exitCode != 0)
        return -1;
    const test::CommandResult mean =
        test::run({"convert", shot.string(), "-colorspace", "gray", "-format", "%[fx:mean]", "info:"});
    return mean.exitCode == 0 ? std::stod(mean.output) : -1;
}

std::vector<std::string> hiddenFilesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            found.push_back(entry.path().filename().string());
    return found;
}

int markersInFile(const fs::path& project) {
    const test::CommandResult counted = test::runPython(
        "import json, sys; print(len(json.load(open(sys.argv[1]))['sequence']['markers']))", {project.string()});
    return counted.exitCode == 0 ? std::stoi(counted.output) : -1;
}

TEST_F(ArdelProgramWithWindowManager, SaveUnderAFileSizeLimitFailsAndKeepsTheEditor) {
    // Markers with long comments, late in the sequence, make the project about a megabyte.
    ASSERT_EQ(
        test::runPython("import json, sys\n"
                        "p = json.load(open(sys.argv[1]))\n"
                        "p['sequence']['markers'] = [{'frame': 1000 + i, 'name': 'M%d' % i, 'comment': 'x' * 200}\n"
                        "                            for i in range(int(sys.argv[2]))]\n"
                        "json.dump(p, open(sys.argv[1], 'w'))\n",
                        {project.string(), std::to_string(kMarkers)})
            .exitCode,
        0);
    ASSERT_GT(fs::file_size(project), 2 * kFileSizeLimit);
    std::unique_ptr<Program> editor;
    const std::string window = startEditor(editor, {"project.ardel"});
    ASSERT_FALSE(window.empty()) << editor->err();
    // An unsaved marker at the playhead.
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "m"}).exitCode, 0);
    ASSERT_TRUE(test::waitUntil([] { return markersOnTheTimeline() == kMarkers + 1; }, kDeadline));
    const std::string before = test::readFile(project);

    rlimit unlimited{};
    ASSERT_EQ(prlimit(editor->pid(), RLIMIT_FSIZE, nullptr, &unlimited), 0);
    const rlimit limited{kFileSizeLimit, unlimited.rlim_max};
    ASSERT_EQ(prlimit(editor->pid(), RLIMIT_FSIZE, &limited, nullptr), 0);
    const double undimmed = meanBrightness(window, root / "before.png");
    ASSERT_GT(undimmed, 0.0);
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "ctrl+s"}).exitCode, 0);
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Save project FAILED") || !editor->running(); }, kDeadline));
    ASSERT_TRUE(editor->running()) << "exit status " << editor->wait();
    std::string failure;
    for (const std::string& m : logMessages(logFile()))
        if (m.starts_with("Save project FAILED"))
            failure = m;
    EXPECT_NE(failure.find("File too large"), std::string::npos) << failure;
    EXPECT_TRUE(test::readFile(project) == before) << "the project on disk changed";
    // No temporary file is left; the one hidden file is the running editor's lock.
    EXPECT_EQ(hiddenFilesIn(root.path()), std::vector<std::string>{".project.ardel.lock"});
    // The error box over the window dims all of it but the box.
    double dimmed = undimmed;
    EXPECT_TRUE(test::waitUntil([&] { return (dimmed = meanBrightness(window, root / "error.png")) < 0.75 * undimmed; },
                                kDeadline))
        << dimmed << " against " << undimmed;
    EXPECT_FALSE(windowNamed("^Ardel - project \\*$").empty());

    ASSERT_EQ(prlimit(editor->pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "Return", "ctrl+s"}).exitCode, 0);
    EXPECT_FALSE(windowNamed("^Ardel - project$").empty());
    EXPECT_EQ(markersInFile(project), kMarkers + 1);
}

}  // namespace
}  // namespace ardel::test::program
