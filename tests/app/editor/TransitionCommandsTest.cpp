// The transition commands, as a table of cases on the small project (see
// TimelineCommandsTestSupport.h). V1: 1 [0,50) | 2 [50,90) with a 10-frame dissolve | 3 [90,150),
// 4 [200,230); A1 mirrors V1 with 11, 12, 13; V2 5 [20,60) and A2 15, grouped with 1; 25 fps.
#include <gtest/gtest.h>

#include "tests/app/editor/TimelineCommandsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using edit::Edge;

// The clip must exist in the active sequence, since the lookup result is used without a check. The
// reference points into that clip, so read it before the next edit.
const Transition& tin(const Editor& e, std::int32_t id) {
    return e.sequence.clip(id)->tin;
}
const Transition& tout(const Editor& e, std::int32_t id) {
    return e.sequence.clip(id)->tout;
}

// Setups that change clips or settings write to the sequence directly instead of through a
// command, which keeps them out of the history the runner counts.
const std::vector<CommandCase> kTransitionCases = {
    // Applying one.
    {"an audio transition does not fit a video clip",
     {},
     [](Editor& e) { e.applyTransitionTo(4, Edge::start, TransitionType::constantPower); },
     {}},
    {"a video transition does not fit an audio clip",
     {},
     [](Editor& e) { e.applyTransitionTo(11, Edge::end, TransitionType::crossDissolve); },
     {}},
    {"a missing clip", {}, [](Editor& e) { e.applyTransitionTo(77, Edge::end, TransitionType::crossDissolve); }, {}},
    {"a tail before a touching clip is stored and selected on its head",
     {},
     [](Editor& e) { e.applyTransitionTo(2, Edge::end, TransitionType::dipToBlack); },
     {"Apply Dip to Black"},
     [](const Editor& e) {
         // Clip 2 ends at 90 where clip 3 starts, so the cut has one transition, kept as the head
         // of 3. Its 25 frames are one second at 25 fps.
         EXPECT_EQ(tin(e, 3).type, TransitionType::dipToBlack);
         EXPECT_EQ(tin(e, 3).dur, 25);
         EXPECT_FALSE(tout(e, 2).exists());
         EXPECT_EQ(e.selectedTransition, (Editor::TransitionSel{3, Edge::start}));
     }},
    {"one second at 29.97 fps is 30 frames",
     [](Editor& e) { e.sequence.fps = 29.97; },
     [](Editor& e) { e.applyTransitionTo(3, Edge::end, TransitionType::wipe); },
     {"Apply Wipe"},
     [](const Editor& e) {
         // 29.97 frames round to 30. Clip 3 ends at 150 and the next starts at 200, so with no
         // touching neighbour the transition stays on its tail.
         EXPECT_EQ(tout(e, 3).dur, 30);
         EXPECT_EQ(e.selectedTransition, (Editor::TransitionSel{3, Edge::end}));
     }},
    {"a hundredth of a second is one frame",
     [](Editor& e) { e.transitionSeconds = 0.01; },
     [](Editor& e) { e.applyTransitionTo(4, Edge::end, TransitionType::crossDissolve); },
     {"Apply Cross Dissolve"},
     [](const Editor& e) { EXPECT_EQ(tout(e, 4).dur, 1); }},

    // The defaults.
    {"defaults on both edges of a selected pair",
     [](Editor& e) { e.select({3}, false); },
     [](Editor& e) { e.applyDefaultTransition(true, true); },
     {"Apply Default Transition"},
     [](const Editor& e) {
         // Only clip 3 was selected, yet its audio partner 13 is handled too, with the audio
         // default in place of the video one.
         EXPECT_EQ(tin(e, 3).type, TransitionType::crossDissolve);
         EXPECT_EQ(tout(e, 3).type, TransitionType::crossDissolve);
         EXPECT_EQ(tin(e, 13).type, TransitionType::constantPower);
         EXPECT_EQ(tout(e, 13).type, TransitionType::constantPower);
         EXPECT_EQ(tin(e, 3).dur, 25);
     }},
    {"video only leaves the audio clips",
     [](Editor& e) { e.select({3}, false); },
     [](Editor& e) { e.applyDefaultTransition(true, false); },
     {"Apply Default Transition"},
     [](const Editor& e) {
         EXPECT_TRUE(tout(e, 3).exists());
         EXPECT_FALSE(tin(e, 13).exists() || tout(e, 13).exists());
     }},
    {"nothing within two seconds of the playhead still records the step",
     [](Editor& e) { e.setPlayhead(400); },
     [](Editor& e) { e.applyDefaultTransition(true, true); },
     {"Apply Default Transition"},
     [](const Editor& e) {
         // The last clip on V1 ends at 230, 170 frames before the playhead, while two seconds are
         // 50 frames. The dissolve already on clip 2 keeps its 10 frames.
         EXPECT_FALSE(tout(e, 4).exists());
         EXPECT_EQ(tin(e, 2).dur, 10);
     }},
    {"the edge nearest the playhead on each targeted track",
     [](Editor& e) {
         // On V1 the cut at 50 is 2 frames away, so its 10-frame dissolve is replaced by one of
         // 25. On V2 clip 5 ends at 60, 8 frames away, against 32 to its start at 20, so its tail
         // is chosen.
         e.setPlayhead(52);
         e.sequence.audio[1].targeted = false;
     },
     [](Editor& e) { e.applyDefaultTransition(true, true); },
     {"Apply Default Transition"},
     [](const Editor& e) {
         EXPECT_EQ(tin(e, 2).dur, 25);  // 1's end, stored on the cut
         EXPECT_EQ(tin(e, 12).type, TransitionType::constantPower);
         EXPECT_EQ(tout(e, 5).type, TransitionType::crossDissolve);  // 8 frames from its end
         EXPECT_FALSE(tout(e, 15).exists());                         // not targeted
     }},

    // Type and duration of a selected transition.
    {"a new type keeps the length",
     {},
     [](Editor& e) {
         e.setTransitionType({2, Edge::start}, TransitionType::wipe);
     },
     {"Change Transition to Wipe"},
     [](const Editor& e) {
         EXPECT_EQ(tin(e, 2).type, TransitionType::wipe);
         EXPECT_EQ(tin(e, 2).dur, 10);
     }},
    {"the type it has",
     {},
     [](Editor& e) {
         e.setTransitionType({2, Edge::start}, TransitionType::crossDissolve);
     },
     {}},
    {"a type that does not fit",
     {},
     [](Editor& e) {
         e.setTransitionType({2, Edge::start}, TransitionType::constantGain);
     },
     {}},
    {"no transition there",
     {},
     [](Editor& e) {
         // Neither command creates a transition: on an edge that has none, both leave the project
         // and the history alone.
         e.setTransitionType({3, Edge::start}, TransitionType::wipe);
         e.setTransitionDuration({3, Edge::start}, 5);
     },
     {}},
    {"a duration of 0 is one frame",
     {},
     [](Editor& e) {
         // Zero is raised to one frame and does not remove the transition.
         e.setTransitionDuration({2, Edge::start}, 0);
     },
     {"Transition Duration"},
     [](const Editor& e) { EXPECT_EQ(tin(e, 2).dur, 1); }},
    {"a tail is held to its clip",
     [](Editor& e) {
         // Put in place first because setTransitionDuration changes only a transition that exists.
         // Clip 4 is 30 frames long and touches nothing after it, so the 100 asked for becomes 30.
         e.sequence.clip(4)->tout = {TransitionType::crossDissolve, 10, 0, 0};
     },
     [](Editor& e) {
         e.setTransitionDuration({4, Edge::end}, 100);
     },
     {"Transition Duration"},
     [](const Editor& e) { EXPECT_EQ(tout(e, 4).dur, 30); }},
    {"a cut is held to twice the shorter clip",
     [](Editor& e) {
         // Start and length change together so that clip 1 still ends at 50 and touches clip 2. It
         // is now the shorter at 30 frames against 40, so the limit is 2 x 30 = 60.
         e.sequence.clip(1)->start = 20;
         e.sequence.clip(1)->dur = 30;
     },
     [](Editor& e) {
         e.setTransitionDuration({2, Edge::start}, 100);
     },
     {"Transition Duration"},
     [](const Editor& e) {
         EXPECT_EQ(tin(e, 2).dur, 60);
         EXPECT_EQ(tin(e, 2).type, TransitionType::crossDissolve);
     }},
    {"a drag of the edge is one step",
     [](Editor& e) { e.beginGesture("Transition Duration"); },
     [](Editor& e) {
         // Inside the gesture the three changes stay off the undo stack until endGesture records
         // them as one step. The last length, 20, wins, and the runner's single undo must go back
         // to the original 10, not to 30.
         for (const std::int64_t frames : {12, 30, 20})
             e.setTransitionDuration({2, Edge::start}, frames);
         EXPECT_EQ(e.undoStack.size(), 0u);
         e.endGesture();
     },
     {"Transition Duration"},
     [](const Editor& e) { EXPECT_EQ(tin(e, 2).dur, 20); }},
};

TEST(TransitionCommands, EachRecordsItsStepsOrNone) {
    runCommandCases(kTransitionCases);
}

}  // namespace
