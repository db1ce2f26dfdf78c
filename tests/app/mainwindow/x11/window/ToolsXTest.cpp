// Every tool of the tools panel chosen by its button and used on the timeline beside it, under
// Xvfb with xdotool: one press and drag per row, what it leaves in the model and the history,
// and undo back to the saved project's bytes. Rows on a locked track hold which presses test
// the lock.
#include <gtest/gtest.h>

#include <functional>

#include "app/panels/ToolsPanel.h"
#include "app/timeline/TimelinePanel.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// The tools column beside the timeline, as the main window shows them: the buttons run their
// tools' commands, which set the Editor's tool as the main window's do.
struct ToolsAndTimeline : morvel::Component {
    explicit ToolsAndTimeline(Editor& e) : tools(e), timeline(e) {
        for (const ToolsPanel::ToolButton& row : ToolsPanel::kTools)
            commands.add(row.command, {[&e, tool = row.tool](CommandScope) { e.setTool(tool); }, {}});
        tools.useCommands(commands);
        setSize(1040, 430);
        tools.setBounds(0, 0, 40, 430);
        timeline.setBounds(40, 0, 1000, 420);
        addAndMakeVisible(tools);
        addAndMakeVisible(timeline);
    }
    ShortcutMap keys;
    Commands commands{keys};
    ToolsPanel tools;
    TimelinePanel timeline;
};

const Clip& v1(const Editor& e, std::size_t i) {
    return e.sequence.video[0].clips.at(i);
}
const Clip& a1(const Editor& e, std::size_t i) {
    return e.sequence.audio[0].clips.at(i);
}

struct Row {
    const char* what;
    Tool tool;
    int fromFrame;    // where the press lands, as a frame of V1 (fractions in pixels below)
    int pixelOffset;  // pixels added to the frame's x
    int dragPixels;   // then the drag to the right (negative: left)
    bool lockedV1;    // V1 locked for the row
    std::vector<std::string> history;
    std::function<void(const Editor&, const TimelinePanel&)> check;
};

// The project's 50-frame clip cut at 25 on V1 and A1 (A | B, linked pairwise), zoom 4, snapping
// off: a drag of 40 pixels is 10 frames.
TEST_F(UiTest, EveryToolPressedAndDraggedOnceDoesWhatItsNameSays) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    editor->razorAt(editor->sequence.video[0].clips.at(0).id, 25);
    ASSERT_EQ(editor->sequence.video[0].clips.size(), 2u);
    ASSERT_EQ(editor->sequence.audio[0].clips.size(), 2u);
    editor->setSnapping(false);
    editor->clearHistory();
    ToolsAndTimeline w(*editor);
    host->show(w);
    TimelinePanel& panel = w.timeline;
    const auto lane = panel.laneFor({TrackType::video, 0});
    ASSERT_TRUE(lane);
    const int y = lane->y + lane->height * 3 / 4;

    const auto moved = [](std::int64_t a, std::int64_t b) {
        return [=](const Editor& e, const TimelinePanel&) {
            EXPECT_EQ(v1(e, 0).start, a);
            EXPECT_EQ(v1(e, 1).start, b);
            EXPECT_EQ(a1(e, 0).start, a);
            EXPECT_EQ(a1(e, 1).start, b);
        };
    };
    const auto rolledTo = [](std::int64_t cut) {
        return [=](const Editor& e, const TimelinePanel&) {
            for (const Clip* c : {&v1(e, 0), &a1(e, 0)})
                EXPECT_EQ(c->end(), cut);
            for (const Clip* c : {&v1(e, 1), &a1(e, 1)}) {
                EXPECT_EQ(c->start, cut);
                EXPECT_EQ(c->end(), 50);
            }
        };
    };
    const auto unchanged = [](const Editor& e, const TimelinePanel& p) {
        EXPECT_TRUE(e.selection.empty());
        EXPECT_EQ(p.scrollX, 0.0);
    };
    // Body presses at frames 12 (A) and 37 (B); A's end handle 2 pixels left of the cut; B's
    // end handle 2 pixels left of its end.
    const std::vector<Row> rows = {
        {"selection: a body moves", Tool::selection, 37, 0, 40, false, {"Move"}, moved(0, 35)},
        {"track select forward: from frame 30 on every track",
         Tool::trackSelectForward,
         30,
         0,
         40,
         false,
         {"Move"},
         moved(0, 35)},
        {"ripple: A's end, later clips follow",
         Tool::ripple,
         25,
         -2,
         -20,
         false,
         {"Ripple Trim"},
         [](const Editor& e, const TimelinePanel&) {
             EXPECT_EQ(v1(e, 0).dur, 20);
             EXPECT_EQ(v1(e, 1).start, 20);
             EXPECT_EQ(a1(e, 0).dur, 20);
         }},
        {"rolling: the cut", Tool::rolling, 25, -2, 40, false, {"Rolling Edit"}, rolledTo(35)},
        {"rate stretch: B's end",
         Tool::rateStretch,
         50,
         -2,
         40,
         false,
         {"Rate Stretch"},
         [](const Editor& e, const TimelinePanel&) {
             EXPECT_EQ(v1(e, 1).dur, 35);
             EXPECT_EQ(a1(e, 1).dur, 35);
             EXPECT_NEAR(v1(e, 1).speed, 25.0 / 35.0, 1e-9);
         }},
        {"razor: a cut, the drag adds nothing",
         Tool::razor,
         12,
         0,
         40,
         false,
         {"Razor"},
         [](const Editor& e, const TimelinePanel&) {
             ASSERT_EQ(e.sequence.video[0].clips.size(), 3u);
             EXPECT_EQ(v1(e, 1).start, 12);
             EXPECT_EQ(e.sequence.audio[0].clips.size(), 3u);
         }},
        {"slip: B shows earlier material",
         Tool::slip,
         37,
         0,
         40,
         false,
         {"Slip"},
         [](const Editor& e, const TimelinePanel&) {
             EXPECT_NEAR(v1(e, 1).in, 0.6, 1e-9);
             EXPECT_NEAR(a1(e, 1).in, 0.6, 1e-9);
             EXPECT_EQ(v1(e, 1).start, 25);
         }},
        {"slide: B moves, A gives",
         Tool::slide,
         37,
         0,
         40,
         false,
         {"Slide"},
         [](const Editor& e, const TimelinePanel&) {
             EXPECT_EQ(v1(e, 1).start, 35);
             EXPECT_EQ(v1(e, 0).dur, 35);
             EXPECT_NEAR(v1(e, 1).in, 1.0, 1e-9);
         }},
        {"hand: the view pans, the model stays",
         Tool::hand,
         37,
         0,
         -40,
         false,
         {},
         [](const Editor& e, const TimelinePanel& p) {
             EXPECT_EQ(p.scrollX, 10.0);
             EXPECT_EQ(v1(e, 1).start, 25);
         }},
        {"type: a body moves", Tool::type, 37, 0, 40, false, {"Move"}, moved(0, 35)},
        {"rectangle: a body moves", Tool::rectangle, 37, 0, 40, false, {"Move"}, moved(0, 35)},
        {"ellipse: a body moves", Tool::ellipse, 37, 0, 40, false, {"Move"}, moved(0, 35)},
        {"pen: a body moves", Tool::pen, 37, 0, 40, false, {"Move"}, moved(0, 35)},
        {"track select backward: up to frame 30 on every track",
         Tool::trackSelectBackward,
         30,
         0,
         40,
         false,
         {"Move"},
         moved(10, 35)},
        {"locked V1, rolling: the cut still rolls", Tool::rolling, 25, -2, 40, true, {"Rolling Edit"}, rolledTo(35)},
        {"locked V1, selection body: nothing", Tool::selection, 37, 0, 40, true, {}, unchanged},
        {"locked V1, selection trim: nothing", Tool::selection, 50, -2, -20, true, {}, unchanged},
        {"locked V1, rolling without a neighbour trims: nothing", Tool::rolling, 50, -2, -20, true, {}, unchanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        editor->modifyWithoutUndo([&](Sequence& s) { s.video[0].locked = row.lockedV1; });
        editor->clearSelection();
        editor->setTool(Tool::selection);
        editor->clearHistory();
        panel.scrollX = 0.0;
        const std::string saved = host->projectJson();

        // The tool by its button; backward has none (Shift+A), so the Editor is told.
        const auto button = std::find_if(ToolsPanel::kTools.begin(), ToolsPanel::kTools.end(),
                                         [&](const ToolsPanel::ToolButton& b) { return b.tool == row.tool; });
        if (button != ToolsPanel::kTools.end()) {
            const IconButton& b = *w.tools.buttons().at(std::size_t(button - ToolsPanel::kTools.begin()));
            ASSERT_TRUE(host->click(b, {b.getWidth() / 2, b.getHeight() / 2}));
        } else {
            editor->setTool(row.tool);
        }
        ASSERT_TRUE(host->pumpUntil([&] { return editor->tool == row.tool; }));

        const int x = int(panel.xOf(double(row.fromFrame))) + row.pixelOffset;
        ASSERT_TRUE(host->drag(panel, {x, y}, {x + row.dragPixels, y}));
        EXPECT_EQ(host->historyNames(), row.history);
        row.check(*editor, panel);
        if (!row.history.empty())
            editor->undo();
        EXPECT_EQ(host->projectJson(), saved);
    }
}

}  // namespace
}  // namespace ardel
