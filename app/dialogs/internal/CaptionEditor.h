#pragma once
// The content of the caption dialog: the text over its In and Out timecodes, and OK and Cancel.
#include "app/model/values/Sequence.h"
#include "app/ui/FlatButton.h"
#include "framework/gui/Component.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class Editor;

class CaptionEditor : public morvel::Component {
public:
    CaptionEditor(Editor& editor, int index);

    // Writes what changed to the caption the dialog opened and closes with 1; when that caption
    // changed or went meanwhile, writes nothing and closes with 0.
    void apply();

    void resized() override;
    void paint(morvel::Graphics& g) override;

    morvel::TextEditor textEditor;
    morvel::TextEditor inField;
    morvel::TextEditor outField;
    FlatButton okButton;
    FlatButton cancelButton;

private:
    Editor& editor_;
    std::int32_t sequenceId_;
    int index_;
    Caption opened_;  // the caption as it was at opening, to find it again
};

}  // namespace ardel
