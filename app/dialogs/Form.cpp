#include "app/dialogs/internal/Form.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/ColourIds.h"
#include "framework/widgets/DialogWindow.h"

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

void layOutButtonStrip(morvel::Component& ok, morvel::Component& cancel, int width, int height) {
    const int stripHeight = std::min(height, 48);
    const int x = 16;
    const int w = std::max(width - 32, 0);
    const int y = height - stripHeight + 10;
    const int h = std::max(stripHeight - 20, 0);
    const int okWidth = std::min(110, w);
    ok.setBounds(x + w - okWidth, y, okWidth, h);
    int left = w - okWidth;
    left -= std::min(8, left);
    const int cancelWidth = std::min(90, left);
    cancel.setBounds(x + left - cancelWidth, y, cancelWidth, h);
}

void Form::resized() {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i].component->setBounds(labelWidth + 16, 16 + 32 * int(i), getWidth() - labelWidth - 32, 26);
    layOutButtonStrip(okButton, cancelButton, getWidth(), getHeight());
}

void Form::paint(morvel::Graphics& g) {
    g.fillAll(kDialogBackground);
    g.setFont(theme::font(12.0f));
    g.setColour(morvel::Colour(0xffc8c8c8));
    for (const Row& row : rows_) {
        if (row.label.isEmpty())
            continue;
        const auto box = row.component->getBounds();
        g.drawText(row.label.toStringView(),
                   morvel::Rectangle<float>(16.0f, float(box.getY()), float(labelWidth - 8), float(box.getHeight())),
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
