/*
 * Finds autosaves, turns the first into a question and routes the answer to recovery or deletion.
 * The question box is passed in as a function, so the flow doesn't depend on the alert window.
 */
#include "app/shell/RecoveryOffer.h"

#include <cstdio>

#include "app/base/Language.h"
#include "framework/system/Time.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel {

RecoveryQuestion recoveryQuestion(const Editor::Recovery& recovery) {
    const morvel::String name = recovery.projectPath.isEmpty() ? morvel::String(tr("Untitled project"))
                                                               : morvel::File(recovery.projectPath).getFileName();
    const morvel::String time = morvel::Time(recovery.savedAt * 1000).formatted("%d.%m.%Y %H:%M");
    return {tr("Recovery"),
            trf("Ardel quit unexpectedly. An autosave of \"{}\" from {} was found. Restore it?", name.toStdString(),
                time.toStdString()),
            tr("Restore"), tr("Delete")};
}

void answerRecovery(Editor& editor, const Editor::Recovery& recovery, int result) {
    // Escape arrives as 0 too, so dismissing the question deletes the autosave just as the Delete
    // button does.
    if (result != 1) {
        editor.discardRecovery(recovery);
        return;
    }
    if (const morvel::String error = editor.recover(recovery); !error.isEmpty())
        std::fprintf(stderr, "%s\n", error.toStdString().c_str());
}

// The slot must hold an Editor on entry, as it is used unchecked here; only the later answer
// allows for an empty one.
void offerRecovery(std::unique_ptr<Editor>& editor, const AskRecovery& ask) {
    const std::vector<Editor::Recovery> found = editor->findRecoveries();
    if (found.empty())
        return;
    // A copy, because the answer can come after this function has returned and its list is gone.
    const Editor::Recovery offered = found.front();
    ask(recoveryQuestion(offered), [&editor, offered](int result) {
        if (editor)
            answerRecovery(*editor, offered, result);
    });
}

void askInAlertWindow(const RecoveryQuestion& question, std::function<void(int)> answer) {
    morvel::AlertWindow::showOkCancelBox(morvel::AlertWindow::WarningIcon, question.title, question.message,
                                         question.okText, question.cancelText, nullptr, std::move(answer));
}

}  // namespace ardel
