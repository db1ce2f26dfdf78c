// The panel's layout and mappings: lanes, the scroll thumb, zoom with its clamps and anchor,
// zoom to fit (with an empty sequence below 0.1 fps), following the playhead, the top bar's
// row, transition rectangles and the rubber band's mapping.
#include <cmath>

#include "framework/gui/Desktop.h"
#include "framework/gui/ModalComponentManager.h"
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

using Geometry = PanelTest;

// One expected lane in panel pixels, listed from the top of the panel down.
struct LaneRow {
    TrackRef track;
    int y, height;
};

TEST_F(Geometry, LanesStackVideoDownToV1ThenTheDividerThenAudio) {
    // Each lane is 46 pixels high, so the video lanes start at 58, 104 and 150 and end at 196. The
    // divider fills 196 to 201 and the first audio lane starts at 202.
    const std::vector<LaneRow> rows = {{{TrackType::video, 2}, 58, 46},  {{TrackType::video, 1}, 104, 46},
                                       {{TrackType::video, 0}, 150, 46}, {{TrackType::audio, 0}, 202, 46},
                                       {{TrackType::audio, 1}, 248, 46}, {{TrackType::audio, 2}, 294, 46}};
    const auto lanes = panel->lanes();
    ASSERT_EQ(lanes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(lanes[i].track, rows[i].track) << i;
        EXPECT_EQ(lanes[i].y, rows[i].y) << i;
        EXPECT_EQ(lanes[i].height, rows[i].height) << i;
    }
    EXPECT_EQ(panel->dividerY(), 196);
    EXPECT_FALSE(panel->laneAt(198).has_value());  // the divider belongs to no lane
    EXPECT_EQ(panel->laneAt(201), std::nullopt);
    EXPECT_EQ(panel->laneAt(202)->track, (TrackRef{TrackType::audio, 0}));
    // The 6 is the divider, which counts as content along with the six lanes.
    EXPECT_EQ(panel->tracksContentHeight(), 6 + 6 * 46);
    // At zoom 4, frame 10 lies 40 pixels right of the lanes' left edge at 168, so x is 208, and 5
    // frames are 20 wide. The clip sits 1 pixel below its lane's top and is 3 shorter than the
    // lane: 150 + 1 and 46 - 3.
    EXPECT_EQ(panel->clipRect(clip(9, ClipKind::video, 10, 5), {TrackType::video, 0}),
              morvel::Rectangle<float>(208, 151, 20, 43));
    // A track the sequence does not have gives an empty rectangle, and positionOf below answers it
    // with y = -1.
    EXPECT_TRUE(panel->clipRect(clip(9, ClipKind::video, 10, 5), {TrackType::video, 7}).isEmpty());
    EXPECT_EQ(panel->positionOf(10, {TrackType::audio, 5}).y, -1.0f);

    // A caption moves every lane down 26 pixels and shrinks the viewport; a collapsed group's
    // track is 14 high whatever its stored height; a stored 0 is 46.
    ed->sequence.captions = {{0, 30, "Hi"}};
    ed->sequence.trackGroups = {{7, "G", 0xff00ff00, true}};
    ed->sequence.video[1].group = 7;
    ed->sequence.video[1].height = 120;
    ed->sequence.video[2].height = 0;
    // The topmost video track comes first, so moved[0] is video[2] at 58 + 26 = 84. Its stored 0
    // counts as 46, which puts the collapsed video[1] at 130, and its 14 pixels put video[0] at
    // 144.
    const auto moved = panel->lanes();
    EXPECT_EQ(moved[0].y, 84);
    EXPECT_EQ(moved[1].y, 130);
    EXPECT_EQ(moved[1].height, 14);
    EXPECT_EQ(moved[2].y, 144);
    // Without captions 72 pixels of the height are not viewport, as the 200-high panel with its
    // viewport of 128 shows in the next test; the captions lane adds 26.
    EXPECT_EQ(panel->viewportHeight(), 500 - 98);
}

TEST_F(Geometry, ScrollThumbAndItsClamp) {
    // With no tracks only the divider's 6 pixels are left as content. They fit the viewport, so
    // there is nothing to scroll and no thumb.
    ed->sequence.video.clear();
    ed->sequence.audio.clear();
    EXPECT_TRUE(panel->lanes().empty());
    EXPECT_EQ(panel->tracksContentHeight(), 6);
    EXPECT_EQ(panel->maxScrollY(), 0);
    EXPECT_TRUE(panel->vScrollThumb().isEmpty());

    ed->sequence = Sequence::makeDefault();
    panel->setSize(1000, 200);  // viewport 128 of 282
    // The furthest scroll is content less viewport, 282 - 128 = 154, and a larger request stops
    // there.
    EXPECT_EQ(panel->maxScrollY(), 154);
    panel->setScrollY(500);
    EXPECT_EQ(panel->scrollY, 154);
    panel->setScrollY(77);
    const auto thumb = panel->vScrollThumb();
    // The thumb takes the same share of the 128-pixel track as the viewport takes of the content,
    // about 58.1 pixels. Scroll 77 is half of 154, so the thumb has gone half of the remaining
    // 69.9 pixels and its top is near 92.95.
    const double length = 128.0 * 128.0 / 282.0;
    EXPECT_FLOAT_EQ(thumb.height, float(length));
    EXPECT_FLOAT_EQ(thumb.y, float(58 + (128 - length) * 77 / 154));
    EXPECT_EQ(thumb.x, 992);
    EXPECT_EQ(panel->vScrollTrack(), morvel::Rectangle<float>(990, 58, 10, 128));
    // lanes() returns positions with the scroll already subtracted, so a lane above the viewport
    // has a y below 58, here -19.
    EXPECT_EQ(panel->lanes()[0].y, 58 - 77);
}

TEST_F(Geometry, ZoomClampsKeepTheAnchor) {
    struct Row {
        double zoom, anchor, scroll;
        double wantZoom, wantScroll;
    };
    // The anchor's distance from the left edge in pixels is kept: frame 100 at zoom 4 is 400
    // pixels in, so at the clamped zoom 60 the scroll is 100 - 400 / 60. Starting from scroll 50
    // it is 200 pixels in, and zoom 8 gives 100 - 25 = 75. NaN ends at the lower limit like 0
    // does.
    for (const Row& r : std::vector<Row>{{1000, 100, 0, 60, 100 - 400.0 / 60},
                                         {0, 100, 0, 0.01, 0},
                                         {8, 100, 50, 8, 75},
                                         {std::nan(""), 10, 0, 0.01, 0}}) {
        panel->zoom = 4;
        panel->scrollX = r.scroll;
        const double before = panel->xOf(r.anchor);
        panel->setZoom(r.zoom, r.anchor);
        EXPECT_DOUBLE_EQ(panel->zoom, r.wantZoom) << r.zoom;
        EXPECT_NEAR(panel->scrollX, r.wantScroll, 1e-9) << r.zoom;
        // Where the scroll would fall below 0 it stops at 0 and the anchor has to move, so its
        // position is compared only in the other rows.
        if (r.wantScroll > 0) {
            EXPECT_NEAR(panel->xOf(r.anchor), before, 1e-4);
        }
    }
    panel->zoom = 4;
    panel->scrollX = 0;
    panel->zoomIn();
    EXPECT_DOUBLE_EQ(panel->zoom, 6);
    // The lanes are 1000 - 168 = 832 pixels wide, so their middle is 416 in, which was frame 416 /
    // 4 = 104 before the zoom.
    EXPECT_NEAR(panel->frameAt(168 + 416), 104, 1e-9);  // the middle frame stays put
}

TEST_F(Geometry, ZoomToFitAndTheEmptySlowSequence) {
    panel->zoomToFit();
    // The 792 is the 832 pixels of lane width less 40 left free.
    EXPECT_DOUBLE_EQ(panel->zoom, 2.64);  // 792 / 300
    // 0.05 fps: ten seconds are 0 frames; the span stays 1 frame and the zoom a number.
    ed->sequence.fps = 0.05;
    // A width of 208 leaves 208 - 168 - 40 = 0 pixels for the span, so the zoom falls to its lower
    // limit. At width 1000 the single frame would get 792 pixels and the upper limit of 60
    // applies.
    panel->setSize(208, 300);
    panel->zoomToFit();
    EXPECT_DOUBLE_EQ(panel->zoom, 0.01);
    panel->setSize(1000, 300);
    panel->zoomToFit();
    EXPECT_DOUBLE_EQ(panel->zoom, 60);
    ed->onZoomToFit();  // installed at construction
    EXPECT_EQ(panel->scrollX, 0);
}

TEST_F(Geometry, FollowingThePlayheadLandsItAt188) {
    panel->zoom = 5;
    panel->scrollX = 100;
    // Set directly, so that the scroll below comes from the explicit call. Frame 99 is at 168 - 5
    // = 163; scroll 95 puts it 4 frames, or 20 pixels, inside the lanes.
    ed->playhead = 99;  // 5 pixels left of the header's edge
    panel->ensurePlayheadVisible();
    EXPECT_DOUBLE_EQ(panel->scrollX, 95);
    EXPECT_DOUBLE_EQ(panel->xOf(99), 188);
    ed->setPlayhead(2000);  // stopped: no scroll
    EXPECT_DOUBLE_EQ(panel->scrollX, 95);
}

TEST_F(Geometry, TopBarRow) {
    const std::vector<std::pair<morvel::Component*, int>> rows = {
        {&panel->timecode, 8},       {&panel->snapButton, 168},       {&panel->linkButton, 196},
        {&panel->markerButton, 224}, {&panel->settingsButton, 252},   {&panel->voiceoverButton, 280},
        {&panel->sequenceBox, 318},  {&panel->newSequenceButton, 520}};
    for (const auto& [c, x] : rows)
        EXPECT_EQ(c->getX(), x);
    EXPECT_EQ(panel->sequenceBox.getBounds(), morvel::Rectangle<int>(318, 5, 200, 24));
    EXPECT_EQ(panel->timecode.getBounds(), morvel::Rectangle<int>(8, 4, 152, 26));
    // The sequence box starts at 318, already past the right edge of a 300-wide panel, so it and
    // the button after it get no width.
    panel->setSize(300, 300);  // cut to what is left, never below 0
    EXPECT_EQ(panel->newSequenceButton.getWidth(), 0);
    EXPECT_EQ(panel->sequenceBox.getWidth(), 0);
}

TEST_F(Geometry, TopBarButtonsCallTheEditor) {
    // Presses and releases at the centre of the component's bounds, so the click goes through the
    // host's mouse input and not straight to a button's callback.
    const auto clickOn = [&](morvel::Component& c) {
        const auto p = c.getBounds().getCentre().toFloat();
        host->press(p.x, p.y);
        host->release(p.x, p.y);
    };
    clickOn(panel->snapButton);
    EXPECT_FALSE(ed->snapping);
    EXPECT_FALSE(panel->snapButton.active);
    clickOn(panel->linkButton);
    EXPECT_FALSE(ed->linkedSelection);
    clickOn(panel->markerButton);
    EXPECT_EQ(ed->sequence.markers.size(), 1u);
    const std::size_t sequences = ed->sequenceList().size();
    clickOn(panel->newSequenceButton);
    EXPECT_EQ(ed->sequenceList().size(), sequences + 1);
    // The chooser must list the new sequence and select it at once; its item ids are the sequence
    // ids.
    EXPECT_EQ(panel->sequenceBox.getNumItems(), int(sequences + 1));
    EXPECT_EQ(panel->sequenceBox.getSelectedId(), ed->sequence.id);
    // Counted before the click, so that the dialog shows as exactly one more window and its
    // closing as a return to this number. Messages are drained before each later count.
    const int windows = morvel::Desktop::getInstance().getNumComponents();
    clickOn(panel->settingsButton);  // the sequence settings dialog opens over the panel, modal
    guitest::drainMessages();
    EXPECT_EQ(morvel::Desktop::getInstance().getNumComponents(), windows + 1);
    EXPECT_EQ(morvel::ModalComponentManager::getInstance().getNumModalComponents(), 1);
    morvel::ModalComponentManager::getInstance().cancelAllModalComponents();  // Cancel
    guitest::drainMessages();
    EXPECT_EQ(morvel::Desktop::getInstance().getNumComponents(), windows);
}

// The sequence chooser shows the active sequence's name after every way of renaming it, undo
// and redo included, and the names of the others after theirs.
TEST_F(Geometry, TheSequenceChooserFollowsEveryRename) {
    ed->newSequence();
    const std::int32_t other = ed->sequence.id;
    // Goes back to the first sequence, so that the second one can be renamed while it is not the
    // open one.
    ed->openSequence(ed->sequenceList().front().id);
    // Looks the item up by sequence id, so the check does not depend on the order of the list.
    const auto shown = [&](std::int32_t id) {
        const int index = panel->sequenceBox.indexOfItemId(id);
        return panel->sequenceBox.getItemText(index).toStdString();
    };
    // The steps build on each other and must run in this order: the undo and redo act on the
    // rename just before them. An empty second name means the other sequence still has the name it
    // started with.
    const struct {
        const char* how;
        std::function<void()> rename;
        std::string active, second;
    } steps[] = {
        {"settings",
         [&] { ed->setSequenceSettings("Cut A", ed->sequence.width, ed->sequence.height, ed->sequence.fps); }, "Cut A",
         ""},
        {"rename", [&] { ed->renameSequence(ed->sequence.id, "Cut B"); }, "Cut B", ""},
        {"undo", [&] { ed->undo(); }, "Cut A", ""},
        {"redo", [&] { ed->redo(); }, "Cut B", ""},
        {"the other", [&] { ed->renameSequence(other, "Side"); }, "Cut B", "Side"},
        {"the other undone", [&] { ed->undo(); }, "Cut B", ""},
    };
    // Read before the first step, as the reference for the rows with an empty second name.
    const std::string secondName = shown(other);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.how);
        step.rename();
        EXPECT_EQ(panel->sequenceBox.getText().toStdString(), step.active);
        EXPECT_EQ(shown(ed->sequence.id), step.active);
        EXPECT_EQ(shown(other), step.second.empty() ? secondName : step.second);
    }
}

TEST_F(Geometry, TransitionRectanglesCentredOnACutOrNot) {
    Sequence& s = ed->sequence;
    // Clips 1 and 2 meet at frame 50, while clip 3 starts at 200 after a gap, so only clip 2's
    // transition has a cut to be centred on.
    s.video[0].clips = {clip(1, ClipKind::video, 0, 50), clip(2, ClipKind::video, 50, 40),
                        clip(3, ClipKind::video, 200, 30)};
    s.video[0].clips[1].tin = {TransitionType::crossDissolve, 10, 0, 0};
    s.video[0].clips[2].tin = {TransitionType::crossDissolve, 10, 0, 0};
    s.video[0].clips[2].tout = {TransitionType::crossDissolve, 8, 0, 0};
    const Track& t = s.video[0];
    // Only y and height of this rectangle show up in the results; x and width come from the
    // frames.
    const morvel::Rectangle<float> r(0, 151, 10, 43);
    bool centred = false;
    // Ten frames centred on the cut run from 45 to 55, so x is 168 + 45 * 4 = 348 and the width
    // 40.
    EXPECT_EQ(panel->transitionRect(t, t.clips[1], edit::Edge::start, r, &centred),
              morvel::Rectangle<float>(348, 151, 40, 43));
    EXPECT_TRUE(centred);
    // With no neighbour the transition lies wholly inside its clip: it starts at frame 200, x =
    // 968. The one at the end covers the last 8 frames, 222 to 230.
    EXPECT_EQ(panel->transitionRect(t, t.clips[2], edit::Edge::start, r, &centred),
              morvel::Rectangle<float>(968, 151, 40, 43));
    EXPECT_FALSE(centred);
    EXPECT_EQ(panel->transitionRect(t, t.clips[2], edit::Edge::end, r, &centred),
              morvel::Rectangle<float>(168 + 222 * 4, 151, 32, 43));
}

TEST_F(Geometry, RubberBandMapping) {
    Clip c = clip(1, ClipKind::video, 0, 50);
    // An effect index of -1 means the clip has no effect for the band to show.
    EXPECT_EQ(TimelinePanel::rubberFor(c).effect, -1);
    c.effects = {Effect::make(EffectType::opacity), Effect::make(EffectType::gaussianBlur),
                 Effect::make(EffectType::opacity)};
    const auto rubber = TimelinePanel::rubberFor(c);
    EXPECT_EQ(rubber.effect, 2);  // the last one
    EXPECT_EQ(rubber.lo, 0);
    EXPECT_EQ(rubber.hi, 100);
    Clip sound = clip(2, ClipKind::audio, 0, 50);
    sound.effects = {Effect::make(EffectType::volume)};
    EXPECT_EQ(TimelinePanel::rubberFor(sound).lo, -60);
    EXPECT_EQ(TimelinePanel::rubberFor(sound).hi, 15);

    // The band leaves 19 pixels free at the top of the clip and 3 at the bottom: 59 + 19 = 78 and
    // 43 - 22 = 21. The highest value is at the top, so 50 of 100 lies at 78 + 10.5.
    const auto area = TimelinePanel::rubberArea({100, 59, 200, 43});
    EXPECT_EQ(area, morvel::Rectangle<float>(100, 78, 200, 21));
    EXPECT_FLOAT_EQ(TimelinePanel::rubberY(area, rubber, 50), 88.5f);
    EXPECT_FLOAT_EQ(TimelinePanel::rubberY(area, rubber, 500), 78.0f);  // clamped to hi
    // A clip lower than those 22 pixels gets height 0, not a negative one.
    EXPECT_EQ(TimelinePanel::rubberArea({0, 0, 10, 5}).height, 0);
}

}  // namespace
}  // namespace ardel::test::timeline
