// The ruler, zoom bar, scroll bar, hand, marquee, track-height and caption gestures and the
// wheel: one table of event scripts, each judged by the view or the model and the history.
#include <cmath>
#include <functional>
#include <limits>

#include "app/model/edit/CaptionEdits.h"
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

// smallProject at zoom 4, 1000 x 500: captions 58..83, V3 84..129, V2 130..175, V1 176..221,
// A1 228..273; x(f) = 168 + 4 f. The zoom bar is y 486 on.
constexpr float kRuler = 40, kInOut = 52, kCaptions = 70, kV1 = 199, kV3 = 107, kZoomBar = 492;

// Fixture for gestures on smallProject at a known zoom and scroll, so that a frame f lies at x 168
// + 4 f. Gestures go through the host as pointer events; wheel events are handed to the panel
// itself.
class Navigation : public PanelTest {
protected:
    Sequence start() const override { return editor::smallProject(1); }

    void wheel(float x, float y, float dx, float dy, bool precise, morvel::Modifiers m = {}) {
        // The event is built in the panel's own coordinates and passed directly to its handler, so
        // no hit test picks the receiver. The precise flag separates a trackpad swipe from a mouse
        // wheel's notch.
        const morvel::MouseEvent e({x, y}, morvel::ModifierKeys(m.toFlags()), panel.get(), panel.get(), 0, {x, y}, 0, 1,
                                   false);
        panel->mouseWheelMove(e, {dx, dy, precise});
    }
    // Presses at the first point, moves through the others and releases at the last without a
    // further move. The list must not be empty, since front() is read at once; a single point
    // makes a plain click.
    void path(std::vector<morvel::Point<float>> points, morvel::Modifiers m = {}) {
        host->press(points.front().x, points.front().y, morvel::MouseButton::left, m);
        for (std::size_t i = 1; i < points.size(); ++i)
            host->move(points[i].x, points[i].y, m);
        host->release(points.back().x, points.back().y, morvel::MouseButton::left, m);
    }
};

// One row of the table. The setup, which may be null, is run twice by the loop below, so it must
// give the same state when repeated: assign values, never add to them. An empty list of steps
// asserts that the gesture left no history.
struct Script {
    const char* what;
    std::function<void(Sequence&)> setup;
    std::function<void()> run;
    std::function<void()> check;
    std::vector<std::string> steps;
};

TEST_F(Navigation, EventScripts) {
    const Sequence base = editor::smallProject(1);
    Sequence tall = base;  // room to scroll: every track 200 px
    for (auto* list : {&tall.video, &tall.audio})
        for (Track& t : *list)
            t.height = 200;
    const std::vector<Script> scripts = {
        {"ruler click puts the playhead on the frame",
         nullptr,
         [&] { drag(570, kRuler, 570, kRuler); },
         [&] { EXPECT_EQ(ed->playhead, 100); },
         {}},
        {"right click in the upper ruler scrubs",
         nullptr,
         [&] {
             press(410, kRuler, {}, morvel::MouseButton::right);
             host->release(410, kRuler, morvel::MouseButton::right);
         },
         [&] { EXPECT_EQ(ed->playhead, 60); },
         {}},
        {"Option-drag 100 to 50 spans In 50 Out 100",
         nullptr,
         [&] {
             // x 568 is frame (568 - 168) / 4 = 100 and x 368 is frame 50. The stop at 500, frame
             // 83, must leave no trace in the range or as a second step.
             path({{568, kRuler}, {500, kRuler}, {368, kRuler}}, optionKey());
         },
         [&] {
             EXPECT_EQ(ed->sequence.in, 50);
             EXPECT_EQ(ed->sequence.out, 100);
         },
         {"Set In / Out"}},
        {"a range ending on its anchor is one frame long",
         nullptr,
         [&] {
             // Goes out to frame 103 and back to 100. The excursion makes it a drag rather than a
             // click, and the range is then kept from being empty: In 100, Out 101.
             path({{568, kRuler}, {580, kRuler}, {568, kRuler}}, optionKey());
         },
         [&] {
             EXPECT_EQ(ed->sequence.in, 100);
             EXPECT_EQ(ed->sequence.out, 101);
         },
         {"Set In / Out"}},
        {"Option-click without moving only moves the playhead",
         nullptr,
         [&] {
             // x 570 and 571 are frames 100.5 and 100.75, both within frame 100, so this one-pixel
             // move still counts as a click and sets no In point.
             path({{570, kRuler}, {571, kRuler}}, optionKey());
         },
         [&] {
             EXPECT_EQ(ed->playhead, 100);
             EXPECT_EQ(ed->sequence.in, -1);
         },
         {}},
        {"a press on the Out marker keeps In .. old Out as the new range",
         [](Sequence& s) {
             s.in = 100;
             s.out = 140;
         },
         [&] {
             // Out 140 is at x 728, so the press at 731 is 3 pixels off and still takes the
             // marker. x 488 is frame 80, which becomes the In point, while the old Out stays as
             // the far end.
             path({{731, kInOut}, {600, kInOut}, {488, kInOut}});
         },
         [&] {
             EXPECT_EQ(ed->sequence.in, 80);
             EXPECT_EQ(ed->sequence.out, 140);
         },
         {"Set In / Out"}},
        {"zoom bar start dragged past the end keeps 5 frames",
         nullptr,
         [&] {
             // The 800 pixel drag would carry the start far past the visible end at 208. Five
             // frames across 832 pixels would need a zoom of 166.4, so the zoom limit of 60
             // applies as well.
             path({{170, kZoomBar}, {970, kZoomBar}});
         },
         [&] {
             EXPECT_DOUBLE_EQ(panel->scrollX, 203.0);  // visible end 208 - 5
             EXPECT_DOUBLE_EQ(panel->zoom, 60.0);
         },
         {}},
        {"zoom bar end dragged right shows more and keeps the left edge",
         nullptr,
         [&] {
             path({{790, kZoomBar}, {890, kZoomBar}});
         },
         [&] {
             EXPECT_DOUBLE_EQ(panel->scrollX, 0.0);
             // The bar's 832 pixels stand for 276 frames, so 100 pixels add about 33.2 frames to
             // the 208 visible ones. The zoom that fits 241.2 frames into 832 pixels is about
             // 3.45.
             EXPECT_NEAR(panel->zoom, 832.0 / (208.0 + 100.0 / 832.0 * 276.0), 1e-9);
         },
         {}},
        {"zoom bar end dragged left stops 5 frames from the start",
         nullptr,
         [&] {
             path({{790, kZoomBar}, {0, kZoomBar}});
         },
         [&] {
             EXPECT_DOUBLE_EQ(panel->scrollX, 0.0);
             EXPECT_DOUBLE_EQ(panel->zoom, 60.0);
         },
         {}},
        {"zoom bar thumb moves the view",
         nullptr,
         [&] {
             // 83 pixels along the bar are 83 / 832 * 276, about 27.5 frames. The zoom does not
             // enter into it, because the bar has its own scale.
             path({{400, kZoomBar}, {483, kZoomBar}});
         },
         [&] { EXPECT_NEAR(panel->scrollX, 83.0 / 832.0 * 276.0, 1e-9); },
         {}},
        {"Command + wheel: zoom 4 to 4.6, frame 500 kept under the pointer",
         [&](Sequence&) { panel->scrollX = 400; },
         [&] { wheel(568, kV1, 0, 1, false, ctrlKey()); },
         [&] {
             EXPECT_NEAR(panel->zoom, 4.6, 1e-12);
             // Before the wheel x 568 is frame 400 + 400 / 4 = 500. At zoom 4.6 the same 400
             // pixels hold about 87 frames, so the left edge has to move to about 413 to keep that
             // frame in place.
             EXPECT_NEAR(panel->frameAt(568), 500.0, 1e-9);
         },
         {}},
        {"mouse wheel without vertical room scrolls the time axis",
         [&](Sequence&) { panel->scrollX = 100; },
         [&] { wheel(568, kV1, 0, -1, false); },
         [&] { EXPECT_DOUBLE_EQ(panel->scrollX, 130.0); },
         {}},
        {"mouse wheel with vertical room scrolls the tracks",
         [&](Sequence& s) { s = tall; },
         [&] { wheel(568, 300, 0, -1, false); },
         [&] {
             // One notch of a mouse wheel is 120 pixels. On the time axis that is divided by the
             // zoom, which gives the 30 frames of the scripts before and after this one.
             EXPECT_EQ(panel->scrollY, 120);
             EXPECT_DOUBLE_EQ(panel->scrollX, 0.0);
         },
         {}},
        {"Shift turns the mouse wheel to the time axis",
         [&](Sequence& s) { s = tall; },
         [&] { wheel(568, 300, 0, -1, false, shiftKey()); },
         [&] {
             EXPECT_EQ(panel->scrollY, 0);
             EXPECT_DOUBLE_EQ(panel->scrollX, 30.0);
         },
         {}},
        {"trackpad vertical swipe over the lanes scrolls time",
         [&](Sequence& s) { s = tall; },
         [&] { wheel(568, 300, 0, -1, true); },
         [&] {
             EXPECT_EQ(panel->scrollY, 0);
             // A precise delta of 1 counts 60 pixels, half a mouse notch: 60 / 4 = 15 frames here,
             // and 60 pixels of tracks over the headers.
             EXPECT_DOUBLE_EQ(panel->scrollX, 15.0);
         },
         {}},
        {"trackpad vertical swipe over the headers scrolls the tracks",
         [&](Sequence& s) { s = tall; },
         [&] { wheel(80, 300, 0, -1, true); },
         [&] { EXPECT_EQ(panel->scrollY, 60); },
         {}},
        {"a NaN wheel changes nothing",
         [&](Sequence& s) { s = tall; },
         [&] {
             // A NaN must be stopped before it reaches the view: each comparison with it is false,
             // so std::clamp would pass it on, and a scroll or zoom that became NaN would stay so.
             const float nan = std::numeric_limits<float>::quiet_NaN();
             wheel(568, 300, nan, nan, false);
             wheel(568, 300, nan, nan, true, ctrlKey());
         },
         [&] {
             EXPECT_EQ(panel->scrollY, 0);
             EXPECT_DOUBLE_EQ(panel->scrollX, 0.0);
             EXPECT_DOUBLE_EQ(panel->zoom, 4.0);
         },
         {}},
        {"a wheel of 1e9 clamps",
         [&](Sequence& s) { s = tall; },
         [&] {
             // Large enough that the step alone is far outside both ranges, so only the limits can
             // produce the expected values.
             wheel(568, 300, 0, -1e9f, false);
             wheel(568, 300, 0, 1e9f, false, ctrlKey());
         },
         [&] {
             EXPECT_EQ(panel->scrollY, panel->maxScrollY());
             EXPECT_DOUBLE_EQ(panel->zoom, 60.0);
         },
         {}},
        {"hand drag pans both ways, not past 0",
         [&](Sequence& s) {
             s = tall;
             ed->tool = Tool::hand;
             panel->scrollX = 10;
         },
         [&] {
             path({{568, 300}, {528, 250}});
         },
         [&] {
             // 40 pixels to the left are 10 frames at zoom 4, added to the 10 set up. The vertical
             // part moves the tracks by its 50 pixels unscaled.
             EXPECT_DOUBLE_EQ(panel->scrollX, 20.0);
             EXPECT_EQ(panel->scrollY, 50);
         },
         {}},
        {"marquee over the lane above a clip takes it",
         nullptr,
         [&] {
             // Starts on the empty V3 and ends at y 140, ten pixels into V2 (130..175). Touching
             // the clip is enough; the marquee need not enclose it.
             path({{300, kV3}, {400, 140}});
         },
         [&] { EXPECT_EQ(ed->selection, (std::set<std::int32_t>{5})); },
         {}},
        {"Shift marquee adds and keeps what it touched once",
         [&](Sequence&) { ed->select({1}, false); },
         [&] {
             // The last point draws the marquee back to y 110, off V2 again. With Shift, clip 5
             // stays selected although the final rectangle no longer touches it; the next script
             // does the same without Shift and ends with nothing.
             path({{300, kV3}, {400, 140}, {300, 110}}, shiftKey());
         },
         [&] {
             EXPECT_EQ(ed->selection, (std::set<std::int32_t>{1, 5}));
         },
         {}},
        {"a marquee shrunk without Shift replaces the selection",
         nullptr,
         [&] {
             path({{300, kV3}, {400, 140}, {300, 110}});
         },
         [&] { EXPECT_TRUE(ed->selection.empty()); },
         {}},
        {"track height stops at 26",
         nullptr,
         [&] {
             // y 220 is the bottom edge of V1's header. The drag asks for 46 - 120 pixels, which
             // the lower limit turns into 26.
             path({{80, 220}, {80, 100}});
         },
         [&] { EXPECT_EQ(ed->sequence.video[0].height, 26); },
         {}},
        {"track height stops at 200",
         nullptr,
         [&] {
             // Asks for 46 + 279 = 325 pixels, so the upper limit of 200 holds.
             path({{80, 220}, {80, 499}});
         },
         [&] { EXPECT_EQ(ed->sequence.video[0].height, 200); },
         {}},
        {"track height follows the pointer from the lane's height",
         nullptr,
         [&] {
             // The new height is the lane's height at the press plus the pointer's travel: 46 +
             // 10.
             path({{80, 220}, {80, 230}});
         },
         [&] { EXPECT_EQ(ed->sequence.video[0].height, 56); },
         {}},
        {"a caption moved left stops at the previous caption's end",
         nullptr,
         [&] {
             // From frame 80 to frame 20, a move by -60. The caption's start of 60 can only go
             // back to 40, where the first one ends, and its length of 40 frames is kept.
             path({{488, kCaptions}, {248, kCaptions}});
         },
         [&] {
             EXPECT_EQ(ed->sequence.captions[1].start, 40);
             EXPECT_EQ(ed->sequence.captions[1].end, 80);
         },
         {"Move Caption"}},
        {"a caption moved right stops at the next caption's start",
         nullptr,
         [&] {
             // Asks for 100 frames to the right. The end may only reach 60, where the second
             // caption starts, so the move comes to 20 frames.
             path({{248, kCaptions}, {648, kCaptions}});
         },
         [&] {
             EXPECT_EQ(ed->sequence.captions[0].start, 20);
             EXPECT_EQ(ed->sequence.captions[0].end, 60);
         },
         {"Move Caption"}},
        {"a caption's end dragged past its neighbour is what the model's timing makes",
         nullptr,
         [&] {
             // x 328 is frame 40, the first caption's end, so this press takes the edge and not
             // the body. x 528 is frame 90, beyond the second caption's start at 60.
             path({{328, kCaptions}, {528, kCaptions}});
         },
         [&] {
             Sequence direct = editor::smallProject(1);
             // The expected captions come from calling the model's own edit with the same timing,
             // so the overlap rule is not spelled out a second time here.
             edit::setCaptionTiming(direct, 0, 0, 90);
             EXPECT_EQ(ed->sequence.captions, direct.captions);
         },
         {"Move Caption"}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        // All scripts share one editor and panel, so each starts by resetting what an earlier one
        // may have left: a gesture under way, the tool, the zoom and the scroll.
        ed->cancelGesture();
        ed->tool = Tool::selection;
        ed->linkedSelection = false;
        // Snapping would pull the dragged frames to nearby edges, and linked selection would add
        // partners to the marquee's ids; the expected values assume neither.
        ed->snapping = false;
        panel->zoom = 4;
        panel->scrollX = 0;
        panel->scrollY = 0;
        Sequence seq = base;
        // The first run fills in the sequence before it is installed, which is when changes to the
        // model, such as In and Out or tall tracks, have to be made.
        if (s.setup)
            s.setup(seq);
        ed->sequence = seq;
        // The sequence was replaced by plain assignment, so the editor has to be told before the
        // panel is used.
        ed->sequenceDidChange(true);
        ed->clearSelection();
        // Repeated because clearSelection above has just dropped a selection made by the first
        // run, for instance clip 1 of the Shift marquee.
        if (s.setup)
            s.setup(seq);  // the view state after the sequence is in place
        // Cleared after the setup, so that history() lists the steps of the script's own gesture
        // and nothing else.
        ed->clearHistory();
        ed->playhead = 0;
        s.run();
        s.check();
        EXPECT_EQ(history(), s.steps);
        if (!s.steps.empty()) {
            // One undo must bring back the whole sequence, compared with the state after the
            // setup, so a script may name at most one step.
            ed->undo();
            EXPECT_EQ(ed->sequence, seq);
        }
    }
}

TEST_F(Navigation, TrackHeightDragLeavesNoStep) {
    // 20 pixels down from a lane of 46 gives 66. The model changes, yet the history stays empty,
    // so undo does not revert a track's height.
    path({{80, 220}, {80, 240}});
    EXPECT_EQ(ed->sequence.video[0].height, 66);
    EXPECT_TRUE(history().empty());
}

// A lanes viewport no taller than the thumb's least height: the press neither divides by zero
// nor moves anything.
class ShortViewport : public Navigation {
protected:
    // 84 pixels above the lanes and 14 of zoom bar leave a viewport of exactly 24.
    int height() const override { return 84 + 24 + 14; }
};

TEST_F(ShortViewport, ScrollBarPressHasNoRoomAndDoesNothing) {
    ASSERT_EQ(panel->viewportHeight(), 24);
    // The thumb must exist, otherwise the press would miss it and the test would pass without
    // trying the case.
    ASSERT_FALSE(panel->vScrollThumb().isEmpty());
    path({{995, 106}, {995, 90}});
    EXPECT_EQ(panel->scrollY, 0);
    EXPECT_EQ(panel->dragMode, ardel::timeline::none);
}

TEST_F(Navigation, ScrollBarPressBelowTheThumbCentresItThere) {
    // Three video lanes of 200 pixels overflow the viewport of 402, so there is something to
    // scroll and the thumb is shorter than its track.
    for (Track& t : ed->sequence.video)
        t.height = 200;
    ed->sequenceDidChange(true);
    const auto track = panel->vScrollTrack(), thumb = panel->vScrollThumb();
    const float y = track.getY() + track.getHeight() * 0.6f;
    host->press(995, y);
    // The thumb's centre goes to the pointer, and its top can travel only the track's height less
    // its own. The position along that travel, from 0 to 1, is scaled by maxScrollY and cut to a
    // whole pixel.
    const double t = (y - track.getY() - thumb.getHeight() * 0.5) / (track.getHeight() - thumb.getHeight());
    EXPECT_EQ(panel->scrollY, int(t * panel->maxScrollY()));
    const int at = panel->scrollY;
    host->move(995, y - 40);
    EXPECT_LT(panel->scrollY, at);  // the drag goes on from there
    host->release(995, y - 40);
}

TEST_F(Navigation, DoubleClickOnAnEmptyCaptionSpotAddsOne) {
    // The last argument is the click count: a first click with 1, then a second with 2, which is
    // what makes it a double click. x 368 is frame 50, in the gap between the captions at 40 and
    // 60.
    host->peer().onMouseDown(morvel::MouseButton::left, 368, kCaptions, {}, 1);
    host->release(368, kCaptions);
    host->peer().onMouseDown(morvel::MouseButton::left, 368, kCaptions, {}, 2);
    host->release(368, kCaptions);
    ASSERT_EQ(ed->sequence.captions.size(), 3u);
    // The new caption is at index 1, so it was inserted in order of time and not appended.
    EXPECT_EQ(ed->sequence.captions[1].start, 50);
    EXPECT_EQ(ed->sequence.captions[1].text, "Caption");
}

}  // namespace
}  // namespace ardel::test::timeline
