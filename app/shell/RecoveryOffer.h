#pragma once
// The offer of an autosave that a crashed run left: one question about the newest, whose
// answer restores or deletes that one alone; the others wait for later starts.
#include <functional>
#include <memory>

#include "app/editor/Editor.h"
#include "framework/core/String.h"

namespace ardel {

struct RecoveryQuestion {
    morvel::String title, message, okText, cancelText;
};

// Asks, and later calls back with 1 (the OK button, Return) or 0 (Cancel, Escape).
using AskRecovery = std::function<void(const RecoveryQuestion& question, std::function<void(int result)> answer)>;

// The project's file name (or "Untitled project") and the autosave's local time.
RecoveryQuestion recoveryQuestion(const Editor::Recovery& recovery);
// 1: recover it (its error on standard error, the autosave then stays); anything else:
// remove it with its ".pid" companion.
void answerRecovery(Editor& editor, const Editor::Recovery& recovery, int result);
// When findRecoveries has any, asks about the first; the answer goes to the Editor in the
// slot at that time (none: nothing).
void offerRecovery(std::unique_ptr<Editor>& editor, const AskRecovery& ask);
// The asynchronous OK/Cancel box with the warning icon and no parent.
void askInAlertWindow(const RecoveryQuestion& question, std::function<void(int)> answer);

}  // namespace ardel
