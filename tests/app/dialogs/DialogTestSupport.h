#pragma once
// What the dialog tests share: the recording platform, a headless Editor on the editor tests'
// small project (25 fps; V1 clips 1 | 2 | 3 linked to A1's 11 | 12 | 13; markers at 10 and
// 120; captions 0-40 and 60-100), the dialog that is open, and the project as saved, judged by
// Python's json.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::dialogs {

// The open window of that class (a dialog, a message box), or null.
template <class Window>
Window* openWindow() {
    for (int i = 0; i < morvel::ComponentPeer::getNumPeers(); ++i)
        if (auto* w = dynamic_cast<Window*>(&morvel::ComponentPeer::getPeer(i)->getComponent()))
            return w;
    return nullptr;
}

inline morvel::DialogWindow* openDialog() {
    return openWindow<morvel::DialogWindow>();
}

template <class Content>
Content* openContent() {
    auto* dialog = openDialog();
    return dialog != nullptr ? dynamic_cast<Content*>(dialog->getContentComponent()) : nullptr;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor = test::editor::headlessEditor();
        editor->sequence = test::editor::smallProject(1);
        editor->clearHistory();
    }
    // Closes every dialog and message box left open.
    void TearDown() override {
        for (;;) {
            morvel::Component* window = openWindow<morvel::DialogWindow>();
            if (window == nullptr)
                window = openWindow<morvel::AlertWindow>();
            if (window == nullptr)
                return;
            window->exitModalState(0);
            guitest::drainMessages();
        }
    }

    Form& form() {
        auto* f = openContent<Form>();
        if (f == nullptr)
            throw std::runtime_error("no form is open");
        return *f;
    }
    morvel::TextEditor& field(int row) { return dynamic_cast<morvel::TextEditor&>(form().rowWidget(row)); }
    morvel::ComboBox& comboAt(int row) { return dynamic_cast<morvel::ComboBox&>(form().rowWidget(row)); }
    morvel::ToggleButton& toggle(int row) { return dynamic_cast<morvel::ToggleButton&>(form().rowWidget(row)); }
    // Types the text in place of the field's, as a user would.
    void type(int row, const std::string& text) {
        field(row).setHighlightedRegion(0, field(row).getLength());
        field(row).insertTextAtCaret(morvel::String(text));
    }
    void ok() {
        form().okButton.onClick();
        guitest::drainMessages();
    }

    std::vector<std::string> history() const {
        std::vector<std::string> names;
        for (const auto& n : editor->historyNames())
            names.push_back(n.toStdString());
        return names;
    }
    // Python's answer to the expression over `p`, the project saved now.
    std::string saved(const std::string& expression) {
        const auto path = (scratch.path() / "p.ardel").string();
        EXPECT_EQ(editor->saveProject(morvel::String(path)).toStdString(), "");
        return test::runPython(
                   "import json, sys; from fractions import Fraction; p = json.load(open(sys.argv[1]));"
                   " s = p['sequence']; print(eval(sys.argv[2]))",
                   {path, expression})
            .output;
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor;
    TempDir scratch;
};

}  // namespace ardel::test::dialogs
