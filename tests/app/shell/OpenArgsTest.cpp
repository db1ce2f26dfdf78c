// The command line's paths in a headless Editor: ".ardel" files opened in turn (the last one
// stays), every other path imported after them into that project in one batch, and each
// failure on standard error, one a line.
#include <gtest/gtest.h>

#include "app/editor/Editor.h"
#include "app/shell/ArdelMain.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestMovie.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

struct OpenArgs : ::testing::Test {
    static void SetUpTestSuite() { test::editor::goHeadless(); }
    std::string savedProject(const char* name) {
        const std::string path = (dir / name).string();
        auto e = test::editor::headlessEditor();
        EXPECT_EQ(e->saveProject(morvel::String(path)), morvel::String());
        return path;
    }
    // What openArgs printed on standard error.
    std::string open(const std::vector<std::string>& paths) {
        ::testing::internal::CaptureStderr();
        openArgs(*editor, paths);
        return ::testing::internal::GetCapturedStderr();
    }
    test::TempDir dir;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
};

TEST_F(OpenArgs, ProjectsOpenInTurnAndMediaLandInTheLastOne) {
    const std::string first = savedProject("first.ardel"), second = savedProject("second.ardel");
    const std::string movie = (dir / "clip.mov").string();
    ASSERT_EQ(test::run(test::testMovieCommand("160x90", 25, 1.0, movie)).exitCode, 0);
    // The media come first on the line and are still imported after both projects.
    EXPECT_EQ(open({movie, first, second}), "");
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), second);
    ASSERT_EQ(editor->mediaPool.all().size(), 1u);
}

TEST_F(OpenArgs, EveryFailureIsALineOnStandardError) {
    const std::string missingProject = (dir / "gone.ardel").string();
    // Only ".ardel" exactly is a project: the others are media and fail to import.
    const std::string upper = (dir / "gone.ARDEL").string(), missingMovie = (dir / "gone.mov").string();
    const std::string err = open({missingProject, upper, missingMovie});
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << err;
    EXPECT_NE(lines[1].find("gone.ARDEL"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("gone.mov"), std::string::npos) << lines[2];
    EXPECT_TRUE(editor->projectPath.getFullPathName().isEmpty());
}

}  // namespace
}  // namespace ardel
