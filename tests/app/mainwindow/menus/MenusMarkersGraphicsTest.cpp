// The Markers and Graphics menus: dumps against golden files transcribed from their tables
// (the Turkish catalogue too), the steps their items record and undo, disabled items that run
// nothing, the scrub-audio switch that tells nobody, and the loudness, voice-over and
// caption-style flows.
#include "app/base/Language.h"
#include "app/mainwindow/menus/LoudnessReport.h"
#include "tests/app/mainwindow/MainMenusFixture.h"

namespace ardel::menutest {
namespace {

using MarkersMenu = MainMenus;
using GraphicsMenu = MainMenus;

// Each dump is judged on a menu built for that call, and judge hands back an empty text when the
// two agree. An unset mark is -1, so in = out = 0 counts as both marks set: the second dump
// catches a test for set marks that asks for more than 0.
TEST_F(MarkersMenu, DumpsMatchTheirGoldenFiles) {
    EXPECT_EQ(judge("markers-nothing-selected", menu(markers)), "");
    editor->modifyWithoutUndo([](Sequence& s) {
        s.in = 0;
        s.out = 0;
        s.markers.clear();
        s.captionsVisible = false;
    });
    editor->scrubAudio = false;
    editor->setLoopPlayback(true);
    editor->setProxiesEnabled(true);
    EXPECT_EQ(judge("markers-in-out-set-no-markers-switches-flipped", menu(markers)), "");
}

TEST_F(MarkersMenu, TurkishLabelsAreTranslatedAndShortcutTextsStay) {
    // The catalogue stays Turkish for the life of this object, so the menus and the bar's names
    // must be read inside its scope.
    const test::menus::ScopedTurkish turkish;
    EXPECT_EQ(judge("markers-turkish", menu(markers)), "");
    EXPECT_EQ(judge("graphics-turkish", menu(graphics)), "");
    const std::vector<morvel::String> top = main->getMenuBarNames();
    EXPECT_EQ(top.at(markers), "İşaretçiler");
    EXPECT_EQ(top.at(graphics), "Grafikler");
}

TEST_F(MarkersMenu, ItemsRecordTheirStepsAndOneUndoRestoresTheProject) {
    struct Row {
        int menu;
        const char* label;
        std::function<void(Editor&)> setup;
        std::vector<std::string> steps;
    };
    auto at = [](std::int64_t frame) { return [frame](Editor& e) { e.setPlayhead(frame); }; };
    auto marks = [](Editor& e) {
        e.modifyWithoutUndo([](Sequence& s) {
            s.in = 10;
            s.out = 30;
        });
    };
    auto selected = [](std::vector<std::int32_t> ids) { return [ids](Editor& e) { e.select(ids, false); }; };
    // A title made by the editor has the motion and opacity a preset animates; it is selected.
    auto title = [](Editor& e) { e.newTitle(40, 0.0, 0.0); };
    // A step's name is not always the label's. Show Captions acts on a project whose captions are
    // visible and so records Hide Captions, Clear In and Out records Clear In/Out, and the three
    // shapes share New Shape.
    const std::vector<Row> rows = {
        {markers, "Mark In (I)", at(25), {"Mark In"}},
        {markers, "Mark Out (O)", at(25), {"Mark Out"}},
        {markers, "Mark Clip (X)", at(25), {"Mark Clip"}},
        {markers, "Mark Selection (/)", selected({2}), {"Mark Selection"}},
        {markers, "Clear In (Alt+I)", marks, {"Clear In"}},
        {markers, "Clear Out (Alt+O)", marks, {"Clear Out"}},
        {markers, "Clear In and Out (Alt+X)", marks, {"Clear In/Out"}},
        {markers, "Add Marker (M)", at(30), {"Add Marker"}},
        {markers, "Add Caption", at(180), {"Add Caption"}},
        {markers, "Show Captions", {}, {"Hide Captions"}},
        {markers, "Clear All Markers", {}, {"Clear Markers"}},
        {graphics, "New Title", at(40), {"New Title"}},
        {graphics, "New Color Matte", at(40), {"Color Matte"}},
        {graphics, "New Adjustment Layer", at(40), {"Adjustment Layer"}},
        {graphics, "New Shape: Rectangle", at(40), {"New Shape"}},
        {graphics, "New Shape: Rounded Rectangle", at(40), {"New Shape"}},
        {graphics, "New Shape: Ellipse", at(40), {"New Shape"}},
        {graphics, "Animate: Fade In", title, {"Fade In"}},
        {graphics, "Animate: Fade In && Out", title, {"Fade In && Out"}},
        {graphics, "Animate: Pop In", title, {"Pop In"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        editor->clearHistory();
        // The sequence is replaced directly in the editor's field, so the listeners are told by
        // hand. The selection goes too: clip 2, selected for Mark Selection, could otherwise carry
        // over into the rows after it.
        editor->sequence = test::editor::smallProject(1);
        editor->notify(&Editor::Listener::sequenceChanged);
        editor->clearSelection();
        if (row.setup)
            row.setup(*editor);
        // The history is cleared again after the setup, because a setup such as title edits the
        // project and can leave a step of its own ahead of the one expected. The project text is
        // also taken only now, so the undo must come back to the project with the title in it, not
        // to the fresh one.
        editor->clearHistory();
        const std::string before = projectJson();
        ASSERT_TRUE(choose(row.menu, row.label));
        EXPECT_EQ(history(), row.steps);
        // Without this check a step that changed nothing would pass the undo comparison below.
        EXPECT_FALSE(sameJson(before, projectJson())) << "the step changed the project";
        editor->undo();
        EXPECT_TRUE(sameJson(before, projectJson())) << "one undo restores it";
    }
}

TEST_F(MarkersMenu, ClearAllMarkersIsOneStepAndDisabledWithoutMarkers) {
    ASSERT_EQ(editor->sequence.markers.size(), 2u);
    ASSERT_TRUE(choose(markers, "Clear All Markers"));
    EXPECT_TRUE(editor->sequence.markers.empty());
    EXPECT_EQ(history(), std::vector<std::string>{"Clear Markers"});
    EXPECT_FALSE(find(menu(markers), "Clear All Markers")->isEnabled);
    EXPECT_FALSE(choose(markers, "Clear All Markers"));
    editor->undo();
    EXPECT_EQ(editor->sequence.markers.size(), 2u);
    EXPECT_TRUE(find(menu(markers), "Clear All Markers")->isEnabled);
}

TEST_F(MarkersMenu, DisabledItemsRunNothing) {
    ASSERT_EQ(editor->sequence.in, -1);
    const std::string before = projectJson();
    EXPECT_FALSE(choose(markers, "Clear In (Alt+I)"));
    EXPECT_FALSE(choose(markers, "Clear Out (Alt+O)"));
    // With both marks unset the two single items are disabled, yet the combined one stays enabled,
    // so it is looked at and not chosen here.
    EXPECT_TRUE(find(menu(markers), "Clear In and Out (Alt+X)")->isEnabled);
    for (const char* preset : {"Animate: Fade In", "Animate: Fade In && Out", "Animate: Slide Up"})
        EXPECT_FALSE(choose(graphics, preset)) << preset;
    // The two checks cover different slips: the history shows a step that changed nothing, the
    // project text a change that recorded no step.
    EXPECT_TRUE(editor->historyNames().empty());
    EXPECT_EQ(projectJson(), before);
}

TEST_F(MarkersMenu, ScrubAudioFlipsInPlaceTellingNobody) {
    const bool scrub = editor->scrubAudio;
    // The recorder has to be listening before the choice; take then hands over what it heard,
    // which must be nothing. The flag is compared with its value read beforehand, so the test
    // holds whichever way it starts.
    test::editor::Recorder heard(*editor);
    ASSERT_TRUE(choose(markers, "Play Audio While Scrubbing"));
    EXPECT_EQ(editor->scrubAudio, !scrub);
    EXPECT_TRUE(heard.take().empty()) << "no listener is told";
    EXPECT_TRUE(editor->historyNames().empty());
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(find(menu(markers), "Play Audio While Scrubbing")->isTicked, !scrub);

    const bool loop = editor->loopPlayback;
    ASSERT_TRUE(choose(markers, "Loop Playback"));
    EXPECT_EQ(editor->loopPlayback, !loop);
    EXPECT_EQ(find(menu(markers), "Loop Playback")->isTicked, !loop);
    ASSERT_TRUE(choose(markers, "Enable Proxies"));
    EXPECT_TRUE(editor->proxiesEnabled);
    ASSERT_TRUE(choose(markers, "Enable Proxies"));
    EXPECT_FALSE(editor->proxiesEnabled);
}

TEST_F(MarkersMenu, MarkerNavigationGoesBothWays) {
    editor->setPlayhead(0);
    // The project's markers lie at 10 and 120: from 0 the next is 10, from 130 the one before is
    // 120.
    ASSERT_TRUE(choose(markers, "Go to Next Marker (Shift+M)"));
    EXPECT_EQ(editor->playhead, 10);
    editor->setPlayhead(130);
    ASSERT_TRUE(choose(markers, "Go to Previous Marker"));
    EXPECT_EQ(editor->playhead, 120);
    // The key stands in shortcutText and not in the label's brackets, as Shift+M does for the next
    // marker; KeyEquivalentsRunTheirItems relies on it.
    EXPECT_EQ(find(menu(markers), "Go to Previous Marker")->shortcutText, "cmd + shift + M");
}

TEST_F(MarkersMenu, AVoiceOverRecordingOffersItsStop) {
    // A take recording without a device: nothing feeds it, so it ends with no clip.
    editor->voiceover = std::make_unique<VoiceoverRecorder>();
    ASSERT_EQ(editor->voiceover->start(dir / "take.wav", 48000.0), "");
    ASSERT_TRUE(editor->voiceoverRecording());
    const morvel::PopupMenu m = menu(markers);
    EXPECT_EQ(find(m, "Record Voiceover"), nullptr);
    ASSERT_NE(find(m, "Stop Voiceover Recording"), nullptr);
    ASSERT_TRUE(choose(markers, "Stop Voiceover Recording"));
    EXPECT_FALSE(editor->voiceoverRecording());
    EXPECT_EQ(alert(), nullptr) << "a stop shows nothing";
    EXPECT_NE(find(menu(markers), "Record Voiceover"), nullptr);
}

// The bar turns each shortcut text into the item's key equivalent.
TEST_F(MarkersMenu, KeyEquivalentsRunTheirItems) {
    editor->setPlayhead(130);
    ASSERT_TRUE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + shift + M")));
    EXPECT_EQ(editor->playhead, 120);
    editor->setPlayhead(180);
    ASSERT_TRUE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + alt + C")));
    EXPECT_EQ(history(), std::vector<std::string>{"Add Caption"});
    ASSERT_TRUE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + T")));
    EXPECT_EQ(history(), (std::vector<std::string>{"Add Caption", "New Title"}));
}

TEST(LoudnessReport, OneDecimalAboveSilenceAndTheSilentTextAtIt) {
    // The values come as integrated loudness, sample peak, true peak, but the text puts the true
    // peak before the sample peak. -69.96 prints as -70.0 and still gets the full report, because
    // silence is judged on the unrounded value; -1.25 is an exact tie and goes to the even digit,
    // -1.2.
    EXPECT_EQ(menus::loudnessReport({-69.96, -3.04, -1.25}),
              "Integrated: -70.0 LUFS\nTrue Peak: -1.2 dBTP\nSample Peak: -3.0 dBFS");
    // Exactly -70.0 already counts as silence, whatever the peaks: -3.0 and -1.0 here make no
    // difference.
    EXPECT_EQ(menus::loudnessReport({-70.0, -3.0, -1.0}), "The sequence is silent.");
    EXPECT_EQ(menus::loudnessReport({-120.0, -100.0, -100.0}), "The sequence is silent.");
    EXPECT_EQ(menus::loudnessReport({-23.04, -6.0, -5.96}),
              "Integrated: -23.0 LUFS\nTrue Peak: -6.0 dBTP\nSample Peak: -6.0 dBFS");
}

TEST_F(MarkersMenu, FlowsReportInTheirMessageBoxes) {
    // The small project's clips have no media: its mix is silence.
    ASSERT_TRUE(choose(markers, "Measure Loudness"));
    auto* alert = shownWindow<morvel::AlertWindow>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), "Loudness");
    EXPECT_EQ(alert->getMessage(), "The sequence is silent.");
    // The box must go before the next flow, or the next search for an AlertWindow could find this
    // one again.
    closeWindows();

    // Headless, there is no input device to record from.
    ASSERT_TRUE(choose(markers, "Record Voiceover"));
    // Where a device does open, recording starts and there is no message to check. The skip ends
    // the whole test there, so the caption-style step below is not run either.
    if (editor->voiceoverRecording())
        GTEST_SKIP() << "a microphone opened here";
    alert = shownWindow<morvel::AlertWindow>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTitle(), "Voiceover");
    EXPECT_FALSE(alert->getMessage().isEmpty());
    closeWindows();

    ASSERT_TRUE(choose(markers, "Caption Style..."));
    EXPECT_NE(shownWindow<morvel::DialogWindow>(), nullptr);
}

TEST_F(GraphicsMenu, PresetsNeedASelectionAndGeneratedClipsDoNot) {
    EXPECT_EQ(judge("graphics-nothing-selected", menu(graphics)), "");
    // One clip and two clips are judged against the same file: the number selected makes no
    // difference to the menu.
    editor->select({5}, false);
    EXPECT_EQ(judge("graphics-clips-selected", menu(graphics)), "");
    editor->select({2, 4}, false);
    EXPECT_EQ(judge("graphics-clips-selected", menu(graphics)), "");
}

TEST_F(GraphicsMenu, GeneratedClipsLandAtThePlayhead) {
    editor->setPlayhead(240);
    ASSERT_TRUE(choose(graphics, "New Color Matte"));
    const Clip* matte = editor->primarySelectedClip();
    ASSERT_NE(matte, nullptr);
    EXPECT_EQ(matte->start, 240);
    EXPECT_EQ(matte->kind, ClipKind::colour);
    EXPECT_EQ(matte->colour, 0xff2060c0u);
    // The playhead is still at 240, so the ellipse starts there too, although the matte already
    // does. Like the matte, it is reached as the primary selection.
    ASSERT_TRUE(choose(graphics, "New Shape: Ellipse"));
    const Clip* shape = editor->primarySelectedClip();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->kind, ClipKind::shape);
    EXPECT_EQ(shape->start, 240);
}

}  // namespace
}  // namespace ardel::menutest
