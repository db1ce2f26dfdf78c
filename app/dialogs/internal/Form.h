#pragma once
// The content of most dialogs: labelled rows in a column over a strip with "Cancel" and the OK
// button. Only the OK button's click confirms; Return in a field does nothing here. The form
// measures its texts: the label column widens to its longest label, and a form shown as a
// dialog's content widens to what its rows' texts need (a tick box's caption, a combo box's
// longest choice, a button's text), within the screen.
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/FlatButton.h"
#include "framework/core/String.h"
#include "framework/gui/Component.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class Form : public morvel::Component {
public:
    static constexpr int kLabelWidth = 130;
    // What a form grown to its texts leaves of the screen's width at each side.
    static constexpr int kScreenMargin = 20;

    Form(morvel::String okText, std::function<void()> onOk);

    // Adds the widget as the next row and keeps it; the reference lives as long as the form.
    template <class Widget>
    Widget& add(const morvel::String& label, std::unique_ptr<Widget> widget) {
        Widget& shown = *widget;
        addRow(label, std::move(widget));
        return shown;
    }

    // The height of a form of n rows.
    static int heightFor(int rows) { return 32 * rows + 72; }
    // The width its labels, row widgets and buttons need to show their texts whole.
    int contentWidth() const;

    int rowCount() const { return int(rows_.size()); }
    morvel::Component& rowWidget(int row) const { return *rows_.at(std::size_t(row)).component; }
    const morvel::String& rowLabel(int row) const { return rows_.at(std::size_t(row)).label; }

    int labelWidth = kLabelWidth;
    FlatButton okButton;
    FlatButton cancelButton;

    void resized() override;
    void paint(morvel::Graphics& g) override;
    void parentHierarchyChanged() override;

private:
    struct Row {
        morvel::String label;
        morvel::Component* component;
    };
    void addRow(const morvel::String& label, std::unique_ptr<morvel::Component> widget);
    // labelWidth, or wider for a label that needs it.
    int labelColumn() const;

    std::vector<Row> rows_;
    std::vector<std::unique_ptr<morvel::Component>> owned_;
};

// A single-line field in the dialogs' style holding the text, set without notification.
std::unique_ptr<morvel::TextEditor> textField(const morvel::String& text);
// A combo of the texts with ids 1, 2, ...; the entry `selected` (from 0) chosen without notification.
std::unique_ptr<morvel::ComboBox> combo(const std::vector<morvel::String>& items, int selected);

// What a dialog does when its object changed elsewhere while it was open: it tells the user
// that nothing was written and closes the dialog holding `inside` with 0.
void closeAsChangedElsewhere(morvel::Component& inside, const morvel::String& title);

// The OK and Cancel strip at the bottom of a dialog of that size, as every form lays it out; a
// button whose text needs more than its width there gets what it needs.
void layOutButtonStrip(FlatButton& ok, FlatButton& cancel, int width, int height);
// The width a flat button needs for its text.
int textWidthOf(const FlatButton& button);

}  // namespace ardel
