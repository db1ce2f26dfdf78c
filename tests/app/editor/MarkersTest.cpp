// In and Out points and markers, as a table of cases on the small project (see
// TimelineCommandsTestSupport.h): at the playhead 30, V1 holds clip 1 (0-50), V2 clip 5
// (20-60), A1 clip 11 (0-50), A2 clip 15 (20-60); markers at 10 and 120.
#include <gtest/gtest.h>

#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/TimelineCommandsTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

// Builds the check that follows a case's command; -1 stands for a point that isn't set.
std::function<void(const Editor&)> points(std::int64_t in, std::int64_t out) {
    return [=](const Editor& e) {
        EXPECT_EQ(e.sequence.in, in);
        EXPECT_EQ(e.sequence.out, out);
    };
}

// Builds a case's starting state. The points are written straight into the sequence instead of
// being marked, so the setup adds no undo steps of its own and can hold pairs a command would have
// changed, such as an Out before the playhead.
std::function<void(Editor&)> at(std::int64_t playhead, std::int64_t in = -1, std::int64_t out = -1) {
    return [=](Editor& e) {
        e.setPlayhead(playhead);
        e.sequence.in = in;
        e.sequence.out = out;
    };
}

std::vector<std::int64_t> markerFrames(const Editor& e) {
    std::vector<std::int64_t> frames;
    for (const Marker& m : e.sequence.markers)
        frames.push_back(m.frame);
    return frames;
}

// Replaces the project's own markers at 10 and 120. The fourth value is the length in frames, so B
// alone has one.
void threeMarkers(Editor& e) {
    e.sequence.markers = {{10, "A", 1, 0, ""}, {20, "B", 2, 5, "b"}, {30, "C", 3, 0, ""}};
}

// Targeting is cleared on all tracks first, so the result doesn't depend on what the project
// targets by default.
void onlyV2Targeted(Editor& e) {
    for (auto* list : {&e.sequence.video, &e.sequence.audio})
        for (Track& t : *list)
            t.targeted = false;
    e.sequence.video[1].targeted = true;
}

// A case gives its name, the setup, the command, the history names it must add and, if wanted, a
// check of the result. An empty list of names means the command must record nothing. Out is stored
// one past the marked frame: marking it at 100 gives 101, so an In at 100 still leaves a range of
// one frame.
const std::vector<CommandCase> kPointCases = {
    {"mark in drops an out before it", at(100, -1, 80), [](Editor& e) { e.markIn(); }, {"Mark In"}, points(100, -1)},
    {"mark in drops an out on it", at(100, -1, 100), [](Editor& e) { e.markIn(); }, {"Mark In"}, points(100, -1)},
    {"mark in keeps an out after it", at(100, 20, 101), [](Editor& e) { e.markIn(); }, {"Mark In"}, points(100, 101)},
    {"mark out is exclusive", at(100), [](Editor& e) { e.markOut(); }, {"Mark Out"}, points(-1, 101)},
    {"mark out drops an in after it", at(100, 150), [](Editor& e) { e.markOut(); }, {"Mark Out"}, points(-1, 101)},
    {"mark out keeps an in on it", at(100, 100), [](Editor& e) { e.markOut(); }, {"Mark Out"}, points(100, 101)},
    {"out then in on one frame keep both",
     at(70),
     [](Editor& e) {
         // Out on frame 70 is stored as 71, so the In at 70 lies before it and neither point drops
         // the other.
         e.markOut();
         e.markIn();
     },
     {"Mark Out", "Mark In"},
     points(70, 71)},
    {"clear in when unset", at(0, -1, 40), [](Editor& e) { e.clearIn(); }, {}},
    {"clear in", at(0, 5, 40), [](Editor& e) { e.clearIn(); }, {"Clear In"}, points(-1, 40)},
    {"clear out when unset", at(0, 5), [](Editor& e) { e.clearOut(); }, {}},
    {"clear out", at(0, 5, 40), [](Editor& e) { e.clearOut(); }, {"Clear Out"}, points(5, -1)},
    {"clear in/out with nothing set still records",
     at(0),
     [](Editor& e) { e.clearInOut(); },
     {"Clear In/Out"},
     points(-1, -1)},
    {"clear in/out", at(0, 5, 40), [](Editor& e) { e.clearInOut(); }, {"Clear In/Out"}, points(-1, -1)},
    {"mark clip on the targeted track only",
     [](Editor& e) {
         // Clip 1 on V1 also lies under frame 30, but its track isn't targeted, so the range is
         // clip 5's 20-60 and not 0-60.
         onlyV2Targeted(e);
         e.setPlayhead(30);
     },
     [](Editor& e) { e.markClip(); },
     {"Mark Clip"},
     points(20, 60)},
    {"mark clip with nothing targeted looks at every track",
     [](Editor& e) {
         onlyV2Targeted(e);
         // Now no track is targeted, and the clips under the playhead on all tracks count
         // together: the earliest start is 0 (clip 1) and the latest end 90 (clip 15, lengthened
         // below).
         e.sequence.video[1].targeted = false;
         e.sequence.audio[1].clips[0].dur = 70;  // A2: 20-90
         e.setPlayhead(30);
     },
     [](Editor& e) { e.markClip(); },
     {"Mark Clip"},
     points(0, 90)},
    {"mark clip over a targeted track without a clip there",
     [](Editor& e) {
         // Frame 10 is before clip 5's start at 20. Clip 1 is there, but on an untargeted track,
         // and the command doesn't fall back to it.
         onlyV2Targeted(e);
         e.setPlayhead(10);
     },
     [](Editor& e) { e.markClip(); },
     {}},
    {"mark clip over nothing", at(170), [](Editor& e) { e.markClip(); }, {}},
    {"mark selection spans the selection with its links",
     [](Editor& e) {
         e.select({2}, false);
         // Shortening the picture alone makes the ends differ, so an Out at 90 can only come from
         // the linked sound. The playhead at 210 is away from both, which shows that it plays no
         // part.
         e.sequence.video[0].clips[1].dur = 30;  // 2: 50-80, its link 12: 50-90
         e.setPlayhead(210);
     },
     [](Editor& e) { e.markSelection(); },
     {"Mark Selection"},
     points(50, 90)},
    {"mark selection without one marks the clips under the playhead",
     at(210),
     [](Editor& e) { e.markSelection(); },
     {"Mark Clip"},
     points(200, 230)},
};

const std::vector<CommandCase> kMarkerCases = {
    {"add marker replaces the one on the playhead",
     [](Editor& e) {
         threeMarkers(e);
         e.setPlayhead(20);
     },
     [](Editor& e) { e.addMarker(); },
     {"Add Marker"},
     [](const Editor& e) {
         // Still three markers: the one at 20 was replaced, not joined by a second.
         EXPECT_EQ(markerFrames(e), (std::vector<std::int64_t>{10, 20, 30}));
         // The number in the name is one more than the markers that remain: A and C are left, so
         // the new one is "Marker 3". The old marker's length and text are gone.
         EXPECT_EQ(e.sequence.markers[1], (Marker{20, "Marker 3", 0xff3cb371, 0, ""}));
     }},
    {"add marker keeps the frame order",
     [](Editor& e) { e.setPlayhead(50); },
     [](Editor& e) { e.addMarker(); },
     {"Add Marker"},
     [](const Editor& e) {
         EXPECT_EQ(markerFrames(e), (std::vector<std::int64_t>{10, 50, 120}));
         EXPECT_EQ(e.sequence.markers[1].name.toStdString(), "Marker 3");
     }},
    {"edit marker moves it into order",
     threeMarkers,
     [](Editor& e) {
         // Index 0 moves from frame 10 to 40, behind the other two, so the edited marker ends up
         // at index 2.
         e.updateMarker(0, {40, "Moved", 7, 12, "c"});
     },
     {"Edit Marker"},
     [](const Editor& e) {
         EXPECT_EQ(markerFrames(e), (std::vector<std::int64_t>{20, 30, 40}));
         EXPECT_EQ(e.sequence.markers[2], (Marker{40, "Moved", 7, 12, "c"}));
     }},
    {"edit marker from the list's own entry",
     threeMarkers,
     [](Editor& e) { e.updateMarker(2, e.sequence.markers[0]); },
     {"Edit Marker"},
     [](const Editor& e) {
         // The argument refers into the list being edited, so the command must not lose its value
         // while it changes and sorts that list. C becomes a second marker at 10: unlike adding,
         // editing lets two markers share a frame.
         EXPECT_EQ(markerFrames(e), (std::vector<std::int64_t>{10, 10, 20}));
     }},
    // The small project lasts 230 frames; a marker lasts at most to its end.
    {"edit marker holds a hundred hours to what remains of the sequence",
     threeMarkers,
     [](Editor& e) {
         // The length asked for is 9,000,000 frames; from frame 40 to the end at 230 leaves 190.
         e.updateMarker(0, {40, "Long", 7, 100 * 3600 * 25, ""});
     },
     {"Edit Marker"},
     [](const Editor& e) { EXPECT_EQ(e.sequence.markers[2].duration, 190); }},
    {"edit marker past the sequence's end keeps no length",
     threeMarkers,
     [](Editor& e) {
         // From 300 the remainder would be 230 - 300 = -70, which must become 0 and not a negative
         // length.
         e.updateMarker(0, {300, "After", 7, 50, ""});
     },
     {"Edit Marker"},
     [](const Editor& e) { EXPECT_EQ(e.sequence.markers[2].duration, 0); }},
    {"edit marker past the list", threeMarkers, [](Editor& e) { e.updateMarker(3, {}); }, {}},
    {"edit marker before the list", threeMarkers, [](Editor& e) { e.updateMarker(-1, {}); }, {}},
    {"delete marker keeps the others' order",
     threeMarkers,
     [](Editor& e) { e.deleteMarker(1); },
     {"Delete Marker"},
     [](const Editor& e) {
         EXPECT_EQ(markerFrames(e), (std::vector<std::int64_t>{10, 30}));
     }},
    {"delete marker past the list", {}, [](Editor& e) { e.deleteMarker(2); }, {}},
    {"delete marker before the list", {}, [](Editor& e) { e.deleteMarker(-1); }, {}},
};

TEST(Points, EachRecordsItsStepsOrNone) {
    runCommandCases(kPointCases);
}

TEST(Markers, EachRecordsItsStepsOrNone) {
    runCommandCases(kMarkerCases);
}

// Moving between markers takes no step, and stops playback only when it moves.
TEST(Markers, GoToMarkerStopsOnlyWhenItMoves) {
    // The clock stands still, so playback can't move the playhead and a change of position comes
    // from the command alone.
    double now = 0.0;
    auto e = headlessEditor([&] { return now; });
    e->sequence = smallProject(1);
    threeMarkers(*e);
    // Puts the markers at 10, 25 and 30, so the cases can start on a marker, between two, and
    // beyond either end.
    e->sequence.markers[1].frame = 25;
    struct Case {
        std::int64_t from;
        int direction;
        std::int64_t to;
        bool stops;
    };
    // clang-format off
    const Case cases[] = {
        {20, 1, 25, true},  {25, 1, 30, true},  {25, -1, 10, true}, {26, -1, 25, true},
        {30, 1, 30, false}, {90, 1, 90, false}, {10, -1, 10, false}, {0, -1, 0, false},
        {20, 0, 20, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.direction);
        e->setPlayhead(c.from);
        e->togglePlay();
        // Playback must really be running, or the later check that a move stopped it would pass
        // without proving anything.
        ASSERT_TRUE(e->engine.isPlaying());
        const std::size_t depth = e->undoStack.size();
        e->goToMarker(c.direction);
        EXPECT_EQ(e->playhead, c.to);
        EXPECT_EQ(e->engine.isPlaying(), !c.stops);
        EXPECT_EQ(e->undoStack.size(), depth);
        // Cases that don't move leave playback running, and the next togglePlay would then stop it
        // instead of starting it.
        e->stopPlayback();
    }
    e->sequence.markers.clear();
    e->setPlayhead(5);
    e->goToMarker(1);
    EXPECT_EQ(e->playhead, 5);
}

}  // namespace
