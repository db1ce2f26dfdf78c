// Trim mode at the cut nearest the playhead, its nudges as steps, and the two-up views.
#include <gtest/gtest.h>

#include "app/model/edit/MoveEdits.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

using Calls = std::vector<std::string>;

struct TrimModeTest : testing::Test {
    std::unique_ptr<Editor> e = headlessEditor();
    void SetUp() override {
        // V1: 1 | 2 | 3 with cuts at 50 and 90; V2: 5 | 6 with a cut at 60.
        e->sequence = smallProject(1);
        e->sequence.video[1].clips.push_back(clip(6, ClipKind::video, 60, 30));
    }
};

TEST_F(TrimModeTest, EntersAtTheNearestCut) {
    struct Case {
        std::int64_t playhead;
        std::int32_t out, in;
    };
    // 55 is as near to V1's cut at 50 as to V2's at 60: the lower track wins.
    const Case cases[] = {{48, 1, 2}, {60, 5, 6}, {55, 1, 2}, {80, 2, 3}, {300, 2, 3}};
    for (const Case& c : cases) {
        e->exitTrimMode();
        e->playhead = c.playhead;
        Recorder heard(*e);
        ASSERT_TRUE(e->enterTrimMode()) << c.playhead;
        EXPECT_EQ(e->trimOut, c.out) << c.playhead;
        EXPECT_EQ(e->trimIn, c.in) << c.playhead;
        const std::int64_t cut = e->sequence.clip(c.in)->start;
        EXPECT_EQ(e->playhead, cut);
        EXPECT_EQ(e->trimView, (Editor::TrimView{true, cut - 1, cut}));
        EXPECT_EQ(heard.take().back(), "trimViewChanged");
    }
}

TEST_F(TrimModeTest, TracksThatTakePart) {
    e->togglePlay();
    e->sequence.video[1].clips.clear();
    e->sequence.video[0].targeted = false;
    // No targeted video track with a cut: the audio cut is used.
    e->playhead = 95;
    ASSERT_TRUE(e->enterTrimMode());
    EXPECT_FALSE(e->engine.isPlaying());
    EXPECT_EQ(e->trimOut, 12);
    EXPECT_EQ(e->trimIn, 13);
    e->exitTrimMode();
    EXPECT_EQ(e->trimView, Editor::TrimView{});
    e->sequence.audio[0].locked = true;
    EXPECT_FALSE(e->enterTrimMode());
    EXPECT_FALSE(e->trimMode);
}

TEST_F(TrimModeTest, NudgesAreSteps) {
    e->playhead = 88;
    ASSERT_TRUE(e->enterTrimMode());  // 2 | 3 at 90
    EXPECT_EQ(e->trimModeNudge(0), 0);

    // Rolling: the cut moves, both clips follow, the playhead stays on the cut.
    EXPECT_EQ(e->trimModeNudge(-5), -5);
    EXPECT_EQ(e->sequence.clip(2)->end(), 85);
    EXPECT_EQ(e->sequence.clip(3)->start, 85);
    EXPECT_EQ(e->sequence.clip(13)->start, 85);  // linked
    EXPECT_EQ(e->playhead, 85);
    EXPECT_EQ(e->trimView, (Editor::TrimView{true, 84, 85}));
    EXPECT_EQ(e->historyNames(), std::vector<morvel::String>{"Rolling Edit"});

    // Ripple on the outgoing side: later clips follow.
    e->cycleTrimSide();
    EXPECT_EQ(e->trimModeNudge(10), 10);
    EXPECT_EQ(e->sequence.clip(2)->end(), 95);
    EXPECT_EQ(e->sequence.clip(4)->start, 210);
    e->cycleTrimSide();
    EXPECT_EQ(e->trimSide, 2);
    EXPECT_EQ(e->trimModeNudge(4), 4);
    EXPECT_EQ(e->trimTotal, 9);
    EXPECT_EQ(e->historyNames(), (std::vector<morvel::String>{"Rolling Edit", "Ripple Trim", "Ripple Trim"}));
    e->cycleTrimSide();
    EXPECT_EQ(e->trimSide, 0);

    // At the end of its media the roll stops; no step for nothing.
    const std::size_t steps = e->undoStack.size();
    Clip& two = *e->sequence.clip(2);
    two.srcLen = two.in + double(two.dur) / e->sequence.fps;
    EXPECT_EQ(e->trimModeNudge(3), 0);
    EXPECT_EQ(e->undoStack.size(), steps);
    EXPECT_EQ(e->trimTotal, 9);

    // Undo brings the clips back; they still touch, so trim mode stays.
    e->undo();
    EXPECT_TRUE(e->trimMode);
    e->jumpToHistory(0);
    EXPECT_TRUE(e->trimMode);
    EXPECT_EQ(e->sequence.clip(3)->start, 90);
}

TEST_F(TrimModeTest, LeftWhenTheClipsPart) {
    e->playhead = 48;
    ASSERT_TRUE(e->enterTrimMode());
    // Inside a gesture the check waits.
    e->beginGesture("Move");
    e->updateGesture([](Sequence& s) { edit::moveClips(s, {2}, 5, 0, 0, false); });
    EXPECT_TRUE(e->trimMode);
    e->cancelGesture();
    EXPECT_TRUE(e->trimMode);
    e->edit("Move", [](Sequence& s) { edit::moveClips(s, {1}, 0, 1, 0, false); });
    EXPECT_FALSE(e->trimMode);
    EXPECT_EQ(e->trimOut, 0);
    EXPECT_EQ(e->trimView, Editor::TrimView{});
    // An undo that brings them together again does not enter it.
    e->undo();
    EXPECT_FALSE(e->trimMode);
    e->refreshTrimMode();
    EXPECT_FALSE(e->trimMode);
}

TEST_F(TrimModeTest, TwoUpViews) {
    Recorder heard(*e);
    e->setTrimView({true, 3, 4});
    e->setTrimView({true, 3, 4});
    e->setTrimView({});
    e->setReferenceFrame(-9);
    EXPECT_EQ(e->referenceFrame, 0);
    e->referenceFrame = -1;
    e->playhead = 33;
    e->toggleComparisonView();
    EXPECT_EQ(e->referenceFrame, 33);
    e->playhead = 50;
    e->toggleComparisonView();
    e->toggleComparisonView();
    EXPECT_TRUE(e->comparisonView);
    EXPECT_EQ(e->referenceFrame, 33);
    e->cycleTrimSide();  // outside trim mode: nothing
    EXPECT_EQ(heard.take(), Calls(6, "trimViewChanged"));
}

}  // namespace
