/*
 * Edits the text and the in and out times of one caption. The constructor remembers the caption as
 * it was at opening, and OK looks for that same caption in the live list before it writes, because
 * the list can change while the dialog is open. If no equal caption is left, or another sequence
 * is active, nothing is written and the user is told so. Otherwise a real change goes through
 * Editor::edit as one step.
 */
#include <algorithm>
#include <memory>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/CaptionEditor.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/model/edit/CaptionEdits.h"
#include "app/model/values/Timecode.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"

namespace ardel {

// The index has to be valid here: at() throws for one outside the list, and showCaptionDialog
// turns such an index away first.
CaptionEditor::CaptionEditor(Editor& editor, int index)
    : okButton(tr("OK")),
      cancelButton(tr("Cancel")),
      editor_(editor),
      sequenceId_(editor.sequence.id),
      index_(index),
      opened_(editor.sequence.captions.at(std::size_t(index))) {
    const double rate = editor.sequence.fps;
    textEditor.setMultiLine(true, true);
    textEditor.setReturnKeyStartsNewLine(true);
    textEditor.setText(opened_.text, false);
    inField.setText(timecode(opened_.start, rate), false);
    outField.setText(timecode(opened_.end, rate), false);
    for (morvel::TextEditor* field : {&textEditor, &inField, &outField})
        field->setEscapeAndReturnKeysConsumed(false);  // Escape closes the dialog
    okButton.primary = true;
    okButton.onClick = [this] { apply(); };
    cancelButton.onClick = [this] { closeDialog(this, 0); };
    for (morvel::Component* c :
         {static_cast<morvel::Component*>(&textEditor), static_cast<morvel::Component*>(&inField),
          static_cast<morvel::Component*>(&outField), static_cast<morvel::Component*>(&okButton),
          static_cast<morvel::Component*>(&cancelButton)})
        addAndMakeVisible(*c);
    setSize(460, 250);
}

void CaptionEditor::apply() {
    const auto& captions = editor_.sequence.captions;
    // A caption added or removed meanwhile shifts the list: the caption is found again by what
    // it held at opening.
    int index = -1;
    // The old position is tried before this search result, so that of two identical captions the
    // opened one is edited. If a caption was inserted ahead of index 2, the opened one is found at
    // 3. If the caption itself was edited meanwhile, nothing equals it and index stays -1.
    const auto found = std::find(captions.begin(), captions.end(), opened_);
    if (editor_.sequence.id != sequenceId_)
        index = -1;  // caption indexes count per sequence
    else if (index_ < int(captions.size()) && captions[std::size_t(index_)] == opened_)
        index = index_;
    else if (found != captions.end())
        index = int(found - captions.begin());
    if (index < 0) {
        closeAsChangedElsewhere(*this, tr("Caption"));
        return;
    }
    const double rate = editor_.sequence.fps;
    // A time that can't be parsed falls back to the value at opening, so a typo in one field
    // doesn't lose the other changes.
    const std::int64_t start = parseTimecode(inField.getText().toStringView(), rate).value_or(opened_.start);
    const std::int64_t end = parseTimecode(outField.getText().toStringView(), rate).value_or(opened_.end);
    const morvel::String text = textEditor.getText();
    // OK without a change makes no edit. Text and timing are set inside one edit call, so they
    // change together.
    if (text != opened_.text || start != opened_.start || end != opened_.end)
        editor_.edit("Edit Caption", [&](Sequence& s) {
            edit::setCaptionText(s, index, text);
            edit::setCaptionTiming(s, index, start, end);
        });
    closeDialog(this, 1);
}

void CaptionEditor::resized() {
    const int w = getWidth();
    textEditor.setBounds(16, 38, w - 32, 80);
    inField.setBounds(56, 128, 150, 26);
    outField.setBounds(272, 128, 150, 26);
    layOutButtonStrip(okButton, cancelButton, w, getHeight());
}

void CaptionEditor::paint(morvel::Graphics& g) {
    g.fillAll(kDialogBackground);
    g.setFont(theme::font(12.0f));
    g.setColour(morvel::Colour(0xffc8c8c8));
    const auto label = [&](const char* text, float x, float y, float w, float h) {
        g.drawText(tr(text), {x, y, w, h}, morvel::Justification::centredLeft, true);
    };
    // These positions repeat those in resized(): "In" and "Out" sit at y 128 with height 26 like
    // their fields, so both places must move together.
    label("Text", 16, 16, 80, 20);
    label("In", 16, 128, 40, 26);
    label("Out", 230, 128, 40, 26);
}

void showCaptionDialog(Editor& editor, int index, morvel::Component* parent) {
    if (index < 0 || index >= int(editor.sequence.captions.size()))
        return;
    launch(std::make_unique<CaptionEditor>(editor, index), tr("Caption"), parent);
}

}  // namespace ardel
