// The Sequence menu: its dumps against golden files transcribed from the menu's table, its
// items chosen through the bar (the step each records, undone by one undo), the labels that
// are looked at twice, the timeline zoom and the two sub-menus.
#include "app/render/gpu/GpuCompositor.h"
#include "tests/app/editor/RenderJobFixture.h"
#include "tests/app/mainwindow/MainMenusFixture.h"

namespace ardel::menutest {
namespace {

using SequenceMenu = MainMenus;

TEST_F(SequenceMenu, DumpsMatchTheirGoldenFiles) {
    EXPECT_EQ(judge("sequence-nothing-selected", menu(sequence)), "");
    editor->select({1, 2}, false);
    EXPECT_EQ(judge("sequence-nothing-selected", menu(sequence)), "") << "the selection changes nothing here";

    // The held job keeps the render in its running state, so the dump shows the label it has
    // meanwhile. It must be finished before the last check, which expects Render In to Out back
    // with its return key.
    test::editor::holdRender(*editor);
    editor->addBus(EffectType::reverb);
    editor->addBus(EffectType::delay);
    AudioBus room = editor->sequence.buses[1];
    room.name = "Room 2";
    editor->setBus(1, room);
    editor->snapping = false;
    editor->linkedSelection = false;
    EXPECT_EQ(judge("sequence-render-running-buses-snapping-off", menu(sequence)), "");
    test::editor::finishRender(*editor);
    EXPECT_EQ(find(menu(sequence), "Render In to Out")->shortcutText, "return");
}

TEST_F(SequenceMenu, TheGpuEntryFollowsTheProbeAndTheSetting) {
    ASSERT_FALSE(Editor::gpuAvailable()) << "the fixture turns the GPU off";
    // The label carries the name of the graphics API, so it is put together at run time and
    // matches wherever the test runs.
    const morvel::String gpu = "Playback Engine: GPU Acceleration (" + GpuCompositor::apiName() + ")";
    EXPECT_FALSE(find(menu(sequence), gpu)->isEnabled);
    EXPECT_FALSE(choose(sequence, gpu)) << "a disabled item runs nothing";
    EXPECT_FALSE(editor->gpuRendering);
    EXPECT_TRUE(find(menu(sequence), "Playback Engine: Software Only")->isTicked);
}

// Its own process under ctest: the GPU is probed once per process.
struct SequenceMenuGpu : MainMenus {
    // Hides the base's static function of the same name, so gtest runs this one and it has to call
    // the base itself. The environment must be set before that call, as a probe made earlier would
    // settle the answer for the whole process.
    static void SetUpTestSuite() {
        unsetenv("MORVEL_NO_GPU");
        setenv("MORVEL_SOFTWARE_GPU", "1", 1);
        MainMenus::SetUpTestSuite();
    }
};

TEST_F(SequenceMenuGpu, AUsableGpuIsOfferedAndTicked) {
    if (!Editor::gpuAvailable())
        GTEST_SKIP() << "no usable GPU here, or it was probed off earlier in this process";
    const morvel::String gpu = "Playback Engine: GPU Acceleration (" + GpuCompositor::apiName() + ")";
    ASSERT_TRUE(choose(sequence, gpu));
    EXPECT_TRUE(editor->gpuRendering);
    EXPECT_TRUE(find(menu(sequence), gpu)->isTicked);
    EXPECT_FALSE(find(menu(sequence), "Playback Engine: Software Only")->isTicked);
    ASSERT_TRUE(choose(sequence, "Playback Engine: Software Only"));
    EXPECT_FALSE(editor->gpuRendering);
    EXPECT_FALSE(find(menu(sequence), gpu)->isTicked);
}

TEST_F(SequenceMenu, ItemsRecordTheirStepsAndOneUndoRestoresTheProject) {
    struct Row {
        const char* label;
        std::function<void(Editor&)> setup;
        std::vector<std::string> steps;
    };
    auto at = [](std::int64_t frame) { return [frame](Editor& e) { e.setPlayhead(frame); }; };
    auto range = [](Editor& e) {
        e.modifyWithoutUndo([](Sequence& s) {
            s.in = 10;
            s.out = 30;
        });
    };
    // Several labels share one step name: both Add Edit items record Add Edit, both transitions
    // Apply Default Transition, and both track items Add Track. Lift and Extract get the range 10
    // to 30; the four trims start from frame 60.
    const std::vector<Row> rows = {
        {"New Sequence", {}, {"New Sequence"}},
        {"Add Edit", at(25), {"Add Edit"}},
        {"Add Edit to All Tracks", at(25), {"Add Edit"}},
        {"Apply Video Transition", at(90), {"Apply Default Transition"}},
        {"Apply Audio Transition", at(90), {"Apply Default Transition"}},
        {"Lift (;)", range, {"Lift"}},
        {"Extract (')", range, {"Extract"}},
        {"Ripple Trim Previous Edit to Playhead (Q)", at(60), {"Ripple Trim Previous Edit to Playhead"}},
        {"Ripple Trim Next Edit to Playhead (W)", at(60), {"Ripple Trim Next Edit to Playhead"}},
        {"Trim Previous Edit to Playhead (Shift+Q)", at(60), {"Trim Previous Edit to Playhead"}},
        {"Trim Next Edit to Playhead (Shift+W)", at(60), {"Trim Next Edit to Playhead"}},
        {"Add Video Track", {}, {"Add Track"}},
        {"Add Audio Track", {}, {"Add Track"}},
        {"Delete Empty Tracks", {}, {"Delete Empty Tracks"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        editor->sequence = test::editor::smallProject(1);
        // The list of sequences is reset along with the current one, so each row starts from the
        // same project whatever the row before left.
        editor->sequences = {test::editor::smallProject(2, 100)};
        editor->notify(&Editor::Listener::sequenceChanged);
        // Cleared once, before the setup: the setups here move the playhead or use
        // modifyWithoutUndo, and a setup that recorded a step would show up in the history
        // compared below.
        editor->clearHistory();
        if (row.setup)
            row.setup(*editor);
        const std::string before = projectJson();
        ASSERT_TRUE(choose(sequence, row.label));
        EXPECT_EQ(history(), row.steps);
        EXPECT_FALSE(sameJson(before, projectJson())) << "the step changed the project";
        editor->undo();
        EXPECT_TRUE(sameJson(before, projectJson())) << "one undo restores it";
    }
}

TEST_F(SequenceMenu, SwitchesReadTheirSettingWhenChosen) {
    const bool snapping = editor->snapping;
    // Two choices bring the switch back to its first value, so the item must read the setting when
    // it runs; one that set the same value each time would fail the second half.
    ASSERT_TRUE(choose(sequence, "Snap in Timeline (S)"));
    EXPECT_EQ(editor->snapping, !snapping);
    EXPECT_EQ(find(menu(sequence), "Snap in Timeline (S)")->isTicked, !snapping);
    ASSERT_TRUE(choose(sequence, "Snap in Timeline (S)"));
    EXPECT_EQ(editor->snapping, snapping);
    EXPECT_EQ(find(menu(sequence), "Snap in Timeline (S)")->isTicked, snapping);

    const bool linked = editor->linkedSelection;
    ASSERT_TRUE(choose(sequence, "Linked Selection"));
    EXPECT_EQ(editor->linkedSelection, !linked);
    EXPECT_TRUE(editor->historyNames().empty()) << "settings take no step";

    // Trim mode: the first choice enters it at the cut nearest the playhead, the next cycles
    // the trimmed side.
    editor->setPlayhead(48);
    ASSERT_TRUE(choose(sequence, "Trim Mode"));
    ASSERT_TRUE(editor->trimMode);
    EXPECT_EQ(editor->trimSide, Editor::TrimSide::rolling);
    // Trim Mode does not switch itself off: the second choice stays in the mode and moves the side
    // from rolling to outgoingEnd.
    ASSERT_TRUE(choose(sequence, "Trim Mode"));
    EXPECT_TRUE(editor->trimMode);
    EXPECT_EQ(editor->trimSide, Editor::TrimSide::outgoingEnd);

    // The heights are checked on two kinds of track: video[0] must grow from its first height, and
    // audio[0] must come down to kDefaultTrackHeight, so minimizing ends at the default height.
    const int heights = editor->sequence.video[0].height;
    ASSERT_TRUE(choose(sequence, "Expand All Tracks (Shift+=)"));
    EXPECT_GT(editor->sequence.video[0].height, heights);
    ASSERT_TRUE(choose(sequence, "Minimize All Tracks (Shift+-)"));
    EXPECT_EQ(editor->sequence.audio[0].height, ardel::editor::kDefaultTrackHeight);
    EXPECT_TRUE(editor->historyNames().empty()) << "track heights take no step";
}

TEST_F(SequenceMenu, RenderLabelIsLookedAtAgainWhenChosen) {
    test::editor::holdRender(*editor);
    ASSERT_TRUE(choose(sequence, "Cancel Render"));
    EXPECT_TRUE(test::editor::renderCancelRequested(*editor));

    // Built while the job runs, chosen after it finished: a new render, not a cancel. The
    // span In to Out is empty, so the finished job is collected and no new one starts.
    test::editor::holdRender(*editor);
    editor->modifyWithoutUndo([](Sequence& s) { s.in = s.out = 40; });
    const morvel::PopupMenu built = menu(sequence);
    const morvel::PopupMenu::Item* item = find(built, "Cancel Render");
    ASSERT_NE(item, nullptr);
    test::editor::finishRender(*editor);
    // A menu built now would no longer offer Cancel Render, so the item of the older build is
    // invoked directly. It has to ask for the job's state again: still acting on its label, it
    // would send a cancel.
    main->invokeItem(*item, sequence);
    EXPECT_EQ(editor->renderJob, nullptr);
    EXPECT_EQ(find(menu(sequence), "Render In to Out")->shortcutText, "return");
}

TEST_F(SequenceMenu, ZoomStepsAboutTheMiddleOfTheTimeArea) {
    main->timeline.setSize(1000, 400);
    main->timeline.setZoom(4.0, 0.0);
    main->timeline.scrollX = 0.0;
    ASSERT_TRUE(choose(sequence, "Zoom In (=)"));
    EXPECT_DOUBLE_EQ(main->timeline.zoom, 6.0);
    // Frame 0 is drawn at x = 168, so the time area runs from 168 to 1000 and its middle is 584.
    // At zoom 4 that is frame (584 - 168) / 4 = 104, the one that must not move while the zoom
    // goes from 4 to 6.
    EXPECT_NEAR(main->timeline.xOf(104.0), 168.0 + 104.0 * 4.0, 0.5) << "frame 104 stays where it was";
    ASSERT_TRUE(choose(sequence, "Zoom Out (-)"));
    EXPECT_DOUBLE_EQ(main->timeline.zoom, 4.0);
    ASSERT_TRUE(choose(sequence, "Zoom to Sequence (\\)"));
    EXPECT_DOUBLE_EQ(main->timeline.scrollX, 0.0);
    // The zoom is pixels per frame: (1000 - 208) / 250 = 3.168. The ten seconds are 250 frames at
    // 25 frames a second, a lower limit on the span shown, so a short sequence is not blown up to
    // fill the width.
    EXPECT_NEAR(main->timeline.zoom, (1000.0 - 208.0) / 250.0, 1e-9) << "at least ten seconds show";
}

TEST_F(SequenceMenu, SubMenusAddBusesAndReportAReframeWithoutVideo) {
    ASSERT_TRUE(chooseInSubMenu(sequence, "Audio Buses", "Add Reverb Bus"));
    ASSERT_EQ(editor->sequence.buses.size(), 1u);
    EXPECT_EQ(editor->sequence.buses[0].effects.at(0).type, EffectType::reverb);
    EXPECT_EQ(editor->historyNames().size(), 1u);
    ASSERT_NE(shownWindow<morvel::DialogWindow>(), nullptr) << "the bus's chain window opens";
    closeWindows();
    const morvel::PopupMenu m = menu(sequence);
    const morvel::PopupMenu::Item* buses = find(m, "Audio Buses");
    ASSERT_EQ(buses->subMenu->getItems().size(), 4u);
    const morvel::String busLabel = editor->sequence.buses[0].name + "...";
    EXPECT_EQ(buses->subMenu->getItems()[0].text, busLabel);
    ASSERT_TRUE(chooseInSubMenu(sequence, "Audio Buses", busLabel));
    EXPECT_NE(shownWindow<morvel::DialogWindow>(), nullptr);
    closeWindows();

    // The default sequence has no video clips, which leads the reframe to its message. The project
    // text is taken after the swap, so the last check compares like with like.
    editor->sequence = Sequence::makeDefault();
    editor->notify(&Editor::Listener::sequenceChanged);
    const std::string before = projectJson();
    ASSERT_TRUE(chooseInSubMenu(sequence, "Auto Reframe Sequence", "Vertical 9:16"));
    auto* alert = shownWindow<morvel::AlertWindow>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), "Auto Reframe");
    EXPECT_EQ(alert->getMessage(), "The sequence has no video clips to reframe.");
    EXPECT_EQ(projectJson(), before);
}

TEST_F(SequenceMenu, SettingsOpenTheSequenceSettingsDialog) {
    ASSERT_TRUE(choose(sequence, "Sequence Settings..."));
    auto* dialog = shownWindow<morvel::DialogWindow>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Sequence Settings");
}

TEST_F(SequenceMenu, AnyNameGivesTheSequenceMenuAndIndexesOutsideGiveNothing) {
    // The index alone picks the menu; the name passed along is ignored. 8 and -1 lie outside the
    // bar, and a real menu's name beside them must not rescue the lookup.
    EXPECT_EQ(::test::menus::dumpJson(main->getMenuForIndex(sequence, "Whatever")),
              ::test::menus::dumpJson(menu(sequence)));
    EXPECT_TRUE(main->getMenuForIndex(8, "Help").getItems().empty());
    EXPECT_TRUE(main->getMenuForIndex(-1, "File").getItems().empty());
}

}  // namespace
}  // namespace ardel::menutest
