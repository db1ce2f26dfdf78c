// The main window in this process on the UI test host's Xvfb with openbox, over the host's
// saved project: once settled, the server's picture of it is the frame the software renderer
// painted, pixel for pixel; the window manager keeps it at its place and size.
#include <gtest/gtest.h>

#include "app/shell/MainWindow.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

struct MainWindowX : test::ui::UiTest {
    test::ui::HostOptions hostOptions() const override { return {.windowManager = true, .serverArgs = {}}; }
};

TEST_F(MainWindowX, TheSettledWindowIsItsSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr) << host->problem();
    MainWindow window(*editor);
    test::CommandResult found;
    ASSERT_TRUE(host->pumpUntil([&] {
        found = test::run({"xdotool", "search", "--onlyvisible", "--name", "^Ardel - project$"});
        return found.exitCode == 0;
    }));
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(window), "0");
    const std::string geometry =
        test::run({"xdotool", "getwindowgeometry", found.output.substr(0, found.output.find('\n'))}).output;
    EXPECT_NE(geometry.find("Position: 20,20"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 1880x1040"), std::string::npos) << geometry;
}

}  // namespace
}  // namespace ardel
