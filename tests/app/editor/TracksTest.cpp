// Track structure, groups, buses and the sequence's settings.
#include <gtest/gtest.h>

#include <functional>

#include "app/model/io/FileFrames.h"
#include "app/model/values/EffectDefs.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using Names = std::vector<morvel::String>;

// SetUp builds a new editor for each test, so the undo stack starts empty and tests can write to
// e->sequence directly without adding a step.
class Tracks : public ::testing::Test {
protected:
    void SetUp() override {
        e = headlessEditor();
        e->sequence = smallProject(1);
    }
    std::unique_ptr<Editor> e;
};

TEST_F(Tracks, HeightsStepUpAndDownWithoutAStep) {
    struct Case {
        int height, grown, shrunk;
    };
    // Growing from 46 or more adds 24 and stops at 200 (100 to 124, 190 to 200); from less it goes
    // to 46. Shrinking goes to 46 from above it and to 26 from 46 or below. A height of 0 acts as
    // 46, hence 70 and 26.
    const Case cases[] = {{30, 46, 26}, {190, 200, 46}, {200, 200, 46}, {100, 124, 46},
                          {46, 70, 26}, {26, 46, 26},   {0, 70, 26}};
    // One recorded step to undo at the end: the resizes must add none of their own, and undoing
    // this one brings back the height of 0 from before them.
    e->edit("Before", [](Sequence&) {});
    for (const Case& c : cases) {
        e->sequence.video[0].height = c.height;
        e->sequence.audio[0].height = 0;
        e->resizeTracks(1, TrackType::video);
        EXPECT_EQ(e->sequence.video[0].height, c.grown) << c.height;
        // The track type passed in limits the resize to video, so the audio track keeps its 0.
        EXPECT_EQ(e->sequence.audio[0].height, 0);
        e->sequence.video[0].height = c.height;
        e->resizeTracks(0);
        EXPECT_EQ(e->sequence.video[0].height, c.shrunk) << c.height;
    }
    EXPECT_EQ(e->historyNames(), Names{"Before"});
    e->undo();
    EXPECT_EQ(e->sequence.video[0].height, 0);
}

TEST_F(Tracks, AddRenameAndDeleteEmptyTracks) {
    // The name a track already has and an index past the last track both leave the history empty.
    e->renameTrack({TrackType::video, 0}, "V1");
    e->renameTrack({TrackType::video, 9}, "X");
    EXPECT_TRUE(e->undoStack.empty());
    e->renameTrack({TrackType::audio, 1}, "Dialogue");
    EXPECT_EQ(e->sequence.audio[1].name, morvel::String("Dialogue"));

    // V1, V2 hold clips; V3 and a new V4 are empty; A1, A2 hold clips, A3 is empty.
    e->addTrack(TrackType::video);
    ASSERT_EQ(e->sequence.video.size(), 4u);
    EXPECT_EQ(e->sequence.video[3].name, morvel::String("V4"));
    EXPECT_EQ(e->deleteEmptyTracks(), 3);
    EXPECT_EQ(e->sequence.video.size(), 2u);
    EXPECT_EQ(e->sequence.audio.size(), 2u);

    // Only empty tracks: one of each kind stays.
    e->sequence = Sequence::makeDefault();
    // Four of the six default tracks go, as the last track of a kind is kept even when it is
    // empty.
    EXPECT_EQ(e->deleteEmptyTracks(), 4);
    EXPECT_EQ(e->sequence.video.size(), 1u);
    EXPECT_EQ(e->sequence.audio.size(), 1u);
    const std::size_t steps = e->undoStack.size();
    EXPECT_EQ(e->deleteEmptyTracks(), 0);
    EXPECT_EQ(e->undoStack.size(), steps);
}

TEST_F(Tracks, GroupsShareFlagsAndVanishWithTheirLastMember) {
    e->sequence.trackGroups = {{2, "Two", 0, false}, {5, "Five", 0, false}};
    const std::int32_t id = e->newTrackGroup({{TrackType::video, 1}, {TrackType::audio, 0}, {TrackType::audio, 1}}, "");
    // The new id is one above the highest in use, 5, and not the group count plus one, which would
    // give 3. The empty name is then filled in from the id.
    EXPECT_EQ(id, 6);
    const TrackGroup* group = e->sequence.trackGroup(6);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, morvel::String("Group 6"));
    EXPECT_EQ(group->colour, 0xFF4CC2C4u);
    // A group needs at least one track. The 0 returned is also the value a track's group field
    // holds when it is in none.
    EXPECT_EQ(e->newTrackGroup({}, "x"), 0);

    // With true as the last argument the flag reaches only the group's tracks of the same type, so
    // video 1 stays as it was although it is a member.
    e->toggleTrackFlag({TrackType::audio, 0}, "Solo Track", &Track::solo, true);
    EXPECT_FALSE(e->sequence.video[1].solo);
    EXPECT_TRUE(e->sequence.audio[0].solo && e->sequence.audio[1].solo);
    // With false it reaches every member whatever its type, here from audio 1 to video 1 and audio
    // 0. Video 0 is outside the group and is not muted.
    e->toggleTrackFlag({TrackType::audio, 1}, "Mute Track", &Track::muted, false);
    EXPECT_TRUE(e->sequence.video[1].muted && e->sequence.audio[0].muted && e->sequence.audio[1].muted);
    EXPECT_FALSE(e->sequence.video[0].muted);

    e->removeFromTrackGroup({TrackType::audio, 0});
    e->removeFromTrackGroup({TrackType::audio, 1});
    // Video 1 is still a member after both audio tracks have left, so the group must last until
    // the next call.
    EXPECT_NE(e->sequence.trackGroup(6), nullptr);
    e->removeFromTrackGroup({TrackType::video, 1});
    EXPECT_EQ(e->sequence.trackGroup(6), nullptr);

    // There is no group 9, so the track must not be left pointing at it.
    e->addToTrackGroup({TrackType::video, 0}, 9);
    EXPECT_EQ(e->sequence.video[0].group, 0);
    e->addToTrackGroup({TrackType::video, 0}, 2);
    e->renameTrackGroup(2, "");
    e->setTrackGroupCollapsed(2, true);
    EXPECT_TRUE(e->sequence.trackGroup(2)->collapsed);
    // Ungrouping does both halves: it clears the member's group id and removes the group.
    e->ungroupTracks(2);
    EXPECT_EQ(e->sequence.video[0].group, 0);
    EXPECT_EQ(e->sequence.trackGroup(2), nullptr);
    EXPECT_EQ(e->historyNames().back(), morvel::String("Ungroup Tracks"));
}

TEST_F(Tracks, SendsAndBuses) {
    struct Case {
        std::vector<double> given, stored;
    };
    // A send's position says which bus it feeds, so only trailing sends at -60 or below are
    // dropped. In {-60, -6} the first must stay to keep -6 on bus 1, and -59.9 is just loud enough
    // to be stored.
    for (const Case& c : {Case{{-6, -60, -70}, {-6}}, Case{{-60, -6}, {-60, -6}}, Case{{-59.9}, {-59.9}}}) {
        e->setTrackAudio(0, {Effect::make(EffectType::reverb)}, c.given);
        EXPECT_EQ(e->sequence.audio[0].sends, c.stored);
    }
    EXPECT_EQ(e->sequence.audio[0].effects.at(0).type, EffectType::reverb);

    // addBus returns the index of the bus it added, counting from 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e->addBus(EffectType::reverb), i);
    // This refers into the bus list, so it is taken after the last addBus and must not be read
    // once removeBus has changed the list.
    const AudioBus& bus = e->sequence.buses[0];
    EXPECT_EQ(bus.name, morvel::String(effectDef(EffectType::reverb).name));
    const EffectDef& def = effectDef(EffectType::reverb);
    // Without this flag the loop would pass silently if the effect had no parameter named Mix.
    bool hasMix = false;
    for (std::size_t i = 0; i < def.params.size(); ++i)
        if (def.params[i].name == "Mix") {
            hasMix = true;
            EXPECT_EQ(bus.effects.at(0).params.at(i).value, 100.0);
        }
    EXPECT_TRUE(hasMix);

    // Removing bus 0 must also erase entry 0 of each track's sends, or the rest would feed the
    // wrong buses: {-1, -2, -3} becomes {-2, -3} as buses 1 and 2 move down to 0 and 1.
    e->sequence.audio[0].sends = {-1, -2, -3};
    e->sequence.audio[1].sends = {-1};
    e->removeBus(0);
    EXPECT_EQ(e->sequence.audio[0].sends, (std::vector<double>{-2, -3}));
    EXPECT_TRUE(e->sequence.audio[1].sends.empty());
    EXPECT_EQ(e->sequence.buses.size(), 2u);
    const std::size_t steps = e->undoStack.size();
    // Indexes past the end and below 0 are ignored without a step.
    e->removeBus(5);
    e->setBus(-1, {});
    EXPECT_EQ(e->undoStack.size(), steps);
}

TEST_F(Tracks, ColourSpaceImpliesHighPrecision) {
    // The false passed for high precision is overruled by pq, while sdr below takes it as given.
    e->setSequenceColour(Sequence::Colour::pq, false);
    EXPECT_EQ(e->sequence.colour, Sequence::Colour::pq);
    EXPECT_TRUE(e->sequence.highPrecision);
    e->setSequenceColour(Sequence::Colour::sdr, false);
    EXPECT_FALSE(e->sequence.highPrecision);
    const std::size_t steps = e->undoStack.size();
    e->setSequenceColour(Sequence::Colour::sdr, false);
    EXPECT_EQ(e->undoStack.size(), steps);
}

TEST_F(Tracks, RateChangesRescaleEveryFrameNumberAndComeBack) {
    // A reference to the editor's own sequence, so the checks below see each change of settings
    // without fetching it again.
    Sequence& s = e->sequence;
    s.video[0].clips = {clip(1, ClipKind::video, 10, 5), clip(2, ClipKind::video, 20, 1)};
    s.video[0].clips[0].effects = {Effect::make(EffectType::opacity)};
    // Keys sit on a clip's effect here and on a track's effect below, because both must be
    // rescaled along with the clips.
    s.video[0].clips[0].effects[0].params[0].keys = {{0, 1.0}, {3, 0.5}};
    s.audio[0].effects = {Effect::make(EffectType::gain)};
    s.audio[0].effects[0].params[0].keys = {{7, 1.0}};
    s.markers = {{7, "m", 0, 3, ""}};
    s.captions = {{0, 40, "Hello"}, {60, 100, "World"}};
    s.in = 4;
    s.out = 90;
    e->setPlayhead(100);
    const Sequence before = s;

    // Going from 25 to 50 fps doubles each frame number: start 10 becomes 20, length 5 becomes 10
    // and the key at 3 moves to 6. The playhead, held by the editor and not the sequence, follows
    // from 100 to 200.
    ASSERT_TRUE(e->setSequenceSettings("Fifty", 8, 720, 50.0));
    // The width of 8 asked for is raised to 16.
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.video[0].clips[0].start, 20);
    EXPECT_EQ(s.video[0].clips[0].dur, 10);
    EXPECT_EQ(s.video[0].clips[0].effects[0].params[0].keys[1].frame, 6);
    EXPECT_EQ(s.audio[0].effects[0].params[0].keys[0].frame, 14);
    EXPECT_EQ(s.markers[0].frame, 14);
    EXPECT_EQ(s.markers[0].duration, 6);
    EXPECT_EQ(s.captions[1].start, 120);
    EXPECT_EQ(s.captions[1].end, 200);
    EXPECT_EQ(e->playhead, 200);

    // Back to 25: every number returns; the captions keep their times in seconds.
    ASSERT_TRUE(e->setSequenceSettings(before.name, before.width, before.height, 25.0));
    EXPECT_EQ(s.video, before.video);
    EXPECT_EQ(s.audio, before.audio);
    EXPECT_EQ(s.markers, before.markers);
    EXPECT_EQ(s.captions, before.captions);
    EXPECT_EQ(s.in, before.in);
    EXPECT_EQ(s.out, before.out);
    EXPECT_EQ(e->playhead, 100);

    // Halving: a one-frame clip stays one frame; captions stay at least a frame, in order.
    s.captions = {{10, 11, "a"}, {11, 12, "b"}, {12, 14, "c"}};
    ASSERT_TRUE(e->setSequenceSettings("Half", 1920, 1080, 12.5));
    EXPECT_EQ(s.video[0].clips[1].dur, 1);
    for (std::size_t i = 0; i < s.captions.size(); ++i) {
        EXPECT_LT(s.captions[i].start, s.captions[i].end);
        if (i > 0) {
            EXPECT_LE(s.captions[i - 1].end, s.captions[i].start);
        }
    }

    // A rate so low that every frame number rounds to 0: clips stay a frame each, one after
    // another, and a transition left with no frames is none.
    s.video[0].clips[0].tout = {TransitionType::crossDissolve, 2, 0, 0};
    ASSERT_TRUE(e->setSequenceSettings("Slow", 1920, 1080, 1e-300));
    const auto& clips = s.video[0].clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].start, 0);
    EXPECT_EQ(clips[0].dur, 1);
    EXPECT_EQ(clips[1].start, 1);
    EXPECT_EQ(clips[1].dur, 1);
    EXPECT_EQ(clips[0].tout, Transition{});
    // Keys that round onto one frame are one, the last, as the project file reads them.
    EXPECT_EQ(clips[0].effects[0].params[0].keys, (std::vector<Keyframe>{{0, 0.5}}));
}

// A rate that would carry a frame number or a clip's length past what a project file holds
// is refused with no step; the file would read such a project back otherwise.
TEST_F(Tracks, RatesThatWouldRunPastAProjectFileAreRefused) {
    Sequence& s = e->sequence;
    // Five times a quarter is 1.25 times the limit and must be refused; three times is 0.75 of it
    // and must pass.
    const std::int64_t quarter = kMaxFileFrame / 4;
    struct Case {
        const char* what;
        std::function<void(Sequence&)> place;
    };
    // Each case puts one kind of number near its limit in an otherwise small project, so a refusal
    // can come only from that number. Clip length has a limit of its own, kMaxFileDuration.
    const Case cases[] = {
        {"clip end", [&](Sequence& q) { q.video[0].clips = {clip(1, ClipKind::video, quarter, 5)}; }},
        {"clip length", [](Sequence& q) { q.video[0].clips = {clip(1, ClipKind::video, 0, kMaxFileDuration / 4)}; }},
        {"marker",
         [&](Sequence& q) {
             q.markers = {{quarter, "m", 0, 0, ""}};
         }},
        {"caption",
         [&](Sequence& q) {
             q.captions = {{0, quarter, "c"}};
         }},
        {"out point", [&](Sequence& q) { q.out = quarter; }},
        {"keyframe",
         [&](Sequence& q) {
             q.video[0].clips = {clip(1, ClipKind::video, 0, 5)};
             q.video[0].clips[0].effects = {Effect::make(EffectType::opacity)};
             q.video[0].clips[0].effects[0].params[0].keys = {{quarter, 1.0}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s = smallProject(1);
        c.place(s);
        // The accepted changes of the previous case left steps, which would hide whether the
        // refusal below records one.
        e->undoStack.clear();
        const Sequence before = s;
        EXPECT_FALSE(e->setSequenceSettings("x", 100, 100, s.fps * 5.0));
        EXPECT_TRUE(e->undoStack.empty());
        EXPECT_EQ(s, before);
        ASSERT_TRUE(e->setSequenceSettings("x", 100, 100, s.fps * 3.0));
        // s.fps is already tripled by the call above, so this returns to the starting rate.
        ASSERT_TRUE(e->setSequenceSettings("x", 100, 100, s.fps / 3.0));
    }
}

TEST_F(Tracks, RatesThatAreNotPositiveAreRefused) {
    // NaN fails every ordered comparison, so a test for fps <= 0 alone would let it through, and
    // infinity is positive; both need their own refusal.
    for (const double fps : {0.0, -25.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(e->setSequenceSettings("x", 100, 100, fps));
        EXPECT_TRUE(e->undoStack.empty());
        EXPECT_EQ(e->sequence.fps, 25.0);
    }
}

}  // namespace
