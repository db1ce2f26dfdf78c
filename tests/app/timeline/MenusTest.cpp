// The range, clip and empty-area menus: each dumped in the states that change it and compared
// with its table, and every item chosen through its action: the step it names, undone to the
// project as it was.
#include "tests/app/timeline/TimelineTestSupport.h"
#include "tests/app/ui/CommandRecorder.h"

namespace ardel::test::timeline {
namespace {

// smallProject at zoom 4, 1000 x 500: V3 84..129, V2 130..175, V1 176..221, A1 228..273.
constexpr float kV1 = 199, kV3 = 107;

class Menus : public PanelTest {
protected:
    Sequence start() const override { return editor::smallProject(1); }
    std::string clipMenuText(std::int32_t id) {
        const auto m = panel->clipMenu(id);
        return m ? menuText(*m) : std::string("(none)");
    }
};

TEST_F(Menus, RangeMenuInItsStates) {
    EXPECT_EQ(menuText(panel->rangeMenu()),
              "Lift (;) [off]\nExtract (') [off]\nCopy Range [off]\nCut Range [off]\n-\nRender Entire Sequence\n"
              "Play Range [off]\nClear In and Out [off]\n");
    ed->sequence.in = 30;  // an In point alone is no range
    EXPECT_EQ(menuText(panel->rangeMenu()).find("Render Entire Sequence") != std::string::npos, true);
    ed->sequence.out = 70;
    EXPECT_EQ(menuText(panel->rangeMenu()),
              "Lift (;)\nExtract (')\nCopy Range\nCut Range\n-\nRender Range\nPlay Range\nClear In and Out\n");
}

TEST_F(Menus, ClipMenuInItsStates) {
    const Sequence base = editor::smallProject(1);
    const std::string tail = "-\nReveal in Project / Open in Source\n-\nProperties...\n";
    const std::string head =
        "Cut\nCopy\nClear\nRipple Delete\nPaste Attributes... [off]\nRemove Attributes...\n-\nEnable [x]\n";
    const std::string modes = "Time Interpolation >\n  Frame Sampling [x]\n  Frame Blending\n  Optical Flow\n";
    // An unlinked video clip alone: a disabled Link and Group, no sync items.
    restart(base, {4});
    EXPECT_EQ(clipMenuText(4),
              head + "Link [off]\nGroup [off]\nSpeed/Duration...\n" + modes + "-\nApply Default Transitions\n" + tail);
    // A linked clip with its partner selected, a start transition: Unlink, Group, the sync items.
    restart(base, {2});
    ASSERT_EQ(ed->selection.size(), 2u);
    EXPECT_EQ(clipMenuText(2), head + "Unlink\nGroup\nSynchronize by Audio\nMerge Clips\nSpeed/Duration...\n" + modes +
                                   "-\nApply Default Transitions\nRemove Transition (In)\n" + tail);
    // A grouped text clip alone: Ungroup, and nothing for media.
    ed->linkedSelection = false;
    restart(base, {5});
    ASSERT_EQ(ed->selection.size(), 1u);
    EXPECT_EQ(
        clipMenuText(5),
        head + "Unlink\nGroup [off]\nUngroup\nSpeed/Duration...\n-\nApply Default Transitions\n-\nProperties...\n");
    // An audio clip, disabled, with a copied clip on the clipboard.
    Sequence s = base;
    s.audio[0].clips[0].enabled = false;
    restart(s, {11});
    ed->copySelection();
    EXPECT_EQ(clipMenuText(11),
              "Cut\nCopy\nClear\nRipple Delete\nPaste Attributes...\nRemove Attributes...\n-\nEnable\n"
              "Unlink\nGroup [off]\nSpeed/Duration...\n-\nApply Default Audio Transitions\n" +
                  tail);
    EXPECT_EQ(clipMenuText(999), "(none)");
}

TEST_F(Menus, EmptyMenuShowsRippleDeleteOnlyOnAGap) {
    const std::string rest = "Paste\nPaste Insert\n-\nAdd Video Track\nAdd Audio Track\n-\nZoom to Sequence\n";
    EXPECT_EQ(menuText(panel->emptyMenu({848, kV1})), "Ripple Delete\n-\n" + rest);  // V1's gap 150..200
    EXPECT_EQ(menuText(panel->emptyMenu({848, kV3})), rest);                         // an empty track
    EXPECT_EQ(menuText(panel->emptyMenu({848, 224})), rest);                         // the divider
}

TEST_F(Menus, EveryItemIsItsStepAndUndoes) {
    Sequence ranged = editor::smallProject(1);
    ranged.in = 20;
    ranged.out = 60;
    struct Row {
        const char* menu;  // "range", "clip" or "empty"
        const char* item;
        std::vector<std::int32_t> selection;
        std::vector<std::string> steps;
    } rows[] = {
        {"range", "Cut Range", {}, {"Lift"}},
        {"range", "Clear In and Out", {}, {"Clear In/Out"}},
        {"clip", "Cut", {3}, {"Clear"}},
        {"clip", "Clear", {3}, {"Clear"}},
        {"clip", "Ripple Delete", {3}, {"Ripple Delete"}},
        {"clip", "Enable", {3}, {"Enable"}},
        {"clip", "Unlink", {3}, {"Unlink"}},
        {"clip", "Group", {3}, {"Group"}},
        {"clip", "Frame Blending", {3}, {"Time Interpolation"}},
        {"clip", "Apply Default Transitions", {3}, {"Apply Default Transition"}},
        {"clip", "Remove Transition (In)", {2}, {"Remove Transition"}},
        {"empty", "Ripple Delete", {}, {"Ripple Delete Gap"}},
        {"empty", "Add Video Track", {}, {"Add Track"}},
        {"empty", "Add Audio Track", {}, {"Add Track"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.menu << ": " << r.item);
        restart(ranged, r.selection);
        const std::string menu = r.menu;
        const auto m = menu == "range"  ? std::optional(panel->rangeMenu())
                       : menu == "clip" ? panel->clipMenu(r.selection.front())
                                        : std::optional(panel->emptyMenu({848, kV1}));
        ASSERT_TRUE(m);
        const auto action = actionOf(*m, r.item);
        ASSERT_TRUE(action);
        action();
        EXPECT_EQ(history(), r.steps);
        ed->undo();
        EXPECT_EQ(ed->sequence, ranged);
    }
    // Lift and Extract are the commands of their keys, as the user has them.
    restart(ranged);
    test::CommandRecorder recorder;
    panel->useCommands(recorder.commands());
    recorder.keys.assign("lift", morvel::KeyPress::createFromDescription("F7"));
    actionOf(panel->rangeMenu(), "Lift (F7)")();
    actionOf(panel->rangeMenu(), "Extract (')")();
    EXPECT_EQ(recorder.taken(),
              (std::vector<test::Ran>{{"lift", CommandScope::sequence}, {"extract", CommandScope::sequence}}));
    // Zoom to Sequence is the view's and leaves no step.
    restart(ranged);
    panel->scrollX = 50;
    actionOf(panel->emptyMenu({848, kV1}), "Zoom to Sequence")();
    EXPECT_DOUBLE_EQ(panel->scrollX, 0.0);
    EXPECT_TRUE(history().empty());
}

TEST_F(Menus, PopupClicksOpenTheirMenus) {
    for (const auto& [x, y] : {std::pair{648.0f, kV1}, {848.0f, kV1}, {400.0f, 52.0f}}) {
        press(x, y, {}, morvel::MouseButton::right);
        host->release(x, y, morvel::MouseButton::right);
        EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1) << x << "," << y;
        morvel::PopupMenu::dismissAllActiveMenus();
    }
    EXPECT_EQ(ed->selection, (std::set<std::int32_t>{3, 13}));  // the clicked clip was selected first
    EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace ardel::test::timeline
