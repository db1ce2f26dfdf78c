// The timeline commands, one table: each case sets up the small project, runs one command and
// names the steps it must record. No step: the history and the project stay byte for byte. A
// step: its names exactly, one undo per step restores the project byte for byte, and redo
// gives the result again.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

// Throws instead of returning null, so a check on a clip that the command removed fails with the
// clip's id in the message rather than reading through a null pointer.
const Clip& clipOf(const Editor& e, std::int32_t id) {
    const Clip* c = e.sequence.clip(id);
    if (c == nullptr)
        throw std::runtime_error("no clip " + std::to_string(id));
    return *c;
}

// Counts over the video and audio tracks together, so cutting a linked pair raises the count by
// two.
std::size_t clipCount(const Sequence& s) {
    std::size_t n = 0;
    for (const auto* list : {&s.video, &s.audio})
        for (const Track& t : *list)
            n += t.clips.size();
    return n;
}

// Sets the flag straight on the track, not through an editor command. The index counts from 0:
// audio 1 is A2.
void lock(Editor& e, TrackType type, int index) {
    e.sequence.tracks(type)[std::size_t(index)].locked = true;
}

// Clip 3 (V1) and 13 (A1), linked, cut by a range from frame 100: the pieces right of it,
// now starting at `rightStart`, share a link of their own, as a razor leaves them.
void expectRightPiecesLinked(const Editor& e, std::int64_t rightStart) {
    EXPECT_EQ(clipOf(e, 3).link, clipOf(e, 13).link);
    // The right pieces get new ids that the test can't know, so they are looked up by the frame
    // they start on.
    const Clip* video = e.sequence.video[0].clipAt(rightStart);
    const Clip* audio = e.sequence.audio[0].clipAt(rightStart);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(video->id, 3);
    // Link 0 means unlinked. Without this check two unlinked pieces, both with 0, would pass the
    // comparison that follows.
    EXPECT_NE(video->link, 0);
    EXPECT_EQ(video->link, audio->link);
    EXPECT_NE(video->link, clipOf(e, 3).link);
}

// Each row gives a name, the setup, the command, the step names and a check of the result; an
// empty setup runs the command on the project as it comes, and rows without steps leave the check
// out. The frames below follow from this layout: on V1 clip 1 runs 0 to 50, clip 2 to 90, clip 3
// to 150, then a gap, then clip 4 from 200 to 230. Clips 11, 12 and 13 on A1 are linked to 1, 2
// and 3. Clip 5 on V2 is linked to 15 on A2 and grouped with clip 1.
const std::vector<CommandCase> kTimelineCases = {
    // Delete: the first target that applies.
    {"ripple delete of clips ignores the gap and the transition",
     [](Editor& e) {
         e.select({2}, false);
         // The gap and the transition are assigned to their fields directly, so all three targets
         // stand at once and the command has to choose; the clips win.
         e.selectedGap = Editor::Gap{{TrackType::video, 0}, 150, 200};
         e.selectedTransition = Editor::TransitionSel{2, edit::Edge::start};
     },
     [](Editor& e) { e.deleteSelection(true); },
     {"Ripple Delete"},
     [](const Editor& e) {
         EXPECT_EQ(e.sequence.clip(2), nullptr);
         // Only clip 2 was selected; 12 goes with it through the link.
         EXPECT_EQ(e.sequence.clip(12), nullptr);
         // Clip 2 was 40 frames long, so clip 3 moves from 90 to 50. The case after this one
         // clears without ripple and clip 3 stays at 90.
         EXPECT_EQ(clipOf(e, 3).start, 50);
         EXPECT_TRUE(e.selection.empty());
         EXPECT_FALSE(e.selectedTransition);
     }},
    {"clear leaves the space",
     [](Editor& e) { e.select({2}, false); },
     [](Editor& e) { e.deleteSelection(false); },
     {"Clear"},
     [](const Editor& e) { EXPECT_EQ(clipOf(e, 3).start, 90); }},
    {"a lone transition is removed",
     [](Editor& e) {
         e.clearSelection();
         e.selectTransition(Editor::TransitionSel{2, edit::Edge::start});
     },
     [](Editor& e) { e.deleteSelection(false); },
     {"Remove Transition"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 2).tin.type, TransitionType::none);
         EXPECT_FALSE(e.selectedTransition);
     }},
    {"a gap closes",
     [](Editor& e) {
         e.selectGap(Editor::Gap{{TrackType::video, 0}, 150, 200});
     },
     [](Editor& e) { e.deleteSelection(false); },
     {"Ripple Delete Gap"},
     [](const Editor& e) {
         // The gap of 50 frames closes even though the ripple argument is false: 200 - 50 = 150.
         EXPECT_EQ(clipOf(e, 4).start, 150);
         EXPECT_FALSE(e.selectedGap);
     }},
    {"a selected caption goes",
     [](Editor& e) { e.selectedCaption = 1; },
     [](Editor& e) { e.deleteSelection(true); },
     {"Delete Caption"},
     [](const Editor& e) {
         // The selection is an index into the captions, with -1 for none. Index 1 goes, and the
         // one at index 0 has to survive.
         ASSERT_EQ(e.sequence.captions.size(), 1u);
         EXPECT_EQ(e.sequence.captions[0].text, "Hello");
         EXPECT_EQ(e.selectedCaption, -1);
     }},
    {"In to Out is lifted from unlocked tracks",
     [](Editor& e) {
         // With nothing selected, the marked range is the target. It takes frames 10 to 49, as Out
         // itself is not part of it.
         e.sequence.in = 10;
         e.sequence.out = 50;
         lock(e, TrackType::audio, 1);
     },
     [](Editor& e) { e.deleteSelection(false); },
     {"Lift"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 1).end(), 10);
         EXPECT_EQ(e.sequence.video[0].clipAt(30), nullptr);
         // Clip 2 starts exactly at Out, so it is neither cut nor moved.
         EXPECT_EQ(clipOf(e, 2).start, 50);
         EXPECT_EQ(clipOf(e, 15).start, 20);  // locked A2
         EXPECT_EQ(clipOf(e, 15).dur, 40);
         // A lift or extract uses up the marks: both return to -1, which means unset.
         EXPECT_EQ(e.sequence.in, -1);
         EXPECT_EQ(e.sequence.out, -1);
     }},
    {"In to Out is extracted with ripple",
     [](Editor& e) {
         e.sequence.in = 10;
         e.sequence.out = 50;
     },
     [](Editor& e) { e.deleteSelection(true); },
     {"Extract"},
     [](const Editor& e) {
         // The 40 extracted frames close up on video and audio alike: clip 2 goes from 50 to 10
         // and clip 4 from 200 to 160.
         EXPECT_EQ(clipOf(e, 2).start, 10);
         EXPECT_EQ(clipOf(e, 12).start, 10);
         EXPECT_EQ(clipOf(e, 4).start, 160);
         EXPECT_EQ(e.sequence.in, -1);
     }},
    {"lift keeps the right pieces of a linked clip linked, apart from the left pieces",
     [](Editor& e) {
         // The range lies inside clip 3, leaving 90 to 100 on the left and 120 to 150 on the
         // right. Lift leaves the right piece at 120; the extract case below pulls it back to 100.
         e.sequence.in = 100;
         e.sequence.out = 120;
     },
     [](Editor& e) { e.liftOrExtract(false); },
     {"Lift"},
     [](const Editor& e) { expectRightPiecesLinked(e, 120); }},
    {"extract keeps the right pieces of a linked clip linked, apart from the left pieces",
     [](Editor& e) {
         e.sequence.in = 100;
         e.sequence.out = 120;
     },
     [](Editor& e) { e.liftOrExtract(true); },
     {"Extract"},
     [](const Editor& e) { expectRightPiecesLinked(e, 100); }},
    {"only In set deletes nothing",
     [](Editor& e) { e.sequence.in = 10; },
     [](Editor& e) { e.deleteSelection(true); },
     {}},
    {"In at Out deletes nothing",
     [](Editor& e) {
         // Equal marks enclose no frame, so there is nothing to delete and no step.
         e.sequence.in = 50;
         e.sequence.out = 50;
     },
     [](Editor& e) { e.deleteSelection(false); },
     {}},
    {"lift with only In set runs to the end",
     [](Editor& e) { e.sequence.in = 100; },
     [](Editor& e) { e.liftOrExtract(false); },
     {"Lift"},
     [](const Editor& e) {
         // Unlike deleteSelection, which does nothing with In alone, liftOrExtract takes the end
         // of the sequence as Out. From 100 on, clip 4 goes whole and clip 3 loses its last 50
         // frames.
         EXPECT_EQ(e.sequence.clip(4), nullptr);
         EXPECT_EQ(clipOf(e, 3).end(), 100);
     }},
    {"lift from the end of the sequence does nothing",
     [](Editor& e) { e.sequence.in = 230; },
     [](Editor& e) { e.liftOrExtract(true); },
     {}},

    // Add edit and razor.
    {"add edit cuts the selected clips under the playhead only",
     [](Editor& e) {
         e.select({3}, false);
         e.setPlayhead(100);
     },
     [](Editor& e) { e.addEdit(false); },
     {"Add Edit"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 3).end(), 100);
         EXPECT_EQ(clipOf(e, 13).end(), 100);  // linked, selected with it
         // Nine clips at the start plus one new piece each from clips 3 and 13.
         EXPECT_EQ(clipCount(e.sequence), 11u);
     }},
    {"add edit with a selection off the playhead cuts the targeted tracks",
     [](Editor& e) {
         // Clip 4 starts at 200, so nothing selected lies under frame 30 and the choice falls to
         // the targeted tracks.
         e.select({4}, false);
         e.sequence.audio[0].targeted = false;
         e.setPlayhead(30);
     },
     [](Editor& e) { e.addEdit(false); },
     {"Add Edit"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 1).end(), 30);
         EXPECT_EQ(clipOf(e, 5).end(), 30);
         EXPECT_EQ(clipOf(e, 15).end(), 30);
         // Targets outrank links here: clip 1 is cut while its linked clip 11 stays whole.
         EXPECT_EQ(clipOf(e, 11).end(), 50);  // not targeted
     }},
    {"add edit on all tracks ignores targets",
     [](Editor& e) {
         // The same untargeted A1 as before, but the argument true makes the command cut it
         // anyway.
         e.sequence.audio[0].targeted = false;
         e.setPlayhead(30);
     },
     [](Editor& e) { e.addEdit(true); },
     {"Add Edit"},
     [](const Editor& e) { EXPECT_EQ(clipOf(e, 11).end(), 30); }},
    {"razor cuts the links too",
     {},
     [](Editor& e) { e.razorAt(1, 25); },
     {"Razor"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 1).end(), 25);
         EXPECT_EQ(clipOf(e, 11).end(), 25);
     }},
    {"razor without linked selection cuts the clip alone",
     [](Editor& e) { e.setLinkedSelection(false); },
     [](Editor& e) { e.razorAt(1, 25); },
     {"Razor"},
     [](const Editor& e) {
         // With linked selection off, the razor touches only the clip it was given, and 11 keeps
         // its full length.
         EXPECT_EQ(clipOf(e, 1).end(), 25);
         EXPECT_EQ(clipOf(e, 11).end(), 50);
     }},

    // Trims to the playhead. Edit points: 0 20 50 60 90 150 200 230.
    {"ripple trim of the previous edit closes up and moves the playhead",
     [](Editor& e) { e.setPlayhead(70); },
     [](Editor& e) { EXPECT_TRUE(e.trimToPlayhead(true, true)); },
     {"Ripple Trim Previous Edit to Playhead"},
     [](const Editor& e) {
         // The edit before 70 is at 60, so frames 60 to 70 go. The playhead lands on the cut, and
         // what follows moves 10 frames left: clip 3 from 90 to 80, clip 4 from 200 to 190.
         EXPECT_EQ(e.playhead, 60);
         EXPECT_EQ(clipOf(e, 3).start, 80);
         EXPECT_EQ(clipOf(e, 13).start, 80);
         EXPECT_EQ(clipOf(e, 4).start, 190);
     }},
    {"trim of the next edit leaves a hole on the targeted tracks",
     [](Editor& e) {
         // Untargets every track first, so that V1 alone is trimmed and the linked clip 13 shows
         // whether the other tracks are left alone.
         e.setPlayhead(100);
         for (auto* list : {&e.sequence.video, &e.sequence.audio})
             for (Track& t : *list)
                 t.targeted = false;
         e.sequence.video[0].targeted = true;
     },
     [](Editor& e) { EXPECT_TRUE(e.trimToPlayhead(false, false)); },
     {"Trim Next Edit to Playhead"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 3).end(), 100);
         EXPECT_EQ(clipOf(e, 13).end(), 150);
         // The next edit after 100 is at 150, so clip 3 loses its last 50 frames. Without ripple
         // clip 4 stays put and the hole grows.
         EXPECT_EQ(clipOf(e, 4).start, 200);
         EXPECT_EQ(e.playhead, 100);
     }},
    {"no edit after the playhead",
     [](Editor& e) { e.setPlayhead(240); },
     [](Editor& e) { EXPECT_FALSE(e.trimToPlayhead(false, true)); },
     {}},
    {"no edit before frame 0",
     [](Editor& e) { e.setPlayhead(0); },
     [](Editor& e) { EXPECT_FALSE(e.trimToPlayhead(true, false)); },
     {}},

    // Nudges.
    {"a nudge left is clamped at frame 0",
     [](Editor& e) { e.select({3}, false); },
     [](Editor& e) { EXPECT_EQ(e.nudgeSelection(-100), -90); },
     {"Nudge Left 90 Frames"},
     [](const Editor& e) {
         // Clip 3 starts at 90, so only 90 of the 100 frames asked for are possible. The return
         // value and the step name both give the distance moved, not the one asked for.
         EXPECT_EQ(clipOf(e, 3).start, 0);
         EXPECT_EQ(clipOf(e, 13).start, 0);
     }},
    {"the group comes along: clip 1 at frame 0 holds clip 5",
     [](Editor& e) { e.select({5}, false); },
     [](Editor& e) { EXPECT_EQ(e.nudgeSelection(-10), 0); },
     {}},
    {"one frame right",
     [](Editor& e) { e.select({4}, false); },
     [](Editor& e) { EXPECT_EQ(e.nudgeSelection(1), 1); },
     {"Nudge Right 1 Frame"},
     [](const Editor& e) { EXPECT_EQ(clipOf(e, 4).start, 201); }},
    {"a clip at frame 0 does not nudge left",
     [](Editor& e) { e.select({1}, false); },
     [](Editor& e) { EXPECT_EQ(e.nudgeSelection(-10), 0); },
     {}},
    {"a linked clip on a locked track stops the nudge",
     [](Editor& e) {
         // Clip 15, linked to 5, sits on A2. Locking that track stops the whole selection, instead
         // of moving the picture away from its sound.
         e.select({5}, false);
         lock(e, TrackType::audio, 1);
     },
     [](Editor& e) { EXPECT_EQ(e.nudgeSelection(5), 0); },
     {}},
    {"no nudge without a selection", {}, [](Editor& e) { EXPECT_EQ(e.nudgeSelection(5), 0); }, {}},
    {"a clip moves a track up",
     [](Editor& e) { e.select({4}, false); },
     [](Editor& e) { EXPECT_TRUE(e.nudgeSelectionTrack(1)); },
     {"Nudge Clip Up"},
     [](const Editor& e) {
         EXPECT_EQ(e.sequence.find(4).first, (TrackRef{TrackType::video, 1}));
     }},
    {"a linked pair moves down together",
     [](Editor& e) {
         // Leaving the group keeps clip 1 out of the selection; it lies on V1, which has no track
         // below, and would block the move.
         e.sequence.clip(5)->group = 0;
         e.select({5}, false);
     },
     [](Editor& e) { EXPECT_TRUE(e.nudgeSelectionTrack(-1)); },
     {"Nudge Clip Down"},
     [](const Editor& e) {
         EXPECT_EQ(e.sequence.find(5).first, (TrackRef{TrackType::video, 0}));
         // Down means a lower index for video but a higher one for audio: V2 to V1, and A2 to A3.
         EXPECT_EQ(e.sequence.find(15).first, (TrackRef{TrackType::audio, 2}));
     }},
    {"V1 cannot go down",
     [](Editor& e) { e.select({4}, false); },
     [](Editor& e) { EXPECT_FALSE(e.nudgeSelectionTrack(-1)); },
     {}},
    {"A1 cannot go up",
     [](Editor& e) { e.select({1}, false); },
     [](Editor& e) { EXPECT_FALSE(e.nudgeSelectionTrack(1)); },
     {}},
    {"a locked track stops the track nudge",
     [](Editor& e) {
         // The lock is on the track the clip would leave, which is enough to refuse the move.
         e.select({4}, false);
         lock(e, TrackType::video, 0);
     },
     [](Editor& e) { EXPECT_FALSE(e.nudgeSelectionTrack(1)); },
     {}},

    // Frame holds and interpolation.
    {"a hold on a clip's first frame holds it whole",
     {},
     [](Editor& e) { e.addFrameHold(); },
     {"Add Frame Hold"},
     [](const Editor& e) {
         // A hold of 0 or more marks a held clip and a negative one means no hold. On the clip's
         // first frame no cut is needed, so the count stays at nine.
         EXPECT_GE(clipOf(e, 1).hold, 0.0);
         EXPECT_EQ(clipCount(e.sequence), 9u);
         EXPECT_EQ(e.selection, (std::set<std::int32_t>{1, 5, 11, 15}));  // with its links and group
     }},
    {"a hold inside a clip splits it and selects the held part",
     [](Editor& e) {
         e.select({3}, false);
         e.setPlayhead(100);
     },
     [](Editor& e) { e.addFrameHold(); },
     {"Add Frame Hold"},
     [](const Editor& e) {
         // The left piece keeps id 3 and plays on as before; the held part from 100 is a new clip,
         // found by its frame.
         EXPECT_EQ(clipOf(e, 3).end(), 100);
         EXPECT_LT(clipOf(e, 3).hold, 0.0);
         const Clip* held = e.sequence.video[0].clipAt(100);
         ASSERT_NE(held, nullptr);
         EXPECT_EQ(held->start, 100);
         EXPECT_GE(held->hold, 0.0);
         EXPECT_TRUE(e.selection.contains(held->id));
     }},
    {"no hold without a video clip under the playhead",
     [](Editor& e) { e.setPlayhead(170); },
     [](Editor& e) {
         // Frame 170 falls in the gap between clips 3 and 4. Both commands run in one case, since
         // neither may record a step there.
         e.addFrameHold();
         e.insertFrameHoldSegment(1.0);
     },
     {}},
    {"a hold segment of 0.01 s is one frame",
     [](Editor& e) { e.setPlayhead(100); },
     [](Editor& e) { e.insertFrameHoldSegment(0.01); },
     {"Insert Frame Hold Segment"},
     [](const Editor& e) {
         // The inserted still has an id the test can't know, so it is read from the selection,
         // which must hold exactly that one clip.
         ASSERT_EQ(e.selection.size(), 1u);
         const Clip& still = clipOf(e, *e.selection.begin());
         EXPECT_EQ(still.start, 100);
         // At the project's 25 frames a second 0.01 s is a quarter of a frame, raised to the
         // minimum of one. Clip 4 moves right by that one frame.
         EXPECT_EQ(still.dur, 1);
         EXPECT_EQ(clipOf(e, 4).start, 201);
     }},
    {"a hold segment of 2 s",
     [](Editor& e) { e.setPlayhead(100); },
     [](Editor& e) { e.insertFrameHoldSegment(2.0); },
     {"Insert Frame Hold Segment"},
     [](const Editor& e) { EXPECT_EQ(clipOf(e, *e.selection.begin()).dur, 50); }},
    {"removing a hold ends it",
     [](Editor& e) {
         // The hold is set on the clip itself, so removing it is the only step recorded and undo
         // has to bring back 2.0.
         e.sequence.clip(2)->hold = 2.0;
         e.select({2}, false);
     },
     [](Editor& e) { e.removeFrameHold(); },
     {"Remove Frame Hold"},
     [](const Editor& e) { EXPECT_LT(clipOf(e, 2).hold, 0.0); }},
    {"time remapping goes on the clip under the playhead",
     [](Editor& e) { e.setPlayhead(100); },
     [](Editor& e) {
         e.enableTimeRemapping();
         // A second call finds the effect already there, so one step and one effect are expected
         // from the two calls.
         e.enableTimeRemapping();  // has it already
     },
     {"Add Time Remapping"},
     [](const Editor& e) {
         ASSERT_EQ(clipOf(e, 3).effects.size(), 1u);
         EXPECT_EQ(clipOf(e, 3).effects[0].type, EffectType::timeRemapping);
     }},
    {"time remapping falls back to the selected video clip",
     [](Editor& e) {
         e.select({4}, false);
         // Frame 170 has no clip under it, so the command has to turn to the selected clip 4. The
         // next case has neither and records nothing.
         e.setPlayhead(170);
     },
     [](Editor& e) { e.enableTimeRemapping(); },
     {"Add Time Remapping"},
     [](const Editor& e) { EXPECT_EQ(clipOf(e, 4).effects.size(), 1u); }},
    {"no time remapping without a video clip",
     [](Editor& e) { e.setPlayhead(170); },
     [](Editor& e) { e.enableTimeRemapping(); },
     {}},
    {"interpolation reaches the video clips of the selection",
     [](Editor& e) {
         // Selecting clip 1 also brings in its linked sound, clip 11, which the check below needs.
         e.select({1, 4}, false);
     },
     [](Editor& e) { e.setTimeInterpolation(TimeInterpolation::opticalFlow); },
     {"Time Interpolation"},
     [](const Editor& e) {
         EXPECT_EQ(clipOf(e, 1).interpolation, TimeInterpolation::opticalFlow);
         EXPECT_EQ(clipOf(e, 4).interpolation, TimeInterpolation::opticalFlow);
         // The audio clip keeps frameSampling although it is selected, because the command changes
         // video clips only.
         EXPECT_EQ(clipOf(e, 11).interpolation, TimeInterpolation::frameSampling);
     }},
    {"the interpolation a clip has makes no step",
     [](Editor& e) { e.select({1}, false); },
     [](Editor& e) { e.setTimeInterpolation(TimeInterpolation::frameSampling); },
     {}},
};

// One test runs the whole table, so covering another command takes just a new row, with its own
// setup and expected steps.
TEST(TimelineCommands, EachRecordsItsStepsOrNone) {
    runCommandCases(kTimelineCases);
}

}  // namespace
