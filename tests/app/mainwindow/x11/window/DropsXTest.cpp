// Files dropped on the timeline from an independent XDND source (xdnd_source.py, python3-xlib)
// under Xvfb, over the UI test host's Editor: where they land, what the import report shows,
// the window's picture against its software frame, and undo back to the saved project.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>

#include "app/dialogs/ImportErrorView.h"
#include "app/panels/ProjectPanel.h"
#include "app/timeline/TimelinePanel.h"
#include "framework/core/Saturating.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/support/TestMovie.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

std::vector<ImportErrorView*> importReports() {
    std::vector<ImportErrorView*> out;
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
            if (auto* view = dynamic_cast<ImportErrorView*>(w->getContentComponent()))
                out.push_back(view);
    return out;
}

void closeDialogs() {
    for (int i = morvel::ComponentPeer::getNumPeers(); i-- > 0;)
        if (auto* w = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
            delete w;
}

class TimelineDrops : public UiTest {
protected:
    // The source's drop at `local` in the panel: it moves to 10, 5 before it and then there.
    std::string dropFiles(const TimelinePanel& panel, const std::vector<std::string>& files, morvel::Point<int> local) {
        std::string list;
        for (const std::string& f : files)
            list += "file://" + f + "\r\n";
        const std::string listFile = (host->scratch() / "uris").string();
        test::writeFile(listFile, list);
        const morvel::Point<int> root = panel.localPointToGlobal(local);
        const std::vector<std::string> args = {fmt::format("{:#x}", host->windowId()),
                                               std::to_string(root.x - 10),
                                               std::to_string(root.y - 5),
                                               "drop",
                                               "text/uri-list",
                                               listFile};
        auto done = std::async(std::launch::async,
                               [args] { return test::runPythonScript("framework/gui/x11/xdnd_source.py", args); });
        EXPECT_TRUE(
            host->pumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const auto result = done.get();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        host->settle();
        return result.output;
    }
    std::string movie(const std::string& name, double seconds) {
        const std::string path = (host->scratch() / name).string();
        EXPECT_EQ(test::run(test::testMovieCommand("64x48", 25, seconds, path)).exitCode, 0);
        return path;
    }
};

TEST_F(TimelineDrops, FilesLieEndToEndFromTheDropFrameAndFailuresAreReported) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    TimelinePanel panel(*editor);
    panel.setSize(1000, 420);
    host->show(panel);
    ASSERT_TRUE(host->waitForFrame());

    const std::vector<std::string> movies = {movie("one.mp4", 1.0), movie("two.mp4", 2.0), movie("three.mp4", 1.0)};
    const std::string notes = (host->scratch() / "notes.txt").string();
    test::writeFile(notes, "not media\n");
    // Imported before the drop, so that the saved project holds them and undo can return to it;
    // the drop finds them by their paths.
    std::vector<morvel::String> paths;
    for (const std::string& m : movies)
        paths.push_back(morvel::String(m));
    ASSERT_TRUE(editor->importFiles(paths).empty());
    editor->clearHistory();
    const std::string saved = host->projectJson();
    const std::size_t before = editor->sequence.video[0].clips.size();

    const auto v1 = panel.laneFor({TrackType::video, 0});
    ASSERT_TRUE(v1);
    const int y = v1->y + v1->height / 2;
    dropFiles(panel, {movies[0], notes, movies[1], movies[2]}, {int(panel.xOf(100)), y});
    ASSERT_TRUE(host->pumpUntil([&] { return editor->historyNames().size() == 3; }));
    EXPECT_EQ(host->historyNames(), (std::vector<std::string>{"Overwrite", "Overwrite", "Overwrite"}));
    const auto& clips = editor->sequence.video[0].clips;
    ASSERT_EQ(clips.size(), before + 3);
    const Clip& first = clips[before];
    EXPECT_EQ(first.start, 100);
    EXPECT_EQ(clips[before + 1].start, first.end());
    EXPECT_EQ(clips[before + 2].start, clips[before + 1].end());
    const auto reports = importReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(editor->importFailures().size(), 1u);
    EXPECT_EQ(editor->importFailures().at(0).path, morvel::String(notes));
    closeDialogs();

    panel.repaint();
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    for (int i = 0; i < 3; ++i)
        editor->undo();
    EXPECT_EQ(host->projectJson(), saved);

    // Above the lanes (the ruler): imported, not placed, no step.
    const std::string fourth = movie("four.mp4", 1.0);
    const std::size_t items = editor->mediaPool.all().size();
    editor->clearHistory();
    dropFiles(panel, {fourth}, {400, 45});
    ASSERT_TRUE(host->pumpUntil([&] { return editor->mediaPool.all().size() == items + 1; }));
    EXPECT_TRUE(host->historyNames().empty());
    EXPECT_EQ(editor->sequence.video[0].clips.size(), before);
    EXPECT_TRUE(importReports().empty());
    EXPECT_FALSE(panel.dropPreviewShown);
    panel.repaint();
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

// Files over a locked lane: the source is told at every position and at the drop that they are
// not taken, nothing is imported or placed, and the window says why; the same drop on the lane
// unlocked is taken.
TEST_F(TimelineDrops, FilesOnALockedLaneAreRefusedAndTheWindowSaysWhy) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    TimelinePanel panel(*editor);
    panel.setSize(1000, 420);
    host->show(panel);
    const std::string one = movie("one.mp4", 1.0);
    const auto v1 = panel.laneFor({TrackType::video, 0});
    ASSERT_TRUE(v1);
    const morvel::Point<int> at{int(panel.xOf(100)), v1->y + v1->height / 2};
    const auto answers = [](const std::string& report) {
        return test::runPython(
                   "import json, sys\n"
                   "r = json.loads(sys.argv[1])\n"
                   "print([s['accept'] for s in r['statuses']], r['finished']['accepted'])",
                   {report})
            .output;
    };

    editor->modifyWithoutUndo([](Sequence& s) { s.video[0].locked = true; });
    editor->clearHistory();
    const std::string saved = host->projectJson();
    const std::size_t items = editor->mediaPool.all().size();
    EXPECT_EQ(answers(dropFiles(panel, {one}, at)), "[0, 0] 0\n");
    morvel::AlertWindow* box = nullptr;
    ASSERT_TRUE(host->pumpUntil([&] {
        box = dynamic_cast<morvel::AlertWindow*>(morvel::Component::getCurrentlyModalComponent());
        return box != nullptr;
    }));
    EXPECT_TRUE(box->getMessage().contains("V1 is locked")) << box->getMessage().toStdString();
    box->exitModalState(0);
    host->settle();
    EXPECT_EQ(editor->mediaPool.all().size(), items);
    EXPECT_TRUE(host->historyNames().empty());
    EXPECT_FALSE(panel.dropPreviewShown);
    EXPECT_EQ(host->projectJson(), saved);

    editor->modifyWithoutUndo([](Sequence& s) { s.video[0].locked = false; });
    EXPECT_EQ(answers(dropFiles(panel, {one}, at)), "[1, 1] 1\n");
    ASSERT_TRUE(host->pumpUntil([&] { return editor->historyNames().size() == 1; }));
    EXPECT_EQ(host->historyNames(), std::vector<std::string>{"Overwrite"});
}

// The project panel beside the timeline in one window that runs internal drags, as the main
// window does.
struct Workspace : morvel::Component, morvel::DragAndDropContainer {
    explicit Workspace(Editor& e) : project(e), timeline(e) {
        setSize(1300, 420);
        project.setBounds(0, 0, 300, 420);
        timeline.setBounds(300, 0, 1000, 420);
        addAndMakeVisible(project);
        addAndMakeVisible(timeline);
    }
    ProjectPanel project;
    TimelinePanel timeline;
};

// A media row and a subclip row of it dragged from the project panel onto V1 at frame 100
// (Ctrl held: an insert): the preview on the way, one step at the release, undone to the saved
// project; the subclip places its own range of the media.
TEST_F(TimelineDrops, ProjectPanelItemsDropWhereThePreviewShowed) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const std::int32_t media = editor->sequence.video[0].clips.at(0).media;
    const std::int32_t subclip = editor->makeSubclip(media, 0.5, 1.5, "Middle");
    ASSERT_NE(subclip, 0);
    editor->clearHistory();
    Workspace w(*editor);
    host->show(w);
    ASSERT_TRUE(host->waitForFrame());
    const std::string saved = host->projectJson();
    TimelinePanel& panel = w.timeline;
    const auto v1 = panel.laneFor({TrackType::video, 0});
    ASSERT_TRUE(v1);
    const morvel::Point<int> target{int(panel.xOf(100)), v1->y + v1->height / 2};
    const morvel::ComponentPeer* peer = host->window()->getPeer();
    const auto moveTo = [&](const morvel::Component& c, morvel::Point<int> p) {
        const morvel::Point<float> expected = host->windowPoint(c, p).toFloat();
        return host->mouseMove(c, p) && host->pumpUntil([&] { return peer->getMouseState().lastPosition == expected; });
    };

    for (const std::int32_t item : {media, subclip})
        for (const bool insert : {false, true}) {
            SCOPED_TRACE(std::string(item == subclip ? "subclip " : "media ") + (insert ? "insert" : "overwrite"));
            const morvel::Rectangle<int> row = w.project.boundsOfItem(item);
            ASSERT_FALSE(row.isEmpty());
            ASSERT_TRUE(moveTo(w.project, row.getCentre()));
            ASSERT_TRUE(host->xdotool({"mousedown", "1"}));
            ASSERT_TRUE(host->pumpUntil([&] { return w.project.isMouseButtonDown(); }));
            ASSERT_TRUE(!insert || host->xdotool({"keydown", "ctrl"}));
            ASSERT_TRUE(moveTo(w.project, row.getCentre() + morvel::Point<int>(20, 0)));
            ASSERT_TRUE(host->pumpUntil([&] { return w.isDragAndDropActive(); }));
            ASSERT_TRUE(moveTo(panel, target - morvel::Point<int>(30, 0)));
            ASSERT_TRUE(moveTo(panel, target));
            ASSERT_TRUE(host->pumpUntil([&] { return panel.dropPreviewShown && panel.dropRect.x == float(target.x); }));
            EXPECT_EQ(panel.dropLabel.startsWith("Insert: "), insert);
            ASSERT_TRUE(host->waitForFrame());
            EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
            // Ctrl let go in the same instant as the button: both reach the window before the
            // loop runs, and the drop, delivered from the loop after the release, is what the
            // release carried.
            ASSERT_TRUE(insert ? host->xdotool({"mouseup", "1", "keyup", "ctrl"}) : host->xdotool({"mouseup", "1"}));
            ASSERT_TRUE(host->pumpUntil([&] { return !editor->historyNames().empty() && !w.isDragAndDropActive(); }));
            EXPECT_EQ(host->historyNames(), std::vector<std::string>{insert ? "Insert" : "Overwrite"});
            EXPECT_FALSE(panel.dropPreviewShown);
            const Clip* placed = nullptr;
            for (const Clip& c : editor->sequence.video[0].clips)
                if (c.start == 100)
                    placed = &c;
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->media, media);
            if (item == subclip) {
                EXPECT_DOUBLE_EQ(placed->in, 0.5);
                EXPECT_EQ(placed->dur, morvel::roundToInt64(editor->sequence.fps));
            }
            panel.repaint();
            ASSERT_TRUE(host->waitForFrame());
            EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
            editor->undo();
            EXPECT_EQ(host->projectJson(), saved);
        }
}

}  // namespace
}  // namespace ardel
