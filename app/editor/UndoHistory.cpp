// The history of named steps: one-shot edits, gestures, and undo and redo, which move the
// states they swap instead of copying them.
#include <algorithm>
#include <functional>

#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

int Editor::historyLimit() const noexcept {
    return std::max(undoLevels, editor::kMinUndoLevels);
}

void Editor::trimHistory() {
    while (undoStack.size() > std::size_t(historyLimit()))
        undoStack.pop_front();
}

void Editor::edit(const morvel::String& name, const Change& change) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (gestureActive)
        endGesture();
    UndoEntry entry{name, sequence, selectionToRecord(), sequences};
    std::set<std::int32_t> selectionBefore = selection;
    try {
        change(sequence);
    } catch (...) {
        // A change that fails part-way must not leave a state outside the history.
        sequence = std::move(entry.sequence);
        selection = std::move(selectionBefore);
        sequences = std::move(entry.sequences);
        throw;
    }
    undoStack.push_back(std::move(entry));
    ++stepsRecorded;
    trimHistory();
    redoStack.clear();
    sequenceDidChange(true);
}

void Editor::beginGesture(const morvel::String& name) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (gestureActive)
        endGesture();
    gestureActive = true;
    gestureChanged = false;
    gestureStart = UndoEntry{name, sequence, selectionToRecord(), sequences};
}

void Editor::updateGesture(const Change& change) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (!gestureActive)
        return;
    // Applied to a copy, so that a change that throws leaves the last update showing.
    Sequence next = gestureStart.sequence;
    change(next);
    sequence = std::move(next);
    gestureChanged = true;
    sequenceDidChange(false);
}

void Editor::endGesture() {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (!gestureActive)
        return;
    gestureActive = false;
    if (!gestureChanged)
        return;
    gestureChanged = false;
    undoStack.push_back(std::move(gestureStart));
    ++stepsRecorded;
    gestureStart = UndoEntry{};
    // A session of drags alone must not grow the history past its limit.
    trimHistory();
    redoStack.clear();
    // The drag may have parted the trimmed clips, which is not looked at while it runs.
    checkTrimMode();
    rebuildMix();
}

void Editor::dropGesture() {
    gestureActive = false;
    gestureChanged = false;
    sequence = std::move(gestureStart.sequence);
    gestureStart = UndoEntry{};
}

void Editor::cancelGesture() {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (!gestureActive)
        return;
    dropGesture();
    sequenceDidChange(true);
}

void Editor::modifyWithoutUndo(const Change& change) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (!change)
        throw std::bad_function_call();
    try {
        change(sequence);
    } catch (...) {
        // What the change did stays, as it would without the failure; the copies must follow it.
        sequenceDidChange(true);
        throw;
    }
    sequenceDidChange(true);
}

void Editor::stepAcross(std::deque<UndoEntry>& from, std::deque<UndoEntry>& to) {
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    UndoEntry current{std::move(entry.name), std::move(sequence), std::move(selection), std::move(sequences)};
    if (!selectionVerified_)
        edit::keepExisting(current.sequence, current.selection);
    sequence = std::move(entry.sequence);
    selection = std::move(entry.selection);
    sequences = std::move(entry.sequences);
    to.push_back(std::move(current));
    afterChange(true, true);
    notify(&Listener::selectionChanged);
}

void Editor::joinStepsSince(std::uint64_t mark, JoinedName name) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    // Each entry holds the state before its step, so the first one's is the state before them all.
    const std::size_t count = std::size_t(std::min<std::uint64_t>(stepsRecorded - mark, undoStack.size()));
    if (count < 2)
        return;
    const auto first = undoStack.end() - std::ptrdiff_t(count);
    if (name == JoinedName::last)
        first->name = std::move(undoStack.back().name);
    undoStack.erase(first + 1, undoStack.end());
    notify(&Listener::sequenceChanged);
}

void Editor::clearHistory() {
    morvel::MessageLoop::getInstance().assertMessageThread();
    undoStack.clear();
    redoStack.clear();
    gestureActive = false;
    gestureChanged = false;
    gestureStart = {};
}

void Editor::undo() {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (gestureActive) {
        dropGesture();
        sequenceDidChange(true);
    }
    if (!undoStack.empty())
        stepAcross(undoStack, redoStack);
}

void Editor::redo() {
    morvel::MessageLoop::getInstance().assertMessageThread();
    // As for edit: a redo inside a gesture would be lost at the gesture's next update.
    if (gestureActive)
        endGesture();
    if (!redoStack.empty())
        stepAcross(redoStack, undoStack);
}

std::vector<morvel::String> Editor::historyNames() const {
    std::vector<morvel::String> names;
    names.reserve(undoStack.size() + redoStack.size());
    for (const UndoEntry& entry : undoStack)
        names.push_back(entry.name);
    for (auto it = redoStack.rbegin(); it != redoStack.rend(); ++it)
        names.push_back(it->name);
    return names;
}

void Editor::jumpToHistory(int index) {
    const std::size_t target =
        std::size_t(std::clamp<long long>(index, 0, (long long)(undoStack.size() + redoStack.size())));
    while (undoStack.size() > target)
        undo();
    while (undoStack.size() < target && !redoStack.empty())
        redo();
}

}  // namespace ardel
