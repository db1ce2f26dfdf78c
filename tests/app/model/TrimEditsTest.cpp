// Trims, ripple trims, rolls, slips, slides and rate stretches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ModelChecks.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/NestEdits.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/edit/TrimEdits.h"
#include "app/model/io/FileFrames.h"
#include "app/model/io/ProjectFile.h"
#include "app/model/values/EffectParams.h"

namespace ardel {
namespace {

using namespace edit;
using namespace test;

TEST(Trim, EndEdge) {
    struct Case {
        const char* what;
        std::int64_t delta;
        bool ripple;
        std::int64_t applied;
        Ranges track;  // the 50-frame clip at 0, another at 60
    } cases[] = {
        {"at least one frame stays", -80, false, -49, {{0, 1}, {60, 100}}},
        {"no growing into the next clip", 30, false, 10, {{0, 60}, {60, 100}}},
        {"ripple moves the next clip", 30, true, 30, {{0, 80}, {90, 130}}},
        {"ripple back", -20, true, -20, {{0, 30}, {40, 80}}},
    };
    for (const auto& c : cases) {
        Sequence s = at25fps();
        const std::int32_t id = placeTestClip(s, V1, 0, 50);
        placeTestClip(s, V1, 60, 40);
        EXPECT_EQ(clampTrimDelta(s, {id}, Edge::end, c.delta, c.ripple), c.applied) << c.what;
        EXPECT_EQ(trim(s, {id}, Edge::end, c.delta, c.ripple), c.applied) << c.what;
        EXPECT_EQ(trackRanges(s, V1), c.track) << c.what;
        EXPECT_EQ(checkSequence(s), "") << c.what;
    }
}

TEST(Trim, TheSourceAndTheNeighboursBound) {
    Sequence s = at25fps();
    const std::int32_t video = placeTestClip(s, V1, 100, 50);
    s.clip(video)->in = 600.0 - 2.0 - 2.0;  // 2 s of source after its end
    EXPECT_EQ(clampTrimDelta(s, {video}, Edge::end, 1000, true), 50);
    s.clip(video)->in = 0.5;
    EXPECT_EQ(clampTrimDelta(s, {video}, Edge::start, -1000, true), -12);
    EXPECT_EQ(clampTrimDelta(s, {video}, Edge::start, 1000, false), 49);

    Clip title = test::makeTestClip(s, ClipKind::text, 20, 30);
    title.srcLen = 0.0;
    const std::int32_t titleId = title.id;
    s.video[1].clips.push_back(title);
    placeTestClip(s, V2, 70, 10);
    EXPECT_EQ(clampTrimDelta(s, {titleId}, Edge::end, 1000, false), 20);
    EXPECT_EQ(clampTrimDelta(s, {titleId}, Edge::end, 1000, true), 1000);
    EXPECT_EQ(clampTrimDelta(s, {titleId}, Edge::start, -1000, false), -20) << "frame 0 bounds the first clip";
}

TEST(Trim, AClipWithoutSourceKeepsItsInPointASourceTime) {
    // A title's head grows without a source to bound it; its file would clamp a negative in
    // point, so the trimmed clip must not hold one.
    for (const bool ripple : {false, true}) {
        Sequence s = at25fps();
        Clip title = test::makeTestClip(s, ClipKind::text, 100, 30);
        title.srcLen = 0.0;
        title.in = 0.0;
        const std::int32_t id = title.id;
        s.video[0].clips.push_back(title);
        EXPECT_EQ(trim(s, {id}, Edge::start, -50, ripple), -50);
        EXPECT_EQ(s.clip(id)->dur, 80);
        EXPECT_EQ(s.clip(id)->in, 0.0);
        EXPECT_EQ(checkSequence(s), "");
    }
}

TEST(Trim, ListedNeighboursDoNotOverlap) {
    Sequence s = at25fps();
    const std::int32_t a = placeTestClip(s, V1, 0, 50), b = placeTestClip(s, V1, 50, 50);
    EXPECT_EQ(trim(s, {a, b}, Edge::end, 10, false), 0);
    EXPECT_EQ(trim(s, {a, b}, Edge::end, 10, true), 10);
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{0, 60}, {60, 120}}));
    EXPECT_EQ(trim(s, {a, a}, Edge::end, -59, false), -59) << "a repeated id trims once";
    EXPECT_EQ(s.clip(a)->dur, 1);
}

TEST(Trim, RippleStartEdgeKeepsTheStartAndPullsTheRest) {
    Sequence s = at25fps();
    const std::int32_t id = placeTestClip(s, V1, 100, 60);
    const std::int32_t later = placeTestClip(s, V1, 200, 50);
    s.clip(id)->in = 1.0;
    s.clip(id)->effects[1].params[OpacityParam::opacity].keys = {{30, 1.0}};
    // A1 follows; A2 has a clip over the 20 frames before the old end (160), so it stays.
    const std::int32_t a1 = placeTestClip(s, A1, 300, 10);
    const std::int32_t a2 = placeTestClip(s, A2, 130, 20);
    const std::int32_t a2later = placeTestClip(s, A2, 300, 10);
    s.video[2].syncLock = false;
    const std::int32_t noSync = placeTestClip(s, {TrackType::video, 2}, 300, 10);

    EXPECT_EQ(trim(s, {id}, Edge::start, 20, true), 20);
    const Clip& c = *s.clip(id);
    EXPECT_EQ(c.start, 100);
    EXPECT_EQ(c.dur, 40);
    EXPECT_DOUBLE_EQ(c.in, 1.0 + 20.0 / 25.0);
    EXPECT_EQ(c.effects[1].params[OpacityParam::opacity].keys[0].frame, 10);
    EXPECT_EQ(s.clip(later)->start, 180);
    EXPECT_EQ(s.clip(a1)->start, 280);
    EXPECT_EQ(s.clip(a2)->start, 130);
    EXPECT_EQ(s.clip(a2later)->start, 300);
    EXPECT_EQ(s.clip(noSync)->start, 300);
    EXPECT_EQ(checkSequence(s), "");
}

TEST(Trim, NothingToDoChangesNothing) {
    Sequence s = at25fps();
    const std::int32_t a = placeTestClip(s, V1, 0, 50);
    placeTestClip(s, V1, 50, 50);
    s.clip(a)->tout = Transition{TransitionType::wipe, 5, 0, 0};
    const Sequence before = s;
    EXPECT_EQ(trim(s, {a}, Edge::end, 30, false), 0);
    EXPECT_EQ(trim(s, {a}, Edge::start, -30, false), 0);
    EXPECT_EQ(trim(s, {999}, Edge::end, 30, false), 0);
    EXPECT_EQ(checkUnchanged(before, s), "");
}

TEST(Slip, HoldsTheInPointInsideTheSource) {
    struct Case {
        const char* what;
        bool reversed;
        double in, srcLen;
        std::int64_t delta;
        double expected;
    } cases[] = {
        {"later, up to the end of the source", false, 1.0, 10.0, 300, 6.0},
        {"earlier, down to 0", false, 1.0, 10.0, -100, 0.0},
        {"within range", false, 1.0, 10.0, 25, 2.0},
        {"source shorter than the clip", false, 1.0, 3.0, 25, 0.0},
        {"reversed, up to the source's end", true, 5.0, 10.0, 300, 10.0},
        {"reversed, down to the span", true, 5.0, 10.0, -300, 4.0},
        {"no source length: unchanged", false, 1.0, 0.0, 25, 1.0},
    };
    for (const auto& c : cases) {
        Sequence s = at25fps();
        const std::int32_t id = placeTestClip(s, V1, 0, 100);
        s.clip(id)->in = c.in;
        s.clip(id)->srcLen = c.srcLen;
        s.clip(id)->reversed = c.reversed;
        slip(s, {id}, c.delta);
        EXPECT_DOUBLE_EQ(s.clip(id)->in, c.expected) << c.what;
        EXPECT_EQ(s.clip(id)->start, 0) << c.what;
        EXPECT_EQ(s.clip(id)->dur, 100) << c.what;
    }
}

TEST(Roll, MovesTheCutWithinBothClips) {
    struct Case {
        const char* what;
        std::int64_t gap, rightLength, delta, applied;
    } cases[] = {
        {"not adjacent", 1, 50, 10, 0},
        {"the clip after keeps a frame", 0, 5, 10, 4},
        {"the clip before keeps a frame", 0, 50, -100, -49},
        {"free", 0, 50, -20, -20},
    };
    for (const auto& c : cases) {
        Sequence s = at25fps();
        const std::int32_t left = placeTestClip(s, V1, 0, 50);
        const std::int32_t right = placeTestClip(s, V1, 50 + c.gap, c.rightLength);
        s.clip(right)->in = 10.0;
        s.clip(right)->tin = Transition{TransitionType::crossDissolve, 4, 0, 0};
        EXPECT_EQ(roll(s, left, c.delta, false), c.applied) << c.what;
        EXPECT_EQ(s.clip(left)->end(), 50 + c.applied) << c.what;
        EXPECT_EQ(s.clip(right)->start, 50 + c.gap + c.applied) << c.what;
        EXPECT_EQ(s.clip(right)->end(), 50 + c.gap + c.rightLength) << c.what;
        EXPECT_EQ(s.clip(right)->tin.dur, std::min<std::int64_t>(4, s.clip(right)->dur)) << c.what;
        EXPECT_EQ(checkSequence(s), "") << c.what;
    }
}

TEST(Roll, LinkedCutsRollTogetherWithinTheTightestBound) {
    Sequence s = at25fps();
    const std::int32_t v = placeTestClip(s, V1, 0, 50, 1);
    const std::int32_t a = placeTestClip(s, A1, 0, 50, 1);
    placeTestClip(s, V1, 50, 50);
    placeTestClip(s, A1, 50, 8);
    EXPECT_EQ(clampRollDelta(s, v, 20, false), 20);
    EXPECT_EQ(roll(s, v, 20, true), 7);
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{0, 57}, {57, 100}}));
    EXPECT_EQ(trackRanges(s, A1), (Ranges{{0, 57}, {57, 58}}));
    EXPECT_EQ(s.clip(a)->dur, 57);
}

TEST(RateStretch, KeepsTheSourceSpan) {
    struct Case {
        const char* what;
        Edge edge;
        std::int64_t delta, applied, start, length;
        double speed;
    } cases[] = {
        {"end edge doubles the length", Edge::end, 100, 100, 100, 200, 0.5},
        {"the speed stops at its minimum", Edge::end, 4000, 4000, 100, 4100, 0.05},
        {"start edge into the gap before", Edge::start, -300, -100, 0, 200, 0.5},
        {"start edge shortens", Edge::start, 50, 50, 150, 50, 2.0},
        {"the speed stops at its maximum", Edge::start, 99, 99, 199, 1, 20.0},
    };
    for (const auto& c : cases) {
        Sequence s = at25fps();
        const std::int32_t id = placeTestClip(s, V1, 100, 100);
        EXPECT_EQ(rateStretch(s, {id}, c.edge, c.delta), c.applied) << c.what;
        const Clip& clip = *s.clip(id);
        EXPECT_EQ(clip.start, c.start) << c.what;
        EXPECT_EQ(clip.dur, c.length) << c.what;
        EXPECT_DOUBLE_EQ(clip.speed, c.speed) << c.what;
        EXPECT_DOUBLE_EQ(clip.in, 0.0) << c.what;
    }
}

TEST(RateStretch, RefusesNestClipsAndClipsWithoutSource) {
    for (ClipKind kind : {ClipKind::nest, ClipKind::text}) {
        Sequence s = at25fps();
        const std::int32_t video = placeTestClip(s, V1, 0, 100);
        Clip other = test::makeTestClip(s, kind, 0, 100);
        if (kind == ClipKind::text)
            other.srcLen = 0.0;
        const std::int32_t otherId = other.id;
        s.video[1].clips.push_back(other);
        const Sequence before = s;
        EXPECT_EQ(rateStretch(s, {video, otherId}, Edge::end, 50), 0);
        EXPECT_EQ(checkUnchanged(before, s), "");
    }
}

TEST(Slide, NeighboursGiveAndTake) {
    struct Case {
        const char* what;
        double afterIn;  // in point of the clip after
        std::int64_t delta, applied;
        Ranges track;  // 10 frames at 0, the sliding 50 at 10, 40 at 60
    } cases[] = {
        {"the clip before keeps a frame", 10.0, -30, -9, {{0, 1}, {1, 51}, {51, 100}}},
        {"the clip after has no source before it", 0.0, -5, 0, {{0, 10}, {10, 60}, {60, 100}}},
        {"later", 10.0, 20, 20, {{0, 30}, {30, 80}, {80, 100}}},
        {"the clip after keeps a frame", 10.0, 60, 39, {{0, 49}, {49, 99}, {99, 100}}},
    };
    for (const auto& c : cases) {
        Sequence s = at25fps();
        placeTestClip(s, V1, 0, 10);
        const std::int32_t id = placeTestClip(s, V1, 10, 50);
        const std::int32_t after = placeTestClip(s, V1, 60, 40);
        s.clip(id)->in = 3.0;
        s.clip(after)->in = c.afterIn;
        EXPECT_EQ(clampSlideDelta(s, {id}, c.delta), c.applied) << c.what;
        EXPECT_EQ(slide(s, {id}, c.delta), c.applied) << c.what;
        EXPECT_EQ(trackRanges(s, V1), c.track) << c.what;
        EXPECT_DOUBLE_EQ(s.clip(id)->in, 3.0) << c.what;
        EXPECT_DOUBLE_EQ(s.clip(after)->in, c.afterIn + double(c.applied) / 25.0) << c.what;
    }
}

TEST(Slide, ListedNeighboursSlideAsOneBlock) {
    Sequence s = at25fps();
    placeTestClip(s, V1, 0, 10);
    const std::int32_t b = placeTestClip(s, V1, 10, 50);
    const std::int32_t c = placeTestClip(s, V1, 60, 40);
    const std::int32_t d = placeTestClip(s, V1, 100, 40);
    s.clip(d)->in = 1.0;
    placeTestClip(s, V1, 150, 10);
    const std::int32_t e = placeTestClip(s, V1, 170, 10);
    EXPECT_EQ(slide(s, {e, c, b}, 5), 5) << "in any order";
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{0, 15}, {15, 65}, {65, 105}, {105, 140}, {150, 160}, {175, 185}}));
    EXPECT_EQ(slide(s, {c, b}, -5), -5);
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{0, 10}, {10, 60}, {60, 100}, {100, 140}, {150, 160}, {175, 185}}));
    EXPECT_EQ(clampSlideDelta(s, {b, c}, -100), -9);
    EXPECT_EQ(clampSlideDelta(s, {b, c}, 100), 39);
}

TEST(Slide, UsesTheGapsWithoutAdjacentNeighbours) {
    Sequence s = at25fps();
    placeTestClip(s, V1, 0, 10);
    const std::int32_t id = placeTestClip(s, V1, 30, 50);
    placeTestClip(s, V1, 100, 40);
    EXPECT_EQ(clampSlideDelta(s, {id}, -100), -20);
    EXPECT_EQ(clampSlideDelta(s, {id}, 100), 20);
    const std::int32_t last = placeTestClip(s, V2, 30, 50);
    EXPECT_EQ(clampSlideDelta(s, {last}, 1000), 1000) << "nothing after the last clip";
    EXPECT_EQ(clampSlideDelta(s, {last}, -1000), -30) << "frame 0 before the first";
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(clampSlideDelta(s, {last}, kMax), kMaxFileFrame - 80) << "the end stays where a file holds it";
    EXPECT_EQ(rateStretch(s, {last}, Edge::end, kMax), kMaxFileDuration - 50) << "no longer than a file holds";
}

TEST(HostileProject, EditsOfWhatTheReaderRepairedStayInBounds) {
    // The values a hand-made file may hold, repaired by the reader; then every trim, stretch,
    // slide, roll and slip with deltas out to the ends of the 64-bit range keeps the sequence
    // sound (and, under the sanitizer, overflows nothing).
    const auto project = projectFromJson(R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":25.0,
      "audioRate":-1,"video":[{"id":1,"clips":[
        {"id":2,"start":-9007199254740992,"dur":5,"srcLen":4.0},
        {"id":3,"start":20,"dur":0},
        {"id":4,"start":30,"dur":50,"speed":"NaN","srcLen":1e400},
        {"id":5,"start":60,"dur":40,"speed":-1,"in":90.0,"srcLen":10.0,"reversed":true},
        {"id":6,"start":100,"dur":9007199254740992,"speed":0,"srcLen":1e-300}]}],
      "audio":[{"id":7}]}})");
    ASSERT_TRUE(project) << project.getError().toStringView();
    const Sequence read = project.getValue().sequence;
    ASSERT_EQ(checkSequence(read), "") << describe(read);
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (const std::int32_t id : {2, 4, 5, 6})
        for (const std::int64_t delta : {kMin, kMin / 2, std::int64_t(-1), std::int64_t(1), kMax / 2, kMax}) {
            const std::vector<std::int32_t> ids{id};
            const std::function<void(Sequence&)> edits[] = {
                [&](Sequence& s) { trim(s, ids, Edge::start, delta, false); },
                [&](Sequence& s) { trim(s, ids, Edge::end, delta, true); },
                [&](Sequence& s) { rateStretch(s, ids, Edge::start, delta); },
                [&](Sequence& s) { rateStretch(s, ids, Edge::end, delta); },
                [&](Sequence& s) { slide(s, ids, delta); },
                [&](Sequence& s) { roll(s, id, delta, true); },
                [&](Sequence& s) { slip(s, ids, delta); },
            };
            for (const auto& edit : edits) {
                Sequence s = read;
                edit(s);
                ASSERT_EQ(checkSequence(s), "") << id << " by " << delta << "\n" << describe(s);
            }
        }
}

TEST(HostileProject, AtARateNearZeroEveryStoredTimeStaysANumber) {
    // A frame at 1e-300 fps is more seconds than a double holds: a split's in point, a held
    // frame and a nest's source length would be infinite, which the file writes as null and
    // reads back as 0.
    Sequence s = at25fps();
    s.fps = 1e-300;
    const std::int32_t graphic = appendFactoryClip(s, V1, ClipKind::shape, 0, 2'000'000'000, 0).id;
    const std::int32_t movie = placeTestClip(s, V2, 0, 2'000'000'000);
    ASSERT_NE(splitClip(s, graphic, 1'000'000'000), 0);
    ASSERT_NE(addFrameHold(s, movie, 1'000'000'000), 0);
    Sequence nested;
    ASSERT_NE(nestClips(s, {graphic}, nested), 0);
    for (const auto* tracks : {&s.video, &s.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips) {
                EXPECT_TRUE(std::isfinite(clip.in)) << clip.id;
                EXPECT_TRUE(std::isfinite(clip.hold)) << clip.id;
                EXPECT_TRUE(std::isfinite(clip.srcLen)) << clip.id;
            }
    ProjectData project;
    project.sequence = s;
    const auto read = projectFromJson(projectToJson(project).toStdString());
    ASSERT_TRUE(read) << read.getError().toStringView();
    EXPECT_EQ(checkUnchanged(s, read.getValue().sequence), "");
}

TEST(HostileProject, RepeatedEditsOutToTheEndKeepEveryEndAFrameNumber) {
    // One edit is bounded; the same edit again and again pushes later clips to the end of the
    // range, where a clip must still end at a frame number. The first clip has no source
    // length, so nothing but the range bounds its tail; the second is slowed down; new clips are
    // placed at the end.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Ids {
        std::int32_t open, slowed, last;
    };
    const std::function<void(Sequence&, const Ids&)> edits[] = {
        [](Sequence& s, const Ids& c) { trim(s, {c.open}, Edge::end, kMax, true); },
        [](Sequence& s, const Ids& c) { trim(s, {c.open}, Edge::start, -kMax, true); },
        [](Sequence& s, const Ids&) { shiftAfter(s, 1, kMax / 2); },
        [](Sequence& s, const Ids& c) { duplicateClips(s, {c.last}, kMax / 2, 0, 0); },
        [](Sequence& s, const Ids& c) { setSpeed(s, {c.slowed}, kMinSpeed, true); },
        [](Sequence& s, const Ids&) {
            insertClips(s, {{V1, makeTestClip(s, ClipKind::video, kMax - 5, 100)}});
        },
        [](Sequence& s, const Ids&) {
            overwriteClips(s, {{V2, makeTestClip(s, ClipKind::video, kMax, 100)}});
        },
    };
    for (std::size_t e = 0; e < std::size(edits); ++e) {
        Sequence s = at25fps();
        Ids ids{placeTestClip(s, V1, 0, 10), placeTestClip(s, V1, 12, 2), placeTestClip(s, V1, kMaxFileFrame - 100, 1)};
        s.track(V1)->clips[0].srcLen = 0.0;
        for (int round = 0; round < 6; ++round) {
            edits[e](s, ids);
            ASSERT_EQ(checkSequence(s), "") << "edit " << e << ", round " << round << "\n" << describe(s);
            // Where a project file holds it, so that the project reads back as it is.
            ASSERT_LE(s.duration(), kMaxFileFrame) << "edit " << e << ", round " << round;
            for (const Clip& clip : s.video[0].clips)
                ASSERT_LE(clip.dur, kMaxFileDuration) << "edit " << e << ", round " << round;
        }
    }
}

}  // namespace
}  // namespace ardel
