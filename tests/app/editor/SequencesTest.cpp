// The sequence list, new, rename, delete and open, nesting, and multi-camera sequences.
#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using Names = std::vector<morvel::String>;

// Sequence 1 is the open one and lives in `e->sequence`; 2 and 3 wait in `e->sequences`, at index
// 0 and 1. Opening a sequence exchanges it with the open one, which goes to the back of that list,
// so an index holds good only until the next opening; `findSequence` goes by id.
class Sequences : public ::testing::Test {
protected:
    void SetUp() override {
        e = headlessEditor();
        e->sequence = smallProject(1);
        e->sequences = {smallProject(2, 200), smallProject(3, 300)};
        e->sequences[0].name = "Two";
        // The sequences above are put in by hand, so the counter is set past them; the first
        // sequence a test creates gets id 4.
        e->nextSequenceId = 4;
    }
    std::vector<std::int32_t> listedIds() const {
        std::vector<std::int32_t> ids;
        // The open sequence is listed with its id negated, so one comparison checks both the order
        // of the rows and which one is active: {1, 2, -3} means 3 is open.
        for (const Editor::SequenceInfo& row : e->sequenceList())
            ids.push_back(row.active ? -row.id : row.id);
        return ids;
    }
    // A nest clip of `inner` on V1 of the active sequence.
    void nestOnV1(std::int32_t inner, std::int32_t clipId = 90) {
        // Written straight into the model, so no history step appears. The clip covers frames 300
        // to 320.
        Clip nest = clip(clipId, ClipKind::nest, 300, 20);
        nest.sequence = inner;
        e->sequence.video[0].clips.push_back(nest);
    }
    std::unique_ptr<Editor> e;
};

TEST_F(Sequences, NewSequencesTakeTheActiveFormatAndTheListStaysInIdOrder) {
    e->sequence.width = 3840;
    e->sequence.height = 2160;
    EXPECT_EQ(listedIds(), (std::vector<std::int32_t>{-1, 2, 3}));
    e->openSequence(3);
    EXPECT_EQ(listedIds(), (std::vector<std::int32_t>{1, 2, -3}));

    // Going back to 1 first makes the wide format the active one again, which shows too that it
    // survived being put away and reopened.
    e->openSequence(1);
    EXPECT_EQ(e->newSequence(), 4);
    EXPECT_EQ(listedIds(), (std::vector<std::int32_t>{1, 2, 3, -4}));
    // The number in the name is the new id, padded to two digits.
    EXPECT_EQ(e->sequence.name, morvel::String("Sequence 04"));
    EXPECT_EQ(e->sequence.width, 3840);
    EXPECT_EQ(e->sequence.fps, 25.0);
    EXPECT_EQ(e->sequences.back().id, 1);
    // Opening 3 and then 1 left no steps; creating did.
    EXPECT_EQ(e->historyNames(), Names{"New Sequence"});
    ASSERT_NE(e->findSequence(2), nullptr);
    EXPECT_EQ(e->findSequence(2)->name, morvel::String("Two"));
    EXPECT_EQ(e->findSequence(9), nullptr);
}

TEST_F(Sequences, RenameAndDeleteRefuseWhatTheyMust) {
    // An empty name is refused and leaves no step.
    e->renameSequence(2, "");
    EXPECT_TRUE(e->undoStack.empty());
    e->renameSequence(2, "Cut");
    EXPECT_EQ(e->findSequence(2)->name, morvel::String("Cut"));

    EXPECT_EQ(e->deleteSequence(1),
              morvel::String("The active sequence cannot be deleted (open another sequence first)"));
    // Sequence 3 nests 2: it may not go while 3 holds it, and 3 goes first.
    Clip nest = clip(390, ClipKind::nest, 400, 20);
    nest.sequence = 2;
    // `sequences[1]` is Sequence 3. The nest sits on an audio track of a sequence that is not
    // open, so the check for users has to look beyond the active sequence and beyond video tracks.
    e->sequences[1].audio[2].clips.push_back(nest);
    EXPECT_EQ(e->deleteSequence(2), morvel::String("Sequence 3 uses this sequence"));
    EXPECT_EQ(e->sequences.size(), 2u);
    // Both refused deletions left the history as it was after the rename.
    EXPECT_EQ(e->historyNames(), Names{"Rename Sequence"});
    EXPECT_EQ(e->deleteSequence(3), morvel::String());
    EXPECT_EQ(e->deleteSequence(2), morvel::String());
    EXPECT_TRUE(e->sequences.empty());
    // The two undos take back the two deletions, so history states cover the list of sequences as
    // well as the open one.
    e->undo();
    e->undo();
    EXPECT_EQ(e->sequences.size(), 2u);
}

TEST_F(Sequences, OpeningDropsEverySelectionAndTrimMode) {
    e->select({2}, false);
    e->selectTransition(Editor::TransitionSel{2, edit::Edge::start});
    e->selectedCaption = 1;
    e->setPlayhead(50);
    ASSERT_TRUE(e->enterTrimMode());
    {
        Recorder heard(*e);
        // Opening the sequence that is already open, or an id that does not exist, must send no
        // notification.
        e->openSequence(1);
        e->openSequence(7);
        EXPECT_TRUE(heard.take().empty());
    }
    // Sequence 2 has clips and captions of the same numbers, counted in its own ids.
    e->sequences[0] = smallProject(2);
    e->openSequence(2);
    EXPECT_EQ(e->sequence.id, 2);
    // Because the ids repeat between the two sequences, a selection carried over would now point
    // at unrelated clips of Sequence 2.
    EXPECT_TRUE(e->selection.empty());
    EXPECT_FALSE(e->selectedTransition);
    EXPECT_EQ(e->selectedCaption, -1);
    EXPECT_FALSE(e->trimMode);
    EXPECT_EQ(e->playhead, 0);
    EXPECT_TRUE(e->undoStack.empty());
    EXPECT_EQ(e->sequences.back().id, 1);
}

TEST_F(Sequences, NestingTheSelectionLeavesOneNestClip) {
    // Nothing is selected yet, so nesting does nothing and records nothing.
    e->nestSelection();
    EXPECT_TRUE(e->undoStack.empty());
    // With linked selection off, only clip 2 enters the selection. Turning it on afterwards leaves
    // it to `nestSelection` to bring in 12.
    e->linkedSelection = false;
    e->select({2}, false);
    e->linkedSelection = true;  // brings 12, linked to 2
    e->nestSelection();
    ASSERT_EQ(e->historyNames(), Names{"Nest"});
    const Sequence* nested = e->findSequence(4);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->name, morvel::String("Nested Sequence 04"));
    // Both clips keep their ids inside the new sequence, while 2 is gone from the outer one.
    EXPECT_NE(nested->clip(2), nullptr);
    EXPECT_NE(nested->clip(12), nullptr);
    EXPECT_EQ(e->sequence.clip(2), nullptr);
    const Clip* nest = e->sequence.clip(e->primaryClip);
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->kind, ClipKind::nest);
    EXPECT_EQ(nest->sequence, 4);
    for (const std::int32_t id : e->selection)
        EXPECT_EQ(e->sequence.clip(id)->kind, ClipKind::nest);
}

TEST_F(Sequences, InsertingASequenceScalesItsLengthAndRefusesCycles) {
    // Sequence 2 nests 3; neither 1 into itself nor 2 into 3 may be made.
    e->openSequence(3);
    // Sequence 3 is open here, so 3 comes to hold 2. Next, 2 is open and is offered first itself
    // and then 3, which would close the loop 2, 3, 2.
    nestOnV1(2);
    e->openSequence(2);
    const std::size_t steps = e->undoStack.size();
    e->insertSequence(2, 0, {TrackType::video, 0}, true);
    e->insertSequence(3, 0, {TrackType::video, 0}, true);
    EXPECT_EQ(e->undoStack.size(), steps);

    // 50 frames at 25 fps into 30 fps: 60 frames; no sound, one unlinked clip.
    Sequence silent = Sequence::makeDefault();
    silent.id = 8;
    silent.fps = 25.0;
    silent.video[0].clips = {clip(1, ClipKind::video, 0, 50)};
    e->sequences.push_back(silent);
    e->sequence.fps = 30.0;
    e->insertSequence(8, 500, {TrackType::video, 4}, false);
    EXPECT_EQ(e->historyNames().back(), morvel::String("Overwrite Sequence"));
    ASSERT_EQ(e->selection.size(), 1u);
    const Clip* nest = e->sequence.clip(*e->selection.begin());
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->dur, 60);
    // Link 0 means linked to nothing, and angle -1 marks a nest of a plain sequence; a multicam
    // nest starts at angle 0.
    EXPECT_EQ(nest->link, 0);
    EXPECT_EQ(nest->angle, -1);
    // The source length is in seconds, 50 / 25 = 2.0, so the change of rate touches `dur` alone.
    EXPECT_DOUBLE_EQ(nest->srcLen, 2.0);
    ASSERT_EQ(e->sequence.video.size(), 5u);
    EXPECT_EQ(e->sequence.video[4].clips.size(), 1u);

    // With sound: a linked pair, the sound on the last audio track for a high video target.
    e->insertSequence(1, 0, {TrackType::video, 4}, true);
    ASSERT_EQ(e->selection.size(), 2u);
    const Clip* picture = e->sequence.video[4].clipAt(0);
    const Clip* sound = e->sequence.audio.back().clipAt(0);
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ(sound->kind, ClipKind::nest);
    // Two unlinked clips would both have link 0 and compare equal, so the link is first shown not
    // to be 0.
    EXPECT_NE(picture->link, 0);
    EXPECT_EQ(picture->link, sound->link);
}

TEST_F(Sequences, MulticamAnglesAndSwitching) {
    const auto item = [&](MediaKind kind, double seconds, bool sound) {
        MediaInfo record;
        record.kind = kind;
        record.name = "cam";
        record.duration = seconds;
        record.fps = kind == MediaKind::video ? 24.0 : 0.0;
        record.width = 1280;
        record.height = 720;
        record.hasVideo = kind == MediaKind::video;
        record.hasAudio = sound;
        // The items are offline records, so no media files are needed; the sequence is built from
        // the record's numbers alone.
        return e->mediaPool.addOffline(record);
    };
    const std::int32_t camA = item(MediaKind::video, 2.0, true), tone = item(MediaKind::audio, 3.0, true),
                       camB = item(MediaKind::video, 1.5, false);
    // Sound alone gives no angle: the result is 0 and there is no step.
    EXPECT_EQ(e->createMulticam({tone}), 0);
    EXPECT_TRUE(e->undoStack.empty());
    const std::int32_t id = e->createMulticam({camA, tone, camB});
    EXPECT_EQ(id, 4);
    // Unlike `newSequence`, this leaves the open sequence open.
    EXPECT_EQ(e->sequence.id, 1);
    const Sequence* multi = e->findSequence(id);
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(multi->multicam);
    EXPECT_EQ(multi->name, morvel::String("Multicam 04"));
    EXPECT_EQ(multi->fps, 24.0);
    ASSERT_EQ(multi->video.size(), 2u);
    // Lengths are counted at the multicam's own 24 fps: 2.0 s is 48 frames and 1.5 s is 36. The
    // sound-only item between the cameras takes up no angle.
    EXPECT_EQ(multi->video[0].clips.at(0).dur, 48);
    EXPECT_EQ(multi->video[1].clips.at(0).dur, 36);
    EXPECT_EQ(multi->video[1].clips.at(0).start, 0);
    ASSERT_EQ(multi->audio[0].clips.size(), 1u);
    EXPECT_EQ(multi->audio[0].clips[0].media, camA);
    EXPECT_EQ(multi->audio[0].clips[0].link, 0);

    // The longest angle lasts 2 s, which is 50 frames at this sequence's 25 fps, so the nest
    // covers 300 to 350 and holds the frames probed below.
    e->insertSequence(id, 300, {TrackType::video, 1}, false);
    const Clip* nest = e->multicamClipAtPlayhead();
    EXPECT_EQ(nest, nullptr);  // the playhead is before it
    e->setPlayhead(310);
    nest = e->multicamClipAtPlayhead();
    ASSERT_NE(nest, nullptr);
    EXPECT_EQ(nest->angle, 0);
    const std::size_t steps = e->undoStack.size();
    // Angle 0 is already showing, and with two angles the valid ones are 0 and 1. A refused switch
    // returns false and adds no step.
    for (const int bad : {0, -1, 2})
        EXPECT_FALSE(e->switchAngle(bad)) << bad;
    EXPECT_EQ(e->undoStack.size(), steps);

    // Stopped: the whole clip; playing: from the playhead on.
    EXPECT_TRUE(e->switchAngle(1));
    // The step's name counts angles from 1, so index 1 reads as 2.
    EXPECT_EQ(e->historyNames().back(), morvel::String("Multi-Camera Angle 2"));
    const auto& track = e->sequence.video[1];
    EXPECT_EQ(track.clipAt(300)->angle, 1);
    // Frames 300 and 340 share one end, so the clip was not cut.
    EXPECT_EQ(track.clipAt(300)->end(), track.clipAt(340)->end());
    e->togglePlay();
    ASSERT_TRUE(e->engine.isPlaying());
    e->playhead = 320;
    EXPECT_TRUE(e->switchAngle(0));
    e->stopPlayback();
    // The switch cut the clip at the playhead: frame 319 keeps the angle chosen before, and a new
    // clip starts at 320 with the other.
    EXPECT_EQ(track.clipAt(319)->angle, 1);
    EXPECT_EQ(track.clipAt(320)->angle, 0);
    EXPECT_EQ(track.clipAt(320)->start, 320);
}

}  // namespace
