#include "app/dialogs/internal/Form.h"

#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "framework/gui/Desktop.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/windows/DialogWindow.h"

namespace ardel {

Form::Form(morvel::String okText, std::function<void()> onOk) : okButton(okText), cancelButton(tr("Cancel")) {
    okButton.primary = true;
    okButton.onClick = std::move(onOk);
    cancelButton.onClick = [this] { closeDialog(this, 0); };
    addAndMakeVisible(okButton);
    addAndMakeVisible(cancelButton);
}

void Form::addRow(const morvel::String& label, std::unique_ptr<morvel::Component> widget) {
    addAndMakeVisible(*widget);
    rows_.push_back({label, widget.get()});
    owned_.push_back(std::move(widget));
    resized();
}

void closeAsChangedElsewhere(morvel::Component& inside, const morvel::String& title) {
    // The message goes over the window the dialog was opened over, once the dialog is gone:
    // shown from inside the dialog it would live in the dialog's window and go with it.
    morvel::Component::SafePointer<morvel::Component> owner;
    for (morvel::Component* c = &inside; c != nullptr; c = c->getParentComponent())
        if (auto* dialog = dynamic_cast<morvel::DialogWindow*>(c))
            owner = dialog->getOwnerWindow();
    closeDialog(&inside, 0);
    morvel::MessageLoop::getInstance().callAsync([owner, title] {
        showMessage(owner.getComponent(), title,
                    tr("This was changed elsewhere while the dialog was open, so nothing was written."));
    });
}

int textWidthOf(const FlatButton& button) {
    // Its text inside the rounded face, with room at each end.
    return int(std::ceil(theme::font(12.0f, button.primary).getStringWidth(button.label.toStdString()))) + 16;
}

void layOutButtonStrip(FlatButton& ok, FlatButton& cancel, int width, int height) {
    const int stripHeight = std::min(height, 48);
    const int x = 16;
    const int w = std::max(width - 32, 0);
    const int y = height - stripHeight + 10;
    const int h = std::max(stripHeight - 20, 0);
    const int okWidth = std::min(std::max(110, textWidthOf(ok)), w);
    ok.setBounds(x + w - okWidth, y, okWidth, h);
    int left = w - okWidth;
    left -= std::min(8, left);
    const int cancelWidth = std::min(std::max(90, textWidthOf(cancel)), left);
    cancel.setBounds(x + left - cancelWidth, y, cancelWidth, h);
}

namespace {

constexpr int kRowHeight = 26;

// What a row widget needs across to show its text whole; 0 for one whose text scrolls (a text
// field) or that has none.
int rowTextWidth(const morvel::Component& widget) {
    const auto measure = [](const morvel::Font& font, const morvel::String& text) {
        return int(std::ceil(font.getStringWidth(text.toStdString())));
    };
    if (auto* toggle = dynamic_cast<const morvel::ToggleButton*>(&widget))
        // After the tick box (at most 16 across) and the 10 pixels the look-and-feel leaves.
        return measure(morvel::lookAndFeelOf(widget).getDefaultFont(), toggle->getButtonText()) + 16 + 10 + 2;
    if (auto* box = dynamic_cast<const morvel::ComboBox*>(&widget)) {
        const morvel::Font font = morvel::lookAndFeelOf(widget).getComboBoxFont(const_cast<morvel::ComboBox&>(*box));
        int widest = 0;
        for (int i = 0; i < box->getNumItems(); ++i)
            widest = std::max(widest, measure(font, box->getItemText(i)));
        // The label's border of 5 at each side inside a pixel's inset, and the arrow.
        return widest + 12 + std::min(24, kRowHeight);
    }
    if (auto* button = dynamic_cast<const FlatButton*>(&widget))
        return textWidthOf(*button);
    return 0;
}

}  // namespace

int Form::labelColumn() const {
    int widest = labelWidth;
    const morvel::Font font = theme::font(12.0f);
    for (const Row& row : rows_)
        if (row.label.isNotEmpty())
            widest = std::max(widest, int(std::ceil(font.getStringWidth(row.label.toStdString()))) + 8);
    return widest;
}

int Form::contentWidth() const {
    const int column = labelColumn();
    int width = 32 + textWidthOf(okButton) + 8 + textWidthOf(cancelButton);
    for (const Row& row : rows_)
        width = std::max(width, column + 16 + rowTextWidth(*row.component) + 16);
    return width;
}

void Form::parentHierarchyChanged() {
    // Shown as a dialog's content: as wide as its texts need, within the screen.
    if (dynamic_cast<morvel::DialogWindow*>(getParentComponent()) == nullptr)
        return;
    int most = contentWidth();
    const morvel::Displays displays = morvel::Desktop::getInstance().getDisplays();
    if (const morvel::Displays::Display* screen = displays.getPrimaryDisplay())
        most = std::min(most, screen->userArea.getWidth() - 2 * kScreenMargin);
    if (most > getWidth())
        setSize(most, getHeight());
}

void Form::resized() {
    const int column = labelColumn();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i].component->setBounds(column + 16, 16 + 32 * int(i), std::max(getWidth() - column - 32, 0), kRowHeight);
    layOutButtonStrip(okButton, cancelButton, getWidth(), getHeight());
}

void Form::paint(morvel::Graphics& g) {
    g.fillAll(kDialogBackground);
    g.setFont(theme::font(12.0f));
    g.setColour(morvel::Colour(0xffc8c8c8));
    const int column = labelColumn();
    for (const Row& row : rows_) {
        if (row.label.isEmpty())
            continue;
        const auto box = row.component->getBounds();
        g.drawText(row.label.toStringView(),
                   morvel::Rectangle<float>(16.0f, float(box.getY()), float(column - 8), float(box.getHeight())),
                   morvel::Justification::centredLeft, false);
    }
}

std::unique_ptr<morvel::TextEditor> textField(const morvel::String& text) {
    auto field = std::make_unique<morvel::TextEditor>();
    field->setFont(theme::font(13.0f));
    field->setColour(morvel::ColourId::textEditorBackground, morvel::Colour(0xff151515));
    field->setColour(morvel::ColourId::textEditorText, morvel::Colour(0xfff0f0f0));
    field->setText(text, false);
    // Escape reaches the dialog, which closes with 0; Return confirms nothing there either.
    field->setEscapeAndReturnKeysConsumed(false);
    return field;
}

std::unique_ptr<morvel::ComboBox> combo(const std::vector<morvel::String>& items, int selected) {
    auto box = std::make_unique<morvel::ComboBox>();
    for (std::size_t i = 0; i < items.size(); ++i)
        box->addItem(items[i], int(i) + 1);
    box->setSelectedId(selected + 1, morvel::noNotification);
    return box;
}

}  // namespace ardel
