// A drag on the main window's timeline broken off before its release, under Xvfb with xdotool:
// Escape through the window's key dispatch, or the window hidden under the held button (the
// server drops the pointer grab). Either leaves the model as it was at the press and no step,
// the rest of the drag and the release change nothing, and Escape keeps its other meanings for
// when no drag is open.
#include <gtest/gtest.h>

#include <functional>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/gui/ComponentPeer.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;
using test::ui::UiTestHost;

class GestureCancelXTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        editor = host->editor();
        ASSERT_NE(editor, nullptr);
        env.set("ARDEL_WORKSPACES_FILE", (host->scratch() / "Workspaces.json").string());
        main = std::make_unique<MainComponent>(*editor);
        main->setSize(1600, 960);
        host->show(*main, {0, 0});
    }
    void TearDown() override {
        main.reset();
        UiTest::TearDown();
    }
    // The pointer to a point of the timeline, seen there.
    bool moveTo(morvel::Point<int> p) {
        const morvel::Point<float> expected = host->windowPoint(main->timeline, p).toFloat();
        const morvel::ComponentPeer* peer = host->window()->getPeer();
        return host->mouseMove(main->timeline, p) &&
               host->pumpUntil([&] { return peer->getMouseState().lastPosition == expected; });
    }
    bool dragBy(morvel::Point<int>& p, int dx) {
        for (int step = dx > 0 ? 1 : -1; dx != 0; dx -= step)
            if (p.x += step; !moveTo(p))
                return false;
        return true;
    }

    Editor* editor = nullptr;
    test::ScopedEnvironment env;
    std::unique_ptr<MainComponent> main;
};

TEST_F(GestureCancelXTest, EscapeOrAHiddenWindowEndsTheDragAsItWasAtThePress) {
    TimelinePanel& timeline = main->timeline;
    const Clip clip = editor->sequence.video[0].clips.at(0);
    const auto lane = timeline.laneFor({TrackType::video, 0});
    ASSERT_TRUE(lane);
    const morvel::Rectangle<float> r = timeline.clipRect(clip, lane->track);
    ASSERT_GT(r.width, 120.0f) << "the clip is too narrow for the drags";
    const int y = int(r.y + r.height * 0.75f);
    const int body = int(r.x + r.width / 2), end = int(r.getRight()) - 2;
    const auto escape = [this] { return host->xdotool({"key", "Escape"}); };
    const auto hideAndShow = [this] {
        const std::string id = std::to_string(host->windowId());
        return host->xdotool({"windowunmap", "--sync", id}) &&
               host->pumpUntil([this] { return !editor->gestureActive; }) && host->xdotool({"windowmap", "--sync", id});
    };

    struct Row {
        const char* what;
        Tool tool;
        int from, firstDrag, secondDrag;
        std::function<bool()> breakOff;
    };
    const std::vector<Row> rows = {
        {"Escape in a move", Tool::selection, body, 60, 40, escape},
        {"Escape in a ripple trim", Tool::ripple, end, -30, -20, escape},
        {"the window hidden in a move", Tool::selection, body, 60, 40, hideAndShow},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        editor->setTool(row.tool);
        editor->clearSelection();
        editor->clearHistory();
        const std::string saved = host->projectJson();
        ASSERT_TRUE(host->waitForFocus());

        morvel::Point<int> p{row.from, y};
        ASSERT_TRUE(moveTo(p));
        ASSERT_TRUE(host->xdotool({"mousedown", "1"}));
        ASSERT_TRUE(host->pumpUntil([&] { return timeline.isMouseButtonDown(); }));
        ASSERT_TRUE(dragBy(p, row.firstDrag));
        ASSERT_TRUE(host->pumpUntil([&] {
            return editor->gestureActive && editor->sequence != editor->gestureStart.sequence;
        })) << "the drag changed nothing";
        ASSERT_TRUE(row.breakOff());
        EXPECT_TRUE(host->pumpUntil([&] { return !editor->gestureActive; }));
        EXPECT_TRUE(host->projectJson() == saved) << "the project differs from the press";
        ASSERT_TRUE(dragBy(p, row.secondDrag));
        ASSERT_TRUE(host->xdotool({"mouseup", "1"}));
        ASSERT_TRUE(host->pumpUntil([&] { return !timeline.isMouseButtonDown(); }));
        UiTestHost::settle();
        EXPECT_TRUE(host->historyNames().empty());
        EXPECT_TRUE(host->projectJson() == saved) << "the project differs from the press";
        // Escape's own meanings did not run: the press's selection and the tool stay.
        EXPECT_EQ(editor->selection.count(clip.id), 1u);
        EXPECT_EQ(editor->tool, row.tool);
    }

    // With no drag open, Escape clears the selection and takes up the selection tool.
    editor->setTool(Tool::ripple);
    ASSERT_FALSE(editor->selection.empty());
    ASSERT_TRUE(host->waitForFocus());
    ASSERT_TRUE(escape());
    EXPECT_TRUE(host->pumpUntil([&] { return editor->selection.empty() && editor->tool == Tool::selection; }));
}

}  // namespace
}  // namespace ardel
