// Lengths, speeds, reversal and frame holds.
#include <gtest/gtest.h>

#include <cmath>

#include "ModelChecks.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/values/EffectParams.h"

namespace ardel {
namespace {

using namespace edit;
using namespace test;

TEST(SetDuration, TrimsTheEndEdge) {
    for (bool ripple : {false, true}) {
        Sequence s = at25fps();
        const std::int32_t id = placeTestClip(s, V1, 0, 50);
        placeTestClip(s, V1, 60, 40);
        setDuration(s, {id}, 80, ripple);
        EXPECT_EQ(trackRanges(s, V1), ripple ? (Ranges{{0, 80}, {90, 130}}) : (Ranges{{0, 60}, {60, 100}}));
        setDuration(s, {id}, 0, ripple);
        EXPECT_EQ(s.clip(id)->dur, 1);
    }
}

TEST(SetSpeed, KeepsTheSourceSpanWithinItsLimits) {
    struct Case {
        const char* what;
        double speed;
        bool ripple;
        double in, srcLen;
        std::int64_t nextAt;  // another clip on the track; 0 for none
        std::int64_t length;
        double speedSet;
    } cases[] = {
        {"double speed, half the length", 2.0, false, 0.0, 600.0, 0, 50, 2.0},
        {"half speed, twice the length", 0.5, false, 0.0, 600.0, 0, 200, 0.5},
        {"up to the next clip", 0.5, false, 0.0, 600.0, 120, 120, 0.5},
        {"ripple passes the next clip", 0.5, true, 0.0, 600.0, 120, 200, 0.5},
        {"as far as the source allows", 0.5, false, 3.0, 6.0, 0, 150, 0.5},
        {"held at the top", 50.0, false, 0.0, 600.0, 0, 5, 20.0},
        {"held at the bottom", 0.001, false, 0.0, 600.0, 0, 2000, 0.05},
    };
    for (const auto& c : cases) {
        Sequence s = at25fps();
        const std::int32_t id = placeTestClip(s, V1, 0, 100);
        s.clip(id)->in = c.in;
        s.clip(id)->srcLen = c.srcLen;
        const std::int32_t next = c.nextAt > 0 ? placeTestClip(s, V1, c.nextAt, 10) : 0;
        setSpeed(s, {id}, c.speed, c.ripple);
        EXPECT_EQ(s.clip(id)->dur, c.length) << c.what;
        EXPECT_DOUBLE_EQ(s.clip(id)->speed, c.speedSet) << c.what;
        EXPECT_DOUBLE_EQ(s.clip(id)->in, c.in) << c.what;
        if (next != 0) {
            EXPECT_EQ(s.clip(next)->start, c.ripple ? c.nextAt + c.length - 100 : c.nextAt) << c.what;
        }
        EXPECT_EQ(checkSequence(s), "") << c.what;
    }
}

TEST(SetSpeed, LeavesNestClipsAndClipsWithoutSource) {
    Sequence s = at25fps();
    Clip nest = test::makeTestClip(s, ClipKind::nest, 0, 100);
    Clip title = test::makeTestClip(s, ClipKind::text, 200, 100);
    title.srcLen = 0.0;
    s.video[0].clips = {nest, title};
    const Sequence before = s;
    setSpeed(s, {nest.id, title.id}, 2.0, true);
    setSpeed(s, {nest.id}, std::nan(""), true);
    EXPECT_EQ(checkUnchanged(before, s), "");
    const std::int32_t audio = placeTestClip(s, A1, 0, 100);
    setSpeed(s, {audio}, std::nan(""), false);
    EXPECT_DOUBLE_EQ(s.clip(audio)->speed, 1.0);
}

TEST(SetReversed, ShowsTheSameStretchBackwards) {
    Sequence s = at25fps();
    const std::int32_t id = placeTestClip(s, V1, 0, 100);
    s.clip(id)->in = 2.0;
    setReversed(s, {id}, true);
    EXPECT_TRUE(s.clip(id)->reversed);
    EXPECT_DOUBLE_EQ(s.clip(id)->in, 6.0);
    setReversed(s, {id}, true);
    EXPECT_DOUBLE_EQ(s.clip(id)->in, 6.0) << "already reversed";
    setReversed(s, {id}, false);
    EXPECT_DOUBLE_EQ(s.clip(id)->in, 2.0);

    Clip title = test::makeTestClip(s, ClipKind::text, 200, 100);
    s.video[0].clips.push_back(title);
    setReversed(s, {title.id}, true);
    EXPECT_FALSE(s.clip(title.id)->reversed);
}

// A clip showing past either end of its source keeps its in point within the source when
// reversed either way, as a saved project reads it back.
TEST(SetReversed, KeepsTheInPointWithinTheSource) {
    Sequence s = at25fps();
    const std::int32_t id = placeTestClip(s, V1, 0, 100);
    Clip& clip = *s.clip(id);
    clip.in = clip.srcLen - 3.0;  // shows 4 s: one past the end
    setReversed(s, {id}, true);
    EXPECT_DOUBLE_EQ(clip.in, clip.srcLen);
    clip.in = 3.0;  // backwards from 3 s: one before the start
    setReversed(s, {id}, false);
    EXPECT_DOUBLE_EQ(clip.in, 0.0);
}

TEST(FrameHold, FreezesFromTheFrameOn) {
    Sequence s = at25fps();
    const std::int32_t id = placeTestClip(s, V1, 100, 100);
    s.clip(id)->in = 1.0;
    Effect remap = Effect::make(EffectType::timeRemapping);
    s.clip(id)->effects.push_back(remap);

    EXPECT_EQ(addFrameHold(s, id, 200), 0) << "the end frame is outside the clip";
    const std::int32_t audio = placeTestClip(s, A1, 100, 100);
    EXPECT_EQ(addFrameHold(s, audio, 150), 0) << "only video clips";

    const std::int32_t held = addFrameHold(s, id, 150);
    ASSERT_NE(held, 0);
    ASSERT_NE(held, id);
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{100, 150}, {150, 200}}));
    const Clip& still = *s.clip(held);
    EXPECT_DOUBLE_EQ(still.hold, 1.0 + 50.5 / 25.0);
    EXPECT_FALSE(still.findEffect(EffectType::timeRemapping)->on);
    EXPECT_TRUE(s.clip(id)->findEffect(EffectType::timeRemapping)->on);
    EXPECT_LT(s.clip(id)->hold, 0.0);

    // At the first frame the whole clip holds, without a split.
    EXPECT_EQ(addFrameHold(s, id, 100), id);
    EXPECT_EQ(s.video[0].clips.size(), 2u);
    EXPECT_DOUBLE_EQ(s.clip(id)->hold, 1.0 + 0.5 / 25.0);
}

TEST(FrameHold, InsertsAStillSegment) {
    Sequence s = at25fps();
    const std::int32_t id = placeTestClip(s, V1, 100, 100, 5);
    const std::int32_t partner = placeTestClip(s, A1, 100, 100, 5);
    s.clip(id)->in = 1.0;
    s.clip(id)->effects[1].params[OpacityParam::opacity].keys = {{60, 1.0}};
    s.clip(id)->tout = Transition{TransitionType::wipe, 10, 0, 0};
    EXPECT_EQ(insertFrameHoldSegment(s, id, 150, 0), 0);
    EXPECT_EQ(insertFrameHoldSegment(s, id, 200, 50), 0);

    const std::int32_t still = insertFrameHoldSegment(s, id, 150, 50);
    ASSERT_NE(still, 0);
    EXPECT_EQ(trackRanges(s, V1), (Ranges{{100, 150}, {150, 200}, {200, 250}}));
    const Clip& c = *s.clip(still);
    EXPECT_EQ(c.start, 150);
    EXPECT_EQ(c.link, 0);
    EXPECT_DOUBLE_EQ(c.hold, 1.0 + 50.5 / 25.0);
    EXPECT_EQ(c.effects[1].params[OpacityParam::opacity].keys[0].frame, 10);
    EXPECT_FALSE(c.tin.exists() || c.tout.exists());
    // The sync-locked audio moved with the insert.
    EXPECT_EQ(trackRanges(s, A1), (Ranges{{100, 150}, {200, 250}}));
    EXPECT_EQ(s.clip(partner)->end(), 150);
    EXPECT_EQ(checkSequence(s), "");
}

TEST(FrameHold, RemovingPlaysOnFromTheHeldFrame) {
    Sequence s = at25fps();
    const std::int32_t forward = placeTestClip(s, V1, 0, 100);
    const std::int32_t backward = placeTestClip(s, V1, 100, 100);
    const std::int32_t plain = placeTestClip(s, V1, 200, 100);
    s.clip(forward)->hold = 3.0;
    s.clip(backward)->hold = 3.0;
    s.clip(backward)->reversed = true;
    s.clip(backward)->speed = 2.0;
    s.clip(plain)->in = 7.0;
    removeFrameHold(s, {forward, backward, plain});
    EXPECT_DOUBLE_EQ(s.clip(forward)->in, 3.0 - 0.5 / 25.0);
    EXPECT_DOUBLE_EQ(s.clip(backward)->in, 3.0 + 1.0 / 25.0);
    EXPECT_LT(s.clip(forward)->hold, 0.0);
    EXPECT_LT(s.clip(backward)->hold, 0.0);
    EXPECT_DOUBLE_EQ(s.clip(plain)->in, 7.0);
}

}  // namespace
}  // namespace ardel
