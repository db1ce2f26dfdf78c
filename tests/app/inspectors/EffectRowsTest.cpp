// The rows of the effect controls panel, headless: keyframe drags in the lane, the effect
// header, curves, wheels, choices, colours, LUTs and typed values, each as the Parts' named
// steps, and project data that used to break them (0-frame clips, out-of-range numbers,
// crowded curve points, tiny wheels, references out of the LUT folder).
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/inspectors/internal/EffectControlRows.h"
#include "app/render/colour/ToneCurves.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/app/inspectors/InspectorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using Panel = EffectControlsPanel;
using test::inspectors::PanelFixture;

// The panel's picture, which runs every row's paint.
void paintAll(PanelFixture& f) {
    // The snapshot paints on the spot. The width merely shows that a picture came back; what
    // counts is that each row's paint got through the data at hand.
    const auto image = f.panel->createComponentSnapshot(f.panel->getLocalBounds());
    EXPECT_EQ(image.getWidth(), f.panel->getWidth());
}

// Gives null for several rows as well as for none, so the caller's ASSERT also catches an
// unexpected second row.
template <typename T>
T* onlyRow(PanelFixture& f) {
    const auto rows = f.rowsOf<T>();
    return rows.size() == 1 ? rows[0] : nullptr;
}

// Opacity's value (effect 1, parameter 0) of a video clip.
Panel::ParamRow* opacityRow(PanelFixture& f) {
    // The panel owns the row, so the pointer holds until the rows are next rebuilt. Value and key
    // edits refresh the rows in place, which lets tests go on using it after a drag.
    for (auto* r : f.rowsOf<Panel::ParamRow>())
        if (r->effectIndex == 1 && r->paramIndex == 0)
            return r;
    return nullptr;
}

TEST(EffectRowsKeys, DragsStopAtTheEndsAndReplaceKeys) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 100, 100);
    // Set up without an undo step, so newSteps and undo see nothing but the drags.
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        Param& p = s.clip(id)->effects[1].params[0];
        p.keys = {{10, 20.0}, {50, 80.0}};
    });
    f.panel->refreshValues();
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    const float from = f.panel->keyX(10);
    // The drag ends beyond the clip's last frame. A clip of 100 frames takes keys on 0 to 99, so
    // the key stops at 99, and the playhead goes along to 100 + 99 = 199. The y of 19 is the
    // middle of the 38 px row.
    f.drag(*row, from, float(f.panel->getWidth() - 2), 19);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Move Keyframe"});
    auto keys = f.clipOf(id).effects[1].params[0].keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].frame, 99);
    EXPECT_EQ(f.editor->playhead, 199);

    // Onto the other key: it is replaced.
    f.drag(*row, f.panel->keyX(99), f.panel->keyX(50), 19);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Move Keyframe"});
    keys = f.clipOf(id).effects[1].params[0].keys;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].frame, 50);
    // 20 is the value of the key that was dragged; the 80 that stood on frame 50 is gone.
    EXPECT_EQ(keys[0].value, 20.0);
    // One undo for each drag: the first brings back the keys on 50 and 99, the second those on 10
    // and 50.
    f.editor->undo();
    f.editor->undo();
    EXPECT_EQ(f.clipOf(id).effects[1].params[0].keys.size(), 2u);
    EXPECT_EQ(f.clipOf(id).effects[1].params[0].keys[0].frame, 10);
}

TEST(EffectRowsKeys, ZeroFrameClipKeepsItsKeyAtZero) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 40, 0);
    f.editor->modifyWithoutUndo([id](Sequence& s) { s.clip(id)->effects[1].params[0].keys = {{0, 50.0}}; });
    f.panel->refreshValues();
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    // With no frames in the clip, the usual last frame would come out as -1. The range has to
    // close on 0, so 40 px to the right leave the key where it was.
    f.drag(*row, f.panel->keyX(0), f.panel->keyX(0) + 40, 19);
    EXPECT_EQ(f.clipOf(id).effects[1].params[0].keys.at(0).frame, 0);
    // A click near the lane's right end can mean no frame but 0 here, so the playhead goes to the
    // clip's start at 40.
    f.click(*row, float(f.panel->getWidth() - 20), 30);
    EXPECT_EQ(f.editor->playhead, 40);
    paintAll(f);
}

TEST(EffectRowsKeys, TenThousandKeysPaint) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 20000);
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        // Keys on the even frames from 0 to 19998, with hold on each third, ease in on each second
        // and ease out on each fifth, so the kinds overlap in many ways.
        auto& keys = s.clip(id)->effects[1].params[0].keys;
        for (int k = 0; k < 10000; ++k)
            keys.push_back({2 * k, double(k % 100), k % 3 == 0, k % 2 == 0, k % 5 == 0});
    });
    f.panel->refreshValues();
    paintAll(f);
    // A key among thousands within 6 px dragged along them: one step, the list stays in order with
    // one key per frame.
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    // Many keys lie within reach of this x, so the test does not ask which one was taken. It
    // checks what must hold for whichever it was.
    const float x = f.panel->keyX(1000);
    f.drag(*row, x, x + 30, 19);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Move Keyframe"});
    // A reference is enough here, as no further step replaces the sequence before the last use.
    const auto& keys = f.clipOf(id).effects[1].params[0].keys;
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(),
                               [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; }));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end(),
                                 [](const Keyframe& a, const Keyframe& b) { return a.frame == b.frame; }),
              keys.end());
    // The playhead follows the dragged key to the frame under the point of release.
    EXPECT_EQ(f.editor->playhead, f.panel->relAtX(x + 30));
    paintAll(f);
}

// Values far outside the defined range, from a project: the rows paint, and a slider drag
// writes a finite value inside the range.
TEST(EffectRowsKeys, ValuesFarOutsideTheRange) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 100);
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        s.clip(id)->effects[1].params[0].keys = {{0, 1e300}, {50, -1e300}, {99, 1e300}};
        s.clip(id)->effects[0].params[2].value = -1e300;
    });
    f.panel->refreshValues();
    paintAll(f);
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    // Sums over such values can end in infinity minus infinity, which is NaN, and one NaN point
    // would spoil the drawn curve.
    for (const auto& point : row->curvePoints())
        EXPECT_FALSE(std::isnan(point.y)) << point.x;
    // The drag starts where the slider shows the value, wherever that is for 1e300. A press on the
    // knob changes nothing by itself, so the 40 px of travel make the change.
    const float knob = row->sliderX(1e300);
    f.drag(*row, knob, knob - 40, 28);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Change Opacity"});
    // Read through at(0) because the parameter has keys; its plain value is not what an animated
    // parameter shows.
    const double written = f.clipOf(id).effects[1].params[0].at(0);
    EXPECT_TRUE(written >= 0 && written <= 100) << written;
    paintAll(f);
}

// A paint limited to part of the lane leaves out the curve points and marks it cannot reach:
// inside the limit its pixels are those of the whole row's paint, for keys of every kind
// before, inside and past the clip, crowded and apart.
TEST(EffectRowsKeys, PartialPaintsMatchTheWholeRow) {
    PanelFixture f(1200, 400);
    f.panel->viewport().setScrollBarsShown(false, false);
    const auto id = f.addClip(ClipKind::video, 0, 400);
    f.editor->modifyWithoutUndo([id](Sequence& s) {
        auto& keys = s.clip(id)->effects[1].params[0].keys;
        // Runs from -20 to 100 by threes, then by 37s from 137 to 433, so there are keys before
        // the 400-frame clip and one past it. For negative k the remainder is negative too: -20
        // gives -40, a value below the range.
        for (int k = -20; k < 440; k += k < 100 ? 3 : 37)
            keys.push_back({k, double((k * 7) % 100), k % 4 == 0, k % 2 == 0, k % 3 == 0});
    });
    f.editor->setPlayhead(200);
    f.panel->refreshValues();
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    const int w = row->getWidth(), h = row->getHeight();
    // Each call paints into a new transparent image, so nothing is left over from an earlier paint
    // and pixels outside the limit stay clear.
    const auto paintWithin = [&](morvel::Rectangle<int> limit) {
        morvel::Image image(morvel::Image::ARGB, w, h, true);
        morvel::Graphics g(image);
        // Set before the paint, since the clip region is how the row learns which part is wanted.
        g.reduceClipRegion(limit);
        row->paint(g);
        return image;
    };
    const auto whole = paintWithin({0, 0, w, h});
    const int split = f.panel->splitX();
    // The strips take in the lane's left edge, a patch that touches neither top nor bottom, a
    // sliver 3 px wide that can fall between two keys, the right end, and one that starts 20 px
    // left of the split.
    for (const morvel::Rectangle<int> limit : {morvel::Rectangle<int>{split, 0, 40, h},
                                               {split + 13, 5, 57, 20},
                                               {split + 201, 0, 3, h},
                                               {w - 31, 0, 31, h},
                                               {split - 20, 0, 60, h}}) {
        const auto part = paintWithin(limit);
        int differing = 0;
        for (int y = limit.y; y < limit.y + limit.height; ++y)
            for (int x = limit.x; x < limit.x + limit.width; ++x)
                differing += part.getPixelAt(x, y) != whole.getPixelAt(x, y);
        EXPECT_EQ(differing, 0) << "from x " << limit.x << ", " << limit.width << " wide";
    }
}

// The lane curve against the interpolation rule in Python, for each kind of key.
TEST(EffectRowsKeys, LaneCurveMatchesTheInterpolationRule) {
    struct Case {
        const char* name;
        bool hold, easeIn, easeOut;
    };
    for (const Case c : {Case{"hold", true, false, false},
                         {"linear", false, false, false},
                         {"ease in", false, true, false},
                         {"ease out", false, false, true},
                         {"both", false, true, true}}) {
        PanelFixture f(1000, 600);
        f.panel->viewport().setScrollBarsShown(false, false);
        const auto id = f.addClip(ClipKind::video, 20, 90);
        // The 90-frame clip reaches beyond the keys on both sides, so the stretches before frame 5
        // and after frame 70 are compared as well.
        const std::vector<Keyframe> keys = {{5, 10.0, c.hold, c.easeIn, c.easeOut},
                                            {40, 90.0, c.hold, c.easeIn, c.easeOut},
                                            {70, 30.0, false, c.easeIn, c.easeOut}};
        f.editor->modifyWithoutUndo([id, &keys](Sequence& s) { s.clip(id)->effects[1].params[0].keys = keys; });
        Panel::ParamRow* row = opacityRow(f);
        ASSERT_NE(row, nullptr);
        // The script gets the panel's own split and width and works the points out for itself.
        // Doubled braces are fmt's way to write a single one.
        std::string input =
            fmt::format(R"({{"split": {}, "width": {}, "length": 90, "height": 38, "min": 0, "max": 100, "keys": [)",
                        f.panel->splitX(), row->getWidth());
        for (std::size_t k = 0; k < keys.size(); ++k)
            input += fmt::format("{}[{}, {}, {}, {}, {}]", k == 0 ? "" : ", ", keys[k].frame, keys[k].value,
                                 keys[k].hold ? "true" : "false", keys[k].easeIn ? "true" : "false",
                                 keys[k].easeOut ? "true" : "false");
        input += "]}";
        const auto result = test::runPythonScript("app/inspectors/lane_curve.py", {}, input);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::istringstream lines(result.output);
        const auto points = row->curvePoints();
        // An empty curve would agree with an empty output; this rules that out.
        ASSERT_GT(points.size(), 100u);
        std::size_t n = 0;
        // Both sides must sample at the very same x, so x is compared exactly, while y may differ
        // by 0.001 for rounding. Reading stops at the end of the output or at the first text that
        // is no number.
        for (float x, y; lines >> x >> y; ++n) {
            ASSERT_LT(n, points.size()) << c.name;
            EXPECT_EQ(points[n].x, x) << c.name;
            EXPECT_NEAR(points[n].y, y, 1e-3) << c.name << " at " << x;
        }
        // Catches a script output that ended early, which the loop alone would pass over.
        EXPECT_EQ(n, points.size()) << c.name;
    }
}

TEST(EffectRowsKeys, ButtonsAreOneShotStepsAndJumpsMoveOnlyThePlayhead) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 100, 100);
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    // Looked up afresh: every step replaces the sequence.
    auto p = [&] { return f.clipOf(id).effects[1].params[0]; };
    // The clip starts at 100, so this is its frame 10, and the 150 further down is frame 50.
    f.editor->setPlayhead(110);
    // Turning animation on also sets a first key at the playhead.
    row->stopwatchButton.onClick();
    EXPECT_EQ(p().keys.size(), 1u);
    f.editor->setPlayhead(150);
    row->keyButton.onClick();
    EXPECT_EQ(p().keys.size(), 2u);
    EXPECT_TRUE(row->keyButton.active);
    // A refresh during the field's own drag leaves it alone; its release shows the model.
    f.press(row->valueField, 15, 5);
    f.moveTo(row->valueField, 5, 5);
    ASSERT_TRUE(f.editor->gestureActive);
    row->valueField.value = 41;
    f.panel->refreshValues();
    EXPECT_EQ(row->valueField.value, 41);
    f.release(row->valueField, 5, 5);
    // Frames given to at() count from the clip's start, so 150 lies past the last key on 50 and
    // yields that key's value, which is the one shown at the playhead.
    EXPECT_EQ(row->valueField.value, p().at(150));
    // Without this, the check above would also pass if the release had stored the 41 put into the
    // field by hand.
    EXPECT_NE(p().at(150), 41);
    // On an animated parameter, reset writes the default of 100 at the playhead and leaves the
    // keys in place, as the jumps below show.
    row->resetButton.onClick();
    EXPECT_EQ(p().at(50), 100.0);
    // The first jump goes from 150 back to the key at 110. The second finds no earlier key and
    // stays put.
    row->prevKeyButton.onClick();
    EXPECT_EQ(f.editor->playhead, 110);
    row->prevKeyButton.onClick();
    EXPECT_EQ(f.editor->playhead, 110);
    row->nextKeyButton.onClick();
    EXPECT_EQ(f.editor->playhead, 150);
    // The only key left, removed, turns animation off with its value.
    f.editor->setPlayhead(110);
    row->keyButton.onClick();
    f.editor->setPlayhead(150);
    row->keyButton.onClick();
    EXPECT_FALSE(p().isAnimated());
    // The value comes from the last key, on frame 50, which the reset had set to 100.
    EXPECT_EQ(p().value, 100.0);
    // The three kinds of click that made no step are the jumps back, the jump that found nothing
    // and the jump forward; the field's drag counts once, as "Change Opacity".
    EXPECT_EQ(f.newSteps(), (std::vector<std::string>{"Toggle Animation", "Keyframe", "Change Opacity",
                                                      "Reset Parameter", "Keyframe", "Keyframe"}));
}

TEST(EffectRowsMasks, ToolButtonsAddMasksToTheirTarget) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 100);
    f.editor->addEffect(id, EffectType::gaussianBlur);
    // Drops the step that added the blur, so the next check sees the mask's step alone.
    f.newSteps();
    auto tools = f.rowsOf<Panel::MaskToolsRow>();
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0]->target, -1);
    EXPECT_EQ(tools[1]->target, 2);
    tools[1]->ellipseButton.onClick();
    // Runs what the click posted to the message loop, so the rows looked up below are those that
    // include the mask.
    guitest::drainMessages();
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Add Ellipse Mask"});
    // A mask is kept as an effect of the clip. Here it follows Motion, Opacity and the blur, at
    // index 3.
    EXPECT_EQ(f.clipOf(id).effects.at(3).type, EffectType::mask);
    ASSERT_EQ(f.rowsOf<Panel::MaskTrackRow>().size(), 1u);
    paintAll(f);
    // Looked up again, because the new mask's rows meant a rebuild and the pointers in tools may
    // be gone.
    f.rowsOf<Panel::MaskToolsRow>()[0]->penButton.onClick();
    EXPECT_EQ(f.editor->tool, Tool::pen);
}

TEST(EffectRowsMasks, TrackingButtonsOnlyForVideo) {
    for (const ClipKind kind : {ClipKind::video, ClipKind::text}) {
        PanelFixture f;
        const auto id = f.addClip(kind, 0, 100);
        f.editor->addMask(id, 0, {}, -1);
        f.newSteps();
        auto* row = onlyRow<Panel::MaskTrackRow>(f);
        ASSERT_NE(row, nullptr);
        const bool video = kind == ClipKind::video;
        // A text clip still gets the tracking row, with both direction buttons disabled.
        EXPECT_EQ(row->backwardButton.isEnabled(), video);
        EXPECT_EQ(row->forwardButton.isEnabled(), video);
        // Nothing is being tracked in either case, so there is nothing to stop.
        EXPECT_FALSE(row->stopButton.isVisible());
        paintAll(f);
    }
}

TEST(EffectRowsHeader, OnOffBoxAndCollapse) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    auto headers = f.rowsOf<Panel::EffectHeaderRow>();
    ASSERT_EQ(headers.size(), 2u);
    // At y 12 the header's x decides what is hit: 30 is the on/off box, and 100, used further
    // down, is the name.
    f.click(*headers[1], 30, 12);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Toggle Effect"});
    EXPECT_FALSE(f.clipOf(id).effects[1].on);
    // Reset keeps it off.
    f.editor->edit("x", [id](Sequence& s) { s.clip(id)->effects[1].params[0].value = 10; });
    f.newSteps();
    headers = f.rowsOf<Panel::EffectHeaderRow>();
    headers[1]->resetButton.onClick();
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Reset Effect"});
    EXPECT_FALSE(f.clipOf(id).effects[1].on);
    // The reset takes the 10 written above back to the default, while the switched-off state
    // checked before it is no part of the reset.
    EXPECT_EQ(f.clipOf(id).effects[1].params[0].value, 100.0);

    // A click on the name collapses after the click has returned, on every clip.
    const auto before = f.panel->rows().size();
    f.click(*headers[1], 100, 12);
    // Still the old rows. Removing them at once would destroy the header while its own click
    // handler was running.
    EXPECT_EQ(f.panel->rows().size(), before);
    guitest::drainMessages();
    EXPECT_LT(f.panel->rows().size(), before);
    EXPECT_TRUE(Panel::collapsedEffects().at("Opacity"));
    // The collapsed state is static and shared by the panels of this process, so it is put back
    // for the tests that follow.
    Panel::collapsedEffects()["Opacity"] = false;
}

TEST(EffectRowsHeader, MenuMovesAndRemovesOnlyAddedEffects) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::gaussianBlur);
    f.editor->addEffect(id, EffectType::invert);
    f.newSteps();
    const auto headers = f.rowsOf<Panel::EffectHeaderRow>();
    ASSERT_EQ(headers.size(), 4u);
    // Headers 0 and 1 are Motion and Opacity, which a clip has from the start; they can be neither
    // moved nor removed, so their menus are empty.
    EXPECT_TRUE(headers[0]->menu().getItems().empty());
    EXPECT_TRUE(headers[1]->menu().getItems().empty());
    struct Case {
        int header;
        bool up, down;
    };
    // Header 2 is the first added effect and cannot go up past Opacity; header 3 is the last and
    // cannot go down.
    for (const Case c : {Case{2, false, true}, {3, true, false}}) {
        const auto items = headers[std::size_t(c.header)]->menu().getItems();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].text.toStdString(), "Clear (Remove Effect)");
        EXPECT_EQ(items[1].isEnabled, c.up) << c.header;
        EXPECT_EQ(items[2].isEnabled, c.down) << c.header;
    }
    // Item 1 moves the effect up: invert changes places with the blur and is now at index 2.
    headers[3]->menu().getItems()[1].action();
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Move Effect"});
    EXPECT_EQ(f.clipOf(id).effects[2].type, EffectType::invert);
    // The rows were rebuilt: the menu item ran from a copy that needs no row.
    f.rowsOf<Panel::EffectHeaderRow>()[3]->menu().getItems()[0].action();
    // The blur had become the last effect, so clearing header 3 removed it and left invert at
    // index 2.
    EXPECT_EQ(f.clipOf(id).effects.size(), 3u);
    EXPECT_EQ(f.clipOf(id).effects[2].type, EffectType::invert);
}

TEST(EffectRowsCurves, AddMoveAndCrowdedPoints) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::rgbCurves);
    f.newSteps();
    Panel::CurvesRow* row = onlyRow<Panel::CurvesRow>(f);
    ASSERT_NE(row, nullptr);
    // The graph is a square of side a with its top left corner at (40, 26). Curve y grows upwards
    // while pixels grow downwards, so a click a / 4 below the top means y = 1 - 0.25 = 0.75.
    const float a = row->graphSide();
    // A still click on an end point leaves no step; on an empty spot one point and one step.
    f.click(*row, 40, 26 + a);
    EXPECT_TRUE(f.newSteps().empty());
    f.click(*row, 40 + a / 2, 26 + a / 4);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Edit Curve"});
    auto set = CurveSet::fromData(f.clipOf(id).effects[2].data);
    // The two end points and the new one between them. The size has to be sure before master[1] is
    // read.
    ASSERT_EQ(set.master.size(), 3u);
    EXPECT_NEAR(set.master[1].x, 0.5f, 1e-6);
    EXPECT_NEAR(set.master[1].y, 0.75f, 1e-6);
    // Within 0.01 in x of a point: nothing added.
    f.click(*row, 40 + a / 2 + 1, 26 + a - 10);
    // The press may take hold of the nearby point and so leave a step, which is accepted as long
    // as there are still three points. Asking newSteps also empties the list for the drag that
    // follows.
    EXPECT_TRUE(f.newSteps().empty() || CurveSet::fromData(f.clipOf(id).effects[2].data).master.size() == 3u);
    EXPECT_EQ(CurveSet::fromData(f.clipOf(id).effects[2].data).master.size(), 3u);
    // Dragged out of the graph, the new point goes within the same step.
    f.drag(*row, 40 + a / 2, 40 + a + 80, 26 + a / 4);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Edit Curve"});
    EXPECT_EQ(CurveSet::fromData(f.clipOf(id).effects[2].data).master.size(), 2u);

    // Points at equal x and 0.005 apart from a project: a drag keeps them finite and in order.
    CurveSet crowded = CurveSet::identity();
    crowded.master = {{0, 0}, {0.5f, 0.4f}, {0.5f, 0.6f}, {0.505f, 0.7f}, {1, 1}};
    f.editor->modifyWithoutUndo([id, &crowded](Sequence& s) { s.clip(id)->effects[2].data = crowded.toData(); });
    // 0.6 down the graph is curve y 0.4, so this takes the first of the two points at x 0.5 and
    // pulls it to 0.9, past the neighbours at 0.5 and 0.505.
    f.drag(*row, 40 + 0.5f * a, 40 + 0.9f * a, 26 + 0.6f * a);
    set = CurveSet::fromData(f.clipOf(id).effects[2].data);
    // Written as i + 1 < size because size - 1 would wrap around to a huge number on an empty
    // curve.
    for (std::size_t i = 0; i + 1 < set.master.size(); ++i)
        EXPECT_LE(set.master[i].x, set.master[i + 1].x);
    // Equal x values are allowed above, and a stretch of no width invites a division by zero;
    // sampling in steps of about 0.01 would bring out an infinite or NaN result.
    for (float x = 0; x <= 1; x += 0.01f)
        EXPECT_TRUE(std::isfinite(evalCurve(set.master, x)));
    paintAll(f);
}

// The stored curve data, judged by numpy from where the gestures left the points: clicks on
// master, a drag of a new point, points on the red and blue tabs' curves, one clamped above.
TEST(EffectRowsCurves, ToDataAgainstPython) {
    if (!test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy missing";
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::rgbCurves);
    f.newSteps();
    Panel::CurvesRow* row = onlyRow<Panel::CurvesRow>(f);
    ASSERT_NE(row, nullptr);
    const float a = row->graphSide();
    // Where a gesture left its point, in the row's pixels and before any clamping, so the script
    // has to work out the curve values by itself.
    struct Placed {
        int channel;
        float x, y;
    };
    std::vector<Placed> placed;
    // The tabs lie 50 px apart in the strip above the graph, starting at x 40: channel 3 is
    // pressed at 40 + 150 + 10 = 200.
    auto tab = [&](int channel) { f.click(*row, 40 + 50.0f * float(channel) + 10, 10); };
    auto click = [&](int channel, float x, float y) {
        f.click(*row, x, y);
        placed.push_back({channel, x, y});
    };
    // The odd fractions of a pixel put points between whole pixels, where rounding a position
    // would show up in the stored data.
    click(0, 40 + 0.3f * a + 0.4f, 26 + 0.2f * a);
    click(0, 40 + 0.7f * a, 26 + 0.9f * a - 0.3f);
    // Pressed at x 0.5 and dragged: the point ends where the drag stopped.
    f.press(*row, 40 + 0.5f * a, 26 + 0.5f * a);
    f.moveTo(*row, 40 + 0.52f * a, 26 + 0.4f * a);
    f.moveTo(*row, 40 + 0.55f * a + 0.25f, 26 + 0.35f * a);
    f.release(*row, 40 + 0.55f * a + 0.25f, 26 + 0.35f * a);
    // Just the place of release is recorded, as the two moves on the way must leave no trace in
    // the data.
    placed.push_back({0, 40 + 0.55f * a + 0.25f, 26 + 0.35f * a});
    tab(1);
    click(1, 40 + 0.25f * a, 26 + 0.6f * a);
    tab(3);
    // y 22 is 4 px above the graph's top at 26, so the stored point has to stop at curve y 1 while
    // the script is told of the 22.
    click(3, 40 + 0.8f * a, 22);
    // Three gestures on master and one each on channels 1 and 3. Changing tabs makes no step.
    EXPECT_EQ(f.newSteps(), std::vector<std::string>(5, "Edit Curve"));
    std::string input = fmt::format(R"({{"left": 40, "top": 26, "side": {}, "data": [{}], "placed": [)", a,
                                    fmt::join(f.clipOf(id).effects[2].data, ", "));
    for (std::size_t i = 0; i < placed.size(); ++i)
        input += fmt::format("{}[{}, {}, {}]", i == 0 ? "" : ", ", placed[i].channel, placed[i].x, placed[i].y);
    input += "]}";
    const auto judged = test::runPythonScript("app/inspectors/curve_points.py", {}, input);
    ASSERT_EQ(judged.exitCode, 0) << judged.output;
    // The script does the comparing and answers "ok". A failure prints its input, so the same case
    // can be run by hand.
    EXPECT_EQ(judged.output, "ok\n") << input;
}

// Clicks around the midtones wheel, each one "Color Wheel" step, against numpy's arctan2 and
// hypot: the four directions, between them, on the way and past the rim.
TEST(EffectRowsWheels, HueAndAmountAgainstPython) {
    if (!test::havePythonModules({"numpy"}))
        GTEST_SKIP() << "numpy missing";
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::colorWheels);
    f.newSteps();
    Panel::WheelsRow* row = onlyRow<Panel::WheelsRow>(f);
    ASSERT_NE(row, nullptr);
    // Wheel 1 is the midtones wheel; parameters 3 and 4 of the effect are its hue and amount.
    const auto c = row->centre(1);
    const float radius = row->wheelSide() / 2;
    // Pixels to the right of and below the centre: (0, -30) is straight up, and (40, 40) is about
    // 56.6 px away, past the rim.
    const std::vector<std::pair<float, float>> offsets = {{0, -30},  {30, 0}, {0, 30},  {-30, 0},       {12.5f, -7},
                                                          {-20, 33}, {3, 4},  {40, 40}, {-0.5f, -0.25f}};
    std::string input = fmt::format("{}\n", radius);
    for (const auto& [dx, dy] : offsets)
        input += fmt::format("{} {}\n", dx, dy);
    const auto judged = test::runPythonScript("app/inspectors/wheel_points.py", {}, input);
    ASSERT_EQ(judged.exitCode, 0) << judged.output;
    std::istringstream expected(judged.output);
    for (const auto& [dx, dy] : offsets) {
        f.click(*row, c.x + dx, c.y + dy);
        EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Color Wheel"});
        double hue = 0, amount = 0;
        // The script prints one pair for each offset in the order sent. If its output ran short,
        // the test stops here and does not go on to compare with zeros.
        ASSERT_TRUE(expected >> hue >> amount);
        // Hue runs clockwise from the top, so a click to the right gives 90 and one up and to the
        // left 315.
        EXPECT_NEAR(f.clipOf(id).effects[2].params[3].value, hue, 1e-3) << dx << " " << dy;
        EXPECT_NEAR(f.clipOf(id).effects[2].params[4].value, amount, 1e-3) << dx << " " << dy;
    }
}

TEST(EffectRowsWheels, RimHueAndTinyWheels) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::colorWheels);
    f.newSteps();
    Panel::WheelsRow* row = onlyRow<Panel::WheelsRow>(f);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->wheelSide(), 96.0f);
    const auto c = row->centre(1);
    // From the centre to the right rim: hue 90, amount 100.
    f.drag(*row, c.x, c.x + 47, c.y);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Color Wheel"});
    EXPECT_NEAR(f.clipOf(id).effects[2].params[3].value, 90.0, 1e-9);
    // 47 px reach past the rim at 42, so the amount stops at 100 where plain division would give
    // about 111.9.
    EXPECT_NEAR(f.clipOf(id).effects[2].params[4].value, 100.0, 1e-9);
    // A point up and left: atan2 gives 315 degrees, hypot 20 of a 42 px rim.
    f.click(*row, c.x - 20 / std::sqrt(2.0f), c.y - 20 / std::sqrt(2.0f));
    f.newSteps();
    // 20 / sqrt(2) is about 14.1 px both left and up, which makes the distance from the centre 20
    // again.
    EXPECT_NEAR(f.clipOf(id).effects[2].params[3].value, 315.0, 1e-3);
    EXPECT_NEAR(f.clipOf(id).effects[2].params[4].value, 20.0 / 42.0 * 100.0, 1e-3);

    // At 108 px and less there is no lane and no room for a puck: presses do nothing.
    for (int width : {108, 60, 1}) {
        PanelFixture g(width, 300);
        g.panel->viewport().setScrollBarsShown(false, false);
        const auto clip = g.addClip(ClipKind::video, 0, 50);
        g.editor->addEffect(clip, EffectType::colorWheels);
        g.newSteps();
        Panel::WheelsRow* small = onlyRow<Panel::WheelsRow>(g);
        ASSERT_NE(small, nullptr);
        // The row is still there at these widths; it just reports that it cannot be used.
        EXPECT_FALSE(small->usable()) << width;
        g.click(*small, 14, 30);
        EXPECT_TRUE(g.newSteps().empty()) << width;
        // A wheel without a radius would turn a press into a division by zero or less, so the
        // stored values are checked as well as the missing step.
        for (const Param& p : g.clipOf(clip).effects[2].params)
            EXPECT_TRUE(std::isfinite(p.value));
        paintAll(g);
    }
}

TEST(EffectRowsChoices, ProjectNumbersOutOfRange) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::flip);
    f.editor->addEffect(id, EffectType::tint);
    f.newSteps();
    std::vector<Panel::ChoiceParamRow*> rows;  // Direction, Map Black To, Map White To
    // Effects 0 and 1 are Motion and Opacity; the flip is 2 and the tint 3, so choice rows of the
    // first two would be left out.
    for (auto* r : f.rowsOf<Panel::ChoiceParamRow>())
        if (r->effectIndex >= 2)
            rows.push_back(r);
    ASSERT_EQ(rows.size(), 3u);
    // selected is an item id of the box, one more than the stored value: 1 shows item 2, and id 0
    // means that no item is selected.
    struct Case {
        double value;
        int selected;
        std::uint32_t colour;
    };
    // -0.4 comes down to 0 and so shows the first item, but no colour is lost by it either.
    // 4294967295 is 0xffffffff, the largest 32-bit colour, so it is a valid colour and no valid
    // choice. NaN and 1e300 fit no integer, and C++ leaves such a conversion undefined, so they
    // must be sorted out before it.
    for (const Case c :
         {Case{1, 2, 1}, {-1, 0, 0}, {1e300, 0, 0}, {NAN, 0, 0}, {-0.4, 1, 0}, {4294967295.0, 0, 0xffffffff}}) {
        f.editor->modifyWithoutUndo([id, c](Sequence& s) {
            s.clip(id)->effects[2].params[0].value = c.value;
            s.clip(id)->effects[3].params[0].value = c.value;
        });
        EXPECT_EQ(rows[0]->choiceBox.getSelectedId(), c.selected) << c.value;
        EXPECT_EQ(rows[1]->colourButton.colour, c.colour) << c.value;
        paintAll(f);
    }
    // Picking an item is one step that drops keys; the same value again makes none.
    rows[0]->set(2);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Change Direction"});
    rows[0]->set(2);
    EXPECT_TRUE(f.newSteps().empty());
    rows[1]->colourButton.onChange(0xff336699);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Change Map Black To"});
    // A double holds 32-bit integers exactly, so the colour can be compared without a tolerance.
    EXPECT_EQ(f.clipOf(id).effects[3].params[0].value, double(0xff336699));
}

TEST(EffectRowsValues, TypedTextAppliesOnlyNumbers) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    Panel::ParamRow* row = opacityRow(f);
    ASSERT_NE(row, nullptr);
    struct Case {
        std::string text;
        double stored;
        std::size_t steps;
    };
    // The cases build on each other, as each starts from the value the one before it left. "0x10"
    // is read up to the x and gives 0, "250" is then held to the maximum of 100, which is a change
    // again, and the text after 42.5 is ignored. Texts that give no finite number leave the value
    // alone and make no step.
    for (const Case& c : {Case{"nan", 100, 0},
                          {"inf", 100, 0},
                          {std::string(10000, 'x'), 100, 0},
                          {"0x10", 0, 1},
                          {"250", 100, 1},
                          {"42.5 %", 42.5, 1}}) {
        row->valueField.startEditing();
        // The text editor exists while the field is being edited, so it is fetched anew in each
        // case.
        ASSERT_NE(row->valueField.getEditor(), nullptr);
        row->valueField.getEditor()->setText(c.text);
        row->valueField.commitEditing();
        EXPECT_EQ(f.newSteps().size(), c.steps) << c.text.substr(0, 8);
        EXPECT_EQ(f.clipOf(id).effects[1].params[0].value, c.stored) << c.text.substr(0, 8);
    }
}

TEST(EffectRowsLut, LoaderErrorsInRedWhileThePathStays) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::lut);
    f.newSteps();
    Panel::LutRow* row = onlyRow<Panel::LutRow>(f);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->statusText().first.toStdString(), "LUT: (none)");
    const test::TempDir dir;
    // A size of 2 calls for 2 * 2 * 2 = 8 rows of three numbers; this file breaks off in its
    // second row.
    test::writeFile(dir / "cut.cube", "LUT_3D_SIZE 2\n0 0 0\n1 1");
    // 100000 cubed is 10 to the power of 15 rows, far more than could be held in memory.
    test::writeFile(dir / "huge.cube", "LUT_3D_SIZE 100000\n");
    test::writeFile(dir / "nan.cube", "LUT_3D_SIZE 2\n" + std::string("nan nan nan\n") + std::string(7 * 6, ' '));
    // Besides the three files, a "builtin:" reference that climbs out of its folder and a file
    // that does not exist must end in an error as well.
    for (const std::string& path :
         {(dir / "cut.cube").string(), (dir / "huge.cube").string(), (dir / "nan.cube").string(),
          std::string("builtin:../../etc/passwd"), (dir / "missing.cube").string()}) {
        row->setPath(path);
        // The path is stored even though loading fails, so each one is a step and the project
        // keeps the reference.
        EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Set LUT"});
        const auto [text, failed] = row->statusText();
        EXPECT_TRUE(failed) << path;
        EXPECT_EQ(text.toStdString().rfind("LUT: ", 0), 0u);
        // The status has the form "LUT: ", then two spaces and a dash before the reason.
        EXPECT_NE(text.toStdString().find("  - "), std::string::npos) << text.toStdString();
        EXPECT_EQ(f.clipOf(id).effects[2].text.toStdString(), path);
        paintAll(f);
    }
    EXPECT_EQ(row->statusText().first.toStdString().find("root:"), std::string::npos);
    row->none();
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Remove LUT"});
    EXPECT_TRUE(f.clipOf(id).effects[2].text.isEmpty());
}

// "Browse..." through a fake zenity first on PATH: the "*.cube" filter, one "Set LUT" step
// for a chosen file and none when the panel is cancelled.
TEST(EffectRowsLut, BrowseThroughTheFilePanel) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 0, 50);
    f.editor->addEffect(id, EffectType::lut);
    f.newSteps();
    Panel::LutRow* row = onlyRow<Panel::LutRow>(f);
    ASSERT_NE(row, nullptr);
    const test::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    // The copy needs the bare name, since the file panel is found by looking up "zenity" on PATH.
    std::filesystem::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), dir / "bin" / "zenity");
    test::EnvironmentScope env;
    // The old PATH stays behind the fake's folder, because the fake is a Python script and its
    // interpreter still has to be found.
    env.set("PATH", (dir / "bin").string() + ":" + std::getenv("PATH"));
    env.set("FAKE_ZENITY_LOG", (dir / "argv").string());
    env.set("FAKE_ZENITY_OUT", "/looks/Film 1.cube\n");
    // Returns after the panel has closed, so the step can be checked on the next line without
    // pumping messages.
    row->browse();
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Set LUT"});
    // The fake's answer ends in a line break, as zenity's does; the stored path comes without it,
    // and the space in the name is kept.
    EXPECT_EQ(f.clipOf(id).effects[2].text.toStdString(), "/looks/Film 1.cube");
    std::ifstream log(dir / "argv", std::ios::binary);
    const std::string argv((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(argv.find("*.cube"), std::string::npos) << argv;
    EXPECT_NE(argv.find("--title=Choose LUT"), std::string::npos) << argv;
    // No output and exit code 1 are what zenity gives on Cancel. The path chosen before has to
    // stay.
    env.set("FAKE_ZENITY_OUT", "");
    env.set("FAKE_ZENITY_EXIT", "1");
    row->browse();
    EXPECT_TRUE(f.newSteps().empty());
    EXPECT_EQ(f.clipOf(id).effects[2].text.toStdString(), "/looks/Film 1.cube");
}

}  // namespace
}  // namespace ardel
