// The effect controls panel, headless: its geometry and lane mapping, which rows a selection
// builds, refreshes against rebuilds, and the rows' drags and clicks as named Editor steps that
// undo restores, with the project data that used to break them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/inspectors/internal/EffectControlRows.h"
#include "app/model/values/EffectDefs.h"
#include "tests/app/inspectors/InspectorTestSupport.h"

namespace ardel {
namespace {

using Panel = EffectControlsPanel;
using test::inspectors::PanelFixture;

TEST(EffectControlsGeometry, SplitAndLaneMapping) {
    PanelFixture f(1000, 600);
    // Scroll bars would take width from the viewport; without them the visible width is the
    // panel's full 1000 px, on which the pixel figures below rest.
    f.panel->viewport().setScrollBarsShown(false, false);
    const int w = f.panel->visibleWidth();
    ASSERT_EQ(w, 1000);
    // The ratio is held between 0.24 and 0.88, so on 1000 px a wish for 0.1 gives 240 and one for
    // 0.95 gives 880, while 0.58 passes through as 580.
    for (const auto& [ratio, split] : {std::pair{0.58f, 580}, {0.1f, 240}, {0.95f, 880}}) {
        f.panel->setSplitRatio(0.58f);
        // splitX rounds the stored ratio; set it unclamped through the limits.
        f.panel->setSplitRatio(ratio);
        EXPECT_EQ(f.panel->splitX(), split) << ratio;
    }
    f.panel->setSplitRatio(0.1f);
    EXPECT_FLOAT_EQ(f.panel->splitRatio(), 0.24f);
    f.panel->setSplitRatio(0.95f);
    EXPECT_FLOAT_EQ(f.panel->splitRatio(), 0.88f);
    f.panel->setSplitRatio(0.58f);

    // keyX and relAtX for clips of 0, 1 and 100 frames: lane 580 .. 1000, span 588 .. 992.
    struct Case {
        std::int64_t length, frame;
        float x;
        // The frame relAtX should give for x. It differs from frame just for the 0-frame clip,
        // where there is no frame but 0 to go back to.
        std::int64_t back;
    };
    // The span is 404 px. Over 100 frames that is 4.04 px a frame: frame 50 lies at 588 + 202 =
    // 790 and frame -10 at 588 - 40.4, left of the span and not clamped. A 0-frame clip is spread
    // as if it had 1 frame, so nothing is divided by zero and frame 3 lands at 588 + 3 * 404.
    for (const Case c : {Case{0, 0, 588.0f, 0},
                         {0, 3, 588.0f + 3 * 404.0f, 0},
                         {1, 1, 992.0f, 1},
                         {100, 50, 790.0f, 50},
                         {100, 100, 992.0f, 100},
                         {100, -10, 588.0f - 40.4f, -10}}) {
        PanelFixture g(1000, 600);
        g.panel->viewport().setScrollBarsShown(false, false);
        // The clip starts at 10, yet the positions count from its own start: a mapping that took
        // sequence frames would miss these figures.
        g.addClip(ClipKind::video, 10, c.length);
        EXPECT_NEAR(g.panel->keyX(c.frame), c.x, 1e-3) << c.length << " " << c.frame;
        EXPECT_EQ(g.panel->relAtX(c.x), c.back) << c.length << " " << c.frame;
    }
}

TEST(EffectControlsGeometry, NoLaneAt520) {
    PanelFixture f(520, 400);
    f.panel->viewport().setScrollBarsShown(false, false);
    f.addClip(ClipKind::video, 0, 100);
    // Without a lane the split sits at the right edge. keyX then gives that edge and relAtX gives
    // 0, so callers get usable numbers instead of a division by an empty span.
    EXPECT_EQ(f.panel->splitX(), 520);
    EXPECT_EQ(f.panel->keyX(50), 520.0f);
    EXPECT_EQ(f.panel->relAtX(400), 0);
}

// Turns the rows into short texts that a test can compare as a list. The casts are tried in order
// and the first that fits names the row; a type without a case here reads "other". A header's name
// is looked up in the shown clip's effects, so the rows must still match that clip when this is
// called.
std::vector<std::string> rowKinds(PanelFixture& f) {
    std::vector<std::string> kinds;
    for (const auto& r : f.panel->rows()) {
        if (auto* s = dynamic_cast<Panel::SectionRow*>(r.get()))
            kinds.push_back("section " + s->label.toStdString());
        else if (auto* h = dynamic_cast<Panel::EffectHeaderRow*>(r.get()))
            kinds.push_back(
                "header " +
                std::string(effectDef(f.clipOf(f.panel->shownClip()).effects[std::size_t(h->effectIndex)].type).name));
        else if (dynamic_cast<Panel::ParamRow*>(r.get()))
            kinds.push_back("param");
        else if (dynamic_cast<Panel::ChoiceParamRow*>(r.get()))
            kinds.push_back("choice");
        else if (dynamic_cast<Panel::AnimationRow*>(r.get()))
            kinds.push_back("animation");
        else if (dynamic_cast<Panel::TextRow*>(r.get()))
            kinds.push_back("text");
        else if (dynamic_cast<Panel::TransitionRow*>(r.get()))
            kinds.push_back("transition");
        else if (auto* m = dynamic_cast<Panel::MaskToolsRow*>(r.get()))
            kinds.push_back("mask tools " + std::to_string(m->target));
        else if (auto* i = dynamic_cast<Panel::InfoRow*>(r.get()))
            kinds.push_back("info " + i->text.toStdString());
        else
            kinds.push_back("other");
    }
    return kinds;
}

TEST(EffectControlsRebuild, RowsPerSelection) {
    PanelFixture f;
    EXPECT_TRUE(f.panel->rows().empty());
    EXPECT_EQ(f.panel->makeStructureKey(), "none");

    const auto id = f.addClip(ClipKind::audio, 0, 30);
    auto kinds = rowKinds(f);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], "section Audio");
    EXPECT_EQ(kinds[1], "header Volume");
    EXPECT_EQ(f.panel->makeStructureKey(), fmt::format("{}:1:2,", id));

    // Both track lists are emptied, so the colour clip added next stands alone and its rows are
    // not mixed up with the audio clip's.
    f.editor->modifyWithoutUndo([](Sequence& s) {
        s.video.clear();
        s.audio.clear();
    });
    const auto colour = f.addClip(ClipKind::colour, 0, 30);
    kinds = rowKinds(f);
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds[0], "section Video");
    EXPECT_EQ(kinds[1], "animation");
    EXPECT_EQ(kinds[2], "info   Color: click to pick");
    EXPECT_EQ(kinds[3], "header Motion");
    const auto motionParams = effectDef(EffectType::motion).params.size();
    // Indices 0 to 3 end with Motion's header, and each Motion parameter has one row, so Opacity's
    // header comes at 4 plus their count.
    const auto opacityAt = 4 + motionParams;
    ASSERT_GT(kinds.size(), opacityAt + 1);
    EXPECT_EQ(kinds[opacityAt], "header Opacity");
    // Opacity's mask tools carry target -1, while those of an added effect carry that effect's
    // index, as the blur's 2 below.
    EXPECT_EQ(kinds[opacityAt + 1], "mask tools -1");

    // A value edit refreshes the same rows; an effect added rebuilds them.
    const auto* first = f.panel->rows()[0].get();
    f.editor->edit("x", [colour](Sequence& s) { s.clip(colour)->effects[1].params[0].value = 50; });
    // Comparing addresses shows that the row object itself survived; equal texts would also fit a
    // rebuilt list.
    EXPECT_EQ(f.panel->rows()[0].get(), first);
    f.editor->addEffect(colour, EffectType::gaussianBlur);
    EXPECT_NE(f.panel->makeStructureKey().find(",4,"), std::string::npos);
    kinds = rowKinds(f);
    const auto blur = std::find(kinds.begin(), kinds.end(), "header Gaussian Blur");
    ASSERT_NE(blur, kinds.end());
    // The blur comes after Motion and Opacity in the clip's effects, hence index 2.
    EXPECT_EQ(*(blur + 1), "mask tools 2");
}

TEST(EffectControlsRebuild, TextClipAndLoneTransition) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::text, 0, 60);
    auto kinds = rowKinds(f);
    ASSERT_GE(kinds.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 5),
              (std::vector<std::string>{"section Video", "section   Text", "text", "animation", "header Motion"}));
    // No source length: no speed row; with one, the speed row closes the list.
    EXPECT_EQ(kinds.back().rfind("info Speed", 0), std::string::npos);
    f.editor->edit("speed", [id](Sequence& s) {
        s.clip(id)->srcLen = 4.0;
        s.clip(id)->speed = 1.5;
    });
    // Rebuilt by hand, so the check does not rest on the edit alone bringing up the new row. A
    // speed of 1.5 reads as 150%.
    f.panel->rebuild();
    EXPECT_EQ(rowKinds(f).back(), "info Speed: 150%   (Clip > Speed/Duration, Ctrl+R)");

    f.editor->modifyWithoutUndo([id](Sequence& s) { s.clip(id)->tin = {TransitionType(1), 15}; });
    // With the clip deselected the transition is the sole selection. The list shrinks to its one
    // row, though shownClip still names the clip that owns it.
    f.editor->clearSelection();
    f.editor->selectTransition(Editor::TransitionSel{id, edit::Edge::start});
    f.panel->rebuild();
    EXPECT_EQ(rowKinds(f), std::vector<std::string>{"transition"});
    EXPECT_EQ(f.panel->shownClip(), id);
    // A transition's key starts with "trans:" where a clip's starts with its id, so going from one
    // to the other always changes the key.
    EXPECT_EQ(f.panel->makeStructureKey(), fmt::format("trans:{}:0:false", id));
}

TEST(EffectControlsSteps, SliderDragIsOneNamedStepAndUndoRestores) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::text, 0, 100);
    // A full copy, because undo is judged on the whole sequence and not just on the dragged value.
    const Sequence before = f.editor->sequence;
    Panel::ParamRow* scale = nullptr;
    for (auto* r : f.rowsOf<Panel::ParamRow>())
        if (f.clipOf(id).effects[std::size_t(r->effectIndex)].type == EffectType::motion && r->paramIndex == 2)
            scale = r;
    ASSERT_NE(scale, nullptr);
    // Scale 100 on 0 .. 200: the knob sits mid-track; a press within 6 px changes nothing.
    const float knob = scale->sliderX(100.0);
    // 28 is the height of the slider within the row. The press is 4 px off the knob, inside the 6
    // px in which it takes hold without moving.
    f.click(*scale, knob + 4, 28);
    EXPECT_TRUE(f.newSteps().empty());
    f.drag(*scale, knob, knob + 30, 28);
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Change Scale"});
    // The range of 200 is spread over the track's width. On a track 300 px wide, say, 30 px would
    // add 20 and give 120. The written value is rounded, hence the tolerance of 1.
    const double expected = std::round(100.0 + 30.0 * 200.0 / scale->trackWidth());
    EXPECT_NEAR(f.clipOf(id).effects[0].params[2].value, expected, 1.0);
    f.editor->undo();
    EXPECT_TRUE(f.editor->sequence == before);
}

}  // namespace
}  // namespace ardel
