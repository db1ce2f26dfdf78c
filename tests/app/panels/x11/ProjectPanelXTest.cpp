// The project panel on a real X server through the UI test host: files dropped by an
// independent XDND source (a movie, a tone, a picture and a truncated movie) arrive as three
// items with one failure in the import report, and the server's picture of the panel is its
// software frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include <fmt/format.h>

#include "app/panels/ProjectPanel.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// Shows a project panel in a real X window and judges it from outside, with other programs making
// its input and reading its picture. One test follows files from a drop through import to the
// failure report; the other fills the pool with fixed items and compares four views with stored
// pictures. Both work on the host's editor, whose project may already hold media, so the drop test
// counts from what was there. Each shows the panel first, pumps events until the awaited state
// arrives, and only then takes a picture.
struct Browser : morvel::Component, morvel::DragAndDropContainer {
    explicit Browser(Editor& editor) : panel(editor) {
        addAndMakeVisible(panel);
        panel.setBounds(0, 0, 520, 420);
        setSize(520, 420);
    }
    ProjectPanel panel;
};

// Escapes byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes.
// The bytes are read as unsigned because isalnum is undefined for negative values, and a slash
// stays bare to keep the path's parts.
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
    // The space in the folder's name makes the drop depend on escapes being decoded: it travels as
    // "drop%20in".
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
    // ffmpeg by default writes an mp4's index at the end, so the first 600 bytes have the look of
    // a movie but no index to open it by.
    test::writeFile(dir / "cut.mp4", bytes.substr(0, 600));
    const std::size_t before = editor->mediaPool.all().size();

    Browser browser(*editor);
    host->show(browser);
    const auto list = host->scratch().path() / "uris";
    // The text/uri-list format ends each line with CR LF, the last one too.
    test::writeFile(list, fileUri(movie) + "\r\n" + fileUri(dir / "tone.wav") + "\r\n" + fileUri(dir / "still.png") +
                              "\r\n" + fileUri(dir / "cut.mp4") + "\r\n");
    // The source is another X client and knows nothing of the panel, so it gets the drop point in
    // screen coordinates.
    const morvel::Point<int> at = browser.panel.localPointToGlobal({260, 200});
    std::vector<std::string> args = {fmt::format("0x{:x}", host->windowId()),
                                     std::to_string(at.x),
                                     std::to_string(at.y),
                                     "drop",
                                     "text/uri-list",
                                     list.string()};
    // Run on a second thread because the drop is a conversation: this thread must keep pumping
    // events for the window to answer the source. The arguments are copied into the lambda, so the
    // thread shares nothing with the test.
    auto source = std::async(std::launch::async,
                             [args] { return test::runPythonScript("framework/gui/x11/xdnd_source.py", args); });
    // Both conditions are needed, as the script's end doesn't prove that the imports are done. The
    // zero wait only polls, so pumping goes on.
    ASSERT_TRUE(host->pumpUntil([&] {
        return source.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               editor->mediaPool.all().size() >= before + 3;
    }));
    EXPECT_EQ(source.get().exitCode, 0);
    EXPECT_EQ(editor->mediaPool.all().size(), before + 3);
    ASSERT_EQ(editor->importFailures().size(), 1u);
    EXPECT_EQ(editor->importFailures()[0].path, morvel::String((dir / "cut.mp4").string()));
    // The report is a top-level window of its own, not a child of the panel, so it is looked for
    // among the peers.
    morvel::DialogWindow* report = nullptr;
    ASSERT_TRUE(host->pumpUntil([&] {
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
            if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
                report = w;
        return report != nullptr;
    }));
    // Closed before the comparison, so that the report doesn't lie over the panel in the server's
    // picture.
    report->exitModalState(0);
    test::ui::UiTestHost::settle();
    // Three rows and the count; the server shows what the software renderer painted.
    EXPECT_GE(browser.panel.items().size(), 3u);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

// A fixed project: a bin with a labelled movie, a subclip, a sound, a picture and the sequence.
void goldenProject(Editor& editor) {
    // The picture is added with video true for its size, yet its kind keeps its rate and duration
    // at 0; the sound has no size or rate but lasts 12.5 seconds.
    const auto add = [&](const char* name, MediaKind kind, bool video) {
        MediaInfo m;
        m.name = name;
        m.path = fmt::format("/nowhere/{}", name);
        m.kind = kind;
        m.duration = kind == MediaKind::image ? 0.0 : 12.5;
        m.fps = video && kind == MediaKind::video ? 25.0 : 0.0;
        m.width = video ? 1920 : 0;
        m.height = video ? 1080 : 0;
        m.hasVideo = video;
        m.hasAudio = kind != MediaKind::image;
        // Added as offline, so the made-up path needs no file behind it.
        return editor.mediaPool.addOffline(m);
    };
    const std::int32_t movie = add("Interview.mov", MediaKind::video, true);
    add("Tone.wav", MediaKind::audio, false);
    add("Poster.png", MediaKind::image, true);
    editor.newBin();
    editor.moveToBin({movie}, editor.bins.front());
    editor.setLabel({movie}, 7);
    editor.makeSubclip(movie, 2.0, 6.0, "Answer");
}

TEST_F(UiTest, TheListAndCardViewsHoldTheirGoldens) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    goldenProject(*editor);
    Browser browser(*editor);
    host->show(browser);
    // Indexed by the view's number: the order must follow ProjectPanel::View, or a view is held
    // against another's golden.
    const char* names[] = {"project-list", "project-list-thumbnails", "project-thumbnails", "project-large-thumbnails"};
    for (int view = 0; view < 4; ++view) {
        browser.panel.setView(ProjectPanel::View(view));
        // The host project's movie shows its thumbnail once the pool has made it.
        for (const MediaInfo& m : editor->mediaPool.all()) {
            // The wait is for online movies only, and not in view 0; an offline item has no file
            // to make a thumbnail from, so waiting for it would fail the test.
            if (view == 0 || !m.hasVideo || m.offline || m.kind != MediaKind::video)
                continue;
            // 30% into the movie but at most 1 second: 2 seconds long gives 0.6, 12.5 gives 1.0
            // rather than 3.75.
            const double at = std::min(0.3 * m.duration, 1.0);
            const int height = view == 1 ? 60 : 90;
            ASSERT_TRUE(host->pumpUntil([&] { return editor->mediaPool.thumbnail(m.id, at, height) != nullptr; }));
        }
        test::ui::UiTestHost::settle();
        // Checked before the golden, so a later mismatch can't come from the server showing
        // something other than the software frame.
        ASSERT_EQ(host->comparePictureWithSoftwareFrame(), "0") << names[view];
        const auto shot = host->scratch() / fmt::format("{}.png", names[view]);
        ASSERT_EQ(
            test::run({"import", "-window", fmt::format("0x{:x}", host->windowId()), "-depth", "8", shot.string()})
                .exitCode,
            0);
        // Copied before the golden is looked for, so a first golden can be had from a run that
        // then fails for lack of it.
        if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
            test::run({"cp", shot.string(), fmt::format("{}/{}.png", folder, names[view])});
        const auto golden = test::dataDir() / "panels" / fmt::format("{}.png", names[view]);
        ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
        const auto result =
            test::run({"compare", "-metric", "AE", "-fuzz", "2%", shot.string(), golden.string(), "null:"}, {}, true);
        // compare exits with 1 when pictures merely differ, which the pixel count below judges; 2
        // means it failed and its output holds no count.
        ASSERT_LT(result.exitCode, 2) << result.output;
        // One pixel in a thousand may differ by more than the 2% fuzz: a 520 by 420 window has
        // 218400, so 218 pass and 219 fail.
        const double pixels = double(host->window()->getWidth()) * double(host->window()->getHeight());
        EXPECT_LE(std::atof(result.output.c_str()), 0.001 * pixels) << names[view] << " " << result.output;
    }
}

}  // namespace
}  // namespace ardel
