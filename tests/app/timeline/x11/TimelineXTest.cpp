// The timeline panel in a real window under Xvfb (no window manager, so Alt-drags reach it),
// driven by xdotool over the UI test host's Editor: each gesture checked against the model and
// the history, the window's picture against its software frame, and undo back to the saved
// project's bytes.
#include <gtest/gtest.h>

#include <functional>

#include "app/timeline/TimelinePanel.h"
#include "framework/gui/ComponentPeer.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

// One gesture and what it must leave behind. `history` is the exact list of step names; when it is
// empty the loop undoes nothing. A null `check` skips the look at the model.
struct Case {
    const char* name;
    std::function<void(TimelinePanel&, test::ui::UiTestHost&)> act;
    std::vector<std::string> history;
    std::function<void(const Editor&)> check;
};

TEST_F(UiTest, TimelineGesturesAreOneStepEachAndUndoRestoresTheProject) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    TimelinePanel panel(*editor);
    panel.setSize(1000, 420);
    host->show(panel);
    ASSERT_TRUE(host->waitForFrame());

    // A copy, not a reference: the gestures and undos below change the clip list, and the checks
    // need the values from before them.
    const Clip first = editor->sequence.video[0].clips.at(0);  // 50 frames from 0, linked to A1
    const auto rect = panel.clipRect(first, {TrackType::video, 0});
    const int y = int(rect.y + rect.height * 0.75f);
    // At 4 pixels a frame the 50-frame clip is 200 pixels wide, so `body` is 100 pixels in, over
    // frame 25. `end` is 2 pixels inside the right edge, where a press takes hold of the clip's
    // end.
    const int body = int(rect.x + rect.width / 2), end = int(rect.getRight()) - 2;
    // Builds a gesture to be run later. Its ASSERT_TRUE returns only from the inner lambda, so
    // after a failed drag the loop still compares the history and the bytes.
    const auto drag = [y](int from, int to) {
        return [=](TimelinePanel& p, test::ui::UiTestHost& h) { ASSERT_TRUE(h.drag(p, {from, y}, {to, y})); };
    };
    // Holds `key` down around another gesture. A failed assertion in `inner` leaves only `inner`,
    // so the key is still released and can't leak into the next case.
    const auto withKey = [](const char* key, std::function<void(TimelinePanel&, test::ui::UiTestHost&)> inner) {
        return [=](TimelinePanel& p, test::ui::UiTestHost& h) {
            ASSERT_TRUE(h.xdotool({"keydown", key}));
            inner(p, h);
            ASSERT_TRUE(h.xdotool({"keyup", key}));
        };
    };
    // The order matters. The loop doesn't reset the tool, so the Ctrl-click case puts the
    // selection tool back after the razor, and the Alt-drag relies on that. The ripple case stays
    // last because its extra clip is added outside the undo history and would be seen by cases
    // after it. Distances are in pixels at 4 a frame: 40 is a move of 10 frames, 20 a trim of 5.
    const std::vector<Case> cases = {
        {"a 40-px move at zoom 4",
         drag(body, body + 40),
         {"Move"},
         [&](const Editor& e) { EXPECT_EQ(e.sequence.video[0].clips[0].start, first.start + 10); }},
        {"an end trim",
         drag(end, end - 20),
         {"Trim"},
         [&](const Editor& e) { EXPECT_EQ(e.sequence.video[0].clips[0].dur, first.dur - 5); }},
        {"a razor click",
         [&](TimelinePanel& p, test::ui::UiTestHost& h) {
             p.editor.setTool(Tool::razor);
             ASSERT_TRUE(h.click(p, {body, y}));
             ASSERT_TRUE(h.pumpUntil([&] { return p.editor.historyNames().size() == 1; }));
         },
         {"Razor"},
         [&](const Editor& e) {
             // The click was over frame 25, so the 50-frame clip becomes two, the second starting
             // at 25.
             EXPECT_EQ(e.sequence.video[0].clips.size(), 2u);
             EXPECT_EQ(e.sequence.video[0].clips[1].start, 25);
         }},
        {"a Ctrl-click toggles the selection, no step",
         [&](TimelinePanel& p, test::ui::UiTestHost& h) {
             p.editor.setTool(Tool::selection);
             ASSERT_TRUE(h.click(p, {body, y}));
             // The plain click must have selected the clip before Ctrl goes down; otherwise the
             // second click would have nothing to take away.
             ASSERT_TRUE(h.pumpUntil([&] { return p.editor.selection.count(first.id) == 1; }));
             ASSERT_TRUE(h.xdotool({"keydown", "ctrl"}));
             ASSERT_TRUE(h.click(p, {body, y}));
             ASSERT_TRUE(h.xdotool({"keyup", "ctrl"}));
             // Waits for an empty selection, not just for `first` to be gone: anything the plain
             // click selected with it must go too.
             ASSERT_TRUE(h.pumpUntil([&] { return p.editor.selection.empty(); }));
         },
         {},
         nullptr},
        {"an Alt-drag duplicates",
         withKey("alt", drag(body, body + 240)),
         {"Duplicate"},
         [&](const Editor& e) {
             ASSERT_EQ(e.sequence.video[0].clips.size(), 2u);
             // 240 pixels are 60 frames, so the copy starts at 60, clear of the original's end at
             // 50.
             EXPECT_EQ(e.sequence.video[0].clips[1].start, 60);
             EXPECT_EQ(e.selection.count(first.id), 0u);  // the copies are the selection
         }},
        {"the ripple tool shifts the later clip",
         [&](TimelinePanel& p, test::ui::UiTestHost& h) {
             p.editor.setTool(Tool::ripple);
             drag(end, end - 20)(p, h);
         },
         {"Ripple Trim"},
         [&](const Editor& e) {
             ASSERT_EQ(e.sequence.video[0].clips.size(), 2u);
             // The first clip now ends at 45 and the later one starts at 75: the gap of 30 frames
             // between them is kept.
             EXPECT_EQ(e.sequence.video[0].clips[0].dur, first.dur - 5);
             EXPECT_EQ(e.sequence.video[0].clips[1].start, 80 - 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is recognised by its name, so the word "ripple" must stay in that name and out
        // of the others.
        if (std::string(c.name).find("ripple") != std::string::npos)
            editor->modifyWithoutUndo([&](Sequence& s) {
                // A fresh id keeps the copy distinct from `first`, and link 0 keeps it from being
                // tied to the audio clip that `first` is linked to.
                Clip later = first;
                later.id = s.nextId++;
                later.link = 0;
                later.start = 80;
                s.video[0].clips.push_back(later);
            });
        // Cleared so that the names compared below are this gesture's alone. The bytes are saved
        // after the later clip is put in, since undo has to come back to a project that holds it.
        editor->clearHistory();
        const std::string saved = host->projectJson();
        c.act(panel, *host);
        EXPECT_EQ(host->historyNames(), c.history);
        if (c.check)
            c.check(*editor);
        panel.repaint();  // a frame to wait for, also when the gesture left nothing to paint
        ASSERT_TRUE(host->waitForFrame());
        EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
        // A case without a step gets no undo, so the Ctrl-click must itself leave the project's
        // bytes as they were.
        if (!c.history.empty())
            editor->undo();
        EXPECT_EQ(host->projectJson(), saved);
    }
}

// A press at `from`, `steps` motion events of equal length to `to` (each seen before the next)
// and the release.
bool dragInSteps(test::ui::UiTestHost& h, const TimelinePanel& p, morvel::Point<int> from, morvel::Point<int> to,
                 int steps) {
    const morvel::ComponentPeer* peer = h.window()->getPeer();
    // Each wait has to succeed before the next input is sent, so the button goes down only once
    // the pointer is over the panel.
    if (!h.mouseMove(p, from) || !h.pumpUntil([&] { return p.isMouseOver(); }) || !h.xdotool({"mousedown", "1"}) ||
        !h.pumpUntil([&] { return p.isMouseButtonDown(); }))
        return false;
    for (int i = 1; i <= steps; ++i) {
        // Multiplied before dividing, so that the last step is exactly `to`: 14 pixels in 7 steps
        // gives offsets 2, 4 and so on up to 14. With one step the pointer jumps straight there.
        const morvel::Point<int> at = from + (to - from) * i / steps;
        // The peer reports window positions, so the panel's point is converted before the two are
        // compared.
        const morvel::Point<float> expected = h.windowPoint(p, at).toFloat();
        if (!h.mouseMove(p, at) || !h.pumpUntil([&] { return peer->getMouseState().lastPosition == expected; }))
            return false;
    }
    return h.xdotool({"mouseup", "1"}) && h.pumpUntil([&] { return !p.isMouseButtonDown(); });
}

// With snapping on, each drag of 14 pixels at 1.44 pixels a frame (9.7 frames) in seven motion
// events lands where the same drag in one event lands, far from every snap point: no position
// the drag itself passed through holds it. The project's clip cut at 25 on V1 and A1.
TEST_F(UiTest, SnappingDragsInManySmallStepsLandWhereDragged) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    editor->razorAt(editor->sequence.video[0].clips.at(0).id, 25);
    editor->setSnapping(true);
    // The razor cut is set-up: it must not appear among the step names nor be undone with a
    // gesture.
    editor->clearHistory();
    TimelinePanel panel(*editor);
    panel.setSize(1000, 420);
    host->show(panel);
    panel.zoom = 1.44;
    const auto lane = panel.laneFor({TrackType::video, 0});
    ASSERT_TRUE(lane);
    const int y = lane->y + lane->height * 3 / 4;
    // Reads the panel's zoom at the time of the call, so the rows below must be built after the
    // zoom is set.
    const auto at = [&](double frame) { return int(panel.xOf(frame)); };

    struct Row {
        const char* what;
        Tool tool;
        morvel::Point<int> from;
        const char* key;  // held through the drag, or null
        std::string step;
    };
    // The edge rows press one pixel left of frames 25 and 50, on the side of the clip that ends
    // there. Frame 37 is inside the last clip, and frame 70 is past all clips.
    const std::vector<Row> rows = {
        {"a rolling edit of the cut at 25", Tool::rolling, {at(25) - 1, y}, nullptr, "Rolling Edit"},
        {"a trim of the last clip's end", Tool::selection, {at(50) - 1, y}, nullptr, "Trim"},
        {"a move of the last clip", Tool::selection, {at(37), y}, nullptr, "Move"},
        {"an In to Out range on the ruler", Tool::selection, {at(70), 45}, "alt", "Set In / Out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        editor->setTool(row.tool);
        editor->clearSelection();
        const std::string saved = host->projectJson();
        std::string landed[2];
        for (const int steps : {1, 7}) {
            SCOPED_TRACE(std::to_string(steps) + " motion events");
            ASSERT_TRUE(row.key == nullptr || host->xdotool({"keydown", row.key}));
            ASSERT_TRUE(dragInSteps(*host, panel, row.from, row.from + morvel::Point<int>(14, 0), steps));
            ASSERT_TRUE(row.key == nullptr || host->xdotool({"keyup", row.key}));
            EXPECT_EQ(host->historyNames(), std::vector<std::string>{row.step});
            // Index 0 holds the result of the single event, index 1 that of the seven.
            landed[steps == 7] = host->projectJson();
            if (row.tool == Tool::rolling) {
                // 14 / 1.44 is 9.7 frames, rounded to 10, so the cut goes from 25 to 35. The other
                // rows are only compared between their two passes.
                EXPECT_EQ(editor->sequence.video[0].clips.at(0).end(), 35);
            }
            // Both passes must start from the same project, or comparing where they landed would
            // mean nothing.
            editor->undo();
            editor->clearHistory();
            EXPECT_EQ(host->projectJson(), saved);
        }
        EXPECT_EQ(landed[1], landed[0]);
    }
}

}  // namespace
}  // namespace ardel
