// Gestures on the program monitor's picture through a real X server (no window manager, so
// that Alt-drags reach the window), driven by xdotool: a corner handle dragged as one "Scale"
// step that undo takes back to the saved bytes, a three-point pen mask closed by a click on its
// first point, and the picture with its overlay against the software frame.
#include <gtest/gtest.h>

#include "app/monitors/ProgramMonitor.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

class PictureXTest : public UiTest {
protected:
    // The monitor shown with the host's clip selected and its picture painted.
    void showSelected(ProgramMonitor& monitor) {
        editor = host->editor();
        ASSERT_NE(editor, nullptr);
        monitor.setSize(520, 400);
        host->show(monitor);
        editor->setPlayhead(10);
        editor->select({editor->sequence.video.at(0).clips.at(0).id}, false);
        ASSERT_TRUE(host->pumpUntil([&] { return monitor.lastFrame == 10 && !monitor.image.isNull(); }));
    }
    static morvel::Point<int> pixel(morvel::Point<float> p) { return {int(std::lround(p.x)), int(std::lround(p.y))}; }

    Editor* editor = nullptr;
};

TEST_F(PictureXTest, DraggingACornerHandleIsOneScaleStepThatUndoTakesBack) {
    ProgramMonitor monitor(*host->editor());
    showSelected(monitor);
    const std::string before = host->projectJson();
    const std::size_t steps = editor->undoStack.size();
    const ProgramMonitor::SelectionHandles handles = monitor.selectionHandles();
    ASSERT_TRUE(handles.valid);
    // Just inside the bottom-right corner (the picture fills the video area's width, whose right
    // edge is outside it), then 100 px to the left.
    const morvel::Point<int> from = pixel({handles.points[3].x - 4, handles.points[3].y - 4});
    ASSERT_TRUE(host->drag(monitor, from, {from.x - 100, from.y}));
    ASSERT_EQ(editor->undoStack.size(), steps + 1);
    EXPECT_EQ(host->historyNames().at(steps), "Scale");
    const Clip& clip = editor->sequence.video.at(0).clips.at(0);
    const double scale = clip.findEffect(EffectType::motion)->params[2].value;
    const morvel::Point<float> u{float(from.x) - handles.pivot.x, float(from.y) - handles.pivot.y};
    const morvel::Point<float> v{u.x - 100, u.y};
    EXPECT_NEAR(scale, 100.0 * std::hypot(v.x, v.y) / std::hypot(u.x, u.y), 0.051);
    EXPECT_NE(host->projectJson().find(fmt::format("{:g}", scale)), std::string::npos);
    editor->undo();
    EXPECT_EQ(host->projectJson(), before);
}

TEST_F(PictureXTest, AThreePointPenMaskClosesOnItsFirstPoint) {
    ProgramMonitor monitor(*host->editor());
    showSelected(monitor);
    editor->setTool(Tool::pen);
    const std::size_t steps = editor->undoStack.size();
    const morvel::Rectangle<float> r = monitor.imageRect();
    const morvel::Point<int> a = pixel({r.x + r.width * 0.3f, r.y + r.height * 0.3f});
    const morvel::Point<int> b = pixel({r.x + r.width * 0.7f, r.y + r.height * 0.3f});
    const morvel::Point<int> c = pixel({r.x + r.width * 0.5f, r.y + r.height * 0.7f});
    for (const morvel::Point<int> p : {a, b, c, a}) {
        const std::size_t seen = editor->undoStack.size();
        ASSERT_TRUE(host->click(monitor, p));
        ASSERT_TRUE(host->pumpUntil([&] { return editor->undoStack.size() == seen + 1; }));  // one step each
    }
    const auto names = host->historyNames();
    EXPECT_EQ(
        std::vector<std::string>(names.begin() + std::ptrdiff_t(steps), names.begin() + std::ptrdiff_t(steps + 4)),
        (std::vector<std::string>{"Add Bezier Mask", "Add Mask Point", "Add Mask Point", "Close Mask"}));
    const Clip& clip = editor->sequence.video.at(0).clips.at(0);
    int masks = 0;
    for (const Effect& e : clip.effects)
        if (e.type == EffectType::mask) {
            ++masks;
            const MaskPath path = MaskPath::fromData(e.data);
            EXPECT_TRUE(path.closed);
            EXPECT_EQ(path.vertices.size(), 3u);
        }
    EXPECT_EQ(masks, 1);
}

TEST_F(PictureXTest, ThePictureWithItsOverlayIsTheSoftwareFrame) {
    ProgramMonitor monitor(*host->editor());
    showSelected(monitor);
    const std::int32_t id = editor->sequence.video.at(0).clips.at(0).id;
    ASSERT_GE(editor->addMask(id, int(MaskShape::ellipse), {}, -1), 0);
    monitor.setSafeMargins(true);
    monitor.repaint();
    ASSERT_TRUE(host->waitForFrame());
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

}  // namespace
}  // namespace ardel
