// What the pointer hits (clips and their edge handles, transitions and their length handles),
// the two snapping rules and the hover feedback, as tables at zoom 4 unless a row says otherwise.
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

// Gives the hit, snap and hover tests one clip layout, taken from start(). Frame f is drawn at x =
// 168 + f * zoom, so at zoom 4 the cut at frame 50 is x 368 and clip 3 starts at 968. The x values
// in the tables depend on these frames, so moving a clip here means working the rows out again.
class HitTest : public PanelTest {
protected:
    // V1: 1 [0,50) | 2 [50,90) with a head transition centred on the cut, 3 [200,230);
    // V2: 4 [100,150) with a head transition not centred and a tail transition; V3: 5 [100,103).
    Sequence start() const override {
        Sequence s = Sequence::makeDefault();
        s.video[0].clips = {clip(1, ClipKind::video, 0, 50), clip(2, ClipKind::video, 50, 40),
                            clip(3, ClipKind::video, 200, 30)};
        // This has the same values as clip 4's head transition below. The difference is the
        // neighbour: clip 1 ends at frame 50 where clip 2 starts, so this one straddles the cut (x
        // 348..388), while clip 4's starts at its own clip's start (x 568..608).
        s.video[0].clips[1].tin = {TransitionType::crossDissolve, 10, 0, 0};
        s.video[1].clips = {clip(4, ClipKind::video, 100, 50)};
        s.video[1].clips[0].tin = {TransitionType::crossDissolve, 10, 0, 0};
        s.video[1].clips[0].tout = {TransitionType::crossDissolve, 10, 0, 0};
        // Three frames are 9 px at zoom 3, narrow enough for the edge handles to be cut down to a
        // third of the clip each.
        s.video[2].clips = {clip(5, ClipKind::video, 100, 3)};
        // Ids 1 to 5 are given by hand above, so the next free id has to lie beyond them.
        s.nextId = 10;
        return s;
    }
};

// Pointer heights inside the three video lanes; higher track numbers lie further up, so their y is
// smaller.
constexpr float kV1 = 170, kV2 = 125, kV3 = 80;

TEST_F(HitTest, Clips) {
    struct Row {
        const char* what;
        double zoom;
        float x, y;
        // 0 stands for no clip; such rows expect onEdge false and edge start, the same as a body
        // hit.
        std::int32_t clip;
        bool onEdge;
        edit::Edge edge;
    };
    using E = edit::Edge;
    // The 9-px clip spans x 468..477 at zoom 3, so its thirds meet at 471 and 474; 470, 472 and
    // 475 fall one in each.
    const std::vector<Row> rows = {
        {"1 px right of an abutting cut: the earlier clip's end", 4, 369, kV1, 1, true, E::end},
        {"3 px right of the cut: the later clip's start", 4, 371, kV1, 2, true, E::start},
        {"inside the body", 4, 268, kV1, 1, false, E::start},
        {"1 px left of a start", 4, 967, kV1, 3, true, E::start},
        {"3 px left of a start", 4, 965, kV1, 0, false, E::start},
        {"9-px clip: start third", 3, 470, kV3, 5, true, E::start},
        {"9-px clip: middle third is body", 3, 472, kV3, 5, false, E::start},
        {"9-px clip: end third", 3, 475, kV3, 5, true, E::end},
        {"header column", 4, 100, kV1, 0, false, E::start},
        {"divider band", 4, 268, 198, 0, false, E::start},
    };
    for (const Row& r : rows) {
        panel->zoom = r.zoom;
        const auto hit = panel->hitClip({r.x, r.y});
        EXPECT_EQ(hit.clip, r.clip) << r.what;
        EXPECT_EQ(hit.onEdge, r.onEdge) << r.what;
        EXPECT_EQ(hit.edge, r.edge) << r.what;
    }
    // x 268 is frame 25, where V2 has no clip, yet the track is still reported. In the header
    // column the track is V1 even at V2's height, so the track alone does not tell a hit from a
    // miss.
    EXPECT_EQ(panel->hitClip({268, kV2}).track, (TrackRef{TrackType::video, 1}));
    EXPECT_EQ(panel->hitClip({100, kV2}).track, (TrackRef{TrackType::video, 0}));  // none left of 168
}

TEST_F(HitTest, Transitions) {
    struct Row {
        const char* what;
        float x, y;
        bool hit;
        // The edge is 0 for a head transition and 1 for a tail one.
        std::int32_t clip, edge;
        bool left, right, centred;
    };
    const std::vector<Row> rows = {
        {"not centred, 5 px inside its left end: the clip's start handle", 573, kV2, false, 0, 0, false, false, false},
        {"not centred, 5 px inside its right end", 603, kV2, true, 4, 0, false, true, false},
        {"not centred, 20 px inside: body", 588, kV2, true, 4, 0, false, false, false},
        {"tail, left end", 728, kV2, true, 4, 1, true, false, false},
        {"tail, 3 px inside its right end: the clip's end handle", 765, kV2, false, 0, 0, false, false, false},
        {"centred, left end is a handle", 349, kV1, true, 2, 0, true, false, true},
        {"centred, right end", 386, kV1, true, 2, 0, false, true, true},
        {"outside the band vertically", 588, 105 + 44, false, 0, 0, false, false, false},
    };
    for (const Row& r : rows) {
        const auto t = panel->hitTransition({r.x, r.y});
        ASSERT_EQ(t.has_value(), r.hit) << r.what;
        // Rows that expect a miss end here, so their remaining columns are never compared.
        if (!t)
            continue;
        EXPECT_EQ(t->clip, r.clip) << r.what;
        EXPECT_EQ(t->edge, r.edge) << r.what;
        EXPECT_EQ(t->grabLeft, r.left) << r.what;
        EXPECT_EQ(t->grabRight, r.right) << r.what;
        EXPECT_EQ(t->centred, r.centred) << r.what;
    }
    const auto tail = panel->hitTransition({740, kV2});
    EXPECT_EQ(tail->cutFrame, 150);
    // The tail covers the clip's last 10 frames, 140..150: x = 168 + 140 * 4 = 728, width 10 * 4 =
    // 40.
    EXPECT_EQ(tail->rect, morvel::Rectangle<float>(728, 105, 40, 43));

    // A centred transition 4 px wide: both handles are within reach of its middle; the right wins.
    ed->sequence.video[0].clips[1].tin.dur = 1;
    // One frame at zoom 4 spans x 366..370, so 368 is 2 px from either end.
    const auto middle = panel->hitTransition({368, kV1});
    ASSERT_TRUE(middle.has_value());
    EXPECT_TRUE(middle->grabRight);
    EXPECT_FALSE(middle->grabLeft);
}

TEST_F(HitTest, SnapFrame) {
    // A single fresh track drops the fixture's clips, whose edges would otherwise be snap targets
    // too.
    ed->sequence.video = {Track{}};
    ed->sequence.video[0].clips = {clip(1, ClipKind::video, 100, 100)};
    ed->playhead = 108;
    panel->zoom = 1;
    struct Row {
        double frame;
        bool snapping;
        std::int64_t want;
        bool snapped;
    };
    // 104 is 4 frames from both the clip start at 100 and the playhead at 108, and the tie goes to
    // 100; 104.5 is nearer to 108. Without snapping, halves round away from zero, so 10.5 gives 11
    // and -0.5 gives -1.
    for (const Row& r : std::vector<Row>{{104, true, 100, true},
                                         {104.5, true, 108, true},
                                         {10.4, false, 10, false},
                                         {10.5, false, 11, false},
                                         {-0.5, false, -1, false},
                                         {50, true, 50, false}}) {
        ed->snapping = r.snapping;
        // Starts as the opposite of the expected value, so the check passes only if snapFrame
        // writes the flag in both cases.
        bool snapped = !r.snapped;
        EXPECT_EQ(panel->snapFrame(r.frame, {}, &snapped), r.want) << r.frame;
        EXPECT_EQ(snapped, r.snapped) << r.frame;
    }
    ed->snapping = true;
    EXPECT_EQ(panel->snapFrame(104, {1}), 108);  // the clip left out: only the playhead
}

TEST_F(HitTest, SnapDeltaShowsAndHidesTheIndicator) {
    ed->sequence.video = {Track{}};
    ed->sequence.video[0].clips = {clip(1, ClipKind::video, 50, 30)};
    ed->sequence.markers = {{56, "M", 0xffffffff, 0, ""}};
    // Far from the clip and the marker, so the playhead cannot be the target.
    ed->playhead = 500;
    panel->zoom = 2;  // 7 frames
    // The clip's start at 50 is 6 frames short of the marker at 56, so a delta of 0 becomes 6. The
    // clip's own edges are left out through its id; otherwise it would snap to where it already
    // is.
    EXPECT_EQ(panel->snapDelta(0, {1}), 6);
    EXPECT_TRUE(panel->snapIndicatorShown);
    EXPECT_EQ(panel->snapIndicatorFrame, 56);
    EXPECT_EQ(panel->snapDelta(100, {1}), 100);  // nothing within 7 frames
    EXPECT_FALSE(panel->snapIndicatorShown);
    // Shows the indicator again, so that the last check proves that turning snapping off hides it.
    panel->snapDelta(0, {1});
    ed->snapping = false;
    // A delta of 3 puts the start at 53, within reach of the marker, but it comes back unchanged.
    EXPECT_EQ(panel->snapDelta(3, {1}), 3);
    EXPECT_FALSE(panel->snapIndicatorShown);
}

TEST_F(HitTest, HoverCursorsAndTheRazorGuide) {
    // Keeps the playhead away from the cut at 50, which the razor row must snap to.
    ed->playhead = 0;
    struct Row {
        Tool tool;
        float x, y;
        morvel::MouseCursor cursor;
    };
    using C = morvel::MouseCursor;
    // The razor row has to stay last, because the guide checked after the loop is the one its move
    // leaves behind. x 369 would be clip 1's end handle by hitClip alone; the normal cursor shows
    // that the transition over it goes first.
    for (const Row& r : std::vector<Row>{{Tool::selection, 967, kV1, C::leftRightResizeCursor},
                                         {Tool::selection, 369, kV1, C::normalCursor},  // a transition's body
                                         {Tool::selection, 268, kV1, C::normalCursor},
                                         {Tool::selection, 603, kV2, C::leftRightResizeCursor},
                                         {Tool::slip, 268, kV1, C::leftRightResizeCursor},
                                         {Tool::hand, 268, kV1, C::draggingHandCursor},
                                         {Tool::trackSelectForward, 268, kV1, C::pointingHandCursor},
                                         {Tool::selection, 100, 194, C::upDownResizeCursor},
                                         {Tool::selection, 100, 180, C::normalCursor},
                                         {Tool::razor, 371, kV1, C::crosshairCursor}}) {
        ed->tool = r.tool;
        host->move(r.x, r.y);
        EXPECT_EQ(panel->getMouseCursor(), r.cursor) << int(r.tool) << " " << r.x;
    }
    // The razor's guide stands at the snapped frame (the cut at 50, x 368), not at the pointer.
    EXPECT_EQ(panel->razorGuideX, 368.0f);
    // Leaving the panel clears the guide; -1 means that none is shown.
    panel->mouseExit(morvel::MouseEvent({0, 0}, {}, panel.get(), panel.get(), 0, {0, 0}, 0, 1, false));
    EXPECT_EQ(panel->razorGuideX, -1.0f);
}

}  // namespace
}  // namespace ardel::test::timeline
