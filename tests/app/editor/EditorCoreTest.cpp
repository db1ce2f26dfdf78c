// A fresh editor, the listeners, the read-only copies and the step that ends every change.
#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

#include "app/model/edit/ClipEdits.h"
#include "framework/system/Time.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

TEST(EditorCore, AFreshEditorIsHeadlessAndEmpty) {
    auto e = headlessEditor();
    EXPECT_EQ(e->sequence.name, "Sequence 01");
    EXPECT_EQ(e->sequence.video.size(), 3u);
    EXPECT_EQ(e->nextSequenceId, 2);
    EXPECT_EQ(e->playhead, 0);
    EXPECT_TRUE(e->undoStack.empty() && e->redoStack.empty());
    EXPECT_FALSE(e->modified);
    EXPECT_FALSE(e->isTimerRunning());  // nothing to follow at rest
    EXPECT_FALSE(e->engine.isDeviceOpen());
    EXPECT_FALSE(e->gpuRendering);  // MORVEL_NO_GPU
    EXPECT_FALSE(Editor::gpuAvailable());
    EXPECT_FALSE(e->queueJob.running->load() || e->exportJob.running->load());
    // The tag must match as a whole: decimal seconds, this process's id, then a hexadecimal
    // number. A failed match ends the test here, because the next line reads the first group.
    const std::string tag = e->runTag.toStdString();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(tag, m, std::regex("([0-9]+)-" + std::to_string(::getpid()) + "-0x[0-9a-f]+"))) << tag;
    // The seconds in the tag are compared with the clock read now. The tolerance of 5 leaves room
    // for a slow start of the editor.
    EXPECT_NEAR(std::stod(m[1]), double(morvel::Time::currentTimeMillis() / 1000), 5.0);
}

// Both copies are handed out as pointers, so comparing the results themselves asks whether it is
// the same object, and comparing what they point to asks whether the contents agree. The test
// needs both: the same object while nothing changes, a new and equal one after a change.
TEST(EditorCore, CopiesAreMadeOncePerChange) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    e->sequences = {smallProject(2, 100)};
    const auto first = e->snapshot();
    const auto map = e->library();
    EXPECT_EQ(e->snapshot(), first);
    EXPECT_EQ(e->library(), map);
    EXPECT_EQ(*first, e->sequence);
    // The open sequence is in the library too, under its own id 1, next to the one with id 2 from
    // the list.
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->at(2), e->sequences[0]);

    // Each kind of change gives new copies that equal the new state.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"edit", [&] { e->edit("Move", [](Sequence& s) { s.in = 5; }); }},
        {"gesture update",
         [&] {
             // The entries run in order on one editor and depend on each other. This gesture stays
             // open for the next entry to end, undo then takes the trim back and redo brings it
             // again, so the in point goes 5, 7, 7, 5, 7.
             e->beginGesture("Trim");
             e->updateGesture([](Sequence& s) { s.in = 7; });
         }},
        {"gesture end", [&] { e->endGesture(); }},
        {"undo", [&] { e->undo(); }},
        {"redo", [&] { e->redo(); }},
        {"without undo", [&] { e->modifyWithoutUndo([](Sequence& s) { s.video[0].name = "Main"; }); }},
    };
    // Keeping the previous copies alive matters for the comparisons below: a freed copy's address
    // could be used again for the new one, and the two would then look like the same object.
    auto before = e->snapshot();
    auto beforeMap = e->library();
    for (const auto& [what, change] : changes) {
        change();
        const auto now = e->snapshot();
        const auto nowMap = e->library();
        if (std::string(what) == "gesture end") {
            // Ending records the step; the sequence did not change, so the copies stay.
            EXPECT_EQ(now, before) << what;
        } else {
            EXPECT_NE(now, before) << what;
            EXPECT_NE(nowMap, beforeMap) << what;
        }
        EXPECT_EQ(*now, e->sequence) << what;
        EXPECT_EQ(nowMap->at(1), e->sequence) << what;
        EXPECT_EQ(e->snapshot(), now) << what;
        // The next entry is compared with this state and not with the first one, so each step has
        // to produce its own copy.
        before = now;
        beforeMap = nowMap;
    }
    // Holders keep their copy after a change.
    const auto held = e->snapshot();
    e->edit("Out", [](Sequence& s) { s.out = 99; });
    // The small project leaves the out point at -1, and the held copy still says so after the edit
    // has set 99 in the editor.
    EXPECT_EQ(held->out, -1);
}

TEST(EditorCore, LibraryEntriesByIdLaterOnesWin) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    // The twin has the same id as the open sequence but other clip ids and another name, so the
    // name tells which of the two the library kept. Three sequences give two entries, 1 and 3.
    Sequence twin = smallProject(1, 300);
    twin.name = "Twin";
    e->sequences = {smallProject(3, 100), twin};
    const auto map = e->library();
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->at(1).name, "Twin");
    EXPECT_EQ(map->at(3).id, 3);
}

// The count goes up when the flag flips: 1 for the first setDirty(true), nothing for the repeat or
// for the empty edit, 2 for setDirty(false), and 3 when modifyWithoutUndo() marks the editor
// modified again, although its function changes nothing.
TEST(EditorCore, DirtyFlagTellsTheTitleOnlyOnChange) {
    auto e = headlessEditor();
    int calls = 0;
    e->onTitleChanged = [&] { ++calls; };
    e->setDirty(true);
    e->setDirty(true);
    EXPECT_EQ(calls, 1);
    e->edit("Nothing", [](Sequence&) {});
    EXPECT_EQ(calls, 1);
    e->setDirty(false);
    e->modifyWithoutUndo([](Sequence&) {});
    EXPECT_TRUE(e->modified);
    EXPECT_EQ(calls, 3);
}

TEST(EditorCore, AChangeDropsWhatNoLongerExistsSilently) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    e->select({4}, false);
    // Toggling clip 2 also takes its linked sound 12, which is why both are left once clip 4 is
    // deleted.
    e->toggleSelect(2);
    // The gap lies between the end of clip 3 at 150 and the start of clip 4 at 200. It is set
    // directly, so that a clip selection and a gap are both in place before the edit.
    e->selectedGap = Editor::Gap{{TrackType::video, 0}, 150, 200};
    // Registered after the selecting, so that those calls are not in the list. The edit then has
    // to be heard as sequenceChanged alone, although it also shrinks the selection and drops the
    // gap.
    Recorder heard(*e);
    e->edit("Delete", [](Sequence& s) { edit::removeClips(s, {4}, false); });
    EXPECT_EQ(e->selection, (std::set<std::int32_t>{2, 12}));
    EXPECT_FALSE(e->selectedGap);  // the gap now runs to the end
    EXPECT_EQ(heard.take(), std::vector<std::string>{"sequenceChanged"});

    e->selectTransition(Editor::TransitionSel{2, edit::Edge::start});
    ASSERT_TRUE(e->selectedTransition);
    // A duration of 0 means no transition, so the selected one on clip 2's start no longer exists.
    e->edit("Remove Transition", [](Sequence& s) { s.clip(2)->tin.dur = 0; });
    EXPECT_FALSE(e->selectedTransition);

    // A gap that is still the same gap stays.
    e->selectGap(Editor::Gap{{TrackType::video, 0}, 150, 200});
    e->edit("Elsewhere", [](Sequence& s) { s.markers.clear(); });
    EXPECT_FALSE(e->selectedGap);  // clip 4 is gone: no gap ends at 200 any more
    // With a clip starting at 200 again, the span from 150 to 200 is a gap once more and can
    // survive an edit that touches markers only.
    e->edit("Back", [](Sequence& s) { s.video[0].clips.push_back(test::editor::clip(4, ClipKind::video, 200, 30)); });
    e->selectGap(Editor::Gap{{TrackType::video, 0}, 150, 200});
    e->edit("Marker", [](Sequence& s) { s.markers.push_back({}); });
    EXPECT_TRUE(e->selectedGap);
}

// Leaves the list itself when it has no victim. Otherwise it takes the victim out first and
// deletes it second, so the list does not keep a pointer to a deleted listener.
struct Unregistering : Editor::Listener {
    Editor& editor;
    Editor::Listener* victim = nullptr;
    int heard = 0;
    explicit Unregistering(Editor& e) : editor(e) {}
    void sequenceChanged() override {
        ++heard;
        std::erase(editor.listeners, victim != nullptr ? victim : this);
        if (victim != nullptr) {
            delete victim;
            victim = nullptr;
        }
    }
};

struct Counting : Editor::Listener {
    int heard = 0;
    void sequenceChanged() override { ++heard; }
};

TEST(EditorCore, ListenersMayLeaveDuringANotification) {
    auto e = headlessEditor();
    Unregistering self(*e), killer(*e);
    // Owned by nobody but the killer, which deletes it during the notification, so the test must
    // not delete it again.
    auto* doomed = new Counting;
    Counting after;
    killer.victim = doomed;
    e->listeners = {&self, &killer, doomed, &after};
    // self leaves, killer deletes `doomed` before its turn (ASan sees a call to it), after is called.
    e->notify(&Editor::Listener::sequenceChanged);
    EXPECT_EQ(self.heard, 1);
    EXPECT_EQ(killer.heard, 1);
    EXPECT_EQ(after.heard, 1);
    EXPECT_EQ(e->listeners, (std::vector<Editor::Listener*>{&killer, &after}));

    // One added during a notification hears only the next.
    Counting late;
    // Appends to the list while the editor is going through it, which may move the vector's
    // storage. The notification has to cope with that as well as with not calling the newcomer.
    struct Adder : Editor::Listener {
        Editor& editor;
        Editor::Listener* add;
        Adder(Editor& ed, Editor::Listener* l) : editor(ed), add(l) {}
        void sequenceChanged() override { editor.listeners.push_back(add); }
    } adder(*e, &late);
    e->listeners = {&adder};
    e->notify(&Editor::Listener::sequenceChanged);
    EXPECT_EQ(late.heard, 0);
    // The adder is left out this time, so that it does not append the same listener again.
    e->listeners = {&late};
    e->notify(&Editor::Listener::sequenceChanged);
    EXPECT_EQ(late.heard, 1);
}

TEST(EditorCore, TheEngineLoopsBetweenInAndOut) {
    // The engine reads its time from this variable, so the test moves the clock by hand and needs
    // no waiting.
    double now = 0.0;
    auto e = headlessEditor([&] { return now; });
    e->sequence.fps = 25.0;
    e->sequence.video[0].clips = {clip(50, ClipKind::video, 0, 250)};
    // The clips were assigned directly and not through edit(), so the mix is rebuilt by hand to
    // give the engine its length of 250 frames, 10 s.
    e->rebuildMix();
    struct Case {
        std::int64_t in, out;
        double start, end;  // seconds
    };
    // At 25 fps, in 100 is 4 s, and without an out point the loop runs to the end at 10 s. Out 125
    // ends it at 5 s. An out point before the in point leaves a loop of one frame: in 100 with out
    // 50 runs from 4 s to 101 / 25 = 4.04 s.
    const Case cases[] = {
        {100, -1, 4.0, 10.0}, {100, 50, 4.0, 101 / 25.0}, {-1, 125, 0.0, 5.0}, {200, 100, 8.0, 201 / 25.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " " << c.out);
        e->sequence.in = c.in;
        e->sequence.out = c.out;
        e->setLoopPlayback(true);
        // On the device-less clock: 0.01 s before the end, then 0.03 s later.
        e->engine.setPosition(c.end - 0.01);
        e->engine.play(1.0);
        now += 0.03;
        e->engine.timerCallback();
        // The step of 0.03 s passes the end by 0.02 s, and that excess is carried over to the
        // start instead of being lost. It also fits into the one-frame loops of 0.04 s.
        EXPECT_NEAR(e->engine.position(), c.start + 0.02, 1e-9);
        e->engine.stop();
    }
    // Without a loop the engine stops at the sequence's end.
    e->setLoopPlayback(false);
    e->engine.setPosition(9.99);
    e->engine.play(1.0);
    now += 0.03;
    e->engine.timerCallback();
    EXPECT_FALSE(e->engine.isPlaying());
    // 9.99 s plus 0.03 s would be 10.02 s; the position is held at the end.
    EXPECT_DOUBLE_EQ(e->engine.position(), 10.0);
}

TEST(EditorCore, MediaChangesDropTheSequenceCopyOnly) {
    auto e = headlessEditor();
    const auto seq = e->snapshot();
    const auto map = e->library();
    Recorder heard(*e);
    e->mediaChanged(3);
    EXPECT_NE(e->snapshot(), seq);
    EXPECT_EQ(e->library(), map);
    e->thumbnailReady(3);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"mediaListChanged", "sequenceChanged", "thumbnailsChanged"}));
}

TEST(EditorCore, SettersNotifyToolChanged) {
    auto e = headlessEditor();
    Recorder heard(*e);
    e->setTool(Tool::razor);
    e->setTool(Tool::razor);
    e->setSnapping(false);
    e->setLinkedSelection(false);
    EXPECT_EQ(e->tool, Tool::razor);
    EXPECT_FALSE(e->snapping || e->linkedSelection);
    // Four calls give four notifications: setting the tool that is already set is told as well.
    EXPECT_EQ(heard.take(), std::vector<std::string>(4, "toolChanged"));
    // Wanted but not available: the preference is kept, the GPU is not used.
    e->setGpuRendering(true);
    EXPECT_TRUE(e->gpuPreferred);
    EXPECT_FALSE(e->gpuRendering);
    e->setGpuRendering(false);
    EXPECT_FALSE(e->gpuPreferred || e->gpuRendering);
    // Both calls are told although gpuRendering stayed false throughout.
    EXPECT_EQ(heard.take(), std::vector<std::string>(2, "renderEngineChanged"));
    int zooms = 0;
    // No handler is set yet, so this request goes nowhere and is not made up for later: the count
    // ends at 1.
    e->zoomToFitRequest();
    e->onZoomToFit = [&] { ++zooms; };
    e->zoomToFitRequest();
    EXPECT_EQ(zooms, 1);
}

}  // namespace
