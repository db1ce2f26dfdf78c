// The effect controls panel on a real X server through the UI test host: Scale's value field
// dragged by xdotool is one "Change Scale" step that the saved project holds (read by Python)
// and undo takes back; an effect switched off in its header and a keyframe dragged along the
// lane are the two named steps; the splitter dragged moves the lane without a step; the
// server's picture of the panel is the software frame; after a grading drag that rebuilt the
// panel while it ran, every field shows the model's value and a drag on Scale starts from it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/inspectors/VovaravPanel.h"
#include "app/inspectors/internal/EffectControlRows.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using Panel = EffectControlsPanel;
using test::ui::UiTest;

Panel::ParamRow* paramRow(Panel& panel, int effect, int param) {
    for (const auto& r : panel.rows())
        if (auto* p = dynamic_cast<Panel::ParamRow*>(r.get());
            p != nullptr && p->effectIndex == effect && p->paramIndex == param)
            return p;
    return nullptr;
}

// The first clip's Motion Scale as the saved project holds it, read by Python.
std::string savedScale(const std::string& json, std::int32_t clipId) {
    const char* script =
        "import json,sys\n"
        "p=json.load(sys.stdin)\n"
        "c=[c for s in [p['sequence']]+p['sequences'] for t in s['video'] for c in t['clips'] if "
        "c['id']==int(sys.argv[1])][0]\n"
        "print([e for e in c['effects'] if e['type']=='Motion'][0]['params'][2]['v'])\n";
    return test::run({"python3", "-c", script, std::to_string(clipId)}, json).output;
}

const Clip* firstClip(Editor& editor) {
    return editor.sequence.video.empty() || editor.sequence.video[0].clips.empty() ? nullptr
                                                                                   : &editor.sequence.video[0].clips[0];
}

TEST_F(UiTest, ScaleDraggedThirtyPixelsIsOneStepInTheSavedProject) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const Clip* clip = firstClip(*editor);
    ASSERT_NE(clip, nullptr);
    const std::int32_t id = clip->id;
    editor->select({id}, false);
    const std::string saved = host->projectJson();
    std::vector<std::string> expected = host->historyNames();

    Panel panel(*editor);
    panel.setSize(900, 700);
    host->show(panel);
    Panel::ParamRow* scale = paramRow(panel, 0, 2);
    ASSERT_NE(scale, nullptr);
    const double before = editor->sequence.clip(id)->effects[0].params[2].value;
    ASSERT_TRUE(host->drag(scale->valueField, {10, 10}, {40, 10}));
    expected.push_back("Change Scale");
    EXPECT_EQ(host->historyNames(), expected);
    const double after = editor->sequence.clip(id)->effects[0].params[2].value;
    EXPECT_NE(after, before);
    EXPECT_DOUBLE_EQ(std::atof(savedScale(host->projectJson(), id).c_str()), after);
    editor->undo();
    EXPECT_EQ(host->projectJson(), saved);
}

TEST_F(UiTest, EffectSwitchedOffAndKeyDraggedAreTwoStepsAndThePictureIsTheSoftwareFrame) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const Clip* clip = firstClip(*editor);
    ASSERT_NE(clip, nullptr);
    const std::int32_t id = clip->id;
    editor->modifyWithoutUndo([id](Sequence& s) { s.clip(id)->effects[1].params[0].keys = {{5, 30.0}, {20, 90.0}}; });
    editor->select({id}, false);
    std::vector<std::string> expected = host->historyNames();

    Panel panel(*editor);
    panel.setSize(900, 760);
    host->show(panel);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
    Panel::EffectHeaderRow* opacity = nullptr;
    for (const auto& r : panel.rows())
        if (auto* h = dynamic_cast<Panel::EffectHeaderRow*>(r.get()); h != nullptr && h->effectIndex == 1)
            opacity = h;
    ASSERT_NE(opacity, nullptr);
    ASSERT_TRUE(host->click(*opacity, {30, 12}));
    ASSERT_TRUE(host->pumpUntil([&] { return !editor->sequence.clip(id)->effects[1].on; }));

    Panel::ParamRow* row = paramRow(panel, 1, 0);
    ASSERT_NE(row, nullptr);
    const int from = int(panel.keyX(20)), to = int(panel.keyX(35));
    ASSERT_TRUE(host->drag(*row, {from, 19}, {to, 19}));
    const auto& keys = editor->sequence.clip(id)->effects[1].params[0].keys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].frame, panel.relAtX(float(to)));
    expected.push_back("Toggle Effect");
    expected.push_back("Move Keyframe");
    EXPECT_EQ(host->historyNames(), expected);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

// The splitter dragged by xdotool moves the lane by the distance dragged, takes no step, and
// the server's picture of the panel laid out anew is the software frame.
TEST_F(UiTest, TheSplitterDraggedByXdotoolMovesTheLaneWithoutAStep) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const Clip* clip = firstClip(*editor);
    ASSERT_NE(clip, nullptr);
    editor->select({clip->id}, false);
    const std::vector<std::string> expected = host->historyNames();

    Panel panel(*editor);
    panel.setSize(900, 700);
    host->show(panel);
    const int split = panel.splitX();
    ASSERT_LT(split, panel.visibleWidth());
    // The splitter is the panel's one child besides the viewport, 6 px wide across the split.
    morvel::Component* splitter = nullptr;
    for (morvel::Component* child : panel.getChildren())
        if (child != &panel.viewport())
            splitter = child;
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->getX(), split - 3);
    // The splitter follows the mouse, so the moves are points of the panel, each seen first.
    ASSERT_TRUE(host->mouseMove(*splitter, {3, 300}));
    ASSERT_TRUE(host->pumpUntil([&] { return splitter->isMouseOver(); }));
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"mousedown", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return splitter->isMouseButtonDown(); }));
    for (int moved = 10; moved <= 60; moved += 10) {
        ASSERT_TRUE(host->mouseMove(panel, {split + moved, 300}));
        ASSERT_TRUE(host->pumpUntil([&] { return panel.splitX() == split + moved; })) << moved;
    }
    ASSERT_TRUE(test::ui::UiTestHost::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(host->pumpUntil([&] { return !splitter->isMouseButtonDown(); }));
    EXPECT_EQ(panel.splitX(), split + 60);
    Panel::ParamRow* scale = paramRow(panel, 0, 2);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->resetButton.getX(), split + 60 - 24);
    EXPECT_EQ(host->historyNames(), expected);
    EXPECT_EQ(host->comparePictureWithSoftwareFrame(), "0");
}

// The grading panel beside the effect controls, as the Color workspace shows them.
struct GradingBeside : morvel::Component {
    explicit GradingBeside(Editor& editor) : grading(editor), controls(editor) {
        addAndMakeVisible(grading);
        addAndMakeVisible(controls);
        setSize(1200, 700);
    }
    void resized() override {
        grading.setBounds(0, 0, 300, getHeight());
        controls.setBounds(300, 0, getWidth() - 300, getHeight());
    }
    VovaravPanel grading;
    Panel controls;
};

// The first grading drag adds the grading effect, so the effect controls are rebuilt while the
// gesture runs: every rebuilt field shows the model's value once the drag ends, and an 8 px drag
// on Scale starts from 130 %, not from the 0 of a field never filled.
TEST_F(UiTest, AfterAGradingDragTheFieldsShowTheModelAndScaleDragsFromIt) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    const Clip* clip = firstClip(*editor);
    ASSERT_NE(clip, nullptr);
    const std::int32_t id = clip->id;
    editor->modifyWithoutUndo([id](Sequence& s) {
        s.clip(id)->effects[0].params[2].value = 130.0;
        s.clip(id)->effects[0].params[3].value = 25.0;
    });
    editor->select({id}, false);
    GradingBeside both(*editor);
    host->show(both, {0, 0});
    morvel::Component* exposure = both.grading.rowByLabel("Exposure");
    ASSERT_NE(exposure, nullptr);
    ASSERT_TRUE(host->drag(*exposure, {167, 12}, {192, 12}));
    ASSERT_EQ(host->historyNames().back(), "Vovarav: Exposure");

    int fields = 0;
    for (const auto& r : both.controls.rows())
        if (auto* row = dynamic_cast<Panel::ParamRow*>(r.get())) {
            const Param& p = editor->sequence.clip(id)
                                 ->effects.at(std::size_t(row->effectIndex))
                                 .params.at(std::size_t(row->paramIndex));
            EXPECT_EQ(row->valueField.value, p.at(both.controls.relPlayhead()))
                << row->effectIndex << "/" << row->paramIndex;
            ++fields;
        }
    EXPECT_GT(fields, 10);
    Panel::ParamRow* scale = paramRow(both.controls, 0, 2);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->valueField.text(), morvel::String("130.0%"));
    ASSERT_TRUE(host->drag(scale->valueField, {10, 10}, {18, 10}));
    EXPECT_EQ(host->historyNames().back(), "Change Scale");
    const Param& stored = editor->sequence.clip(id)->effects[0].params[2];
    EXPECT_TRUE(stored.keys.empty());
    EXPECT_DOUBLE_EQ(stored.value, 134.0);
    EXPECT_DOUBLE_EQ(std::atof(savedScale(host->projectJson(), id).c_str()), 134.0);
}

}  // namespace
}  // namespace ardel
