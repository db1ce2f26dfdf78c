// The snapshot routine over a real main component on a headless Editor, with its waits cut to
// nothing: the fill before the paints, the picture judged by ImageMagick (its size, more than
// one colour), the one standard-output line; a picture that cannot be written prints no line
// and finishes with 1.
#include <gtest/gtest.h>

#include "app/mainwindow/window/MainComponent.h"
#include "app/shell/Snapshot.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/system/LoopPump.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

struct Snapshot : ::testing::Test {
    static void SetUpTestSuite() { test::editor::goHeadless(); }
    Snapshot() {
        env.set("ARDEL_WORKSPACES_FILE", (dir / "Workspaces.json").string());
        editor->sequence = test::editor::smallProject(1);
        editor->notify(&Editor::Listener::sequenceChanged);
        content = std::make_shared<MainComponent>(*editor);
        content->setBounds(0, 0, 1600, 960);
    }
    // Runs the routine to its end: the exit code it finished with, and what it printed.
    struct Outcome {
        int exitCode = -1;
        std::string out, err;
        bool filledFirst = false;
    };
    Outcome snap(const std::filesystem::path& path, bool dropContent = false) {
        Outcome outcome;
        bool filled = false;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        runSnapshot(
            content, path.string(), [&] { filled = true; },
            [&](int code) {
                outcome.exitCode = code;
                outcome.filledFirst = filled;
            },
            SnapshotTiming{0, 0, 1});
        if (dropContent)
            content.reset();
        const bool finished = test::pumpUntil([&] { return outcome.exitCode != -1; });
        outcome.out = ::testing::internal::GetCapturedStdout();
        outcome.err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(finished);
        return outcome;
    }
    guitest::RecordingPlatform platform;
    test::TempDir dir;
    test::ScopedEnvironment env;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    std::shared_ptr<MainComponent> content;
};

TEST_F(Snapshot, SavesThePaintedContentAndSaysWhere) {
    const std::filesystem::path path = dir / "out.png";
    const Outcome outcome = snap(path);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.filledFirst);
    EXPECT_EQ(outcome.out, "snapshot: " + path.string() + "\n");
    ASSERT_TRUE(test::haveProgram("identify"));
    const test::CommandResult id = test::run({"identify", "-format", "%m %w %h %k", path.string()});
    ASSERT_EQ(id.exitCode, 0) << id.output;
    std::istringstream fields(id.output);
    std::string format;
    int width = 0, height = 0, colours = 0;
    fields >> format >> width >> height >> colours;
    EXPECT_EQ(format, "PNG");
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 960);
    EXPECT_GT(colours, 8);
}

TEST_F(Snapshot, APictureThatCannotBeWrittenIsAFailure) {
    for (const std::filesystem::path& path : {dir / "missing" / "out.png", dir / "out.unknown"}) {
        const Outcome outcome = snap(path);
        EXPECT_EQ(outcome.exitCode, 1) << path;
        EXPECT_EQ(outcome.out, "") << path;
        EXPECT_NE(outcome.err.find(path.string()), std::string::npos) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
}

TEST_F(Snapshot, ContentGoneBeforeThePaintIsAFailure) {
    const std::filesystem::path path = dir / "out.png";
    const Outcome outcome = snap(path, true);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ardel
