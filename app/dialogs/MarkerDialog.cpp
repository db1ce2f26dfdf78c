/*
 * Edits or deletes one sequence marker through a small form. The OK and Delete callbacks share one
 * state object holding the marker as it was at opening and pointers to the form's fields. Since
 * the sequence can change while the form is open, both look the marker up again before acting, and
 * give up with a message when it cannot be found. The dialog closes with 1 after saving and 2
 * after deleting.
 */
#include <algorithm>
#include <array>
#include <memory>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/model/values/Timecode.h"
#include "app/ui/Dialogs.h"

namespace ardel {

namespace {

struct MarkerColour {
    const char* name;
    std::uint32_t argb;
};

// The position in this table plus one is the id of the colour in the combo box, so the order here
// is also the order in the list.
constexpr std::array<MarkerColour, 8> kMarkerColours{{{"Green", 0xff3cb371},
                                                      {"Red", 0xffe0443a},
                                                      {"Rose", 0xffe86a9a},
                                                      {"Orange", 0xfff08a24},
                                                      {"Yellow", 0xffe8d24a},
                                                      {"White", 0xffe8e8e8},
                                                      {"Blue", 0xff3a8be8},
                                                      {"Cyan", 0xff3ac8d8}}};

// The field pointers do not own anything: the form owns the widgets, and the pointers are good
// only while it exists.
struct MarkerState {
    std::int32_t sequenceId = 0;
    int index = 0;
    Marker copy;  // as it was at opening; OK writes the fields into it
    double rate = 0.0;
    // The id selected at opening, kept so that applyMarker can tell a new choice from an untouched
    // list.
    int shownColourId = 0;
    morvel::String title;
    morvel::TextEditor* name = nullptr;
    morvel::TextEditor* comment = nullptr;
    morvel::TextEditor* duration = nullptr;
    morvel::ComboBox* colour = nullptr;
};

// The index of the marker the dialog opened, found again by its frame and name: a marker added
// or removed meanwhile shifts the list. -1 when it is gone or another sequence is active.
int currentIndex(const Editor& editor, const MarkerState& st) {
    if (editor.sequence.id != st.sequenceId)
        return -1;
    const auto& markers = editor.sequence.markers;
    const auto same = [&](const Marker& m) { return m.frame == st.copy.frame && m.name == st.copy.name; };
    // The old position is tried first, so that among markers with the same frame and name the one
    // opened is preferred. The size check comes first because the list may have become shorter.
    if (st.index < int(markers.size()) && same(markers[std::size_t(st.index)]))
        return st.index;
    // If the dialog opened marker 3 and an earlier one was removed since, this finds it at 2.
    const auto found = std::find_if(markers.begin(), markers.end(), same);
    return found == markers.end() ? -1 : int(found - markers.begin());
}

void applyMarker(Editor& editor, const MarkerState& st) {
    const int index = currentIndex(editor, st);
    if (index < 0) {
        closeAsChangedElsewhere(*st.name, st.title);
        return;
    }
    // Starts from the copy so that whatever the form has no field for is written back as it was at
    // opening.
    Marker marker = st.copy;
    marker.name = st.name->getText();
    marker.comment = st.comment->getText();
    // Text that is not a timecode leaves the duration as it was, and a negative one becomes 0.
    if (const auto frames = parseTimecode(st.duration->getText().toStringView(), st.rate))
        marker.duration = std::max<std::int64_t>(*frames, 0);
    // A colour outside the table (from an interchange file, say) stays until the user picks one.
    const int picked = st.colour->getSelectedId();
    // Picking "Red", id 2, takes entry 1 of the table.
    if (picked >= 1 && picked <= int(kMarkerColours.size()) && picked != st.shownColourId)
        marker.colour = kMarkerColours[std::size_t(picked - 1)].argb;
    editor.updateMarker(index, marker);
    closeDialog(st.name, 1);
}

}  // namespace

void showMarkerDialog(Editor& editor, int index, morvel::Component* parent) {
    if (index < 0 || index >= int(editor.sequence.markers.size()))
        return;
    auto st = std::make_shared<MarkerState>();
    st->sequenceId = editor.sequence.id;
    st->index = index;
    st->copy = editor.sequence.markers[std::size_t(index)];
    st->rate = editor.sequence.fps;
    st->title = trf("Marker @ {}", timecode(st->copy.frame, st->rate).toStringView());

    std::vector<morvel::String> names;
    // A colour not in the table leaves the first entry selected; the id remembered below keeps
    // that from counting as a choice.
    int selected = 0;
    for (std::size_t i = 0; i < kMarkerColours.size(); ++i) {
        names.emplace_back(tr(kMarkerColours[i].name));
        if (kMarkerColours[i].argb == st->copy.colour)
            selected = int(i);
    }
    st->shownColourId = selected + 1;

    // The editor is captured by reference and must outlive the dialog, while the state is shared
    // and lives as long as a callback holds it.
    auto form = std::make_unique<Form>(tr("OK"), [&editor, st] { applyMarker(editor, *st); });
    st->name = &form->add(tr("Name"), textField(st->copy.name));
    st->comment = &form->add(tr("Comments"), textField(st->copy.comment));
    st->duration = &form->add(tr("Duration"), textField(timecode(st->copy.duration, st->rate)));
    st->colour = &form->add(tr("Color"), combo(names, selected));
    auto& remove = form->add({}, std::make_unique<FlatButton>(tr("Delete")));
    // Deletes at the position found now, not the one passed at opening, which could belong to
    // another marker by this time.
    remove.onClick = [&editor, st] {
        const int current = currentIndex(editor, *st);
        if (current < 0) {
            closeAsChangedElsewhere(*st->name, st->title);
            return;
        }
        editor.deleteMarker(current);
        closeDialog(st->name, 2);
    };
    form->setSize(420, Form::heightFor(5));
    // Moving the form hands over its pointer and leaves the object in place, so the field pointers
    // in the state stay valid.
    launch(std::move(form), st->title, parent);
}

}  // namespace ardel
