/*
 * Shows the preferences as a form, with an optional second page for shortcuts, and writes them
 * back on OK. The constructor takes a snapshot of the Editor's preferences, with the language as
 * stored on disk, and fills the rows from it. OK applies the shortcut page if there is one, then
 * calls the form's hidden OK button, whose handler applyGeneral reads the rows over a copy of the
 * snapshot, applies and saves the result and closes the window. Rows are found by position, so the
 * Row values and the order in which the rows are added must agree.
 */
#include "app/dialogs/PreferencesDialog.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/base/Language.h"
#include "app/dialogs/AiSettingsDialog.h"
#include "app/dialogs/internal/PreferencesWindow.h"
#include "app/editor/Editor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "app/ui/TypedNumber.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/buttons/ToggleButton.h"

namespace ardel {

namespace {

// Positions in the form, from 0, used by applyGeneral. Inserting or moving a row means changing
// both this list and the add calls in the constructor; the AI button comes after languageRow and
// is never read back.
enum Row : int {
    autosaveRow = 0,
    stillRow,
    transitionRow,
    undoRow,
    gpuRow,
    scrubRow,
    snapRow,
    linkedRow,
    overlapRow,
    droppedRow,
    mcpRow,
    portRow,
    languageRow
};

// The pages start here: the tabs end at y = 8 + 26 = 34 and paint draws the dividing line at 40.
constexpr int kTabTop = 41;
const float kTabFontSize = 12.5f;

// The language text exactly as the file holds it: Preferences::load turns anything unknown
// into "auto", which would hide that OK changes a "de" to "auto".
morvel::String storedLanguage() {
    // A file that is too large, unreadable, not a JSON object or without the property gives
    // "auto"; any other value is returned as it stands, known or not.
    const morvel::File path = Preferences::file();
    if (path.getSize() > std::int64_t(Preferences::kMaxFileBytes))
        return "auto";
    const std::optional<morvel::String> text = path.loadFileAsString(Preferences::kMaxFileBytes);
    if (!text)
        return "auto";
    const morvel::Result<morvel::Var> parsed = morvel::JSON::parse(text->toStringView());
    if (parsed.failed() || !parsed.getValue().isObject() || !parsed.getValue().hasProperty("language"))
        return "auto";
    return parsed.getValue()["language"].toString();
}

// Text that gives no number keeps the old value, and the limits apply to that one too: for 10 to
// 10000, a typed 5 becomes 10. A row that holds no text editor makes the cast throw std::bad_cast.
double typed(const morvel::Component& field, double old, double lo, double hi) {
    const auto& editor = dynamic_cast<const morvel::TextEditor&>(field);
    const std::optional<double> v = readTypedNumber(editor.getText().toStringView());
    return std::clamp(v.value_or(old), lo, hi);
}

bool toggled(const morvel::Component& toggle) {
    return dynamic_cast<const morvel::ToggleButton&>(toggle).getToggleState();
}

std::unique_ptr<morvel::ToggleButton> toggle(const morvel::String& text, bool on) {
    auto t = std::make_unique<morvel::ToggleButton>(text);
    t->setToggleState(on, morvel::noNotification);
    return t;
}

}  // namespace

PreferencesWindow::PreferencesWindow(Editor& editor, morvel::Component* parent, ShortcutMap* shortcuts, int firstTab)
    : okButton(tr("OK")),
      cancelButton(tr("Cancel")),
      editor_(editor),
      parent_(parent),
      opened_(Preferences::from(editor)) {
    // Replaces the language in the snapshot by the file's own text, which applyGeneral compares
    // with the choice.
    opened_.language = storedLanguage();
    const Preferences& p = opened_;
    generalPage = std::make_unique<Form>(tr("OK"), [this] { applyGeneral(); });
    Form& f = *generalPage;
    f.add(tr("Auto Save (minutes, 0: off)"), textField(fmt::format("{:g}", p.autosaveMinutes)));
    f.add(tr("Still Duration (s)"), textField(fmt::format("{:g}", p.stillSeconds)));
    f.add(tr("Transition Duration (s)"), textField(fmt::format("{:g}", p.transitionSeconds)));
    f.add(tr("Undo Levels"), textField(fmt::format("{}", p.undoLevels)));
    f.add({}, toggle(trf("GPU ({}) Rendering", GpuCompositor::apiName()), p.gpu));
    f.add({}, toggle(tr("Play Audio While Scrubbing"), p.scrubAudio));
    f.add({}, toggle(tr("Snap in Timeline"), p.snapping));
    f.add({}, toggle(tr("Linked Selection"), p.linkedSelection));
    f.add({}, toggle(tr("Overlapping a clip adds a transition (instead of joining)"), p.overlapTransitions));
    f.add({}, toggle(tr("Show Dropped Frame Indicator"), p.showDroppedFrames));
    f.add({}, toggle(tr("MCP Server (AI assistants, this computer only)"), p.mcpServer));
    f.add(tr("MCP Port"), textField(fmt::format("{}", p.mcpPort)));
    // The combo counts entries from 0 here but its ids from 1, so "en" is entry 1 and id 2. An
    // unknown stored language shows as Automatic.
    f.add(tr("Language"), combo({tr("Automatic (system language)"), "English", "Türkçe"},
                                p.language == "en" ? 1 : (p.language == "tr" ? 2 : 0)));
    auto aiButton = std::make_unique<FlatButton>(tr("AI Settings..."));
    // Captures the parent by value rather than this window, so the handler does not reach back
    // into it.
    aiButton->onClick = [parent = parent_] { showAiSettingsDialog(parent, nullptr); };
    f.add(tr("AI Assistant"), std::move(aiButton));
    f.labelWidth = 210;
    f.setSize(520, Form::heightFor(f.rowCount()));
    // The form's own buttons are hidden because the window has a strip for both pages; the hidden
    // OK still carries the applyGeneral handler.
    f.okButton.setVisible(false);
    f.cancelButton.setVisible(false);
    addAndMakeVisible(f);

    if (shortcuts != nullptr) {
        shortcutsPage = std::make_unique<ShortcutsPanel>(*shortcuts);
        addChildComponent(*shortcutsPage);
    }
    okButton.primary = true;
    // The shortcuts go first because the form's handler ends by closing the dialog.
    okButton.onClick = [this] {
        if (shortcutsPage)
            shortcutsPage->apply();
        generalPage->okButton.onClick();
    };
    cancelButton.onClick = [this] { closeDialog(this, 0); };
    addAndMakeVisible(okButton);
    addAndMakeVisible(cancelButton);

    // Without shortcuts the height follows the rows: 14 rows give 32 * 14 + 72 = 520, and 40 more
    // for the tabs make 560.
    if (shortcutsPage)
        setSize(680, 660);
    else
        setSize(520, f.getHeight() + 40);
    // Any other tab number, or tab 1 without a shortcuts page, falls back to the general page.
    showTab(shortcutsPage && firstTab == 1 ? 1 : 0);
}

std::vector<morvel::String> PreferencesWindow::tabNames() const {
    std::vector<morvel::String> names{tr("General")};
    if (shortcutsPage)
        names.push_back(tr("Keyboard Shortcuts"));
    return names;
}

// Paint and mouseDown both use this box, so what is drawn is what can be clicked. A first text 50
// wide gives a box from 16 to 98, and the next starts at 16 + 50 + 40 = 106, a gap of 8. The
// widths are measured in the current tab's font, so the boxes stay put when the selection changes.
morvel::Rectangle<int> PreferencesWindow::tabBox(int tab) const {
    const morvel::Font font = theme::font(kTabFontSize, true);
    const auto names = tabNames();
    int x = 16;
    for (int i = 0; i < tab && i < int(names.size()); ++i)
        x += int(std::lround(font.getStringWidth(names[std::size_t(i)].toStringView()))) + 40;
    const int width =
        tab < int(names.size()) ? int(std::lround(font.getStringWidth(names[std::size_t(tab)].toStringView()))) : 0;
    return {x, 8, width + 32, 26};
}

void PreferencesWindow::showTab(int tab) {
    currentTab = tab;
    generalPage->setVisible(tab == 0);
    if (shortcutsPage)
        shortcutsPage->setVisible(tab == 1);
    resized();
    repaint();
}

void PreferencesWindow::paint(morvel::Graphics& g) {
    g.fillAll(kDialogBackground);
    const auto names = tabNames();
    for (int i = 0; i < int(names.size()); ++i) {
        const bool current = i == currentTab;
        const auto box = tabBox(i).toFloat();
        g.setColour(morvel::Colour(current ? 0xff2f5f9e : 0xff2a2c31));
        g.fillRoundedRectangle(box, 5.0f);
        g.setColour(current ? morvel::Colour(0xffffffff) : morvel::Colour(0xffc8c8c8));
        g.setFont(theme::font(kTabFontSize, current));
        g.drawText(names[std::size_t(i)].toStringView(), box, morvel::Justification::centred, false);
    }
    g.setColour(morvel::Colour(0xff1a1b1f));
    g.fillRect(morvel::Rectangle<int>(0, kTabTop - 1, getWidth(), 1));
}

void PreferencesWindow::resized() {
    const int w = getWidth(), h = getHeight();
    // The form gets at most the height its rows need and at least 48; in a window 560 high that is
    // min(520, 519) = 519.
    generalPage->setBounds(0, kTabTop, w,
                           std::min(Form::heightFor(generalPage->rowCount()), std::max(h - kTabTop, 48)));
    if (shortcutsPage)
        shortcutsPage->setBounds(0, kTabTop, w, h - kTabTop <= 48 ? 0 : h - 89);
    layOutButtonStrip(okButton, cancelButton, w, h);
}

void PreferencesWindow::mouseDown(const morvel::MouseEvent& e) {
    for (int i = 0; i < int(tabNames().size()); ++i)
        if (tabBox(i).toFloat().contains(e.getPosition()))
            showTab(i);
}

void PreferencesWindow::applyGeneral() {
    const Form& f = *generalPage;
    // Starting from the snapshot carries over the fields that have no row and are not set again
    // below.
    Preferences p = opened_;
    // What the page does not show stays as the Editor has it now: the assistant's A+ and A−
    // and the project panel's view may have changed while the dialog was open.
    p.aiTextSize = editor_.aiTextSize;
    p.projectView = editor_.projectView;
    p.autosaveMinutes = typed(f.rowWidget(autosaveRow), p.autosaveMinutes, 0.0, 120.0);
    p.stillSeconds = typed(f.rowWidget(stillRow), p.stillSeconds, 0.1, 3600.0);
    p.transitionSeconds = typed(f.rowWidget(transitionRow), p.transitionSeconds, 0.04, 60.0);
    // Cut to a whole number after the clamp; as both limits are whole, 12.9 gives 12 and the
    // result stays within them.
    p.undoLevels = std::int32_t(std::trunc(typed(f.rowWidget(undoRow), p.undoLevels, 10.0, 10000.0)));
    p.gpu = toggled(f.rowWidget(gpuRow));
    p.scrubAudio = toggled(f.rowWidget(scrubRow));
    p.snapping = toggled(f.rowWidget(snapRow));
    p.linkedSelection = toggled(f.rowWidget(linkedRow));
    p.overlapTransitions = toggled(f.rowWidget(overlapRow));
    p.showDroppedFrames = toggled(f.rowWidget(droppedRow));
    p.mcpServer = toggled(f.rowWidget(mcpRow));
    p.mcpPort = std::int32_t(std::trunc(typed(f.rowWidget(portRow), p.mcpPort, 0.0, 65535.0)));
    const int language = dynamic_cast<const morvel::ComboBox&>(f.rowWidget(languageRow)).getSelectedId();
    // These ids follow the order of the combo's entries. A stored "de" was shown as id 1, so OK
    // makes it "auto", which counts as a change and brings up the restart message.
    p.language = language == 2 ? "en" : (language == 3 ? "tr" : "auto");
    // Kept in a local, so that nothing after closeDialog needs a member of the window.
    const bool languageChanged = p.language != opened_.language;
    p.applyTo(editor_);
    p.save(Preferences::file());
    closeDialog(this, 1);
    // Once the dialog is gone: a box opened while it is still modal goes with it.
    if (languageChanged)
        morvel::MessageLoop::getInstance().callAsync(
            [] { showMessage(nullptr, tr("Language"), tr("The new language is used after Ardel is restarted.")); });
}

void showPreferencesDialog(Editor& editor, morvel::Component* parent, ShortcutMap* shortcuts, int firstTab) {
    launch(std::make_unique<PreferencesWindow>(editor, parent, shortcuts, firstTab), tr("Preferences"), parent);
}

}  // namespace ardel
