// Steps, gestures, undo and redo, the history list and what each operation tells the listeners.
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/MoveEdits.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

using Names = std::vector<morvel::String>;
using Calls = std::vector<std::string>;

// Drives the undo and redo stacks of a headless Editor through edits, gestures and jumps, then
// checks the state, step names and notifications that result. Changes mostly go through setIn,
// which writes one number into the sequence's in point, so the value read back tells which step is
// current; -1 is the value before the first edit. A recorded step holds the state before its
// change, undone steps wait on the redo stack, and recording a new step empties that stack.
// Gestures preview changes and become a single step when they close.
Editor::Change setIn(std::int64_t frame) {
    return [frame](Sequence& s) { s.in = frame; };
}

// The limit has a floor of 10: with undoLevels at 1, 15 edits still keep 10 steps.
TEST(UndoHistory, KeepsTheNewestStepsUpToItsLimit) {
    struct Case {
        int levels, edits;
        std::size_t kept;
    };
    for (const Case c : {Case{1, 15, 10}, Case{200, 205, 200}, Case{12, 12, 12}}) {
        auto e = headlessEditor();
        e->undoLevels = c.levels;
        for (int i = 1; i <= c.edits; ++i)
            e->edit(morvel::String("Step " + std::to_string(i)), setIn(i));
        EXPECT_EQ(e->undoStack.size(), c.kept) << c.levels;
        // With 15 edits and 10 kept, the oldest name left is Step 6 (15 - 10 + 1).
        EXPECT_EQ(e->historyNames().front(), morvel::String("Step " + std::to_string(c.edits - int(c.kept) + 1)));
        // The oldest kept step restores what it recorded.
        e->jumpToHistory(0);
        // Step 6 recorded the state left by Step 5, so going back to the start gives 5, not -1.
        // Only when nothing was dropped, as with 12 edits of 12, does the untouched -1 return.
        EXPECT_EQ(e->sequence.in, int(c.kept) == c.edits ? -1 : c.edits - std::int64_t(c.kept));
    }
}

// Gestures reach the undo stack through endGesture rather than edit, so the limit has to hold on
// that path too. Of 30 drags the last 10 remain, and drag 21, the oldest, restores 20.
TEST(UndoHistory, DragsAloneStayWithinTheLimit) {
    auto e = headlessEditor();
    e->undoLevels = 0;
    for (int i = 1; i <= 30; ++i) {
        e->beginGesture("Drag");
        e->updateGesture(setIn(i));
        e->endGesture();
    }
    EXPECT_EQ(e->undoStack.size(), 10u);
    e->jumpToHistory(0);
    EXPECT_EQ(e->sequence.in, 20);
}

TEST(UndoHistory, UndoRedoAndTheHistoryList) {
    auto e = headlessEditor();
    for (int i = 1; i <= 3; ++i)
        e->edit(morvel::String("Step " + std::to_string(i)), setIn(i * 10));
    e->undo();
    e->undo();
    EXPECT_EQ(e->sequence.in, 10);
    // The list names undone steps as well, in their original order, while undoStack holds just the
    // one still applied.
    EXPECT_EQ(e->historyNames(), (Names{"Step 1", "Step 2", "Step 3"}));
    EXPECT_EQ(e->undoStack.size(), 1u);
    e->redo();
    EXPECT_EQ(e->sequence.in, 20);
    // Positions outside the list are clamped: -4 acts as 0 (nothing applied) and 99 as 3 (all
    // steps applied).
    e->jumpToHistory(-4);
    EXPECT_EQ(e->sequence.in, -1);
    e->jumpToHistory(99);
    EXPECT_EQ(e->sequence.in, 30);
    e->jumpToHistory(1);
    // An edit after an undo drops the redo history, also when it changes nothing.
    e->edit("Same", [](Sequence&) {});
    EXPECT_EQ(e->historyNames(), (Names{"Step 1", "Same"}));
    EXPECT_TRUE(e->redoStack.empty());
    e->undo();
    e->undo();
    e->undo();  // empty: nothing
    EXPECT_EQ(e->sequence.in, -1);
    EXPECT_EQ(e->redoStack.size(), 2u);
}

TEST(UndoHistory, AStepRestoresTheOtherSequencesAndTheSelection) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    // The second project's clip ids are offset by 100, so a clip id tells which sequence it came
    // from.
    e->sequences = {smallProject(2, 100)};
    e->select({3}, false);
    const Sequence first = e->sequence;
    // A switch of the active sequence, as the sequence commands make it.
    e->edit("Open Sequence", [&](Sequence& s) { std::swap(s, e->sequences[0]); });
    e->select({101}, false);
    e->edit("Delete", [](Sequence& s) { edit::removeClips(s, {101}, false); });
    // Selecting 101 also took in its linked clips; the delete removes 101 alone, and the selection
    // drops the id that no longer exists.
    EXPECT_EQ(e->selection, (std::set<std::int32_t>{105, 111, 115}));
    e->undo();
    EXPECT_EQ(e->selection, (std::set<std::int32_t>{101, 105, 111, 115}));
    e->undo();
    EXPECT_EQ(e->sequence, first);
    EXPECT_EQ(e->sequences[0].id, 2);
    // Undoing the switch brings back the selection made before it, clip 3 with its linked 13, and
    // not ids of the other sequence.
    EXPECT_EQ(e->selection, (std::set<std::int32_t>{3, 13}));
    e->redo();
    e->redo();
    EXPECT_EQ(e->sequence.id, 2);
    EXPECT_EQ(e->sequence.clip(101), nullptr);
    EXPECT_EQ(e->selection, (std::set<std::int32_t>{105, 111, 115}));
}

TEST(UndoHistory, Gestures) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    const Sequence start = e->sequence;
    const auto move = [](std::int64_t by) { return [by](Sequence& s) { edit::moveClips(s, {4}, by, 0, 0, false); }; };

    // A click without a drag records nothing and changes nothing.
    e->beginGesture("Move");
    e->endGesture();
    EXPECT_TRUE(e->undoStack.empty());
    EXPECT_FALSE(e->modified);
    EXPECT_EQ(e->changeCounter, 0u);

    // Each update starts again from the state at the start.
    e->beginGesture("Move");
    e->updateGesture(move(5));
    e->updateGesture(move(12));
    // Clip 4 starts at 200, so the second update gives 200 + 12 = 212; adding up both updates
    // would give 217.
    EXPECT_EQ(e->sequence.clip(4)->start, 212);
    e->endGesture();
    EXPECT_EQ(e->historyNames(), Names{"Move"});

    // A second gesture opened over the first records the first.
    e->beginGesture("Trim");
    e->updateGesture(setIn(3));
    e->beginGesture("Slip");
    EXPECT_EQ(e->historyNames(), (Names{"Move", "Trim"}));
    e->updateGesture(setIn(4));
    e->cancelGesture();
    // Cancelling Slip returns to the state at its own start, which already contains the recorded
    // Trim, hence 3 and not -1.
    EXPECT_EQ(e->sequence.in, 3);

    // Undo inside a gesture cancels it and undoes the newest step in one call.
    e->beginGesture("Slip");
    e->updateGesture(setIn(8));
    e->undo();
    // The cancel drops 8 and the undo then takes back Trim, so the in point passes from 3 to -1.
    // Move is an older step and keeps clip 4 at 212.
    EXPECT_EQ(e->sequence.in, -1);
    EXPECT_EQ(e->sequence.clip(4)->start, 212);
    EXPECT_FALSE(e->gestureActive);

    // Cancelling counts as a change even without an update.
    e->setDirty(false);
    // Read before beginGesture, so the one count added below covers the begin and the cancel
    // together.
    const auto counter = e->changeCounter;
    e->beginGesture("Move");
    e->cancelGesture();
    EXPECT_TRUE(e->modified);
    EXPECT_EQ(e->changeCounter, counter + 1);
    e->jumpToHistory(0);
    EXPECT_EQ(e->sequence, start);
}

TEST(UndoHistory, RedoInsideAGestureClosesItFirst) {
    auto e = headlessEditor();
    e->edit("A", setIn(1));
    e->edit("B", setIn(2));
    e->undo();
    // Without an update the gesture records nothing and the redo goes ahead.
    e->beginGesture("Drag");
    e->redo();
    EXPECT_FALSE(e->gestureActive);
    EXPECT_EQ(e->sequence.in, 2);
    // With one, the gesture is the newest step and there is nothing left to redo.
    e->undo();
    e->beginGesture("Drag");
    e->updateGesture([](Sequence& s) { s.out = 50; });
    e->redo();
    e->updateGesture(setIn(7));  // the gesture is closed: ignored
    // Recording Drag emptied the redo stack, so B is gone and the redo that closed the gesture had
    // nothing to apply.
    EXPECT_EQ(e->historyNames(), (Names{"A", "Drag"}));
    EXPECT_EQ(e->sequence.in, 1);
    EXPECT_EQ(e->sequence.out, 50);
    e->undo();
    EXPECT_EQ(e->sequence.out, -1);
    EXPECT_EQ(e->sequence.in, 1);
}

TEST(UndoHistory, AChangeThatThrowsLeavesNoTrace) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    e->sequences = {smallProject(2, 100)};
    e->edit("First", setIn(4));
    // Leaves First on the redo stack, to show that a failed edit does not drop the redo history as
    // a successful one would.
    e->undo();
    e->select({2}, false);
    Recorder heard(*e);
    const Sequence before = e->sequence;
    const auto counter = e->changeCounter;
    const auto copy = e->snapshot();
    EXPECT_THROW(e->edit("Broken",
                         [&](Sequence& s) {
                             edit::removeClips(s, {2, 3}, true);
                             // The change also damages editor state outside its Sequence argument
                             // before it throws, so the rollback must cover the other sequences
                             // and the selection as well.
                             e->sequences.clear();
                             e->selection.clear();
                             throw std::runtime_error("half way");
                         }),
                 std::runtime_error);
    EXPECT_EQ(e->sequence, before);
    EXPECT_EQ(e->sequences.size(), 1u);
    EXPECT_EQ(e->selection, (std::set<std::int32_t>{2, 12}));
    EXPECT_TRUE(e->undoStack.empty());
    EXPECT_EQ(e->redoStack.size(), 1u);
    EXPECT_EQ(e->changeCounter, counter);
    EXPECT_EQ(e->snapshot(), copy);
    EXPECT_TRUE(heard.take().empty());
    // Calling an empty std::function throws by itself, and this too must leave no step behind.
    EXPECT_THROW(e->edit("Empty", Editor::Change{}), std::bad_function_call);
    EXPECT_TRUE(e->undoStack.empty());

    // In a gesture, the last update stays.
    e->beginGesture("Drag");
    e->updateGesture(setIn(9));
    EXPECT_THROW(e->updateGesture([](Sequence& s) {
        s.in = 10;
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    // The failed update had already written 10; the state falls back to the previous update's 9,
    // not to the start of the gesture.
    EXPECT_EQ(e->sequence.in, 9);
    e->endGesture();
    EXPECT_EQ(e->historyNames(), Names{"Drag"});
}

TEST(UndoHistory, WhatEachOperationTellsTheListeners) {
    auto e = headlessEditor();
    e->sequence = smallProject(1);
    Recorder heard(*e);
    // The rows run in order on one editor and build on each other: undo, for example, takes back
    // the Drag that the end row recorded. Each row is paired by index with its entry in expected.
    const std::vector<std::pair<const char*, std::function<void()>>> table = {
        {"edit", [&] { e->edit("Move", setIn(1)); }},
        {"begin", [&] { e->beginGesture("Drag"); }},
        {"update", [&] { e->updateGesture(setIn(2)); }},
        {"end", [&] { e->endGesture(); }},
        {"begin again", [&] { e->beginGesture("Drag"); }},
        {"cancel", [&] { e->cancelGesture(); }},
        {"without undo", [&] { e->modifyWithoutUndo(setIn(3)); }},
        {"undo", [&] { e->undo(); }},
        {"redo", [&] { e->redo(); }},
        {"jump", [&] { e->jumpToHistory(0); }},
    };
    // Changes report the sequence alone, while undo and redo also report the selection they
    // restore. The jump goes back over Drag and Move one step at a time, so its pair of calls
    // comes twice.
    const std::vector<Calls> expected = {
        {"sequenceChanged"},
        {},
        {"sequenceChanged"},
        {},
        {},
        {"sequenceChanged"},
        {"sequenceChanged"},
        {"sequenceChanged", "selectionChanged"},
        {"sequenceChanged", "selectionChanged"},
        {"sequenceChanged", "selectionChanged", "sequenceChanged", "selectionChanged"},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].second();
        EXPECT_EQ(heard.take(), expected[i]) << table[i].first;
    }
    EXPECT_EQ(e->playhead, 0);

    // An edit that separates the clips of trim mode also tells the trim view.
    e->playhead = 48;
    ASSERT_TRUE(e->enterTrimMode());
    // Discards what entering trim mode reported, so that only the edit's calls are compared.
    heard.take();
    e->edit("Delete", [](Sequence& s) { edit::removeClips(s, {2}, false); });
    // Trim mode is left before the sequence change is announced, so the trim view's call comes
    // first.
    EXPECT_EQ(heard.take(), (Calls{"trimViewChanged", "sequenceChanged"}));
    EXPECT_FALSE(e->trimMode);
}

}  // namespace
