/*
 * Edits the caption style of the active sequence in a form with two number fields and a toggle.
 * The OK handler is created before the fields exist, so it shares a StyleState with this function,
 * which fills in the field pointers afterwards. OK starts from the style copied at opening and
 * writes nothing if another sequence has become active.
 */
#include <algorithm>
#include <memory>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/ui/Dialogs.h"
#include "app/ui/TypedNumber.h"
#include "framework/widgets/buttons/ToggleButton.h"

namespace ardel {

namespace {

struct StyleState {
    std::int32_t sequenceId = 0;
    CaptionStyle copy;
    morvel::TextEditor* size = nullptr;
    morvel::TextEditor* margin = nullptr;
    morvel::ToggleButton* box = nullptr;
};

}  // namespace

void showCaptionStyleDialog(Editor& editor, morvel::Component* parent) {
    auto st = std::make_shared<StyleState>();
    st->sequenceId = editor.sequence.id;
    st->copy = editor.sequence.captionStyle;
    auto form = std::make_unique<Form>(tr("OK"), [&editor, st] {
        if (editor.sequence.id != st->sequenceId) {
            closeAsChangedElsewhere(*st->size, tr("Caption Style"));
            return;
        }
        CaptionStyle style = st->copy;
        if (const auto size = readTypedNumber(st->size->getText().toStringView()))
            style.size = std::clamp(*size, 8.0, 400.0);
        // The field shows a percentage while the style holds a fraction: 10 becomes 0.1, and 95 is
        // limited to 0.9. Unreadable text keeps the value from opening.
        if (const auto margin = readTypedNumber(st->margin->getText().toStringView()))
            style.margin = std::clamp(*margin / 100.0, 0.0, 0.9);
        // A zero top byte means no box. Switching the box on keeps a background that was already
        // visible.
        if (!st->box->getToggleState())
            style.background = 0;
        else if ((style.background >> 24) == 0)
            style.background = 0xa0000000;
        editor.setCaptionStyle(style);
        closeDialog(st->size, 1);
    });
    st->size = &form->add(tr("Font Size (1080p)"), textField(morvel::String(fmt::format("{:.0f}", st->copy.size))));
    st->margin =
        &form->add(tr("Bottom Margin (%)"), textField(morvel::String(fmt::format("{:.0f}", st->copy.margin * 100.0))));
    st->box = &form->add({}, std::make_unique<morvel::ToggleButton>(tr("Background Box")));
    st->box->setToggleState((st->copy.background >> 24) != 0, morvel::noNotification);
    form->setSize(420, Form::heightFor(3));
    launch(std::move(form), tr("Caption Style"), parent);
}

}  // namespace ardel
