// Press dispatch and the clip-editing gestures, one row per tool and zone: the step the drag
// leaves (or none), the sequence against the same edit made directly with the model's
// operation, and undo back to the start, equal in every field.
#include <cstdlib>
#include <functional>
#include <random>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/MoveEdits.h"
#include "app/model/edit/TrimEdits.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

// smallProject at zoom 4 with its captions lane: V3 84..129, V2 130..175, V1 176..221, A1 228..
constexpr float kV1 = 199, kV2 = 153, kV3 = 107, kTop = 70;

class Gestures : public PanelTest {
protected:
    Sequence start() const override { return editor::smallProject(1); }
    int width() const override { return 1400; }

    void reset(const Sequence& s, Tool tool) {
        ed->cancelGesture();
        ed->sequence = s;
        ed->sequenceDidChange(true);
        ed->clearSelection();
        ed->clearHistory();
        ed->tool = tool;
        ed->playhead = 0;
        panel->zoom = 4;
        panel->scrollX = 0;
    }
};

// The move the panel makes: the magnet, the clamp, then the move operation.
void moveDirect(Sequence& s, const std::vector<std::int32_t>& ids, std::int64_t d, std::int32_t v, std::int32_t a) {
    d = edit::clampMoveDelta(s, ids, edit::magneticDelta(s, ids, d, v, a));
    edit::moveClips(s, ids, d, v, a, false);
}

struct Row {
    const char* what;
    Tool tool;
    float x0, y0, x1, y1;
    morvel::Modifiers mods;
    const char* step;  // null: no step
    std::function<void(Sequence&)> direct;
    std::function<void(Sequence&)> setup = nullptr;
};

TEST_F(Gestures, OneStepPerDragEqualToTheDirectEdit) {
    using E = edit::Edge;
    const std::vector<Row> rows = {
        {"40-px move",
         Tool::selection,
         648,
         kV1,
         688,
         kV1,
         {},
         "Move",
         [](Sequence& s) {
             moveDirect(s, {3, 13}, 10, 0, 0);
         }},
        {"2-px drag: no gesture", Tool::selection, 648, kV1, 650, kV1 + 2, {}, nullptr, [](Sequence&) {}},
        {"3-px drag opens the move",
         Tool::selection,
         648,
         kV1,
         651,
         kV1,
         {},
         "Move",
         [](Sequence& s) {
             moveDirect(s, {3, 13}, 0, 0, 0);
         }},  // snapped back to the cut at 90
        {"move up one lane",
         Tool::selection,
         648,
         kV1,
         648,
         kV2,
         {},
         "Move",
         [](Sequence& s) {
             moveDirect(s, {3, 13}, 0, 1, 0);
         }},
        {"move above the top lane adds a track",
         Tool::selection,
         648,
         kV1,
         648,
         kTop,
         {},
         "Move",
         [](Sequence& s) {
             moveDirect(s, {3, 13}, 0, 3, 0);
         }},
        {"below V1 onto an audio lane: the track stays",
         Tool::selection,
         648,
         kV1,
         688,
         250,
         {},
         "Move",
         [](Sequence& s) {
             moveDirect(s, {3, 13}, 10, 0, 0);
         }},
        {"end trim",
         Tool::selection,
         766,
         kV1,
         746,
         kV1,
         {},
         "Trim",
         [](Sequence& s) {
             edit::trim(s, {3, 13}, E::end, -5, false);
         }},
        {"end trim with Option leaves the linked clip", Tool::selection, 766, kV1, 746, kV1, optionKey(), "Trim",
         [](Sequence& s) { edit::trim(s, {3}, E::end, -5, false); }},
        {"ripple trim of an end shifts later clips",
         Tool::ripple,
         766,
         kV1,
         746,
         kV1,
         {},
         "Ripple Trim",
         [](Sequence& s) {
             edit::trim(s, {3, 13}, E::end, -5, true);
         }},
        {"ripple trim of a start",
         Tool::ripple,
         530,
         kV1,
         550,
         kV1,
         {},
         "Ripple Trim",
         [](Sequence& s) {
             edit::trim(s, {3, 13}, E::start, 5, true);
         }},
        {"rolling at a cut",
         Tool::rolling,
         530,
         kV1,
         550,
         kV1,
         {},
         "Rolling Edit",
         [](Sequence& s) { edit::roll(s, 2, 5, true); }},
        {"rolling with a gap trims",
         Tool::rolling,
         970,
         kV1,
         990,
         kV1,
         {},
         "Trim",
         [](Sequence& s) { edit::trim(s, {4}, E::start, 5, false); }},
        {"slip runs the other way",
         Tool::slip,
         648,
         kV1,
         688,
         kV1,
         {},
         "Slip",
         [](Sequence& s) {
             edit::slip(s, {3, 13}, -10);
         }},
        {"slide",
         Tool::slide,
         648,
         kV1,
         656,
         kV1,
         {},
         "Slide",
         [](Sequence& s) {
             edit::slide(s, {3, 13}, 2);
         }},
        {"rate stretch",
         Tool::rateStretch,
         766,
         kV1,
         786,
         kV1,
         {},
         "Rate Stretch",
         [](Sequence& s) {
             edit::rateStretch(s, {3, 13}, E::end, 5);
         }},
        {"razor", Tool::razor, 648, kV1, 648, kV1, {}, "Razor", nullptr},
        {"locked track: nothing",
         Tool::selection,
         648,
         kV1,
         688,
         kV1,
         {},
         nullptr,
         [](Sequence&) {},
         [](Sequence& s) { s.video[0].locked = true; }},
        {"transition across its cut: length 1",
         Tool::selection,
         1008,
         kV1,
         948,
         kV1,
         {},
         "Transition Duration",
         [](Sequence& s) { s.video[0].clips[3].tin.dur = 1; },
         [](Sequence& s) {
             s.video[0].clips[3].tin = {TransitionType::crossDissolve, 10, 0, 0};
         }},
        {"hand: no edit", Tool::hand, 648, kV1, 688, kV1, {}, nullptr, [](Sequence&) {}},
    };
    for (const Row& r : rows) {
        Sequence s = editor::smallProject(1);
        if (r.setup)
            r.setup(s);
        reset(s, r.tool);
        drag(r.x0, r.y0, r.x1, r.y1, r.mods);
        EXPECT_EQ(history(), r.step ? std::vector<std::string>{r.step} : std::vector<std::string>{}) << r.what;
        if (r.direct) {
            Sequence want = s;
            r.direct(want);
            EXPECT_TRUE(ed->sequence == want) << r.what;
        }
        EXPECT_FALSE(panel->snapIndicatorShown) << r.what;
        EXPECT_EQ(panel->dragMode, 0) << r.what;
        ed->undo();
        EXPECT_TRUE(ed->sequence == s) << r.what;
    }
}

TEST_F(Gestures, ClicksSelectWithoutASteps) {
    reset(editor::smallProject(1), Tool::selection);
    drag(648, kV1, 648, kV1);
    EXPECT_EQ(ed->selection, (std::set<std::int32_t>{3, 13}));  // linked selection adds 13
    drag(348 + 60, kV1, 348 + 60, kV1, optionKey());            // Option: only that clip
    EXPECT_EQ(ed->selection, (std::set<std::int32_t>{2}));
    drag(648, kV1, 648, kV1, ctrlKey());  // Ctrl (Command) toggles
    EXPECT_EQ(ed->selection, (std::set<std::int32_t>{2, 3, 13}));
    drag(648, kV1, 648, kV1, shiftKey());
    EXPECT_EQ(ed->selection, (std::set<std::int32_t>{2}));
    drag(1300, kV1, 1300, kV1);  // empty area after the last clip: no gap there
    EXPECT_TRUE(ed->selection.empty());
    drag(900, kV1, 900, kV1);  // the gap 150..200
    ASSERT_TRUE(ed->selectedGap.has_value());
    EXPECT_EQ(ed->selectedGap->start, 150);
    EXPECT_EQ(ed->selectedGap->end, 200);
    EXPECT_TRUE(history().empty());
}

TEST_F(Gestures, APressOnASelectedClipMakesItPrimaryAndKeepsTheSelection) {
    reset(editor::smallProject(1), Tool::selection);
    drag(348 + 60, kV1, 348 + 60, kV1);
    drag(648, kV1, 648, kV1, ctrlKey());
    ASSERT_EQ(ed->primarySelectedClip()->id, 3);
    const std::set<std::int32_t> both = ed->selection;
    editor::Recorder heard(*ed);
    drag(348 + 60, kV1, 348 + 60, kV1);
    EXPECT_EQ(ed->primarySelectedClip()->id, 2);
    EXPECT_EQ(ed->selection, both);
    EXPECT_EQ(heard.take(), std::vector<std::string>{});
    EXPECT_TRUE(history().empty());
}

TEST_F(Gestures, RazorWithShiftCutsEveryTrackAtTheSnappedFrame) {
    reset(editor::smallProject(1), Tool::razor);
    drag(649, kV1, 649, kV1, shiftKey());  // frame 120.25 snaps to the marker at 120
    EXPECT_EQ(history(), std::vector<std::string>{"Add Edit"});
    EXPECT_EQ(ed->playhead, 120);
    EXPECT_EQ(ed->sequence.video[0].clips[3].start, 120);  // 3 is cut at 120
    EXPECT_EQ(ed->sequence.audio[0].clips[3].start, 120);
}

TEST_F(Gestures, CaptionsLanePresses) {
    // Captions 0..40 (x 168..328) and 60..100 (x 408..568) in the lane at y 58..83.
    reset(editor::smallProject(1), Tool::selection);
    press(125, 70);  // the eye
    host->release(125, 70);
    EXPECT_EQ(history(), std::vector<std::string>{"Hide Captions"});
    press(405, 70);  // 3 px before the second caption: its start edge
    EXPECT_EQ(ed->selectedCaption, 1);
    EXPECT_EQ(panel->captionDragKind, 2);
    host->release(405, 70);
    EXPECT_EQ(panel->captionDragKind, 0);
    press(480, 70);
    EXPECT_EQ(panel->captionDragKind, 1);
    host->release(480, 70);
    press(370, 70);  // between the two: the playhead goes there
    host->release(370, 70);
    EXPECT_EQ(ed->selectedCaption, -1);
    EXPECT_EQ(ed->playhead, 50);
    EXPECT_EQ(history(), std::vector<std::string>{"Hide Captions"});  // presses without a drag
}

TEST_F(Gestures, PopupClicks) {
    reset(editor::smallProject(1), Tool::selection);
    // On a transition: it is selected and its menu opens, with one item.
    press(368, kV1, {}, morvel::MouseButton::right);
    host->release(368, kV1, morvel::MouseButton::right);
    ASSERT_TRUE(ed->selectedTransition.has_value());
    EXPECT_EQ(ed->selectedTransition->clip, 2);
    EXPECT_EQ(morvel::PopupMenu::getNumActiveMenus(), 1);
    morvel::PopupMenu::dismissAllActiveMenus();
    // On an unselected clip, Super with the left button: the clip is selected first.
    morvel::Modifiers super;
    super.control = true;
    drag(648, kV1, 688, kV1, super);
    EXPECT_EQ(ed->selection, (std::set<std::int32_t>{3, 13}));
    EXPECT_TRUE(history().empty());  // no drag follows a popup click
}

TEST_F(Gestures, OptionDragDuplicatesAndSelectsTheCopies) {
    Sequence s = editor::smallProject(1);
    reset(s, Tool::selection);
    drag(648, kV1, 648, kV1);  // selects 3 and its linked 13; an Option press would pick 3 alone
    // 100 frames right onto clip 4, a pixel at a time: neither the copies of the step before
    // nor the originals' old place pull the copies back.
    press(648, kV1, optionKey());
    for (float x = 649; x <= 1048; ++x)
        host->move(x, kV1, optionKey());
    host->release(1048, kV1, morvel::MouseButton::left, optionKey());
    EXPECT_EQ(history(), std::vector<std::string>{"Duplicate"});
    Sequence want = s;
    const std::int64_t d = edit::clampMoveDelta(want, {3, 13}, edit::magneticDelta(want, {3, 13}, 100, 0, 0));
    const auto copies = edit::duplicateClips(want, {3, 13}, d, 0, 0);
    EXPECT_TRUE(ed->sequence == want);
    EXPECT_EQ(ed->selection, std::set<std::int32_t>(copies.begin(), copies.end()));
    ed->undo();
    EXPECT_TRUE(ed->sequence == s);

    // With another tool Option only moves.
    reset(s, Tool::ripple);
    drag(648, kV1, 688, kV1, optionKey());
    EXPECT_EQ(history(), std::vector<std::string>{"Move"});
}

TEST_F(Gestures, RippleTrimOfAStartKeepsTheSnapReference) {
    reset(editor::smallProject(1), Tool::ripple);
    press(530, kV1);
    host->move(550, kV1);
    host->move(570, kV1);
    host->release(570, kV1);
    Sequence want = editor::smallProject(1);
    edit::trim(want, {3, 13}, edit::Edge::start, 10, true);
    EXPECT_TRUE(ed->sequence == want);
}

TEST_F(Gestures, AMoveUpIsClampedFromAboveSoThatNothingIsRefused) {
    // Clips on V1 and V3 dragged up two lanes: V3's clip may go one past the top (V4), so the
    // whole selection goes up one.
    Sequence s = Sequence::makeDefault();
    s.video[0].clips = {clip(1, ClipKind::video, 0, 20)};
    s.video[2].clips = {clip(2, ClipKind::video, 40, 20)};
    s.nextId = 10;
    reset(s, Tool::selection);
    ed->select({1, 2}, false);
    drag(180, 170, 180, 80);  // V1 (150..195) to V3 (58..103)
    EXPECT_EQ(history(), std::vector<std::string>{"Move"});
    Sequence want = s;
    ASSERT_TRUE(edit::moveClips(want, {1, 2}, 0, 1, 0, false));  // nothing for the magnet here
    EXPECT_TRUE(ed->sequence == want);
    ASSERT_EQ(ed->sequence.video.size(), 4u);
    EXPECT_EQ(ed->sequence.video[3].clips.size(), 1u);
}

TEST_F(Gestures, ARefusedMoveLeavesNoStep) {
    // A move onto a locked track is refused by the model: nothing follows, and no step is left.
    Sequence s = editor::smallProject(1);
    s.video[1].locked = true;
    s.video[1].clips.clear();
    reset(s, Tool::selection);
    drag(648, kV1, 648, kV2);
    EXPECT_TRUE(ed->sequence == s);
    EXPECT_TRUE(history().empty());
}

// Presses, drags and releases with random tools and modifiers over linked, grouped,
// transitioned and locked clips: each release leaves at most one step, tracks sorted without
// overlaps, no dragged clip lost, and undo returns the sequence from before.
TEST_F(Gestures, SeededRandomRun) {
    const char* given = std::getenv("ARDEL_TEST_SEED");  // replays a printed run
    const unsigned seed = given != nullptr ? unsigned(std::stoul(given)) : std::random_device{}();
    std::printf("timeline gesture run seed %u\n", seed);
    std::mt19937 rng(seed);
    Sequence s = editor::smallProject(1);
    s.video[2].locked = true;
    s.video[2].clips = {clip(40, ClipKind::video, 30, 30)};
    reset(s, Tool::selection);
    const Tool tools[] = {Tool::selection, Tool::ripple, Tool::rolling, Tool::rateStretch,       Tool::razor,
                          Tool::slip,      Tool::slide,  Tool::hand,    Tool::trackSelectForward};
    const auto ids = [](const Sequence& q) {
        std::set<std::int32_t> out;
        forEachClip(q, [&](const Clip& c) {
            out.insert(c.id);
            return true;
        });
        return out;
    };
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(i));
        ed->tool = tools[rng() % std::size(tools)];
        morvel::Modifiers m;
        m.option = rng() % 4 == 0;
        m.shift = rng() % 6 == 0;
        m.command = m.shortcut = rng() % 6 == 0;
        const float x0 = 170.0f + float(rng() % 1000), y0 = 84.0f + float(rng() % 300);
        const float x1 = x0 + float(int(rng() % 200) - 100), y1 = y0 + float(int(rng() % 120) - 60);
        SCOPED_TRACE("tool " + std::to_string(int(ed->tool)) + " option " + std::to_string(m.option) + " from " +
                     std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," +
                     std::to_string(y1));
        const Sequence before = ed->sequence;
        const std::size_t steps = ed->historyNames().size();
        host->press(x0, y0, morvel::MouseButton::left, m);
        const std::vector<std::int32_t> dragged = panel->dragClips;
        host->move((x0 + x1) / 2, (y0 + y1) / 2, m);
        host->move(x1, y1, m);
        host->release(x1, y1, morvel::MouseButton::left, m);
        const std::size_t after = ed->historyNames().size();
        ASSERT_LE(after, steps + 1);
        for (const auto* list : {&ed->sequence.video, &ed->sequence.audio})
            for (const Track& t : *list)
                for (std::size_t k = 1; k < t.clips.size(); ++k)
                    ASSERT_LE(t.clips[k - 1].end(), t.clips[k].start) << "overlap on track " << t.id;
        // A move overwrites what it lands on, a copy its original too; the clips any other
        // gesture works on all stay.
        const bool duplicated = after == steps + 1 && ed->historyNames().back() == "Duplicate";
        for (const std::int32_t id : duplicated ? std::vector<std::int32_t>{} : dragged)
            ASSERT_TRUE(ids(ed->sequence).count(id) != 0) << "clip " << id << " lost";
        if (after == steps + 1) {
            ed->undo();
            ASSERT_TRUE(ed->sequence == before);
            ed->redo();
        }
    }
}

}  // namespace
}  // namespace ardel::test::timeline
