// The markers, captions, history and export queue panels, headless over a headless Editor:
// highlights, clicks as Editor operations, the history's window of positions, the queue's
// remove zone and Clear Finished, and caption files through a fake zenity first on PATH,
// read back by ffprobe.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "app/panels/ListPanels.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/panels/PanelTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using test::panels::paintOf;

class Lists : public ::testing::Test {
protected:
    void SetUp() override { editor->sequence = test::editor::smallProject(1); }
    void TearDown() override { guitest::drainMessages(); }
    // Places the panel at the host's origin, so x and y are the panel's own coordinates, and takes
    // it out again so that the next click finds no other panel in the way. It also overwrites the
    // bounds with 400 by 300, so a test that needs another size must press on the host itself.
    void click(morvel::Component& c, float x, float y) {
        host.addAndMakeVisible(c);
        c.setBounds(0, 0, 400, 300);
        host.press(x, y);
        host.release(x, y);
        host.removeChildComponent(&c);
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    widgettest::Host host{400, 300};
};

TEST_F(Lists, MarkersLightWhileThePlayheadIsOnThem) {
    MarkersPanel markers(*editor);
    editor->sequence.markers = {
        {10, "Point", 0xff00ff00, 0, ""}, {20, "Back", 0xff00ff00, -5, ""}, {30, "Span", 0xff00ff00, 10, ""}};
    struct Case {
        std::int64_t playhead;
        std::array<bool, 3> lit;
    };
    // The Point marker is lit on its own frame only. The one with length -5 is lit at 20 but not
    // at 15, so a negative length gives no span. The one with length 10 is lit from 30 up to and
    // including 40, and is dark at 41.
    for (const Case& c : {Case{9, {false, false, false}},
                          {10, {true, false, false}},
                          {11, {false, false, false}},
                          {20, {false, true, false}},
                          {15, {false, false, false}},
                          {30, {false, false, true}},
                          {40, {false, false, true}},
                          {41, {false, false, false}}}) {
        editor->playhead = c.playhead;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(markers.isHighlighted(i), c.lit[std::size_t(i)]) << c.playhead << " " << i;
    }
    // A header of 24 px and two rows of 24 px put y = 77 in the third row, whose marker is at 30.
    click(markers, 50.0f, 24.0f + 24.0f * 2 + 5.0f);
    EXPECT_EQ(editor->playhead, 30);
    click(markers, 50.0f, 24.0f + 24.0f * 5 + 5.0f);  // below the last row
    EXPECT_EQ(editor->playhead, 30);
    (void)paintOf(markers);
}

TEST_F(Lists, CaptionsSelectedWinsOverThePlayhead) {
    CaptionsPanel captions(*editor);
    // Captions: [0, 40) "Hello", [60, 100) "World".
    editor->playhead = 40;
    // The end of a caption is exclusive: frame 39 is the last one that lights [0, 40).
    EXPECT_EQ(captions.highlightOf(0), CaptionsPanel::Highlight::none);
    editor->playhead = 39;
    EXPECT_EQ(captions.highlightOf(0), CaptionsPanel::Highlight::playhead);
    // y = 76 is in the second row, which runs from 66 to 102 below the 30 px header.
    click(captions, 200.0f, 30.0f + 36.0f + 10.0f);
    EXPECT_EQ(editor->playhead, 60);
    EXPECT_EQ(editor->selectedCaption, 1);
    // The click also moved the playhead to 60, inside this caption, so both highlights would apply
    // and the selection has to win.
    EXPECT_EQ(captions.highlightOf(1), CaptionsPanel::Highlight::selected);
    // Delete with nothing selected does nothing.
    editor->selectCaption(-1);
    captions.buttons()[1]->onClick();
    EXPECT_EQ(editor->sequence.captions.size(), 2u);
    (void)paintOf(captions);
}

TEST_F(Lists, HistoryKeepsTheCurrentPositionInView) {
    HistoryPanel history(*editor);
    history.setBounds(0, 0, 300, 220);  // 10 rows
    // The panel was built before these edits, so its window has to follow the editor. Forty steps
    // and the opening position make 41 positions.
    for (int i = 0; i < 40; ++i)
        editor->edit(fmt::format("Step {}", i + 1), [](Sequence& s) { s.markers.push_back({}); });
    EXPECT_EQ(history.firstShown(), 31);  // positions 31 to 40 (41 - 10)
    for (int i = 0; i < 20; ++i)
        editor->undo();
    // The window reaches two positions past the current one where they exist: 20 + 2 = 22 is the
    // last of ten rows, so the first is 13. At position 40 nothing follows, so it ended at 40.
    EXPECT_EQ(history.firstShown(), 13);  // 13 to 22: current 20 and two redo positions
    (void)paintOf(history);
    // "Open" undoes everything; the last row redoes everything.
    host.addAndMakeVisible(history);
    // Pressed on the host directly, since click() would resize the panel and so change the number
    // of rows.
    host.press(50.0f, 5.0f);  // position 13
    host.release(50.0f, 5.0f);
    EXPECT_EQ(editor->undoStack.size(), 13u);
    // 2000 px hold 90 rows, more than the 41 positions, so the window starts at 0 and a row's
    // number is its position. The host grows too, because the last row, at y = 885, lies below its
    // first height of 300.
    history.setBounds(0, 0, 300, 2000);
    host.setSize(300, 2000);
    host.press(50.0f, 5.0f);
    host.release(50.0f, 5.0f);
    EXPECT_EQ(editor->undoStack.size(), 0u);
    host.press(50.0f, 22.0f * 40 + 5.0f);
    host.release(50.0f, 22.0f * 40 + 5.0f);
    EXPECT_EQ(editor->undoStack.size(), 40u);
    host.removeChildComponent(&history);
}

TEST_F(Lists, QueueRemoveZoneAndClearFinished) {
    ExportQueuePanel queue(*editor);
    using State = Editor::QueueItem::State;
    const auto item = [](const char* label, State state) {
        Editor::QueueItem q;
        q.label = label;
        q.state = state;
        return q;
    };
    editor->exportQueue = {item("a", State::Done), item("b", State::Waiting), item("c", State::Failed)};
    // The cross of a Done row does nothing; that of a Waiting row removes it.
    click(queue, 400.0f - 20.0f, 30.0f + 20.0f);
    EXPECT_EQ(editor->exportQueue.size(), 3u);
    // Rows are 40 px high below a 30 px header, so y = 90 is in the second row; x = 380 is 20 px
    // from the right edge, on the cross.
    click(queue, 400.0f - 20.0f, 30.0f + 40.0f + 20.0f);
    ASSERT_EQ(editor->exportQueue.size(), 2u);
    EXPECT_EQ(editor->exportQueue[1].label, morvel::String("c"));
    // Clear Finished while an export runs leaves the list; afterwards it removes them.
    editor->exportQueue.push_back(item("d", State::Waiting));
    // Only the flag is set; no export is started. It is what the panel sees as a running queue.
    editor->queueJob.running->store(true);
    click(queue, 400.0f - 60.0f, 15.0f);
    EXPECT_EQ(editor->exportQueue.size(), 3u);
    (void)paintOf(queue);
    editor->queueJob.running->store(false);
    click(queue, 400.0f - 60.0f, 15.0f);
    // Done and Failed both count as finished, so "a" and "c" go and the waiting "d" stays.
    ASSERT_EQ(editor->exportQueue.size(), 1u);
    EXPECT_EQ(editor->exportQueue[0].label, morvel::String("d"));
}

// Puts a script named zenity in a scratch bin folder ahead of the old PATH, so the panel's dialogs
// run it instead of a real one. TearDown restores the environment before the base fixture's own
// clean-up, so later tests do not inherit it.
class CaptionFiles : public Lists {
protected:
    void SetUp() override {
        Lists::SetUp();
        fs::create_directories(dir.path() / "bin");
        fs::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), dir.path() / "bin" / "zenity");
        oldPath = std::getenv("PATH");
        ::setenv("PATH", ((dir.path() / "bin").string() + ":" + oldPath).c_str(), 1);
        ::setenv("FAKE_ZENITY_LOG", (dir.path() / "argv").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        ::unsetenv("FAKE_ZENITY_LOG");
        ::unsetenv("FAKE_ZENITY_OUT");
        Lists::TearDown();
    }
    std::vector<std::string> zenityArgs() const {
        std::vector<std::string> out;
        std::string all = test::readFile(dir.path() / "argv");
        // The log holds the arguments separated by NUL bytes. The min turns "not found" into the
        // end of the text, and the <= also takes an empty piece after a closing NUL: "a", NUL,
        // "b", NUL gives "a", "b" and "".
        for (std::size_t at = 0; at <= all.size();) {
            const std::size_t end = std::min(all.find('\0', at), all.size());
            out.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    test::TempDir dir;
    std::string oldPath;
};

TEST_F(CaptionFiles, ExportsReadByFfprobeAndAHostileNameStaysInTheFolder) {
    CaptionsPanel captions(*editor);
    editor->sequence.name = "../x/y";
    for (const char* ext : {"srt", "vtt"}) {
        const fs::path out = dir.path() / fmt::format("out.{}", ext);
        ::setenv("FAKE_ZENITY_OUT", (out.string() + "\n").c_str(), 1);
        captions.exportDialog();
        const std::vector<std::string> args = zenityArgs();
        // The panel opens in the project's folder, with one file name in it.
        const std::string folder = "--filename=" + editor->projectFolder().getFullPathName().toStdString() + "/";
        const auto name =
            std::find_if(args.begin(), args.end(), [&](const std::string& a) { return a.starts_with(folder); });
        ASSERT_NE(name, args.end());
        // The search starts behind the folder prefix, whose own slashes would otherwise match.
        EXPECT_EQ(name->find('/', folder.size()), std::string::npos) << *name;
        EXPECT_EQ(name->find("..", folder.size()), std::string::npos) << *name;
        ASSERT_TRUE(fs::exists(out));
        // ffprobe prints the start and the duration of each caption in seconds: frame 60 is 60 /
        // 25 = 2.4 and 40 frames last 40 / 25 = 1.6.
        const test::CommandResult probe = test::run({"ffprobe", "-v", "error", "-show_entries",
                                                     "packet=pts_time,duration_time", "-of", "csv=p=0", out.string()});
        // 25 fps: [0, 40) and [60, 100) frames.
        EXPECT_EQ(probe.output, "0.000000,1.600000\n2.400000,1.600000\n") << ext;
    }
}

TEST_F(CaptionFiles, HostileImportsShowTheEditorsError) {
    CaptionsPanel captions(*editor);
    // The panel must sit in the host, because the alert is looked for among the host's children
    // below.
    host.addAndMakeVisible(captions);
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c :
         {Case{"bom-crlf.srt",
               "\xef\xbb\xbf"
               "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n"},
          {"overlap.srt", "1\n00:00:01,000 --> 00:00:05,000\na\n\n2\n00:00:02,000 --> 00:00:03,000\nb\n"},
          {"negative.vtt", "WEBVTT\n\n-00:00:01.000 --> 00:00:02.000\nx\n"},
          {"long.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + std::string(10 << 20, 'x') + "\n"},
          {"empty.srt", ""}}) {
        const fs::path file = dir.path() / c.name;
        test::writeFile(file, c.bytes);
        // A direct import gives the expected message and captions, so no error text is written out
        // here. The project is then reset, and the dialog must reach the same result from the same
        // start.
        const morvel::String expected = editor->importCaptions(morvel::File(morvel::String(file.string())));
        const std::vector<Caption> after = editor->sequence.captions;
        editor->sequence = test::editor::smallProject(1);
        ::setenv("FAKE_ZENITY_OUT", (file.string() + "\n").c_str(), 1);
        captions.importDialog();
        EXPECT_EQ(editor->sequence.captions, after) << c.name;
        morvel::AlertWindow* shown = nullptr;
        for (morvel::Component* child : host.getChildren())
            if (auto* w = dynamic_cast<morvel::AlertWindow*>(child))
                shown = w;
        // An empty message means that the import worked, and then no alert may appear.
        EXPECT_EQ(shown != nullptr, !expected.isEmpty()) << c.name;
        if (shown != nullptr) {
            EXPECT_EQ(shown->getMessage(), expected) << c.name;
            EXPECT_EQ(shown->getTitle(), morvel::String("Import Captions"));
            // The alert is closed and the messages drained before the next case, which would
            // otherwise find this window and take it for its own.
            shown->exitModalState(0);
            guitest::drainMessages();
        }
        editor->sequence = test::editor::smallProject(1);
    }
    host.removeChildComponent(&captions);
}

}  // namespace
}  // namespace ardel
