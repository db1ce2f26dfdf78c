// The transform gestures on the program monitor's picture: which handle a press grabs, the
// values a drag writes (Scale, Rotation, Position) and the step it records, shapes drawn with
// the rectangle and ellipse tools, and a clip at absurd values.
#include <gtest/gtest.h>

#include <numbers>

#include "tests/app/monitors/PictureTestSupport.h"

namespace ardel {
namespace {

using test::monitors::kAlt;
using test::monitors::kShift;
using test::monitors::Pt;

// Presses, drags and releases at points derived from the selected clip's handles, then reads the
// clip's motion values and the history's step names to see what the gesture did. Setup selects the
// clip and stores its handles as a snapshot in screen pixels. That snapshot goes stale once the
// clip's transform changes, so tests either undo each gesture before the next or fetch the handles
// again.
class PictureGesturesTest : public test::monitors::PictureTest {
protected:
    // The base setup comes first because the selection and the handles need its clip and monitor.
    // A failed assertion here makes the test body be skipped, so no test aims at invalid points.
    void SetUp() override {
        PictureTest::SetUp();
        editor.select({clipId}, false);
        handles = monitor->selectionHandles();
        ASSERT_TRUE(handles.valid);
    }
    // Indices used here: 0 is the top-left corner, 2 the bottom-left, 3 the bottom-right and 7 the
    // middle of the right edge. The offsets are screen pixels, y downwards.
    Pt handle(int i, float dx = 0, float dy = 0) const { return {handles.points[i].x + dx, handles.points[i].y + dy}; }
    ProgramMonitor::SelectionHandles handles;
};

// Each press is followed by a drag of 30 px to the right and down and a release.
TEST_F(PictureGesturesTest, APressGrabsTheHandleWithinReachOrTheRotationRingOutsideTheFrame) {
    // 22 px is the last distance at which the outer ring rotates. The last case is 12 px from the
    // top-left corner, too far for the handle but within the ring's distance, and shows that a
    // press on the frame moves the clip instead of turning it.
    const struct {
        const char* name;
        int handle;
        float dx, dy;
        const char* step;  // "" = no step
    } cases[] = {
        {"7 px from the bottom-right corner scales", 3, 7, 0, "Scale"},
        {"7 px from the right middle scales", 7, 7, 0, "Scale"},
        {"22 px below the bottom-right corner, outside, rotates", 3, 0, 22, "Rotation"},
        {"22.5 px below it does neither and clears the selection", 3, 0, 22.5f, ""},
        {"the ring inside the frame moves the clip", 0, 0, 12, "Move Position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that misses everything clears the selection, and without a selected clip the
        // next press would find no handles.
        editor.select({clipId}, false);
        const std::size_t before = steps();
        const Pt at = handle(c.handle, c.dx, c.dy);
        press(at);
        dragTo({at.x + 30, at.y + 30});
        release({at.x + 30, at.y + 30});
        if (*c.step == '\0') {
            EXPECT_EQ(steps(), before);
            EXPECT_TRUE(editor.selection.empty());
        } else {
            EXPECT_EQ(steps(), before + 1);
            EXPECT_EQ(lastStep(), c.step);
            // Puts the clip back under the stored handles. The case without a step must not undo,
            // as that would take back something from before the gesture.
            editor.undo();
        }
    }
}

TEST_F(PictureGesturesTest, OnASmallClipTheLowestHandleIndexWins) {
    setMotion(MotionParam::scale, 1.0);  // a 6 × 3 px frame on the screen: every handle is in reach
    handles = monitor->selectionHandles();
    // The pivot is about 1.5 px from the top and bottom middles and about 3.4 px from the corners.
    // Choosing the nearest handle would take an edge, while the lowest index takes corner 0.
    press(handles.pivot);
    EXPECT_EQ(monitor->drag.mode, 2);
    EXPECT_FALSE(monitor->drag.edge);
    // The grabbed corner shows in the drag's axis, a unit vector from the pivot towards it, so the
    // direction tells corner 0 from the others.
    const Pt toTopLeft{handles.points[0].x - handles.pivot.x, handles.points[0].y - handles.pivot.y};
    const float length = std::hypot(toTopLeft.x, toTopLeft.y);
    EXPECT_NEAR(monitor->drag.axis.x, toTopLeft.x / length, 1e-5);
    EXPECT_NEAR(monitor->drag.axis.y, toTopLeft.y / length, 1e-5);
    release(handles.pivot);
}

TEST_F(PictureGesturesTest, ScaleFollowsTheCornerDistanceOrTheEdgeProjectionWithinItsLimits) {
    const Pt pivot = handles.pivot;
    const Pt corner = handle(3);
    const Pt half{pivot.x + (corner.x - pivot.x) * 1.5f, pivot.y + (corner.y - pivot.y) * 1.5f};
    // The clip starts at 100. A corner scales by the ratio of distances to the pivot: 1.5 times as
    // far gives 150, and distance 0 stops at 1. An edge counts just the part of the movement along
    // its own axis: 120 px straight down leaves 100, and half the horizontal distance gives 50
    // despite the 40 px down.
    const struct {
        const char* name;
        Pt grab, to;
        double scale;
    } cases[] = {
        {"half as far again", corner, half, 150.0},
        {"onto the pivot", corner, pivot, 1.0},
        {"far out", corner, {corner.x + 20000, corner.y + 20000}, 1000.0},
        {"the right edge at right angles", handle(7), handle(7, 0, 120), 100.0},
        {"the right edge outwards", handle(7), {pivot.x + (handle(7).x - pivot.x) * 0.5f, handle(7).y + 40}, 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dragFromTo(c.grab, c.to);
        EXPECT_EQ(lastStep(), "Scale");
        EXPECT_NEAR(motion(MotionParam::scale), c.scale, 1e-9);
        editor.undo();
    }
    // Values step by a tenth.
    dragFromTo(corner, {pivot.x + (corner.x - pivot.x) * 1.23456f, pivot.y + (corner.y - pivot.y) * 1.23456f});
    // 123.456 becomes 123.5. The tolerance of the first check would let the unrounded value
    // through too, so the second one asks for a whole number of tenths.
    const double scaled = motion(MotionParam::scale);
    EXPECT_NEAR(scaled, 123.5, 0.051);
    EXPECT_NEAR(scaled * 10.0, std::round(scaled * 10.0), 1e-9);
}

// Rotation follows the angle between the press and the pointer about the pivot, measured here
// with acos and the cross product rather than atan2.
TEST_F(PictureGesturesTest, RotationCrossesStraightLeftSmoothlyAndSnapsWithShift) {
    const Pt pivot = handles.pivot;
    const Pt grab = handle(2, -22, 0);  // left of the bottom-left corner, outside the frame
    const float r = std::hypot(grab.x - pivot.x, grab.y - pivot.y);
    const double startAngle = std::atan2(grab.y - pivot.y, grab.x - pivot.x);
    // The grab point is left of and below the pivot, so its angle lies between 90 and 180 degrees
    // and a turn of 100 passes 180, where an atan2 angle jumps to -180. A plain difference of
    // angles would then give -260 instead of 100.
    for (const double turn : {20.0, 45.0, 100.0, -30.0}) {
        SCOPED_TRACE(turn);
        press(grab);
        const int stepsOfDrag = 8;
        Pt at = grab;
        // Moves along the circle in eighths, 12.5 degrees at a time for a turn of 100, so the jump
        // falls between two drag events as it would under a real pointer.
        for (int i = 1; i <= stepsOfDrag; ++i) {
            const double a = startAngle + turn * std::numbers::pi / 180.0 * i / stepsOfDrag;
            at = {pivot.x + r * float(std::cos(a)), pivot.y + r * float(std::sin(a))};
            dragTo(at);
        }
        release(at);
        const Pt u{grab.x - pivot.x, grab.y - pivot.y}, v{at.x - pivot.x, at.y - pivot.y};
        const double cosine = (u.x * v.x + u.y * v.y) / (std::hypot(u.x, u.y) * std::hypot(v.x, v.y));
        const double sign = u.x * v.y - u.y * v.x >= 0 ? 1.0 : -1.0;
        // acos gives 0 to 180 degrees without a direction, so the cross product supplies the sign,
        // and the turns must stay under 180. The clamp keeps a cosine rounded to just above 1 from
        // becoming NaN.
        const double expected = sign * std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
        EXPECT_EQ(lastStep(), "Rotation");
        // Half a step of a tenth plus a little for float rounding.
        EXPECT_NEAR(motion(MotionParam::rotation), expected, 0.051);
        editor.undo();
    }
    // With Shift the value, not the delta, is a multiple of 15: from 7 degrees, +20 gives 30.
    setMotion(MotionParam::rotation, 7.0);
    // The handles turned with the clip, so the snapshot from setup no longer matches the screen.
    handles = monitor->selectionHandles();
    const Pt g2 = handle(2, -22, 0);
    const Pt p2 = handles.pivot;
    const double a0 = std::atan2(g2.y - p2.y, g2.x - p2.x) + 20.0 * std::numbers::pi / 180.0;
    const float r2 = std::hypot(g2.x - p2.x, g2.y - p2.y);
    dragFromTo(g2, {p2.x + r2 * float(std::cos(a0)), p2.y + r2 * float(std::sin(a0))}, kShift);
    // 7 + 20 = 27 snaps to 30. Snapping the delta would turn 20 into 15 and give 22.
    EXPECT_DOUBLE_EQ(motion(MotionParam::rotation), 30.0);
}

TEST_F(PictureGesturesTest, AMoveWritesWholePixelsAndAClickRecordsNothing) {
    // Away from the pivot but well inside the frame, out of reach of the handles, so the press
    // takes hold of the clip itself.
    const Pt inside{handles.pivot.x + 20, handles.pivot.y + 10};
    const std::size_t before = steps();
    click(inside);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(editor.selection, std::set<std::int32_t>{clipId});

    // Screen pixels per sequence pixel; dividing a drag by it gives the movement in the sequence.
    const float k = monitor->imageRect().width / float(editor.sequence.width);
    dragFromTo(inside, {inside.x + 50.7f, inside.y - 20.2f});
    EXPECT_EQ(lastStep(), "Move Position");
    EXPECT_EQ(steps(), before + 1);
    // The screen offset loses its fraction towards zero before it is scaled: 50.7 counts as 50 and
    // -20.2 as -20, where rounding down would give -21. At k = 0.5 the clip would move by 100 and
    // -40.
    EXPECT_DOUBLE_EQ(motion(MotionParam::positionX), std::round(50.0 / k));
    EXPECT_DOUBLE_EQ(motion(MotionParam::positionY), std::round(-20.0 / k));
    // The saved project holds the value; undo gives back the project's bytes.
    const auto path = scratch / "moved.ardel";
    ASSERT_EQ(editor.saveProject(morvel::String(path.string())), "");
    // Shows that the move reaches the file, without which the equality after the undo would prove
    // nothing. Saving under another name keeps project.ardel as the reference.
    EXPECT_NE(test::readFile(path), test::readFile(scratch / "project.ardel"));
    editor.undo();
    ASSERT_EQ(editor.saveProject(morvel::String(path.string())), "");
    EXPECT_EQ(test::readFile(path), test::readFile(scratch / "project.ardel"));
}

TEST_F(PictureGesturesTest, ShapesDrawnOrClickedWithTheRectangleAndEllipseTools) {
    const double w = editor.sequence.width, h = editor.sequence.height;
    const float k = monitor->imageRect().width / float(w);
    const Pt start = screen({200, 100});
    // Returns the last shape found, which is unambiguous because each case undoes its own. The
    // pointer leads into the sequence's clips, so it is fetched anew for each case and not used
    // after the undo.
    const auto newShape = [this] {
        const Clip* found = nullptr;
        for (const Track& t : editor.sequence.video)
            for (const Clip& c : t.clips)
                if (c.kind == ClipKind::shape)
                    found = &c;
        return found;
    };
    // A click centres a default shape on the press: a quarter of the sequence's width by 18% of
    // its height, or a quarter of the width both ways for the ellipse. Shift takes the longer
    // side, 50, and keeps the upward direction, so y = 100 - 50. Alt makes the press the centre:
    // 200 - 50 = 150 and 100 - 20 = 80.
    const struct {
        const char* name;
        Tool tool;
        Pt to;
        int mods;
        double x, y, width, height;  // the shape's box in sequence pixels
    } cases[] = {
        {"rectangle click", Tool::rectangle, start, 0, 200 - w * 0.125, 100 - h * 0.09, w * 0.25, h * 0.18},
        {"ellipse click", Tool::ellipse, start, 0, 200 - w * 0.125, 100 - w * 0.125, w * 0.25, w * 0.25},
        {"a drag", Tool::rectangle, {start.x + 50 * k, start.y + 20 * k}, 0, 200, 100, 50, 20},
        {"Shift squares", Tool::rectangle, {start.x + 50 * k, start.y - 20 * k}, kShift, 200, 50, 50, 50},
        {"Alt doubles", Tool::ellipse, {start.x + 50 * k, start.y + 20 * k}, kAlt, 150, 80, 100, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each case, since finishing a shape switches back to the selection tool.
        editor.setTool(c.tool);
        dragFromTo(start, c.to, c.mods);
        EXPECT_EQ(lastStep(), "New Shape");
        EXPECT_EQ(editor.tool, Tool::selection);
        const Clip* shape = newShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_NEAR(shape->shape.w, std::max(1.0, std::round(c.width)), 1.0);
        EXPECT_NEAR(shape->shape.h, std::max(1.0, std::round(c.height)), 1.0);
        const Effect* m = shape->findEffect(EffectType::motion);
        // Position is measured from the sequence's centre to the shape's centre. In a sequence
        // 1920 wide, the plain drag's box from 200 to 250 has its middle at 225 and gives -735.
        EXPECT_NEAR(m->params[MotionParam::positionX].value, c.x + c.width / 2 - w / 2, 1.0);
        EXPECT_NEAR(m->params[MotionParam::positionY].value, c.y + c.height / 2 - h / 2, 1.0);
        editor.undo();
    }
}

TEST_F(PictureGesturesTest, TheTypeToolPlacesATitleAtThePressAndReturnsToSelection) {
    editor.setTool(Tool::type);
    click(screen({100, 50}));
    EXPECT_EQ(lastStep(), "New Title");
    EXPECT_EQ(editor.tool, Tool::selection);
}

TEST_F(PictureGesturesTest, TheMulticamViewPicksTheAngleOfTheTileUnderThePress) {
    const std::int32_t media = editor.mediaPool.all().front().id;
    // The same media twice gives two angles, enough to switch between without a second movie.
    const std::int32_t multicam = editor.createMulticam({media, media});
    ASSERT_NE(multicam, 0);
    editor.insertSequence(multicam, 0, {TrackType::video, 1}, false);
    // The multicam clip starts at frame 0, and the view needs one under the playhead.
    editor.setPlayhead(10);
    ASSERT_NE(editor.multicamClipAtPlayhead(), nullptr);
    monitor->multicamView = true;
    ASSERT_TRUE(monitor->multicamActive());
    // With no handles in this view, a press on a tile cannot start a scale or a rotation.
    EXPECT_FALSE(monitor->selectionHandles().valid);
    // A copy, taken after the insertion, to show that neither click changes what is selected.
    const auto selection = editor.selection;
    const std::size_t before = steps();
    // The right half holds the program picture, no tile: nothing happens.
    const morvel::Rectangle<float> r = monitor->imageRect();
    click({r.x + r.width * 0.75f, r.y + r.height / 2});
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(editor.selection, selection);
    // Tile 1 of 2, counted from 0. The step's name counts from 1, hence Angle 2 for a stored angle
    // of 1.
    click(ProgramMonitor::angleTile(monitor->imageRect(), 2, 1).getCentre());
    EXPECT_EQ(lastStep(), "Multi-Camera Angle 2");
    EXPECT_EQ(editor.multicamClipAtPlayhead()->angle, 1);
    EXPECT_EQ(editor.selection, selection);
}

// A clip scaled to 0 or turned by 10^9 degrees, and a NaN position from a project: presses and
// drags write no value that is not finite.
TEST_F(PictureGesturesTest, AbsurdTransformsWriteNoNonFiniteValue) {
    // Scale 0 lies below the 1 at which a drag stops, so the values are set directly instead of
    // through a gesture.
    for (const auto& [index, value] : {std::pair{MotionParam::scale, 0.0}, std::pair{MotionParam::rotation, 1e9},
                                       std::pair{MotionParam::positionX, std::nan("")}}) {
        setMotion(index, value);
        handles = monitor->selectionHandles();
        for (const Pt at : {handles.pivot, handle(3, 7, 0), handle(2, -22, 0)}) {
            dragFromTo(at, {at.x + 40, at.y + 25});
            // The parameter under test may stay non-finite, as the NaN was put there by the test.
            // It is recognised by its address, because NaN does not compare equal even to itself.
            for (const Param& p : clip().findEffect(EffectType::motion)->params)
                EXPECT_TRUE(std::isfinite(p.value) || (&p == &clip().findEffect(EffectType::motion)->params[index]));
        }
        morvel::Image image(morvel::Image::ARGB, 972, 640, true);
        morvel::Graphics g(image);
        // The pixels are not checked; painting just has to finish with these values in place.
        monitor->paintOverlay(g);
        editor.undo();
        // Three drags may record several steps and one undo takes back one, so the parameter is
        // set outright to its neutral value, 100 for Scale and 0 for the others.
        setMotion(index, index == MotionParam::scale ? 100.0 : 0.0);
    }
}

}  // namespace
}  // namespace ardel
