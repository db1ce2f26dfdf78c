// Moving clips, the transitions a move dissolves and makes, and magnetic snapping.
#include <gtest/gtest.h>

#include <limits>

#include "ModelChecks.h"
#include "app/model/edit/MoveEdits.h"
#include "app/model/edit/internal/EditPrimitives.h"
#include "app/model/values/EffectParams.h"

namespace ardel {
namespace {

using namespace edit;
using namespace test;

TEST(ClampMoveDelta, StopsTheEarliestClipAtFrameZero) {
    Sequence s = Sequence::makeDefault();
    const std::int32_t a = placeTestClip(s, V1, 30, 10), b = placeTestClip(s, A1, 80, 10);
    EXPECT_EQ(clampMoveDelta(s, {a, b}, -50), -30);
    EXPECT_EQ(clampMoveDelta(s, {a, b}, 10), 10);
    EXPECT_EQ(clampMoveDelta(s, {b, 999}, -100), -80);
    EXPECT_EQ(clampMoveDelta(s, {999}, -100), -100);
}

TEST(MoveClips, KeepsTheClipWhole) {
    Sequence s = Sequence::makeDefault();
    const std::int32_t id = placeTestClip(s, V1, 0, 50, 3);
    s.clip(id)->effects[1].params[OpacityParam::opacity].keys = {{0, 0.0}, {40, 100.0}};
    Clip expected = *s.clip(id);
    expected.start = 100;
    ASSERT_TRUE(moveClips(s, {id}, 100, 0, 0, true));
    ASSERT_EQ(s.video[0].clips.size(), 1u);
    EXPECT_EQ(s.video[0].clips[0], expected);
    EXPECT_TRUE(moveClips(s, {999}, 10, 0, 0, false)) << "nothing to move is no refusal";
    ASSERT_TRUE(moveClips(s, {id}, std::numeric_limits<std::int64_t>::max(), 0, 0, true));
    EXPECT_EQ(s.clip(id)->end(), kMaxFileFrame) << "a move ends where a project file can hold it";
}

TEST(MoveClips, RefusesWithoutChangingAnything) {
    struct Case {
        const char* what;
        std::int32_t videoOffset;
        bool lockOwnTrack, lockV2;
    } cases[] = {
        {"below the first track", -1, false, false},
        {"more than one past the last track", 4, false, false},
        {"from a locked track", 0, true, false},
        {"onto a locked track", 1, false, true},
    };
    for (const auto& c : cases) {
        Sequence s = Sequence::makeDefault();
        // A shares a transition with B, which stays: a move that goes ahead dissolves it.
        const std::int32_t a = placeTestClip(s, V1, 0, 50);
        const std::int32_t b = placeTestClip(s, V1, 50, 50);
        s.clip(a)->in = 2.0;
        s.clip(b)->in = 2.0;
        s.clip(b)->tin = Transition{TransitionType::crossDissolve, 10, 6, 4};
        s.video[0].locked = c.lockOwnTrack;
        s.video[1].locked = c.lockV2;
        const Sequence before = s;
        EXPECT_FALSE(moveClips(s, {a}, 20, c.videoOffset, 0, false)) << c.what;
        EXPECT_EQ(checkUnchanged(before, s), "") << c.what;
    }
}

TEST(MoveClips, MayAddOneTrackPastTheLast) {
    Sequence s = Sequence::makeDefault();
    const std::int32_t v = placeTestClip(s, V3, 0, 50), a = placeTestClip(s, A2, 0, 50);
    ASSERT_TRUE(moveClips(s, {v, a}, 0, 1, 2, false));
    ASSERT_EQ(s.video.size(), 4u);
    EXPECT_EQ(s.video[3].name, "V4");
    EXPECT_EQ(trackRanges(s, {TrackType::video, 3}), (Ranges{{0, 50}}));
    ASSERT_EQ(s.audio.size(), 4u);
    EXPECT_EQ(trackRanges(s, {TrackType::audio, 3}), (Ranges{{0, 50}}));
    EXPECT_EQ(checkSequence(s), "");
}

TEST(MoveClips, DissolvesTransitionsSharedWithClipsThatStay) {
    struct Case {
        const char* what;
        bool moveRight;   // B (the clip after the cut) moves; otherwise A does
        double aIn, bIn;  // A's spare after its end, B's spare before its start, in seconds at 30 fps
        std::int64_t aLength, bLength, trimL, trimR;
        std::int64_t aGrows, bGrows;
    } cases[] = {
        {"right clip moves, source to spare", true, 2.0, 2.0, 50, 50, 6, 4, 6, 4},
        {"left clip moves, source to spare", false, 2.0, 2.0, 50, 50, 6, 4, 6, 4},
        {"the source limits both", true, 600.0 - 50.0 / 30.0 - 0.1, 0.1, 50, 50, 6, 4, 3, 3},
        {"the staying clip grows only into the range the other leaves", true, 2.0, 2.0, 50, 3, 6, 4, 3, 4},
        {"the staying right clip too", false, 2.0, 2.0, 2, 50, 6, 4, 6, 2},
    };
    for (const auto& c : cases) {
        Sequence s = Sequence::makeDefault();
        const std::int32_t a = placeTestClip(s, V1, 100, c.aLength);
        const std::int32_t b = placeTestClip(s, V1, 100 + c.aLength, c.bLength);
        const std::int32_t after = placeTestClip(s, V1, 100 + c.aLength + c.bLength, 100);
        const std::int32_t before = placeTestClip(s, V1, 0, 100);
        s.clip(a)->in = c.aIn;
        s.clip(b)->in = c.bIn;
        s.clip(b)->tin = Transition{TransitionType::crossDissolve, 10, c.trimL, c.trimR};
        const Clip oldA = *s.clip(a), oldB = *s.clip(b);
        const std::int32_t moving = c.moveRight ? b : a;
        ASSERT_TRUE(moveClips(s, {moving}, 0, 1, 0, false)) << c.what;
        const Clip& newA = *s.clip(a);
        const Clip& newB = *s.clip(b);
        EXPECT_EQ(newA.end() - oldA.end(), c.aGrows) << c.what;
        EXPECT_EQ(oldB.start - newB.start, c.bGrows) << c.what;
        EXPECT_NEAR(newB.in, oldB.in - double(c.bGrows) / 30.0, 1e-9) << c.what;
        EXPECT_FALSE(newB.tin.exists()) << c.what;
        EXPECT_EQ(s.find(moving).first, V2) << c.what;
        EXPECT_EQ(s.clip(after)->start, oldB.end()) << c.what;
        EXPECT_EQ(s.clip(before)->end(), 100) << c.what;
        EXPECT_EQ(checkSequence(s), "") << c.what << "\n" << test::describe(s);
    }
}

TEST(MoveClips, ADissolvedHeadStaysAfterFrameZero) {
    Sequence s = Sequence::makeDefault();
    const std::int32_t a = placeTestClip(s, V1, 0, 50);
    const std::int32_t b = placeTestClip(s, V1, 50, 50);
    s.clip(b)->in = 2.0;
    s.clip(b)->tin = Transition{TransitionType::crossDissolve, 10, 6, 4};
    ASSERT_TRUE(moveClips(s, {b}, -80, 1, 0, false));
    EXPECT_EQ(s.clip(a)->dur, 56);
    EXPECT_EQ(s.clip(b)->start, 0);
    EXPECT_EQ(s.clip(b)->dur, 50);
    EXPECT_DOUBLE_EQ(s.clip(b)->in, 2.0);
}

TEST(MoveClips, NeighboursOnBothSidesShareTheRangeLeft) {
    for (std::int64_t length : {50, 3}) {
        Sequence s = Sequence::makeDefault();
        const std::int32_t a = placeTestClip(s, V1, 0, 50);
        const std::int32_t b = placeTestClip(s, V1, 50, length);
        const std::int32_t c = placeTestClip(s, V1, 50 + length, 50);
        for (std::int32_t id : {b, c}) {
            s.clip(id)->in = 2.0;
            s.clip(id)->tin = Transition{TransitionType::crossDissolve, 10, 6, 4};
        }
        ASSERT_TRUE(moveClips(s, {b}, 0, 1, 0, false));
        const std::int64_t aGrows = std::min<std::int64_t>(6, length);
        EXPECT_EQ(s.clip(a)->end(), 50 + aGrows) << length;
        EXPECT_EQ(s.clip(c)->start, 50 + length - std::min<std::int64_t>(4, length - aGrows)) << length;
        EXPECT_EQ(checkSequence(s), "") << length;
    }
}

TEST(MoveClips, KeepsTransitionsBetweenClipsMovingTogether) {
    Sequence s = Sequence::makeDefault();
    const std::int32_t a = placeTestClip(s, V1, 0, 50), b = placeTestClip(s, V1, 50, 50);
    const Transition t{TransitionType::wipe, 10, 5, 5};
    s.clip(b)->tin = t;
    ASSERT_TRUE(moveClips(s, {a, b}, 30, 0, 0, false));
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{30, 80}, {80, 130}}));
    EXPECT_EQ(s.clip(b)->tin, t);
}

TEST(MoveClips, TurnsOverlapsIntoTransitions) {
    struct Case {
        const char* what;
        ClipKind kind;
        std::int64_t dropAt, length;  // the neighbour lies at [0, 100), one more at [300, 400)
        bool flag;
        Ranges track;  // the moved clip is the one starting inside [0, 300)
        Transition onMoved, onRight;
    } cases[] = {
        {"10 over the clip before",
         ClipKind::video,
         90,
         100,
         true,
         {{0, 95}, {95, 190}, {300, 400}},
         {TransitionType::crossDissolve, 10, 5, 5},
         {}},
        {"an odd 7 of audio",
         ClipKind::audio,
         93,
         100,
         true,
         {{0, 96}, {96, 193}, {300, 400}},
         {TransitionType::constantPower, 7, 4, 3},
         {}},
        {"1 frame is only a cut", ClipKind::video, 99, 100, true, {{0, 99}, {99, 199}, {300, 400}}, {}, {}},
        {"without the flag the overlap is cleared",
         ClipKind::video,
         90,
         100,
         false,
         {{0, 90}, {90, 190}, {300, 400}},
         {},
         {}},
        {"10 over the clip after",
         ClipKind::video,
         210,
         100,
         true,
         {{0, 100}, {210, 305}, {305, 400}},
         {},
         {TransitionType::crossDissolve, 10, 5, 5}},
        {"both sides",
         ClipKind::video,
         90,
         220,
         true,
         {{0, 95}, {95, 305}, {305, 400}},
         {TransitionType::crossDissolve, 10, 5, 5},
         {TransitionType::crossDissolve, 10, 5, 5}},
        {"a clip covered whole is cleared", ClipKind::video, 250, 200, true, {{0, 100}, {250, 450}}, {}, {}},
        {"cut to the moved clip's length",
         ClipKind::video,
         30,
         80,
         true,
         {{0, 65}, {65, 110}, {300, 400}},
         {TransitionType::crossDissolve, 45, 35, 35},
         {}},
    };
    for (const auto& c : cases) {
        Sequence s = Sequence::makeDefault();
        const TrackRef ref = c.kind == ClipKind::audio ? A1 : V1;
        placeTestClip(s, ref, 0, 100);
        const std::int32_t right = placeTestClip(s, ref, 300, 100);
        const std::int32_t moved = placeTestClip(s, ref == V1 ? V2 : A2, 1000, c.length);
        ASSERT_TRUE(moveClips(s, {moved}, c.dropAt - 1000, -1, -1, c.flag)) << c.what;
        EXPECT_EQ(trackRanges(s, ref), c.track) << c.what;
        EXPECT_EQ(s.clip(moved)->tin, c.onMoved) << c.what;
        const Clip* after = s.clip(right);  // gone when covered whole
        EXPECT_EQ(after != nullptr ? after->tin : Transition{}, c.onRight) << c.what;
        EXPECT_EQ(checkSequence(s), "") << c.what;
    }
}

TEST(MoveClips, LandsOnTracksWhoseClipsOverlap) {
    // A hand-made file can hold overlapping clips; the move still follows its rules there.
    Sequence s = Sequence::makeDefault();
    placeTestClip(s, V1, 0, 100);
    const std::int32_t overlapped = placeTestClip(s, V1, 50, 100);
    const std::int32_t moved = placeTestClip(s, V2, 500, 80);
    ASSERT_TRUE(moveClips(s, {moved}, 120 - 500, -1, 0, true));
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{0, 100}, {50, 135}, {135, 200}}));
    EXPECT_EQ(s.clip(overlapped)->end(), 135);
    EXPECT_EQ(s.clip(moved)->tin, (Transition{TransitionType::crossDissolve, 30, 15, 15}));
}

TEST(MagneticDelta, PushesAgainstTheNeighbour) {
    struct Case {
        const char* what;
        std::int64_t start, delta;  // the moved 100-frame clip; its neighbour lies at [200, 300)
        std::int64_t expected;
    } cases[] = {
        {"30 over the end: after it", 0, 270, 300},
        {"30 over the start: before it", 0, 130, 100},
        {"60 over: more than half, unchanged", 0, 240, 240},
        {"exactly half over: pushed", 0, 250, 300},
        {"no overlap: unchanged", 0, 320, 320},
    };
    for (const auto& c : cases) {
        Sequence s = Sequence::makeDefault();
        placeTestClip(s, V1, 200, 100);
        const std::int32_t id = placeTestClip(s, V2, c.start, 100);
        EXPECT_EQ(magneticDelta(s, {id}, c.delta, -1, 0), c.expected) << c.what;
    }
}

TEST(MagneticDelta, NeverLeavesAnOverlapOrAClipBeforeZero) {
    Sequence s = Sequence::makeDefault();
    placeTestClip(s, V1, 30, 100);
    placeTestClip(s, V1, 150, 100);
    const std::int32_t id = placeTestClip(s, V2, 500, 40);
    // Pushed before the first clip it would start at -10.
    EXPECT_EQ(magneticDelta(s, {id}, 10 - 500, -1, 0), 10 - 500);
    // Pushed off the second clip (the larger push) it would cover the first.
    EXPECT_EQ(magneticDelta(s, {id}, 125 - 500, -1, 0), 125 - 500);
    // A destination past the last track is left out of the test.
    EXPECT_EQ(magneticDelta(s, {id}, 125 - 500, 5, 0), 125 - 500);
}

TEST(MagneticDelta, ListedClipsAreNoObstacles) {
    Sequence s = Sequence::makeDefault();
    const std::int32_t mate = placeTestClip(s, V1, 400, 40);
    const std::int32_t id = placeTestClip(s, V2, 500, 40);
    EXPECT_EQ(magneticDelta(s, {id}, -70, -1, 0), -60);
    EXPECT_EQ(magneticDelta(s, {id, mate}, -70, -1, -1), -70);
}

TEST(SnapPoints, ListsEdgesMarkersAndInOut) {
    Sequence s = Sequence::makeDefault();
    placeTestClip(s, V1, 0, 100);
    const std::int32_t second = placeTestClip(s, A1, 100, 150);
    s.markers.push_back(Marker{40, "m", 0, 0, ""});
    EXPECT_EQ(snapPoints(s, {}), (std::vector<std::int64_t>{0, 40, 100, 250}));
    EXPECT_EQ(snapPoints(s, {second}), (std::vector<std::int64_t>{0, 40, 100}));
    s.in = 0;
    s.out = 500;
    EXPECT_EQ(snapPoints(s, {second}), (std::vector<std::int64_t>{0, 40, 100, 500}));
}

}  // namespace
}  // namespace ardel
