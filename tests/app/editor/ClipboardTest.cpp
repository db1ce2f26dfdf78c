// The clipboard, as a table of cases on the small project (see TimelineCommandsTestSupport.h).
// V1: 1 [0,50) | 2 [50,90) | 3 [90,150), 4 [200,230); A1 mirrors V1 with 11, 12, 13 linked to
// them; V2 5 [20,60) and A2 15 linked, grouped with 1; 25 fps; the clips show their media from 1 s.
#include <set>

#include <gtest/gtest.h>

#include "app/model/values/ClipFactory.h"
#include "app/model/values/EffectParams.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

// Fills the editor's clipboard by copying, cutting or direct assignment, pastes it and checks
// where the clips land and how they are linked, grouped, numbered and selected. Pasted clips have
// new ids, so the checks find them by track and frame through this function, which throws when
// there is no clip because a reference cannot be null. Clips on the clipboard keep their sequence
// times, and paste moves them by the distance from clipboardOrigin to the playhead. The attribute
// cases copy effect values onto existing clips instead.
const Clip& at(const Editor& e, TrackRef ref, std::int64_t frame) {
    const Clip* c = e.sequence.track(ref)->clipAt(frame);
    if (c == nullptr)
        throw std::runtime_error("no clip at " + std::to_string(frame));
    return *c;
}

// The index counts from 0, so V2 is video track 1.
constexpr TrackRef V1{TrackType::video, 0}, V2{TrackType::video, 1};
constexpr TrackRef A1{TrackType::audio, 0}, A2{TrackType::audio, 1};

// Collects the link numbers in use on all video and audio tracks, leaving out unlinked clips (link
// 0) and those whose ids are in except.
std::set<std::int32_t> linkIds(const Sequence& s, const std::set<std::int32_t>& except) {
    std::set<std::int32_t> ids;
    for (const auto* list : {&s.video, &s.audio})
        for (const Track& t : *list)
            for (const Clip& c : t.clips)
                if (!except.contains(c.id) && c.link != 0)
                    ids.insert(c.link);
    return ids;
}

// Linked selection has to go off before select, which would otherwise add links and group mates.
// It stays off for later calls in the same case.
void selectAlone(Editor& e, std::int32_t id) {
    e.setLinkedSelection(false);
    e.select({id}, false);
}

// Chooses opacity and nothing else. In the last case of the table the selection of 3 also holds
// its linked sound 13, and removing attributes returns 2 because it counts both.
edit::Attributes opacityOnly() {
    edit::Attributes a;
    a.opacity = true;
    return a;
}

const std::vector<CommandCase> kClipboardCases = {
    {"copy of a range keeps its inside and pastes it at the playhead",
     [](Editor& e) {
         // The out point is exclusive: from [10, 50) the copy holds 40 frames of clip 1 and the
         // part [20, 50) of clip 5, plus their sound. Clip 2 starts at 50 and is left out.
         e.sequence.in = 10;
         e.sequence.out = 50;
         e.setPlayhead(300);
     },
     [](Editor& e) {
         e.copySelection();
         ASSERT_EQ(e.clipboard.size(), 4u);  // V1, V2, A1, A2
         // The origin is the start of the range. Pasting at 300 moves everything by 290 frames, so
         // V1 goes from 10 to 300 and V2 from 20 to 310.
         EXPECT_EQ(e.clipboardOrigin, 10);
         const Clip& first = e.clipboard[0];
         // On the clipboard the id holds the track instead of the clip's own id: positive numbers
         // are video and negative ones audio, counting from 1.
         EXPECT_EQ(first.id, 1);  // the code of V1
         EXPECT_EQ(first.start, 10);
         EXPECT_EQ(first.dur, 40);
         // Ten frames cut off the front at 25 fps are 0.4 s, added to the media start of 1 s.
         EXPECT_DOUBLE_EQ(first.in, 1.4);
         EXPECT_EQ(e.clipboard[2].id, -1);  // A1
         EXPECT_TRUE(e.undoStack.empty());
         e.paste(false);
     },
     {"Paste"},
     [](const Editor& e) {
         const Clip& v1 = at(e, V1, 300);
         EXPECT_EQ(v1.start, 300);
         EXPECT_EQ(v1.end(), 340);
         EXPECT_EQ(at(e, V2, 310).end(), 340);
         EXPECT_EQ(at(e, A1, 300).link, v1.link);
         EXPECT_EQ(at(e, V2, 310).group, v1.group);
         EXPECT_EQ(at(e, A2, 310).link, at(e, V2, 310).link);
         EXPECT_EQ(e.playhead, 340);
         // Exactly the pasted clips are selected.
         EXPECT_EQ(e.selection,
                   (std::set<std::int32_t>{v1.id, at(e, V2, 310).id, at(e, A1, 300).id, at(e, A2, 310).id}));
     }},
    {"a range on locked tracks copies nothing and keeps the clipboard",
     [](Editor& e) {
         // Known content is put on the clipboard so that the failed copy can be seen to leave both
         // the clips and the origin untouched.
         e.clipboard = {e.sequence.video[0].clips[3]};
         e.clipboardOrigin = 7;
         e.sequence.in = 10;
         e.sequence.out = 50;
         for (auto* list : {&e.sequence.video, &e.sequence.audio})
             for (Track& t : *list)
                 t.locked = true;
     },
     [](Editor& e) {
         EXPECT_FALSE(e.copyRange());
         ASSERT_EQ(e.clipboard.size(), 1u);
         EXPECT_EQ(e.clipboard[0].name, "Picture");
         EXPECT_EQ(e.clipboardOrigin, 7);
     },
     {}},
    {"copy with neither a selection nor a range empties the clipboard",
     [](Editor& e) {
         e.clipboard = {e.sequence.video[0].clips[3]};
         // Equal in and out points make an empty range, which counts as no range.
         e.sequence.in = 50;
         e.sequence.out = 50;
     },
     [](Editor& e) {
         e.copySelection();
         EXPECT_TRUE(e.clipboard.empty());
         // Pasting from an empty clipboard does nothing in either mode, hence no steps.
         e.paste(false);
         e.paste(true);
     },
     {}},
    {"a clip of A3 pasted into two audio tracks adds the third",
     [](Editor& e) {
         Clip c = clip(50, ClipKind::audio, 0, 20);
         // The clip must be copied while the third audio track exists. The selection is cleared
         // before resize drops the track, so it does not name a clip that is gone.
         e.sequence.audio[2].clips = {c};
         e.select({50}, false);
         e.copySelection();
         e.clearSelection();
         e.sequence.audio.resize(2);
         e.setPlayhead(400);
     },
     [](Editor& e) { e.paste(false); },
     {"Paste"},
     [](const Editor& e) {
         ASSERT_EQ(e.sequence.audio.size(), 3u);
         EXPECT_EQ(at(e, {TrackType::audio, 2}, 400).dur, 20);
     }},
    {"a clipboard naming V6 of three video tracks loses no clip",
     [](Editor& e) {
         Clip c = clip(0, ClipKind::video, 0, 20);
         // Id 6 names V6, which is index 5. The project has three video tracks, and paste has to
         // add three more to reach it.
         c.id = 6;
         e.clipboard = {c};
         e.clipboardOrigin = 0;
         e.setPlayhead(10);
     },
     [](Editor& e) { e.paste(true); },
     {"Paste Insert"},
     [](const Editor& e) {
         ASSERT_EQ(e.sequence.video.size(), 6u);
         EXPECT_EQ(at(e, {TrackType::video, 5}, 10).dur, 20);
     }},
    {"two pastes of a linked pair get fresh, distinct links and groups",
     [](Editor& e) {
         e.select({1}, false);  // 1, 11 and the group mates 5, 15
         e.copySelection();
         e.setPlayhead(300);
     },
     [](Editor& e) {
         e.paste(false);
         // The first paste moved the playhead to the end of what it pasted, so it is set again.
         e.setPlayhead(500);
         e.paste(false);
     },
     {"Paste", "Paste"},
     [](const Editor& e) {
         // The old links come from a fresh project, because the edited one now holds the new links
         // as well.
         const std::set<std::int32_t> old = linkIds(smallProject(1), {});
         const Clip& first = at(e, V1, 300);
         const Clip& second = at(e, V1, 500);
         EXPECT_NE(first.link, second.link);
         EXPECT_FALSE(old.contains(first.link) || old.contains(second.link));
         EXPECT_EQ(at(e, A1, 300).link, first.link);
         EXPECT_EQ(at(e, A1, 500).link, second.link);
         EXPECT_NE(first.group, second.group);
         EXPECT_NE(first.group, 1);
         // Clip 5 starts at 20, so its copy from the second paste lies at 520.
         EXPECT_EQ(at(e, V2, 520).group, second.group);
         EXPECT_NE(at(e, V2, 520).link, second.link);  // 5 and 15 keep their own link
     }},
    {"clips pasted into one clip out of order split it, the parts numbered in clipboard order",
     [](Editor& e) {
         // The later clip comes first on the clipboard. At playhead 100 they land on [130, 135)
         // and [105, 110), both inside clip 3.
         e.clipboard = {clip(1, ClipKind::video, 30, 5), clip(1, ClipKind::video, 5, 5)};  // both on V1
         e.clipboardOrigin = 0;
         e.setPlayhead(100);  // into 3 [90,150)
     },
     [](Editor& e) { e.paste(false); },
     {"Paste"},
     [](const Editor& e) {
         // Four ids were handed out: first and first + 1 for the pasted clips, then first + 2 and
         // first + 3 for the right-hand parts. Pasting at 130 splits off [135, 150), and pasting
         // at 105 then splits off [110, 130), so the part further right has the lower number.
         const std::int32_t first = e.sequence.nextId - 4;  // the pasted clips, then the split parts
         std::vector<std::pair<std::int32_t, std::int64_t>> v1;
         for (const Clip& c : e.sequence.video[0].clips)
             if (c.start >= 90 && c.start < 150)
                 v1.emplace_back(c.id, c.start);
         EXPECT_EQ(v1, (std::vector<std::pair<std::int32_t, std::int64_t>>{
                           {3, 90}, {first + 1, 105}, {first + 3, 110}, {first, 130}, {first + 2, 135}}));
         EXPECT_EQ(e.sequence.clip(first + 2)->end(), 150);
         EXPECT_EQ(e.selection, (std::set<std::int32_t>{first, first + 1}));
         // The playhead goes to the furthest end, 135, not to the end of the clip pasted last,
         // 110.
         EXPECT_EQ(e.playhead, 135);
     }},
    {"paste insert splits unlocked tracks and leaves locked ones in place",
     [](Editor& e) {
         e.select({4}, false);
         e.copySelection();
         e.clearSelection();
         // A1 holds clip 13 across the playhead, so locking it shows that neither the split nor
         // the shift reaches it.
         e.sequence.audio[0].locked = true;
         e.setPlayhead(100);
     },
     [](Editor& e) { e.paste(true); },
     {"Paste Insert"},
     [](const Editor& e) {
         EXPECT_EQ(at(e, V1, 100).start, 100);
         EXPECT_EQ(at(e, V1, 100).dur, 30);
         // Clip 3 keeps [90, 100), the 30 pasted frames follow, and its right part starts at 130.
         // Clip 4 moves by the same 30 frames, from 200 to 230.
         EXPECT_EQ(e.sequence.clip(3)->end(), 100);
         EXPECT_EQ(at(e, V1, 130).start, 130);  // the right part of 3
         EXPECT_EQ(e.sequence.clip(4)->start, 230);
         EXPECT_EQ(e.sequence.clip(13)->start, 90);  // locked A1
         EXPECT_EQ(e.sequence.clip(13)->end(), 150);
         EXPECT_EQ(e.playhead, 130);
     }},
    {"cut of clips clears them",
     [](Editor& e) { e.select({4}, false); },
     [](Editor& e) { e.cutSelection(); },
     {"Clear"},
     [](const Editor& e) {
         EXPECT_EQ(e.sequence.clip(4), nullptr);
         ASSERT_EQ(e.clipboard.size(), 1u);
         EXPECT_EQ(e.clipboard[0].start, 200);
         // For copied clips the origin is the start of the earliest one, here 200.
         EXPECT_EQ(e.clipboardOrigin, 200);
     }},
    {"cut of a range lifts it",
     [](Editor& e) {
         e.sequence.in = 160;
         e.sequence.out = 210;
     },
     [](Editor& e) { e.cutSelection(); },
     {"Lift"},
     [](const Editor& e) {
         // The range [160, 210) covers the first 10 frames of clip 4, which go to the clipboard,
         // and the rest stays in place from 210.
         EXPECT_EQ(e.sequence.clip(4)->start, 210);
         ASSERT_EQ(e.clipboard.size(), 1u);
         EXPECT_EQ(e.clipboard[0].dur, 10);
         // The origin stays at the range start and not at the clip's 200, so a paste keeps the 40
         // empty frames before it.
         EXPECT_EQ(e.clipboardOrigin, 160);
     }},
    {"cut of an empty range removes nothing",
     [](Editor& e) {
         // No track has a clip between 160 and 190, so there is nothing to copy or lift.
         e.sequence.in = 160;
         e.sequence.out = 190;
     },
     [](Editor& e) { e.cutSelection(); },
     {}},

    // Attributes.
    {"attributes paste from the clipboard's first clip of the kind",
     [](Editor& e) {
         Clip source = makeClip(e.sequence, ClipKind::video);
         source.findEffect(EffectType::opacity)->params[OpacityParam::opacity].value = 0.25;
         // The id is replaced by the track code of V1, as the clipboard expects.
         source.id = 1;
         e.clipboard = {source};
         Clip target = makeClip(e.sequence, ClipKind::video);
         // Starting at 300, past the last clip's end at 230, the target can be appended and the
         // track stays in time order.
         target.start = 300;
         target.dur = 20;
         e.sequence.video[0].clips.push_back(target);
         e.select({target.id}, false);
     },
     [](Editor& e) { EXPECT_EQ(e.pasteAttributes(opacityOnly()), 1); },
     {"Paste Attributes"},
     [](const Editor& e) {
         const Clip& pasted = at(e, V1, 300);
         EXPECT_DOUBLE_EQ(pasted.findEffect(EffectType::opacity)->params[OpacityParam::opacity].value, 0.25);
     }},
    {"audio attributes do not reach video clips",
     [](Editor& e) {
         // Only the sound goes on the clipboard. Clip 4 is a video clip and finds no source of its
         // kind, so 0 clips change and no step is recorded.
         selectAlone(e, 11);
         e.copySelection();
         e.select({4}, false);
     },
     [](Editor& e) { EXPECT_EQ(e.pasteAttributes(opacityOnly()), 0); },
     {}},
    {"no attribute chosen",
     [](Editor& e) {
         e.select({4}, false);
         e.copySelection();
     },
     [](Editor& e) {
         edit::Attributes none;
         // This flag only modifies how attributes are pasted; without a chosen attribute both
         // commands return 0.
         none.scaleAttributeTimes = true;
         EXPECT_EQ(e.pasteAttributes(none), 0);
         EXPECT_EQ(e.removeAttributes(none), 0);
     },
     {}},
    {"remove attributes counts the clips it was given",
     [](Editor& e) { e.select({3}, false); },
     [](Editor& e) { EXPECT_EQ(e.removeAttributes(opacityOnly()), 2); },
     {"Remove Attributes"}},
};

TEST(Clipboard, EachRecordsItsStepsOrNone) {
    runCommandCases(kClipboardCases);
}

TEST(Clipboard, HasTellsTheKinds) {
    auto e = headlessEditor();
    EXPECT_FALSE(e->clipboardHas(true) || e->clipboardHas(false));
    // True asks for the picture side, where a text clip counts too, and false asks for audio.
    e->clipboard = {clip(1, ClipKind::text, 0, 10)};
    EXPECT_TRUE(e->clipboardHas(true));
    EXPECT_FALSE(e->clipboardHas(false));
    e->clipboard.push_back(clip(-1, ClipKind::audio, 0, 10));
    EXPECT_TRUE(e->clipboardHas(false));
}

}  // namespace
