/*
 * Changes the speed, duration and direction of the selected clips and those linked to them.
 * showSpeedDialog fills the fields from the primary selected clip and remembers the exact texts,
 * and applySpeed compares against these to see which field the user edited. The direction is
 * changed first, then either speed or duration, never both, as one follows from the other.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/model/edit/SpeedEdits.h"
#include "app/model/values/Timecode.h"
#include "app/ui/Dialogs.h"
#include "app/ui/TypedNumber.h"
#include "framework/widgets/buttons/ToggleButton.h"

namespace ardel {

namespace {

struct SpeedState {
    std::int32_t sequenceId = 0;  // clip ids count per sequence
    std::int32_t shownClip = 0;   // the clip whose values the fields show
    // Taken at opening, so a later change of selection does not alter which clips are edited.
    std::vector<std::int32_t> ids;
    double rate = 0.0;
    morvel::String shownSpeed, shownDuration;
    morvel::TextEditor* speed = nullptr;
    morvel::TextEditor* duration = nullptr;
    morvel::ToggleButton* reverse = nullptr;
    morvel::ToggleButton* ripple = nullptr;
};

void applySpeed(Editor& editor, const SpeedState& st) {
    if (editor.sequence.id != st.sequenceId) {
        closeAsChangedElsewhere(*st.speed, tr("Clip Speed / Duration"));
        return;
    }
    const Clip* shown = editor.sequence.clip(st.shownClip);
    if (shown == nullptr)
        return;  // the dialog stays open
    const bool ripple = st.ripple->getToggleState();
    // Only the shown clip decides whether there is a change, but the new direction goes to every
    // id in the list.
    if (st.reverse->getToggleState() != shown->reversed) {
        const bool reversed = st.reverse->getToggleState();
        editor.edit("Reverse Speed", [&](Sequence& s) { edit::setReversed(s, st.ids, reversed); });
    }
    // A field counts as edited only when its text differs from what it showed: the shown
    // speed is rounded to a tenth of a percent.
    shown = editor.sequence.clip(st.shownClip);
    if (shown != nullptr) {
        const morvel::String speedText = st.speed->getText();
        const double speed = readTypedNumber(speedText.toStringView()).value_or(100.0) / 100.0;
        const auto frames = parseTimecode(st.duration->getText().toStringView(), st.rate);
        // A clip at 0.33333 shows "33.3"; left alone, that text causes no edit although 0.333
        // differs from the real speed. If both fields were edited, the speed wins; retyping
        // "100.0" as "100" changes no speed, so the duration is still looked at.
        if (speedText != st.shownSpeed && std::abs(speed - shown->speed) > 0.000001)
            editor.edit("Speed/Duration", [&](Sequence& s) { edit::setSpeed(s, st.ids, speed, ripple); });
        else if (st.duration->getText() != st.shownDuration && frames && *frames != shown->dur)
            editor.edit("Speed/Duration", [&](Sequence& s) { edit::setDuration(s, st.ids, *frames, ripple); });
    }
    closeDialog(st.speed, 1);
}

}  // namespace

void showSpeedDialog(Editor& editor, morvel::Component* parent) {
    const Clip* clip = editor.primarySelectedClip();
    if (clip == nullptr)
        return;
    auto st = std::make_shared<SpeedState>();
    st->sequenceId = editor.sequence.id;
    st->shownClip = clip->id;
    st->ids = editor.selectedWithLinks();
    // The same rate writes the duration as a timecode and later reads it back, so both count
    // frames alike.
    st->rate = editor.sequence.fps;
    // One decimal only, which is why this text is kept for the comparison in applySpeed.
    st->shownSpeed = morvel::String(fmt::format("{:.1f}", clip->speed * 100.0));
    st->shownDuration = timecode(clip->dur, st->rate);

    auto form = std::make_unique<Form>(tr("OK"), [&editor, st] { applySpeed(editor, *st); });
    st->speed = &form->add(tr("Speed (%)"), textField(st->shownSpeed));
    st->duration = &form->add(tr("Duration"), textField(st->shownDuration));
    st->reverse = &form->add({}, std::make_unique<morvel::ToggleButton>(tr("Reverse Speed")));
    st->reverse->setToggleState(clip->reversed, morvel::noNotification);
    st->ripple = &form->add({}, std::make_unique<morvel::ToggleButton>(tr("Ripple Edit, Shifting Trailing Clips")));
    form->setSize(420, Form::heightFor(4));
    launch(std::move(form), tr("Clip Speed / Duration"), parent);
}

}  // namespace ardel
