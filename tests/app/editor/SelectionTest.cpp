// Replacing, extending, toggling and clearing the selection; links and groups; gaps and
// transitions; which clip a command acts on.
#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

using Ids = std::set<std::int32_t>;
using Calls = std::vector<std::string>;

// 7 linked to 8 and grouped with 9, which is linked to 10; 20 alone; 30 a title over 7.
Sequence linkedProject() {
    Sequence s = Sequence::makeDefault();
    s.video[0].clips = {clip(7, ClipKind::video, 0, 50, 1, 1), clip(9, ClipKind::video, 50, 50, 2, 1),
                        clip(20, ClipKind::video, 100, 10)};
    s.video[1].clips = {clip(30, ClipKind::text, 0, 40)};
    s.audio[0].clips = {clip(8, ClipKind::audio, 0, 50, 1), clip(10, ClipKind::audio, 50, 50, 2)};
    s.video[0].clips[1].tin = {TransitionType::dipToBlack, 8, 4, 4};
    s.nextId = 40;
    return s;
}

struct SelectionTest : testing::Test {
    std::unique_ptr<Editor> e = headlessEditor();
    void SetUp() override { e->sequence = linkedProject(); }
};

TEST_F(SelectionTest, SelectExpandsLinksAndGroups) {
    struct Case {
        std::vector<std::int32_t> ids;
        bool linked;
        Ids expected;
    };
    const Case cases[] = {
        {{7}, true, {7, 8, 9, 10}}, {{7}, false, {7}},
        {{10}, true, {9, 10}},  // groups are expanded from the clip, links from each grouped clip
        {{99, 20}, true, {20}},     {{8, 30}, true, {7, 8, 30}},
    };
    for (const Case& c : cases) {
        e->linkedSelection = c.linked;
        e->selectGap(Editor::Gap{{TrackType::video, 0}, 110, 200});
        e->select(c.ids, false);
        EXPECT_EQ(e->selection, c.expected) << c.ids.front();
        EXPECT_EQ(e->primaryClip, c.ids.front());
        EXPECT_FALSE(e->selectedGap);
    }
    e->select({}, false);
    EXPECT_TRUE(e->selection.empty());
    EXPECT_EQ(e->primaryClip, 8);
    e->select({20}, false);
    e->select({8}, true);
    EXPECT_EQ(e->selection, (Ids{7, 8, 20}));
}

TEST_F(SelectionTest, ToggleRemovesTheWholeExpansion) {
    e->select({20}, false);
    e->toggleSelect(9);
    EXPECT_EQ(e->selection, (Ids{7, 8, 9, 10, 20}));
    EXPECT_EQ(e->primaryClip, 9);
    e->toggleSelect(8);  // 8 is selected: its expansion, 7 and 8, goes
    EXPECT_EQ(e->selection, (Ids{9, 10, 20}));
    EXPECT_EQ(e->primaryClip, 9);
    e->toggleSelect(10);
    EXPECT_EQ(e->selection, (Ids{20}));

    // Without linked selection a missing id goes in and leaves with the next change.
    e->linkedSelection = false;
    e->toggleSelect(77);
    EXPECT_EQ(e->selection, (Ids{20, 77}));
    e->edit("Nothing", [](Sequence&) {});
    EXPECT_EQ(e->selection, (Ids{20}));
    e->toggleSelect(78);
    e->undo();  // a step recorded with the missing id restores a clean selection
    EXPECT_EQ(e->selection, (Ids{20}));
}

TEST_F(SelectionTest, ClearGapAndAll) {
    Recorder heard(*e);
    e->selectGap(Editor::Gap{{TrackType::video, 0}, 110, 200});
    heard.take();
    e->clearSelection();  // only a gap: nothing
    EXPECT_TRUE(heard.take().empty());
    EXPECT_TRUE(e->selectedGap);
    e->selectAll();
    EXPECT_EQ(e->selection, (Ids{7, 8, 9, 10, 20, 30}));
    EXPECT_TRUE(e->selectedGap);
    e->clearSelection();
    EXPECT_TRUE(e->selection.empty());
    e->selectGap(std::nullopt);
    EXPECT_FALSE(e->selectedGap);
    EXPECT_EQ(heard.take(), (Calls{"selectionChanged", "selectionChanged", "selectionChanged"}));
}

TEST_F(SelectionTest, Transitions) {
    Recorder heard(*e);
    const Editor::TransitionSel dip{9, edit::Edge::start};
    e->select({20}, false);
    e->selectTransition(dip);
    EXPECT_EQ(e->selectedTransition, dip);
    EXPECT_TRUE(e->selection.empty());
    ASSERT_NE(e->transitionOf(dip), nullptr);
    EXPECT_EQ(e->transitionOf(dip)->dur, 8);
    heard.take();
    e->selectTransition(dip);  // the same again, no clip selected: nothing
    EXPECT_TRUE(heard.take().empty());
    e->selectTransition(Editor::TransitionSel{9, edit::Edge::end});  // no transition there
    EXPECT_FALSE(e->selectedTransition);
    EXPECT_EQ(heard.take(), Calls{"selectionChanged"});
    e->selectTransition(std::nullopt);  // nothing selected: nothing
    EXPECT_TRUE(heard.take().empty());
    EXPECT_EQ(e->transitionOf(Editor::TransitionSel{99, edit::Edge::start}), nullptr);
}

TEST_F(SelectionTest, WhichClipACommandActsOn) {
    e->linkedSelection = false;
    e->select({30, 10}, false);
    e->primaryClip = 99;  // no valid primary: the first non-audio clip by id
    EXPECT_EQ(e->primarySelectedClip()->id, 30);
    e->select({10, 8}, false);
    e->primaryClip = 0;
    EXPECT_EQ(e->primarySelectedClip()->id, 8);
    e->select({10}, false);
    EXPECT_EQ(e->primarySelectedClip()->id, 10);
    EXPECT_EQ(e->clipForCommand()->id, 10);

    // A selected title falls back to the topmost targeted, unmuted video track under the playhead.
    e->select({30}, false);
    e->playhead = 10;
    EXPECT_EQ(e->clipForCommand()->id, 7);
    e->sequence.video[0].muted = true;
    EXPECT_EQ(e->clipForCommand()->id, 8);
    e->sequence.audio[0].targeted = false;
    EXPECT_EQ(e->clipForCommand(), nullptr);
    e->clearSelection();
    EXPECT_EQ(e->primarySelectedClip(), nullptr);
    EXPECT_EQ(e->selectedWithLinks(), std::vector<std::int32_t>{});
    e->select({9, 20}, false);
    e->linkedSelection = true;
    EXPECT_EQ(e->selectedWithLinks(), (std::vector<std::int32_t>{9, 10, 20}));  // links, not groups
}

TEST_F(SelectionTest, MakePrimaryPicksASelectedClipSilently) {
    e->select({7, 20}, false);
    Recorder heard(*e);
    e->makePrimary(20);
    EXPECT_EQ(e->primarySelectedClip()->id, 20);
    e->makePrimary(30);  // not selected: the primary stays
    e->makePrimary(99);  // no such clip
    EXPECT_EQ(e->primaryClip, 20);
    EXPECT_EQ(e->selection, (Ids{7, 8, 9, 10, 20}));
    EXPECT_EQ(heard.take(), Calls{});
}

TEST_F(SelectionTest, ClipsAtThePlayhead) {
    e->playhead = 20;
    e->selectClipsAtPlayhead();  // every track is targeted
    EXPECT_EQ(e->selection, (Ids{7, 8, 9, 10, 30}));
    EXPECT_EQ(e->primaryClip, 7);
    for (auto* list : {&e->sequence.video, &e->sequence.audio})
        for (Track& t : *list)
            t.targeted = false;
    e->sequence.video[1].targeted = true;
    e->selectClipsAtPlayhead();
    EXPECT_EQ(e->selection, (Ids{30}));
    e->sequence.video[1].targeted = false;
    e->sequence.video[1].locked = true;
    e->linkedSelection = false;
    e->selectClipsAtPlayhead();  // none targeted: every unlocked track
    EXPECT_EQ(e->selection, (Ids{7, 8}));
    e->playhead = 500;
    e->selectClipsAtPlayhead();
    EXPECT_TRUE(e->selection.empty());
}

TEST_F(SelectionTest, TrackSelectTools) {
    e->linkedSelection = false;
    e->sequence.video[2].clips = {clip(40, ClipKind::video, 90, 20)};
    e->selectTracksFrom(100, true, std::nullopt, false);
    EXPECT_EQ(e->selection, (Ids{20, 40}));  // 40 spans 90 to 110
    e->selectTracksFrom(50, false, std::nullopt, false);
    EXPECT_EQ(e->selection, (Ids{7, 8, 9, 10, 30}));
    e->sequence.audio[0].locked = true;
    e->selectTracksFrom(50, false, std::nullopt, false);
    EXPECT_EQ(e->selection, (Ids{7, 9, 30}));
    // One track alone: its linked clips elsewhere stay out, and linked selection comes back.
    e->sequence.audio[0].locked = false;
    e->linkedSelection = true;
    e->selectTracksFrom(0, true, TrackRef{TrackType::audio, 0}, false);
    EXPECT_EQ(e->selection, (Ids{8, 10}));
    EXPECT_TRUE(e->linkedSelection);
    e->selectTracksFrom(0, true, TrackRef{TrackType::video, 1}, true);
    EXPECT_EQ(e->selection, (Ids{8, 10, 30}));
}

}  // namespace
