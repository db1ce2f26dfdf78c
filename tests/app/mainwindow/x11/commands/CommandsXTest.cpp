// The project and file commands on a real X server through the UI test host: Ctrl+S reaches
// the File menu's Save through the bar's key equivalents and the fake zenity's choice, and the written file
// opens again to the same JSON; Ctrl+S on 100,000 clips writes on a worker while the window
// paints on, the file counted by Python; "Copy stdio Command" leaves the exact command on the
// CLIPBOARD for xclip; quitting a modified project shows the question in the window, whose
// picture is its software frame, and Escape keeps the program running.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "app/mainwindow/window/MainComponent.h"
#include "app/model/edit/TrackEdits.h"
#include "app/model/io/ProjectFile.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/windows/AlertWindow.h"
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

// Holds the project writer where it is called until let go (or until the failure deadline, so
// that a writer on the message thread cannot hang the test): where it ran tells whose part the
// write is.
class WriterGate {
public:
    Editor::ProjectWriter writer() {
        return [this](const morvel::File& file, const ProjectData& data) {
            {
                std::unique_lock lock(mutex_);
                entered_ = true;
                onMessageThread_ = morvel::MessageLoop::getInstance().isThisTheMessageThread();
                changed_.wait_for(lock, std::chrono::milliseconds(test::ui::kDeadlineMs), [this] { return released_; });
            }
            return saveProject(file, data);
        };
    }
    bool entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    bool enteredOnMessageThread() {
        std::lock_guard lock(mutex_);
        return onMessageThread_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, onMessageThread_ = false, released_ = false;
};

// Counts its paints: a frame of the window that reached it.
struct PaintProbe : morvel::Component {
    void paint(morvel::Graphics&) override { ++paints; }
    int paints = 0;
};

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
        ASSERT_TRUE(host->waitForFrame());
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

TEST_F(CommandsXTest, CtrlSOnAHundredThousandClipsWritesOnAWorkerWhileTheWindowPaints) {
    // The host's movie 100,000 times over ten video tracks, after the clips it has.
    const std::int32_t media = editor->sequence.video[0].clips.at(0).media;
    std::int32_t id = 1000;
    editor->edit("Fill", [&](Sequence& s) {
        while (s.video.size() < 10)
            edit::addTrack(s, TrackType::video);
        for (int i = 0; i < 100000; ++i) {
            Clip c;
            c.id = id++;
            c.kind = ClipKind::video;
            c.media = media;
            c.start = 100 + 3 * (i / 10);
            c.dur = 2;
            c.srcLen = 2.0;
            s.video[std::size_t(i % 10)].clips.push_back(c);
        }
    });
    const std::string path = editor->projectPath.getFullPathName().toStdString();
    WriterGate gate;
    editor->projectWriter = gate.writer();
    PaintProbe probe;
    main->addAndMakeVisible(probe);
    probe.setBounds(0, main->getHeight() - 8, 8, 8);

    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(host->key("ctrl+s"));
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return gate.entered(); }));
    EXPECT_FALSE(gate.enteredOnMessageThread()) << "the window waited for the disk";
    const int paints = probe.paints;
    probe.repaint();
    EXPECT_TRUE(UiTestHost::pumpUntil([&] { return probe.paints > paints; })) << "the window paints meanwhile";
    EXPECT_TRUE(editor->modified) << "saved before the file was written";
    gate.release();
    ASSERT_TRUE(UiTestHost::pumpUntil([&] { return !editor->modified; }));
    EXPECT_EQ(editor->title(), "Ardel - project");
    EXPECT_EQ(test::runPython("import json, sys\n"
                              "s = json.load(open(sys.argv[1]))['sequence']\n"
                              "print(sum(len(t['clips']) for t in s['video']))\n",
                              {path})
                  .output,
              "100001\n");
    main->removeChildComponent(&probe);
    editor->projectWriter = {};
}

TEST_F(CommandsXTest, CopyStdioCommandPutsTheExactCommandOnTheClipboard) {
    main->showMcpInfo();
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return shownAlert() != nullptr; }));
    morvel::AlertWindow* box = shownAlert();
    ASSERT_TRUE(host->waitForFrame());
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
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(host->key("Escape"));
    ASSERT_TRUE(UiTestHost::pumpUntil([] { return shownAlert() == nullptr; }));
    EXPECT_FALSE(morvel::MessageLoop::getInstance().isStopRequested());
    EXPECT_TRUE(host->window()->isVisible());
    EXPECT_TRUE(editor->modified);
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

}  // namespace
}  // namespace ardel
