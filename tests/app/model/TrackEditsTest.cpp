// Adding and removing tracks, and default track names.
#include <gtest/gtest.h>

#include "ModelChecks.h"
#include "app/model/edit/TrackEdits.h"

namespace ardel {
namespace {

using namespace edit;

TEST(TrackEdits, AddTrackNamesItAfterItsPosition) {
    Sequence s = Sequence::makeDefault();
    edit::removeTrack(s, {TrackType::video, 2});
    s.video[1].locked = true;
    addTrack(s, TrackType::video);
    ASSERT_EQ(s.video.size(), 3u);
    const Track& t = s.video.back();
    EXPECT_EQ(t.name, "V3");
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(s.nextId, 8);
    EXPECT_EQ(t.type, TrackType::video);
    EXPECT_TRUE(t.targeted && t.syncLock);
    EXPECT_FALSE(t.locked || t.muted || t.solo);
    EXPECT_EQ(t.height, 0);
    EXPECT_TRUE(t.effects.empty() && t.sends.empty() && t.clips.empty());

    addTrack(s, TrackType(5));
    EXPECT_EQ(s.audio.back().name, "A4");
    EXPECT_EQ(s.audio.back().type, TrackType::audio);
}

TEST(TrackEdits, RemoveTrackRenumbersDefaultNames) {
    Sequence s = Sequence::makeDefault();
    addTrack(s, TrackType::video);
    s.video[2].name = "Titles";
    s.video[0].clips.push_back(Clip{});
    edit::removeTrack(s, {TrackType::video, 1});
    ASSERT_EQ(s.video.size(), 3u);
    EXPECT_EQ(s.video[0].name, "V1");
    EXPECT_EQ(s.video[1].name, "Titles");
    EXPECT_EQ(s.video[2].name, "V3");  // was V4
    EXPECT_EQ(s.video[0].clips.size(), 1u);

    Sequence one = Sequence::makeDefault();
    edit::removeTrack(one, {TrackType::audio, 0});
    edit::removeTrack(one, {TrackType::audio, 0});
    const Sequence before = one;
    for (TrackRef bad : {TrackRef{TrackType::audio, 0}, TrackRef{TrackType::video, -1}, TrackRef{TrackType::video, 3}})
        edit::removeTrack(one, bad);
    EXPECT_EQ(one, before);
    EXPECT_EQ(one.audio.size(), 1u);
    EXPECT_EQ(one.audio[0].name, "A1");
}

TEST(TrackEdits, RemoveTrackKeepsTheSourcePatchOnItsTrack) {
    struct Case {
        TrackRef removed;
        std::int32_t srcV, srcA;  // before
        std::int32_t wantV, wantA;
    } cases[] = {
        {{TrackType::video, 1}, 1, 1, -1, 1},  // the patched track goes: patch off
        {{TrackType::video, 0}, 2, 0, 1, 0},   // a later patch follows its track down
        {{TrackType::video, 2}, 1, 2, 1, 2},   // an earlier patch stays
        {{TrackType::audio, 0}, -1, 0, -1, -1}, {{TrackType::audio, 1}, 0, 2, 0, 1},
    };
    for (const Case& c : cases) {
        Sequence s = Sequence::makeDefault();
        s.srcV = c.srcV;
        s.srcA = c.srcA;
        edit::removeTrack(s, c.removed);
        EXPECT_EQ(s.srcV, c.wantV) << c.removed.index;
        EXPECT_EQ(s.srcA, c.wantA) << c.removed.index;
    }
}

TEST(TrackEdits, DefaultTrackNames) {
    struct Case {
        const char* name;
        bool isDefault;
    } cases[] = {
        {"V0", true},   {"A10", true}, {"V3", true},  {"V", false},   {"v2", false},
        {"A1b", false}, {"", false},   {"B2", false}, {"V 2", false}, {"V٣", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDefaultTrackName(c.name), c.isDefault) << c.name;
}

}  // namespace
}  // namespace ardel
