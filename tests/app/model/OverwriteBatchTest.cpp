// Overwriting many clips in one pass per track against placing them one by one, which stays
// the judge: the same clips, ids, order, links and transitions, or the one-pass walk declines.
#include <gtest/gtest.h>

#include "ModelChecks.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/internal/OverwriteBatch.h"
#include "app/model/values/EffectParams.h"
#include "framework/core/Random.h"

namespace ardel {
namespace {

using namespace edit;
using namespace edit::detail;
using namespace test;

// V1: | A 0-100 | B 100-200 |  gap  | C 250-400 |, A and B joined by a dissolve, A and C keyed
// and linked to their partners on A1.
Sequence fixture() {
    Sequence s = Sequence::makeDefault();
    const std::int32_t a = placeTestClip(s, V1, 0, 100, 1);
    const std::int32_t b = placeTestClip(s, V1, 100, 100);
    const std::int32_t c = placeTestClip(s, V1, 250, 150, 2);
    placeTestClip(s, A1, 0, 100, 1);
    placeTestClip(s, A1, 250, 150, 2);
    s.clip(a)->tin = Transition{TransitionType::wipe, 30, 0, 0};
    s.clip(a)->tout = Transition{TransitionType::crossDissolve, 20, 0, 0};
    s.clip(b)->tout = Transition{TransitionType::crossDissolve, 10, 0, 0};
    s.clip(c)->in = 2.5;
    for (const std::int32_t id : {a, c})
        s.clip(id)->effects[1].params[OpacityParam::opacity].keys = {{0, 0.0}, {120, 100.0}};
    return s;
}

struct Aim {
    TrackRef ref;
    std::int64_t start;
    std::int64_t dur;
    std::int32_t link = 0;
    std::int32_t toutDur = 0;
};

struct Case {
    const char* name;
    std::vector<Aim> aims;
    bool onePass;  // the one-pass walk takes the list
};

std::vector<Placement> placementsFor(Sequence& s, const std::vector<Aim>& aims) {
    std::vector<Placement> list;
    for (const Aim& aim : aims) {
        Clip c = makeTestClip(s, aim.ref.isVideo() ? ClipKind::video : ClipKind::audio, aim.start, aim.dur);
        c.link = aim.link;
        if (aim.toutDur > 0)
            c.tout = Transition{TransitionType::crossDissolve, aim.toutDur, 0, 0};
        list.emplace_back(aim.ref, std::move(c));
    }
    return list;
}

TEST(OverwriteBatch, MatchesPlacingOneByOne) {
    const std::vector<Case> cases = {
        {"inside one clip", {{V1, 20, 30}}, true},
        {"two inside one clip, the later first", {{V1, 60, 10}, {V1, 20, 10}}, true},
        {"three inside one clip, out of order", {{V1, 50, 5}, {V1, 10, 5}, {V1, 80, 5}}, true},
        {"across the dissolve between two clips", {{V1, 90, 20}}, true},
        {"exactly one clip", {{V1, 100, 100}}, true},
        {"covering clips whole", {{V1, 0, 250}}, true},
        {"in the gap, touching both sides", {{V1, 200, 50}}, true},
        {"past the end of the track", {{V1, 380, 100}, {V1, 1000, 10}}, true},
        {"before frame 0", {{V1, -40, 60}}, true},
        {"end to end", {{V1, 30, 10}, {V1, 40, 10}, {V1, 20, 10}}, true},
        {"linked across tracks, interleaved",
         {{V1, 20, 10, 7}, {A1, 20, 10, 7}, {V1, 300, 10, 8, 30}, {A1, 300, 10, 8}, {V2, 5, 5}},
         true},
        {"on an empty track and a far one", {{V2, 0, 40}, {V3, 10, 10}, {TrackRef{TrackType::video, 9}, 0, 10}}, true},
        {"overlapping each other", {{V1, 20, 30}, {V1, 40, 30}}, false},
        {"the later one inside the earlier", {{V1, 20, 60}, {V1, 30, 10}}, false},
        {"shorter than a frame", {{V1, 20, 0}}, false},
        {"onto the next new track", {{V1, 20, 10}, {TrackRef{TrackType::video, 3}, 0, 10}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequence expected = fixture();
        overwriteInTurn(expected, placementsFor(expected, c.aims));

        Sequence batched = fixture();
        overwriteClips(batched, placementsFor(batched, c.aims));
        EXPECT_EQ(batched, expected) << describe(batched) << "\n" << describe(expected);
        if (c.onePass) {
            EXPECT_EQ(checkSequence(batched), "");
        }

        Sequence onePass = fixture();
        auto list = placementsFor(onePass, c.aims);
        const Sequence before = onePass;
        EXPECT_EQ(overwriteInOnePass(onePass, list), c.onePass);
        if (!c.onePass) {
            EXPECT_EQ(onePass, before);
        }
    }
}

// Tracks that are not laid apart (overlapping clips, a clip of no length) are left to the
// one-by-one walk.
TEST(OverwriteBatch, DeclinesTracksWhoseClipsOverlap) {
    for (const std::int64_t secondStart : {50, 0}) {
        Sequence s = fixture();
        placeTestClip(s, V2, 0, 100);
        placeTestClip(s, V2, secondStart, secondStart == 0 ? 0 : 100);
        s.video[1].sortClips();
        auto list = placementsFor(s, {{V2, 60, 10}});
        Sequence expected = s;
        overwriteInTurn(expected, list);
        const Sequence before = s;
        EXPECT_FALSE(overwriteInOnePass(s, list));
        EXPECT_EQ(s, before);
        overwriteClips(s, list);
        EXPECT_EQ(s, expected);
    }
}

// Random projects and pastes of many clips, most of them apart on their tracks.
TEST(OverwriteBatch, RandomListsMatchPlacingOneByOne) {
    morvel::Random random(91);
    int tookOnePass = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Sequence start = makeRandomSequence(random, 10 + random.nextInt(60));
        const std::int64_t end = std::max<std::int64_t>(start.duration(), 1);
        std::vector<Aim> aims;
        const int count = 1 + random.nextInt(12);
        std::int64_t at = random.nextInt(int(end));
        for (int i = 0; i < count; ++i) {
            const TrackRef ref{random.nextInt(2) == 0 ? TrackType::video : TrackType::audio, random.nextInt(3)};
            const std::int64_t dur = 1 + random.nextInt(90);
            aims.push_back({ref, at, dur, random.nextInt(3) == 0 ? 50 + i / 2 : 0, random.nextInt(4) == 0 ? 20 : 0});
            at += random.nextInt(5) == 0 ? -random.nextInt(60) : dur + random.nextInt(40);
        }
        Sequence expected = start;
        overwriteInTurn(expected, placementsFor(expected, aims));
        Sequence batched = start;
        auto list = placementsFor(batched, aims);
        Sequence probe = batched;
        auto probeList = list;
        tookOnePass += overwriteInOnePass(probe, probeList) ? 1 : 0;
        overwriteClips(batched, std::move(list));
        ASSERT_EQ(batched, expected) << describe(batched) << "\n" << describe(expected);
    }
    EXPECT_GT(tookOnePass, 100);
}

}  // namespace
}  // namespace ardel
