/*
 * Lets the user choose which groups of clip settings to paste onto the selected clips or to reset
 * on them. The rows follow the kinds of clip concerned: the clipboard decides them for a paste,
 * the selected clips for a removal. The form's callback turns the toggles into an
 * edit::Attributes, hands it to the Editor and then closes the dialog.
 */
#include <memory>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/ui/Dialogs.h"
#include "framework/widgets/buttons/ToggleButton.h"

namespace ardel {

namespace {

// Borrowed pointers to toggles that the form owns. One stays null when its row is not shown, and
// isOn() reads null as off, so a hidden group is not chosen.
struct AttributeToggles {
    morvel::ToggleButton* motion = nullptr;
    morvel::ToggleButton* opacity = nullptr;
    morvel::ToggleButton* timeRemapping = nullptr;
    morvel::ToggleButton* videoEffects = nullptr;
    morvel::ToggleButton* volume = nullptr;
    morvel::ToggleButton* audioEffects = nullptr;
    morvel::ToggleButton* scaleTimes = nullptr;
};

bool isOn(const morvel::ToggleButton* toggle) {
    return toggle != nullptr && toggle->getToggleState();
}

morvel::ToggleButton& addToggle(Form& form, const morvel::String& label, const char* text, bool on) {
    auto& toggle = form.add(label, std::make_unique<morvel::ToggleButton>(tr(text)));
    toggle.setToggleState(on, morvel::noNotification);
    return toggle;
}

}  // namespace

void showAttributesDialog(Editor& editor, morvel::Component* parent, bool remove) {
    const morvel::String title = tr(remove ? "Remove Attributes" : "Paste Attributes");
    const auto ids = editor.selectedWithLinks();
    if (ids.empty() || (!remove && !editor.clipboardHas(true) && !editor.clipboardHas(false))) {
        showMessage(parent, title,
                    tr(remove ? "Select the clips to reset first."
                              : "Copy a clip, then select the clips that should get its settings."));
        return;
    }
    bool video = false;
    bool audio = false;
    // Every kind but audio counts as video, so a selected video clip with a linked audio clip
    // gives both sections.
    if (remove) {
        for (const std::int32_t id : ids)
            if (const Clip* clip = editor.sequence.clip(id))
                (clip->kind == ClipKind::audio ? audio : video) = true;
    } else {
        video = editor.clipboardHas(true);
        audio = editor.clipboardHas(false);
    }

    // Shared because the callback is handed to the Form before any row exists; by the time it
    // runs, the pointers are filled in below. The editor is captured by reference and must outlive
    // the dialog.
    auto t = std::make_shared<AttributeToggles>();
    auto form = std::make_unique<Form>(tr(remove ? "Remove" : "Paste"), [&editor, t, remove] {
        // Filled by position, so this order has to match the members of edit::Attributes.
        const edit::Attributes chosen{isOn(t->motion),       isOn(t->opacity), isOn(t->timeRemapping),
                                      isOn(t->videoEffects), isOn(t->volume),  isOn(t->audioEffects),
                                      isOn(t->scaleTimes)};
        if (remove)
            editor.removeAttributes(chosen);
        else
            editor.pasteAttributes(chosen);
        closeDialog(t->motion != nullptr ? t->motion : t->volume, 1);
    });
    form->labelWidth = 90;
    if (video) {
        t->motion = &addToggle(*form, tr("Video"), "Motion", true);
        t->opacity = &addToggle(*form, {}, "Opacity", true);
        t->timeRemapping = &addToggle(*form, {}, "Time Remapping", true);
        t->videoEffects = &addToggle(*form, {}, "Effects", true);
    }
    if (audio) {
        t->volume = &addToggle(*form, tr("Audio"), "Volume", true);
        t->audioEffects = &addToggle(*form, {}, "Effects", true);
    }
    if (!remove)
        t->scaleTimes = &addToggle(*form, tr("Keyframes"), "Scale Attribute Times", false);
    form->setSize(360, Form::heightFor(form->rowCount()));
    launch(std::move(form), title, parent);
}

}  // namespace ardel
