// The clip property rows, headless: the title text as one step per change with the clip named
// after its first line, typed and clamped numbers, toggles, shapes, presets and the
// transition's alignment and duration.
#include <gtest/gtest.h>

#include "app/inspectors/internal/EffectControlRows.h"
#include "tests/app/inspectors/InspectorTestSupport.h"

namespace ardel {
namespace {

using Panel = EffectControlsPanel;
using test::inspectors::PanelFixture;

// Gives null for two or more rows as well as for none, so a caller's ASSERT_NE also catches a row
// built twice.
template <typename T>
T* onlyRow(PanelFixture& f) {
    const auto rows = f.rowsOf<T>();
    return rows.size() == 1 ? rows[0] : nullptr;
}

// Goes through the field's own text editor, so the parsing and clamping done on commit are tested
// too. An ASSERT here leaves only this helper: the failure is recorded, but the calling test runs
// on.
void typeInto(ValueField& field, const std::string& text) {
    field.startEditing();
    ASSERT_NE(field.getEditor(), nullptr);
    field.getEditor()->setText(text);
    field.commitEditing();
}

TEST(PropertyRowsText, EditsAreNamedStepsAndUndoRestores) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::text, 0, 60);
    // A full copy, taken before any edit, to compare with after the undos.
    const Sequence before = f.editor->sequence;
    Panel::TextRow* row = onlyRow<Panel::TextRow>(f);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->rowHeight(), 236);
    row->textBox.setText("Hello\nWorld");
    EXPECT_EQ(f.newSteps(), std::vector<std::string>{"Edit Text"});
    EXPECT_EQ(f.clipOf(id).name.toStdString(), "Hello");
    typeInto(*row->shadowBlur, "12");
    // Out of range: 500 is stored as 100, and as that differs from the 12 before it, it still
    // counts as a second step.
    typeInto(*row->shadowBlur, "500");
    EXPECT_EQ(f.clipOf(id).text.shadowBlur, 100.0);
    row->right->onClick();
    row->left->onClick();
    // Only the steps since the last newSteps() call are listed, so "Edit Text" is not repeated
    // here.
    EXPECT_EQ(f.newSteps(), (std::vector<std::string>{"Shadow Blur", "Shadow Blur", "Align Right", "Align Left"}));
    EXPECT_EQ(f.clipOf(id).text.align, 0);
    EXPECT_TRUE(row->left->active && !row->centre->active && !row->right->active);
    // A font this machine lacks shows "(Default)" and stays stored.
    f.editor->modifyWithoutUndo([id](Sequence& s) { s.clip(id)->text.font = "No Such Family 123"; });
    EXPECT_EQ(row->fontBox.getSelectedId(), 1);
    EXPECT_EQ(f.clipOf(id).text.font.toStdString(), "No Such Family 123");
    // Five undos for five steps: one text edit, two blurs and two alignments. The font set through
    // modifyWithoutUndo adds none.
    for (int i = 0; i < 5; ++i)
        f.editor->undo();
    EXPECT_EQ(f.clipOf(id).text, before.clip(id)->text);
}

TEST(PropertyRowsShape, SameTypeMakesNoStep) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::shape, 0, 60);
    Panel::ShapeRow* row = onlyRow<Panel::ShapeRow>(f);
    ASSERT_NE(row, nullptr);
    // Item ids are the type's number plus one, so this picks the type the clip already has.
    row->typeBox.setSelectedId(int(f.clipOf(id).shape.type) + 1, morvel::notifyNow);
    EXPECT_TRUE(f.newSteps().empty());
    // Id 3 is type number 2, the ellipse. The width typed next, 0, is raised to the minimum of 1.
    row->typeBox.setSelectedId(3, morvel::notifyNow);
    typeInto(*row->width, "0");
    EXPECT_EQ(f.newSteps(), (std::vector<std::string>{"Shape Type", "Shape Width"}));
    EXPECT_EQ(f.clipOf(id).shape.type, ShapeType::ellipse);
    EXPECT_EQ(f.clipOf(id).shape.w, 1.0);
}

TEST(PropertyRowsAnimation, PresetTwiceIsTwoSteps) {
    PanelFixture f;
    f.addClip(ClipKind::text, 0, 90);
    Panel::AnimationRow* row = onlyRow<Panel::AnimationRow>(f);
    ASSERT_NE(row, nullptr);
    row->presetBox.setSelectedId(1, morvel::notifyNow);
    // Looked up again, since applying a preset may replace the rows and leave the old pointer
    // dangling.
    row = onlyRow<Panel::AnimationRow>(f);
    ASSERT_NE(row, nullptr);
    row->presetBox.setSelectedId(1, morvel::notifyNow);
    EXPECT_EQ(f.newSteps(), (std::vector<std::string>{"Fade In", "Fade In"}));
    // The box falls back to no selection after each choice: a preset is an action here, not a
    // state, which lets the same one be picked twice running.
    EXPECT_EQ(onlyRow<Panel::AnimationRow>(f)->presetBox.getSelectedId(), 0);
}

TEST(PropertyRowsTransition, AlignmentAndDuration) {
    struct Case {
        std::int64_t previousEnd;  // 0: no clip before
        edit::Edge edge;
        const char* alignment;
    };
    // The clip under test covers frames 30 to 120. A neighbour ending at 30 touches its start, so
    // the transition is centred; one ending at 20 leaves a 10 frame gap and counts like no
    // neighbour. Nothing follows the clip, so its end transition stops at the cut.
    for (const Case c : {Case{30, edit::Edge::start, "Center at Cut"},
                         {20, edit::Edge::start, "Start at Cut"},
                         {0, edit::Edge::start, "Start at Cut"},
                         {30, edit::Edge::end, "End at Cut"}}) {
        PanelFixture f;
        if (c.previousEnd > 0)
            f.addClip(ClipKind::video, 0, c.previousEnd);
        const auto id = f.addClip(ClipKind::video, 30, 90);
        f.editor->modifyWithoutUndo([id](Sequence& s) {
            // Ordered by start, so that neighbours in the list are neighbours in time.
            std::sort(s.video[0].clips.begin(), s.video[0].clips.end(),
                      [](const Clip& a, const Clip& b) { return a.start < b.start; });
            s.clip(id)->tin = {TransitionType::crossDissolve, 45};
            // Two transitions of 45 frames exactly fill the 90 frame clip.
            s.clip(id)->tout = {TransitionType::crossDissolve, 45};
        });
        f.editor->clearSelection();
        f.editor->selectTransition(Editor::TransitionSel{id, c.edge});
        f.panel->rebuild();
        Panel::TransitionRow* row = onlyRow<Panel::TransitionRow>(f);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->alignment(), c.alignment);
        EXPECT_EQ(row->durationField.value, 45.0);
        EXPECT_EQ(row->typeBox.getSelectedId(), 1);
    }
}

TEST(PropertyRowsTransition, DurationAndRemovalAreSteps) {
    PanelFixture f;
    const auto id = f.addClip(ClipKind::video, 30, 90);
    f.editor->modifyWithoutUndo([id](Sequence& s) { s.clip(id)->tin = {TransitionType::crossDissolve, 45}; });
    f.editor->clearSelection();
    f.editor->selectTransition(Editor::TransitionSel{id, edit::Edge::start});
    f.panel->rebuild();
    // Drops the steps made by the setup, so the count at the end covers the duration and the
    // removal alone.
    f.newSteps();
    Panel::TransitionRow* row = onlyRow<Panel::TransitionRow>(f);
    ASSERT_NE(row, nullptr);
    typeInto(row->durationField, "20.6");
    // 20.6 is rounded to the nearest frame, not cut to 20.
    EXPECT_EQ(f.clipOf(id).tin.dur, 21);
    EXPECT_EQ(row->durationField.value, 21.0);
    row->removeButton.onClick();
    // Runs the queued messages before the rows are checked; the row pointer is not used after
    // this.
    guitest::drainMessages();
    EXPECT_FALSE(f.clipOf(id).tin.exists());
    EXPECT_EQ(f.newSteps().size(), 2u);
    // No clip is selected either, so without the transition the panel has nothing to show.
    EXPECT_TRUE(f.panel->rows().empty());
}

}  // namespace
}  // namespace ardel
