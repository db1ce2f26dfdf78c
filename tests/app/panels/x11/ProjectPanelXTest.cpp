// The project panel on a real X server through the UI test host: files dropped by an
// independent XDND source (a movie, a tone, a picture and a truncated movie) arrive as three
// items with one failure in the import report, and the server's picture of the panel is its
// software frame.
#include <gtest/gtest.h>

#include <future>

#include <fmt/format.h>

#include "app/panels/ProjectPanel.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/DialogWindow.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

struct Browser : morvel::Component, morvel::DragAndDropContainer {
    explicit Browser(Editor& editor) : panel(editor) {
        addAndMakeVisible(panel);
        panel.setBounds(0, 0, 520, 420);
        setSize(520, 420);
    }
    ProjectPanel panel;
};

std::string fileUri(const std::filesystem::path& p) {
    std::string out = "file://";
    for (const unsigned char c : p.string())
        out += std::isalnum(c) != 0 || c == '/' || c == '.' || c == '-' || c == '_' ? std::string(1, char(c))
                                                                                    : fmt::format("%{:02X}", c);
    return out;
}

TEST_F(UiTest, DroppedFilesArriveAndTheReportNamesTheFailure) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const auto dir = host->scratch().path() / "drop in";
    std::filesystem::create_directories(dir);
    const auto movie = dir / "test src.mp4";
    ASSERT_EQ(test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=d=2:s=160x120", "-pix_fmt", "yuv420p",
                         movie.string()})
                  .exitCode,
              0);
    ASSERT_EQ(
        test::run({"sox", "-n", "-r", "48000", (dir / "tone.wav").string(), "synth", "1", "sine", "440"}).exitCode, 0);
    ASSERT_EQ(test::run({"convert", "-size", "32x24", "xc:red", (dir / "still.png").string()}).exitCode, 0);
    const std::string bytes = test::readFile(movie);
    test::writeFile(dir / "cut.mp4", bytes.substr(0, 600));
    const std::size_t before = editor->mediaPool.all().size();

    Browser browser(*editor);
    host->show(browser);
    const auto list = host->scratch().path() / "uris";
    test::writeFile(list, fileUri(movie) + "\r\n" + fileUri(dir / "tone.wav") + "\r\n" + fileUri(dir / "still.png") +
                              "\r\n" + fileUri(dir / "cut.mp4") + "\r\n");
    const morvel::Point<int> at = browser.panel.localPointToGlobal({260, 200});
    std::vector<std::string> args = {fmt::format("0x{:x}", host->windowId()),
                                     std::to_string(at.x),
                                     std::to_string(at.y),
                                     "drop",
                                     "text/uri-list",
                                     list.string()};
    auto source = std::async(std::launch::async,
                             [args] { return test::runPythonScript("framework/gui/x11/xdnd_source.py", args); });
    ASSERT_TRUE(host->pumpUntil([&] {
        return source.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               editor->mediaPool.all().size() >= before + 3;
    }));
    EXPECT_EQ(source.get().exitCode, 0);
    EXPECT_EQ(editor->mediaPool.all().size(), before + 3);
    ASSERT_EQ(editor->importFailures().size(), 1u);
    EXPECT_EQ(editor->importFailures()[0].path, morvel::String((dir / "cut.mp4").string()));
    morvel::DialogWindow* report = nullptr;
    ASSERT_TRUE(host->pumpUntil([&] {
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
                report = w;
        return report != nullptr;
    }));
    report->exitModalState(0);
    test::ui::UiTestHost::settle();
    // Three rows and the count; the server shows what the software renderer painted.
    EXPECT_GE(browser.panel.items().size(), 3u);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

}  // namespace
}  // namespace ardel
