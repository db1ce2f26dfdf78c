// The Clip menu: its dumps in each selection state against goldens transcribed from its table,
// the multi-camera angle entries, the items run through the bar (one step each, one undo
// restores the project; those that need source media or decoded sound over ffmpeg's movies),
// disabled items by click and by key, and the messages it shows, synchronisation's through the
// real Editor over the sync analysis' fixtures.
#include "app/mainwindow/menus/SynchronizeReport.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/editor/SoundTestSupport.h"
#include "tests/app/mainwindow/MenuTestFixture.h"

namespace ardel::test::menus {
namespace {

// The fixture of the Clip menu tests. To the general menu fixture it adds only a way to put a
// multi-camera clip into the project.
class ClipMenu : public MenuTest {
protected:
    // A multi-camera clip on a new top video track under the playhead, over a nested sequence
    // of that many video tracks.
    void multicam(int videoTracks, int angle) {
        // The camera clip finds its nested sequence by the id 9, and each video track of that
        // sequence is one angle. Before a second call the earlier track and sequence have to be
        // removed, or two sequences would share the id.
        Sequence nested = Sequence::makeDefault();
        nested.id = 9;
        nested.name = "Angles";
        nested.video.resize(std::size_t(videoTracks));
        editor->sequences.push_back(nested);
        // Takes the next free id and advances the counter, so the clip cannot clash with those
        // already in the project. It starts at 0, so the playhead positions 0 and 10 used by the
        // tests lie on it.
        Clip camera = test::editor::clip(editor->sequence.nextId++, ClipKind::nest, 0, 100);
        camera.sequence = 9;
        // Counted from 0, while the menu's labels count from 1: angle 2 is "Camera 3".
        camera.angle = angle;
        editor->sequence.video.emplace_back().clips = {camera};
        // The sequence was changed directly and not through a command, so the listeners have to be
        // told by hand.
        editor->notify(&Editor::Listener::sequenceChanged);
    }
};

TEST_F(ClipMenu, DumpsMatchTheTableInEachSelectionState) {
    expectGolden(kClip, "clip_nothing");
    editor->select({4}, false);
    expectGolden(kClip, "clip_one_clip");
    // Linked selection adds their sound clips: two or more.
    editor->select({2, 3}, false);
    expectGolden(kClip, "clip_two_clips");
    // A selected sound clip alone as the primary one: no time interpolation.
    editor->setLinkedSelection(false);
    editor->select({11}, false);
    // Makes sure that the sound clip is alone and primary, since the golden below describes just
    // that case.
    ASSERT_EQ(editor->selection.size(), 1u);
    ASSERT_EQ(editor->primarySelectedClip()->kind, ClipKind::audio);
    expectGolden(kClip, "clip_audio_primary");
}

TEST_F(ClipMenu, AnglesOfTheMultiCameraClipUnderThePlayhead) {
    multicam(3, 1);
    expectGolden(kClip, "clip_multicam_3");
    // Takes back both parts of the first multicam call, the track and the nested sequence, before
    // the second call adds its own.
    editor->sequence.video.pop_back();
    editor->sequences.clear();
    multicam(12, 0);
    expectGolden(kClip, "clip_multicam_12");
    // A nested sequence that is gone gives no entries.
    editor->sequences.clear();
    expectGolden(kClip, "clip_nothing");
}

TEST_F(ClipMenu, TurkishLabelsKeepTheirShortcutTexts) {
    multicam(3, 1);
    editor->select({2, 3}, false);
    // Switches the language from here to the end of the test, so the menu dumped below is built in
    // Turkish.
    ScopedTurkish turkish;
    expectGolden(kClip, "clip_turkish");
}

TEST_F(ClipMenu, EachItemIsOneStepThatOneUndoTakesBack) {
    // One item with the state it needs. step is the name expected in the history, which can differ
    // from the label: "Nest..." is recorded as "Nest".
    struct Row {
        const char* label;
        std::vector<std::int32_t> selection;
        std::int64_t playhead;
        const char* step;
        double hold = -1.0;  // the first selected clip's frame hold, set before
    };
    for (const Row& row : {Row{"Enable", {2, 3}, 0, "Enable"},
                           {"Group", {2, 3}, 0, "Group"},
                           {"Ungroup", {1}, 0, "Ungroup"},
                           {"Link", {2, 4}, 0, "Link"},
                           {"Unlink", {2}, 0, "Unlink"},
                           {"Nest...", {2, 3}, 0, "Nest"},
                           {"Add Frame Hold", {2}, 60, "Add Frame Hold"},
                           {"Insert Frame Hold Segment", {2}, 60, "Insert Frame Hold Segment"},
                           {"Time Remapping (Speed Keyframes)", {2}, 60, "Add Time Remapping"},
                           {"Remove Frame Hold", {2}, 60, "Remove Frame Hold", 0.0}}) {
        SCOPED_TRACE(row.label);
        // Each row starts with an empty history, so the step found afterwards is its own.
        editor->clearHistory();
        editor->setPlayhead(row.playhead);
        // Written straight into the clip before the project is recorded, so undo has to bring this
        // value back. The -1.0 of the other rows leaves the clip without a hold, and the 0.0 of
        // the last gives "Remove Frame Hold" something to remove.
        editor->sequence.clip(row.selection[0])->hold = row.hold;
        editor->select(row.selection, false);
        // Taken after all of the row's preparation, so that only the item's own changes can make a
        // difference.
        const std::string before = projectJson();
        ASSERT_TRUE(choose(kClip, row.label));
        ASSERT_FALSE(history().empty());
        EXPECT_EQ(history().back(), row.step);
        // One undo only. If the item had made two steps, the project would still differ from the
        // recorded one.
        editor->undo();
        EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
    }
}

// The small project's V1 and A1 clips play a decoded 10 s movie with a tone from their own
// times, which the source monitor shows as well.
class ClipMenuWithMedia : public ClipMenu {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests can rely on decoded
    // media.
    void SetUp() override {
        const test::editor::MediaFixtures& fixtures = test::editor::MediaFixtures::get();
        if (!fixtures.ok)
            GTEST_SKIP() << "ffmpeg or sox missing";
        media = test::editor::importDecoded(*editor, fixtures.file("ten.mp4"));
        // An id of 0 means that the import failed.
        ASSERT_NE(media, 0);
        for (Track* track : {&editor->sequence.video[0], &editor->sequence.audio[0]})
            for (Clip& c : track->clips) {
                c.media = media;
                c.srcLen = 10.0;
                // Start is in frames and the in point in seconds, at 25 frames a second. A clip
                // that starts at frame 50 plays from 2.0 s, so both tracks show the movie as if it
                // ran unbroken from frame 0.
                c.in = double(c.start) / 25.0;
            }
        // The clips were given their media directly, so the mix has to be made again before
        // anything measures the sound. The history is then cleared, because the tests expect it to
        // start empty.
        editor->rebuildMix();
        editor->clearHistory();
    }
    std::int32_t media = 0;
};

TEST_F(ClipMenuWithMedia, SourceAndSoundItemsAreOneStepThatOneUndoTakesBack) {
    // Without source media the source items are disabled and run nothing.
    for (const char* label : {"Replace With Source Clip", "Insert (,)", "Overwrite (.)"})
        EXPECT_FALSE(choose(kClip, label)) << label;
    EXPECT_TRUE(history().empty());
    // From here on the source items have something to work with. The sound and colour items below
    // use the clips on the tracks instead.
    editor->openInSource(media);
    ASSERT_EQ(editor->sourceMedia, media);

    // A reference of -1 leaves the reference frame alone. Only the colour match sets one, at frame
    // 10, to be matched by the clip under the playhead at frame 60.
    struct Row {
        const char* label;
        std::vector<std::int32_t> selection;
        const char* step;
        std::int64_t reference = -1;
    };
    for (const Row& row : {Row{"Replace With Source Clip", {2}, "Replace With Source Clip"},
                           {"Insert (,)", {}, "Insert"},
                           {"Overwrite (.)", {}, "Overwrite"},
                           {"Audio Gain: Normalize to -16 LUFS", {2}, "Normalize to -16 LUFS"},
                           {"Audio Gain: Normalize to -23 LUFS (EBU R128)", {2, 3}, "Normalize to -23 LUFS"},
                           {"Color Match to Reference", {2}, "Color Match", 10}}) {
        SCOPED_TRACE(row.label);
        editor->clearHistory();
        if (row.reference >= 0)
            editor->setReferenceFrame(row.reference);
        editor->setPlayhead(60);
        editor->select(row.selection, false);
        const std::string before = projectJson();
        ASSERT_TRUE(choose(kClip, row.label));
        // Exactly one step, checked here by count because the history was cleared at the start of
        // the row.
        ASSERT_EQ(history().size(), 1u);
        EXPECT_EQ(history().back(), row.step);
        EXPECT_EQ(alert(), nullptr);
        // Shows that the item really changed the project. Without this, the comparison after the
        // undo would also pass for an item that did nothing.
        EXPECT_EQ(comparedInPython(before, projectJson()), "differs\n");
        // The undo goes through the Edit menu, whose label has to carry the name of the step just
        // made.
        ASSERT_TRUE(choose(kEdit, trf("Undo {}", row.step)));
        EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
    }
}

// Sounds of one event recorded apart (a copy 1.234 s late, the same at 44.1 kHz) and one of
// another, each alone on a sound track.
class ClipMenuSync : public ClipMenu {
protected:
    void SetUp() override {
        if (!test::haveProgram("sox") || !test::haveProgram("espeak-ng") ||
            !test::havePythonModules({"numpy", "scipy"}))
            GTEST_SKIP() << "needs sox, espeak-ng, numpy and scipy";
        // The script writes its sound files into the temporary directory. Its output is shown if
        // it fails.
        const auto made = test::runPythonScript("app/audio/sync_fixtures.py", {sounds.path().string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // Starts from a default sequence in place of the fixture's project. Its four sound tracks
        // give each of the four sounds a track of its own.
        editor->sequence = Sequence::makeDefault();
        editor->sequence.audio.resize(4);
        editor->clearHistory();
    }
    // Imports a sound, puts it at frame 0 of the given track and returns the new clip's id.
    std::int32_t place(const char* file, const char* name, int track) {
        const std::int32_t id = test::editor::importDecoded(*editor, sounds / file);
        // An EXPECT, because a failing ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_NE(id, 0) << file;
        const auto seconds = editor->mediaPool.info(id)->duration;
        // The length is cut to whole frames: at 25 frames a second, 1.5 s would be 37.5 and
        // becomes 37.
        const std::int32_t clip =
            test::editor::placeSound(*editor, track, id, 0, std::int64_t(seconds * editor->sequence.fps));
        // The name is what the report uses for a clip that could not be aligned.
        editor->sequence.clip(clip)->name = name;
        return clip;
    }

    // A member, so that the files stay in place for as long as the test uses the imported media.
    test::TempDir sounds;
};

TEST_F(ClipMenuSync, EveryClipAlignedShowsNothing) {
    // Both clips are placed at frame 0 although the sound in one comes 1.234 s later, so there is
    // a real offset to remove.
    const std::vector<std::int32_t> clips = {place("reference.wav", "Recorder", 0), place("delayed.wav", "Camera", 1)};
    // The two items go through the same checks and differ only in the name of their step. The undo
    // at the end of each round gives the second item the same unaligned clips.
    for (const auto& [label, step] : std::vector<std::pair<const char*, const char*>>{
             {"Synchronize by Audio", "Synchronize"}, {"Merge Clips", "Merge Clips"}}) {
        SCOPED_TRACE(label);
        editor->clearHistory();
        editor->select(clips, false);
        const std::string before = projectJson();
        ASSERT_TRUE(choose(kClip, label));
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(history(), std::vector<std::string>{step});
        editor->undo();
        EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
    }
}

TEST_F(ClipMenuSync, TwoAlignedAndOneSkippedAreCountedBeforeTheNote) {
    // Three recordings of one event and one of another, each on its own track from frame 0.
    const std::vector<std::int32_t> clips = {place("reference.wav", "Recorder", 0), place("delayed.wav", "Camera", 1),
                                             place("delayed441.wav", "Camera 2", 2),
                                             place("unrelated.wav", "Elsewhere", 3)};
    for (const auto& [label, step] : std::vector<std::pair<const char*, const char*>>{
             {"Synchronize by Audio", "Synchronize"}, {"Merge Clips", "Merge Clips"}}) {
        SCOPED_TRACE(label);
        editor->clearHistory();
        editor->select(clips, false);
        const std::string before = projectJson();
        ASSERT_TRUE(choose(kClip, label));
        morvel::AlertWindow* box = alert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getTitle(), label);
        // Of the four clips one is skipped and only two are counted: the clip that the others are
        // aligned to is not part of the number.
        EXPECT_EQ(box->getMessage(), "2 clips were aligned.\n\nNot aligned:\nElsewhere: no matching audio found\n");
        // A partial result is still one step, and the clips that did match stay aligned until the
        // undo below.
        EXPECT_EQ(history(), std::vector<std::string>{step});
        // Closes this round's message, so that the next call of alert() cannot find it again.
        closeWindows();
        editor->undo();
        EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
    }
}

TEST_F(ClipMenu, TimeInterpolationAndAnglesRunFromTheirEntries) {
    editor->select({2}, false);
    ASSERT_TRUE(chooseInSubMenu(kClip, "Time Interpolation", "Optical Flow"));
    EXPECT_EQ(history().back(), "Time Interpolation");
    EXPECT_EQ(editor->sequence.clip(2)->interpolation, TimeInterpolation::opticalFlow);
    // A newly built menu has to show the change: item 1 is the Time Interpolation submenu and its
    // item 2 is Optical Flow.
    EXPECT_TRUE(menu(kClip).getItems()[1].subMenu->getItems()[2].isTicked);

    multicam(3, 1);
    // The angle entries act on the camera clip under the playhead. That clip starts at 0, so 10
    // lies on it.
    editor->setPlayhead(10);
    const std::string before = projectJson();
    ASSERT_TRUE(choose(kClip, "Multi-Camera: Camera 3 (3)"));
    // The clip was made with angle 1, so 2 can only come from the entry just chosen.
    EXPECT_EQ(editor->multicamClipAtPlayhead()->angle, 2);
    editor->undo();
    EXPECT_EQ(comparedInPython(before, projectJson()), "same\n");
}

TEST_F(ClipMenu, DisabledItemsRunNothingByClickOrByKey) {
    // Nothing selected: Group is disabled in the bar and its key does nothing.
    EXPECT_FALSE(choose(kClip, "Group"));
    EXPECT_FALSE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + G")));
    EXPECT_FALSE(choose(kClip, "Remove Frame Hold"));
    EXPECT_FALSE(choose(kClip, "Color Match to Reference"));
    EXPECT_TRUE(history().empty());
    // With two clips the same key runs it.
    editor->select({2, 3}, false);
    // The same key that was refused above, with nothing changed but the selection.
    EXPECT_TRUE(morvel::NativeMenuBar::keyPressed(morvel::KeyPress::createFromDescription("cmd + G")));
    EXPECT_EQ(history(), std::vector<std::string>{"Group"});
}

TEST_F(ClipMenu, TheReferenceFrameIsThePlayheadWhenTheItemRuns) {
    editor->setPlayhead(10);
    // This menu is kept while the playhead moves from 10 to 30. Its action has to read the
    // playhead when it runs, so 30 is expected and not the 10 of the time it was built.
    const morvel::PopupMenu built = menu(kClip);
    EXPECT_FALSE(built.getItems()[15].isEnabled);  // Color Match to Reference
    editor->setPlayhead(30);
    // Confirms the position before the action is run by index.
    ASSERT_EQ(built.getItems()[13].text, "Set Reference Frame");
    built.getItems()[13].action();
    EXPECT_EQ(editor->referenceFrame, 30);
    // Asks for a new menu, because the one kept above still holds the state from before there was
    // a reference frame.
    EXPECT_TRUE(menu(kClip).getItems()[15].isEnabled);

    // The comparison view's label follows its state.
    ASSERT_TRUE(choose(kClip, "Comparison View"));
    EXPECT_TRUE(editor->comparisonView);
    // indexOf is at least 0 when the label is in the menu. The item changes its text with the
    // state and shows no tick for it here.
    EXPECT_GE(indexOf(kClip, "Hide Comparison View"), 0);
    ASSERT_TRUE(choose(kClip, "Hide Comparison View"));
    EXPECT_FALSE(editor->comparisonView);
    EXPECT_GE(indexOf(kClip, "Comparison View"), 0);
}

TEST_F(ClipMenu, AColourMatchThatCannotRunGivesItsAdvice) {
    // A reference frame, but no clip under the playhead (in the gap after clip 3) to grade.
    editor->setReferenceFrame(10);
    editor->setPlayhead(170);
    // The reference frame alone enables the item. That there is no clip to grade only comes out
    // when it runs, so choose succeeds and a message follows.
    ASSERT_TRUE(choose(kClip, "Color Match to Reference"));
    morvel::AlertWindow* box = alert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "Color Match");
    EXPECT_EQ(box->getMessage(),
              "Set a reference frame first (Clip > Set Reference Frame), then put the playhead "
              "on the clip to match.");
    EXPECT_TRUE(history().empty());
}

TEST_F(ClipMenu, ASynchronisationThatCannotStartShowsTheEditorsText) {
    // Two picture clips without sound: nothing is aligned, the message is the Editor's text.
    editor->select({2, 4}, false);
    // Starts at -1, so the 0 checked below must have been written by the call.
    std::int32_t aligned = -1;
    // The expected text comes from a second Editor working on a copy of the sequence. The test
    // thus needs no wording of its own, and the first Editor's history stays empty.
    const morvel::String expected = [&] {
        auto probe = test::editor::headlessEditor();
        probe->sequence = editor->sequence;
        probe->select({2, 4}, false);
        return probe->synchronizeSelection(false, &aligned);
    }();
    // An empty text would mean that there is nothing to report, and the menu would have no message
    // to show.
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(aligned, 0);
    for (const char* label : {"Synchronize by Audio", "Merge Clips"}) {
        ASSERT_TRUE(choose(kClip, label));
        morvel::AlertWindow* box = alert();
        ASSERT_NE(box, nullptr) << label;
        EXPECT_EQ(box->getTitle(), label);
        EXPECT_EQ(box->getMessage(), expected);
        closeWindows();
    }
    EXPECT_TRUE(history().empty());
}

TEST(SynchronizeReport, CountsTheAlignedClipsBeforeTheSkippedOnes) {
    struct Row {
        const char* skipped;
        std::int32_t aligned;
        const char* shown;
    };
    // Three cases: no skipped text gives an empty report even with 3 clips aligned, some aligned
    // puts the count and a heading before the text, and 0 aligned returns the text as it is.
    for (const Row& row :
         {Row{"", 3, ""},
          {"Clip 3: no sound in common.\n", 2, "2 clips were aligned.\n\nNot aligned:\nClip 3: no sound in common.\n"},
          {"Select at least two clips with audio on different tracks.", 0,
           "Select at least two clips with audio on different tracks."}})
        EXPECT_EQ(synchronizeReport(row.skipped, row.aligned), row.shown) << row.skipped;
    ScopedTurkish turkish;
    // Only the count and the heading are translated. The skipped text is passed through unchanged.
    EXPECT_EQ(synchronizeReport("x", 2), "2 klip hizalandı.\n\nHizalanmayanlar:\nx");
}

TEST_F(ClipMenu, SpeedOpensItsDialog) {
    editor->select({2}, false);
    ASSERT_TRUE(choose(kClip, "Speed/Duration..."));
    EXPECT_NE(shown<morvel::DialogWindow>(), nullptr);
    // Opening the dialog alone changes nothing, so there is no step to undo yet.
    EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace ardel::test::menus
