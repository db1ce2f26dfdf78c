// The project and file commands on a real X server through the UI test host: Ctrl+S reaches
// the File menu's Save through the bar's key equivalents and the fake zenity's choice, and the written file
// opens again to the same JSON; "Copy stdio Command" leaves the exact command on the
// CLIPBOARD for xclip; quitting a modified project shows the question in the window, whose
// picture is its software frame, and Escape keeps the program running.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/mainwindow/MainComponent.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/AlertWindow.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using test::ui::UiTest;
using test::ui::UiTestHost;

morvel::AlertWindow* shownAlert() {
    return dynamic_cast<morvel::AlertWindow*>(morvel::Component::getCurrentlyModalComponent());
}

class CommandsXTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        editor = host->editor();
        ASSERT_NE(editor, nullptr);
        const fs::path bin = host->scratch() / "bin";
        fs::create_directories(bin);
        fs::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), bin / "zenity");
        const char* path = std::getenv("PATH");
        env.set("PATH", bin.string() + ":" + (path != nullptr ? path : ""));
        env.set("FAKE_ZENITY_LOG", (host->scratch() / "argv").string());
        env.set("ARDEL_WORKSPACES_FILE", (host->scratch() / "Workspaces.json").string());
        main = std::make_unique<MainComponent>(*editor);
        main->setSize(1600, 960);
        host->show(*main, {0, 0});
        ASSERT_TRUE(host->waitForQuietFrames());
    }
    void TearDown() override {
        while (morvel::AlertWindow* box = shownAlert()) {
            box->exitModalState(0);
            UiTestHost::settle();
        }
        main.reset();
        UiTest::TearDown();
    }
    Editor* editor = nullptr;
    test::ScopedEnvironment env;
    std::unique_ptr<MainComponent> main;
};

TEST_F(CommandsXTest, CtrlSWithTheChooserWritesTheProjectThatOpensToTheSameJson) {
    const fs::path target = host->scratch() / "by-key.ardel";
    env.set("FAKE_ZENITY_OUT", target.string() + "\n");
    env.set("FAKE_ZENITY_EXIT", "0");
    editor->projectPath = morvel::File();  // never saved: Save asks for a name
    editor->setDirty(true);
    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(host->key("ctrl+s"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return fs::exists(target) && !editor->modified; }));
    EXPECT_EQ(editor->projectPath.getFullPathName().toStdString(), target.string());
    const std::string written = test::readFile(target);
    EXPECT_EQ(editor->openProject(morvel::String(target.string())).toStdString(), "");
    EXPECT_EQ(test::runPython("import json, sys; print(json.load(open(sys.argv[1])) == json.loads(sys.argv[2]))",
                              {target.string(), host->projectJson()})
                  .output,
              "True\n");
    EXPECT_FALSE(written.empty());
}

TEST_F(CommandsXTest, CopyStdioCommandPutsTheExactCommandOnTheClipboard) {
    main->showMcpInfo();
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return shownAlert() != nullptr; }));
    morvel::AlertWindow* box = shownAlert();
    ASSERT_TRUE(host->waitForQuietFrames());
    morvel::TextButton* copy = box->getButton(0);
    ASSERT_EQ(copy->getButtonText(), morvel::String("Copy stdio Command"));
    ASSERT_TRUE(host->click(*copy, {copy->getWidth() / 2, copy->getHeight() / 2}));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return shownAlert() == nullptr; }));
    const std::string exe = fs::canonical("/proc/self/exe").string();
    EXPECT_EQ(UiTestHost::clipboardText(), "claude mcp add ardel -- \"" + exe + "\" --mcp");
}

TEST_F(CommandsXTest, QuittingAModifiedProjectAsksInTheWindowAndEscapeKeepsItOpen) {
    // The pointer off the window, so that no tooltip window lies over the picture.
    ASSERT_TRUE(UiTestHost::xdotool({"mousemove", "1800", "1040"}));
    editor->setDirty(true);
    main->requestQuit();  // what the program calls for the window's close
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return shownAlert() != nullptr; }));
    morvel::AlertWindow* box = shownAlert();
    EXPECT_EQ(box->getTitle(), morvel::String("Ardel"));
    EXPECT_EQ(box->getMessage(), morvel::String("Save changes to the project?"));
    EXPECT_EQ(box->getTopLevelComponent(), host->window()) << "the question covers the main window";
    ASSERT_TRUE(host->waitForQuietFrames());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return shownAlert() == nullptr; }));
    EXPECT_FALSE(morvel::MessageLoop::getInstance().isStopRequested());
    EXPECT_TRUE(host->window()->isVisible());
    EXPECT_TRUE(editor->modified);
    ASSERT_TRUE(host->waitForQuietFrames());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

}  // namespace
}  // namespace ardel
