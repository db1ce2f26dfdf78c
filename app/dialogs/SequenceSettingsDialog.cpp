/*
 * Shows the current sequence's name, frame size, timebase and colour settings in a form and writes
 * them back on OK. showSequenceSettings builds the lists and puts what applySettings will need in
 * a shared state: the values at opening, the rate behind each entry, and pointers to the row
 * widgets. Combo ids are one above the entry's index, and both functions rely on that. If another
 * sequence has become current meanwhile, OK writes nothing.
 */
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "app/base/Language.h"
#include "app/dialogs/EditingDialogs.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/ui/Dialogs.h"
#include "framework/widgets/buttons/ToggleButton.h"

namespace ardel {

namespace {

constexpr std::array<std::pair<int, int>, 7> kFrameSizes{
    {{3840, 2160}, {2560, 1440}, {1920, 1080}, {1280, 720}, {1080, 1920}, {1080, 1080}, {720, 1280}}};
constexpr std::array<double, 8> kTimebases{23.976, 24, 25, 29.97, 30, 50, 59.94, 60};

// 23.976, 29.97 and 59.94 stand for the exact NTSC rates.
double exactRate(double shown) {
    // 23.976 lies about 0.00002 from 24000 / 1001 and is replaced, while 24 lies about 0.024 away
    // and stays as it is.
    for (const double base : {24000.0, 30000.0, 60000.0})
        if (std::abs(shown - base / 1001.0) < 0.01)
            return base / 1001.0;
    return shown;
}

// The form owns the widgets these pointers name, and its OK handler holds this state, so the
// pointers are used only while the form exists.
struct SettingsState {
    std::int32_t sequenceId = 0;
    int width = 0, height = 0;
    Sequence::Colour colour = Sequence::Colour::sdr;
    std::vector<double> rates;  // one per timebase entry; a rate outside the table is the last
    morvel::TextEditor* name = nullptr;
    morvel::ComboBox* size = nullptr;
    morvel::ComboBox* rate = nullptr;
    morvel::ComboBox* colourBox = nullptr;
    morvel::ToggleButton* bitDepth = nullptr;
};

void applySettings(Editor& editor, const SettingsState& st) {
    if (editor.sequence.id != st.sequenceId) {
        closeAsChangedElsewhere(*st.name, tr("Sequence Settings"));
        return;
    }
    int width = st.width, height = st.height;
    // Id 3 is entry 2, 1920 x 1080. The custom entry is 7, one past the table, and so keeps the
    // size from the opening.
    if (const int entry = st.size->getSelectedId() - 1; entry >= 0 && entry < int(kFrameSizes.size()))
        std::tie(width, height) = kFrameSizes[std::size_t(entry)];
    const int rateEntry = st.rate->getSelectedId() - 1;
    const double rate = st.rates[rateEntry >= 0 && rateEntry < int(st.rates.size()) ? std::size_t(rateEntry) : 0];
    editor.setSequenceSettings(st.name->getText(), width, height, rate);
    // A colour space outside the list (from a newer file) stays until the user picks one.
    const int picked = st.colourBox->getSelectedId();
    // The conversion needs the combo's entries to stand in the order of the Colour values.
    editor.setSequenceColour(picked >= 1 ? Sequence::Colour(picked - 1) : st.colour, st.bitDepth->getToggleState());
    closeDialog(st.name, 1);
}

}  // namespace

void showSequenceSettings(Editor& editor, morvel::Component* parent) {
    const Sequence& seq = editor.sequence;
    auto st = std::make_shared<SettingsState>();
    st->sequenceId = seq.id;
    st->width = seq.width;
    st->height = seq.height;
    st->colour = seq.colour;

    std::vector<morvel::String> sizes;
    // Starts at the index the custom entry will get; a table size equal to the sequence's replaces
    // it, though the custom entry is listed either way.
    int sizeEntry = int(kFrameSizes.size());
    for (std::size_t i = 0; i < kFrameSizes.size(); ++i) {
        const auto [w, h] = kFrameSizes[i];
        sizes.emplace_back(fmt::format("{} x {}{}", w, h, w < h ? tr("  (vertical)") : ""));
        if (w == seq.width && h == seq.height)
            sizeEntry = int(i);
    }
    sizes.push_back(trf("Custom: {} x {}", seq.width, seq.height));

    std::vector<morvel::String> rates;
    int rateEntry = -1;
    for (std::size_t i = 0; i < kTimebases.size(); ++i) {
        rates.push_back(morvel::String::fromNumber(kTimebases[i]) + " fps");
        st->rates.push_back(exactRate(kTimebases[i]));
        // Compared with the rounded number, so a sequence at 24000 / 1001 finds the 23.976 entry.
        if (rateEntry < 0 && std::abs(kTimebases[i] - seq.fps) < 0.01)
            rateEntry = int(i);
    }
    // A rate outside the table (48, 120 or 15 fps from an interchange file or the MCP tools) gets
    // an entry of its own, so that OK keeps it.
    if (rateEntry < 0) {
        // Taken before the push, so it is the new entry's index in both lists: 48 fps becomes
        // entry 8 with id 9, and applySettings reads rates[8].
        rateEntry = int(rates.size());
        rates.push_back(morvel::String::fromNumber(seq.fps) + " fps");
        st->rates.push_back(seq.fps);
    }

    // The widget pointers are still null here; they are filled in below, before the form is shown
    // and its button can be clicked. The Editor is held by reference and has to outlive the
    // dialog.
    auto form = std::make_unique<Form>(tr("OK"), [&editor, st] { applySettings(editor, *st); });
    st->name = &form->add(tr("Sequence Name"), textField(seq.name));
    st->size = &form->add(tr("Frame Size"), combo(sizes, sizeEntry));
    st->rate = &form->add(tr("Timebase"), combo(rates, rateEntry));
    st->colourBox = &form->add(tr("Working Color Space"),
                               combo({"Rec. 709 (SDR)", "Rec. 2100 HLG (HDR)", "Rec. 2100 PQ (HDR)"}, int(seq.colour)));
    st->bitDepth = &form->add(
        {}, std::make_unique<morvel::ToggleButton>(tr("Maximum Bit Depth (16-bit float, always on in HDR)")));
    st->bitDepth->setToggleState(seq.highPrecision, morvel::noNotification);
    form->setSize(440, Form::heightFor(5));
    launch(std::move(form), tr("Sequence Settings"), parent);
}

}  // namespace ardel
