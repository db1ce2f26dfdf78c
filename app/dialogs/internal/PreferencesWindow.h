#pragma once
// The content of the preferences dialog: a tab strip over the general form and the shortcut
// editor, with one OK and Cancel for both pages.
#include <memory>
#include <vector>

#include "app/dialogs/internal/Form.h"
#include "app/ui/FlatButton.h"
#include "app/ui/Preferences.h"
#include "app/ui/ShortcutsPanel.h"
#include "framework/gui/Component.h"

namespace ardel {

class Editor;

class PreferencesWindow : public morvel::Component {
public:
    // The assistant settings open over the parent; the dialog stays behind them.
    PreferencesWindow(Editor& editor, morvel::Component* parent, ShortcutMap* shortcuts, int firstTab);

    std::vector<morvel::String> tabNames() const;
    morvel::Rectangle<int> tabBox(int tab) const;
    void showTab(int tab);

    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseDown(const morvel::MouseEvent& e) override;

    std::unique_ptr<Form> generalPage;
    std::unique_ptr<ShortcutsPanel> shortcutsPage;
    FlatButton okButton;
    FlatButton cancelButton;
    int currentTab = 0;

private:
    void applyGeneral();

    Editor& editor_;
    morvel::Component::SafePointer<morvel::Component> parent_;
    Preferences opened_;  // the copy taken when the dialog opened
};

}  // namespace ardel
