/*
 * Builds, lays out and paints the export form and keeps its choices in step with the active
 * sequence. The choices live in the combo boxes as item ids, such as format number plus one, and
 * collect() in ExportPanelActions.cpp turns them back into settings. The panel registers as a
 * listener of the editor, and while an export runs it ignores changes to the sequence and the
 * selection. The same panel serves as a dialog or, inside ExportDock, as a scrolling docked view.
 */
#include "app/dialogs/internal/ExportPanel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "app/dialogs/ExportPanel.h"
#include "app/model/values/Timecode.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "app/ui/UserFiles.h"
#include "framework/video/RenderedMovieWriter.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

namespace {

// The order in which formats are listed, by format number: format 5 appears between 2 and 3. Item
// ids are built from the number, not the position, so reordering this list changes the display
// alone.
constexpr std::array<int, 9> kFormatOrder{0, 1, 2, 5, 3, 4, 6, 7, 8};
// Entry i has item id i + 1, and 0 stands for "Auto". collect() looks the id up in its own table
// of the same values in ExportPanelActions.cpp, so the two tables must stay in the same order.
constexpr std::array<double, 6> kBitrates{0, 8e6, 16e6, 24e6, 40e6, 80e6};
// 0 stands for "Off". The order must match the texts added to loudnessBox in the constructor and
// the table that collect() uses.
constexpr std::array<double, 5> kLoudness{0, -14, -16, -23, -24};
constexpr std::array<int, 6> kHeights{2160, 1440, 1080, 720, 540, 360};

morvel::String sizeText(int w, int h, const morvel::String& suffix = {}) {
    return fmt::format("{} x {}{}", w, h, suffix);
}

}  // namespace

ExportPanel::ExportPanel(Editor& ed, bool isDocked)
    : editor(ed),
      docked(isDocked),
      savePresetButton(tr("Save Preset...")),
      queueButton(tr("Queue")),
      audioToggle(tr("Export Audio (AAC)")),
      gpuToggle(trf("Render with GPU ({})", GpuCompositor::apiName())),
      browseButton("..."),
      exportButton(tr("Export")),
      cancelButton(tr("Cancel")) {
    // Without a movie writer, just the formats from audioWav upwards are offered, and the
    // preselected format changes to the animated GIF.
    const bool movies = morvel::canWriteRenderedMovie();
    for (const int format : kFormatOrder)
        if (movies || format >= ExportSettings::audioWav) {
            // The first five names are codec names, shown as written.
            const morvel::String name = exportFormatName(format);
            formatBox.addItem(format < 5 ? name : tr(name), format + 1);
        }
    formatBox.setSelectedId(movies ? ExportSettings::h264Mp4 + 1 : ExportSettings::animatedGif + 1,
                            morvel::noNotification);
    rangeBox.addItem(tr("Entire Sequence"), 1);
    rangeBox.addItem(tr("Selected Region Only (In / Out)"), 2);
    rangeBox.addItem(tr("Selected Clips Only"), 3);
    rangeBox.setSelectedId(1, morvel::noNotification);
    bitrateBox.addItem(tr("Auto"), 1);
    for (std::size_t i = 1; i < kBitrates.size(); ++i)
        bitrateBox.addItem(fmt::format("{} Mbps", int(kBitrates[i] / 1e6)), int(i) + 1);
    bitrateBox.setSelectedId(1, morvel::noNotification);
    captionsBox.addItem(tr("Burn Captions Into Video"), 1);
    captionsBox.addItem(tr("Create Sidecar File (.srt)"), 2);
    captionsBox.addItem(tr("None"), 3);
    loudnessBox.addItemList({tr("Off"), tr("-14 LUFS (web / streaming)"), tr("-16 LUFS (podcast)"),
                             tr("-23 LUFS (EBU R128 broadcast)"), tr("-24 LUFS (ATSC A/85)")},
                            1);
    loudnessBox.setSelectedId(1, morvel::noNotification);
    audioToggle.setToggleState(true, morvel::noNotification);
    gpuToggle.setToggleState(editor.gpuRendering, morvel::noNotification);
    gpuToggle.setEnabled(Editor::gpuAvailable());
    pathEditor.setFont(theme::font(12.0f));
    pathEditor.setColour(morvel::ColourId::textEditorBackground, morvel::Colour(0xff151515));
    pathEditor.setColour(morvel::ColourId::textEditorText, morvel::Colour(0xfff0f0f0));
    exportButton.primary = true;

    formatBox.onChange = [this] { updatePath(); };
    presetBox.onChange = [this] { applyPreset(); };
    savePresetButton.onClick = [this] { savePresetDialog(); };
    browseButton.onClick = [this] { browse(); };
    exportButton.onClick = [this] { start(); };
    queueButton.onClick = [this] { queue(); };
    cancelButton.onClick = [this] { cancel(); };

    refreshPresets();
    for (morvel::Component* c : std::initializer_list<morvel::Component*>{
             &presetBox, &savePresetButton, &formatBox, &sizeBox, &rangeBox, &bitrateBox, &captionsBox, &loudnessBox,
             &audioToggle, &gpuToggle, &pathEditor, &browseButton, &exportButton, &queueButton, &cancelButton,
             &progressBar})
        addAndMakeVisible(c);
    // Runs after formatBox has a selection, because the proposed file name takes its extension
    // from there. sequenceKey is still empty, so this first call fills the form and picks the
    // range from the sequence's in and out points.
    refreshForSequence();
    editor.listeners.push_back(this);
    setSize(560, 482);
}

ExportPanel::~ExportPanel() {
    // The editor holds a plain pointer to this panel, which would dangle if it stayed in the list.
    std::erase(editor.listeners, this);
}

// The flag belongs to the editor's export job, not to this panel, so it is also true for an export
// started from another panel.
bool ExportPanel::exporting() const {
    return editor.exportJob.running->load();
}

void ExportPanel::refreshPresets() {
    presets = allPresets();
    presetBox.clear(morvel::noNotification);
    presetBox.addItem(tr("(Custom)"), 1);
    // Id 1 belongs to "(Custom)", so preset i gets id i + 2. The star marks presets that are not
    // built in.
    for (std::size_t i = 0; i < presets.size(); ++i)
        presetBox.addItem(presets[i].builtIn ? presets[i].name : presets[i].name + "  *", int(i) + 2);
    presetBox.setSelectedId(1, morvel::noNotification);
}

void ExportPanel::applyPreset() {
    // Position 0 is "(Custom)" and changes nothing. Position 1 is presets[0], hence the
    // subtraction below.
    const int index = presetBox.getSelectedItemIndex();
    if (index < 1 || index > int(presets.size()))
        return;
    const ExportPreset& p = presets[std::size_t(index - 1)];
    formatBox.setSelectedId(p.format + 1, morvel::noNotification);
    // A preset width or height below 1 stands for the sequence's own. A size that isn't listed yet
    // is appended, and its id is the new length of sizes, which keeps the rule that id minus one
    // is the index into sizes.
    const std::pair<int, int> size{p.width < 1 ? editor.sequence.width : p.width,
                                   p.height < 1 ? editor.sequence.height : p.height};
    auto found = std::find(sizes.begin(), sizes.end(), size);
    if (found == sizes.end()) {
        sizes.push_back(size);
        sizeBox.addItem(sizeText(size.first, size.second), int(sizes.size()));
        found = sizes.end() - 1;
    }
    sizeBox.setSelectedId(int(found - sizes.begin()) + 1, morvel::noNotification);
    // Id 1 is "Auto", which stays when no table entry lies within 1 of the preset's bitrate. A
    // preset of 16e6 matches index 2 and selects id 3.
    int bitrate = 1;
    for (int i = int(kBitrates.size()) - 1; i >= 1; --i)
        if (std::abs(kBitrates[std::size_t(i)] - p.bitrate) <= 1.0) {
            bitrate = i + 1;
            break;
        }
    bitrateBox.setSelectedId(bitrate, morvel::noNotification);
    audioToggle.setToggleState(p.audio, morvel::noNotification);
    // The box is disabled for a sequence without captions, and the preset then leaves it at
    // "None". Otherwise preset values 0, 1 and 2 select ids 1, 2 and 3.
    if (captionsBox.isEnabled())
        captionsBox.setSelectedId(p.captions == 1 ? 2 : (p.captions == 2 ? 3 : 1), morvel::noNotification);
    for (std::size_t i = 0; i < kLoudness.size(); ++i)
        if (std::abs(kLoudness[i] - p.lufs) <= 0.01)
            loudnessBox.setSelectedId(int(i) + 1, morvel::noNotification);
    // The form has no control for the GIF frame rate, so the preset's value waits in this field
    // until collect() reads it.
    gifFrameRate = p.gifFps;
    updatePath();
}

void ExportPanel::refreshForSequence() {
    const Sequence& seq = editor.sequence;
    // The key holds what this refresh depends on. An edit that leaves it equal, such as moving a
    // clip, returns early and so keeps the size, captions choice and path the user has set. Of the
    // captions, it matters here just whether there are none.
    const morvel::String key =
        fmt::format("{}|{}|{}x{}|{}", seq.id, seq.name, seq.width, seq.height, seq.captions.empty());
    if (key == sequenceKey)
        return;
    const bool first = sequenceKey.isEmpty();
    sequenceKey = key;

    const int w = seq.width, h = seq.height;
    sizes = {{w, h}};
    // Offers standard heights below twice the sequence's height, with the width scaled and rounded
    // to an even number. For 1920 x 1080 that adds 2560 x 1440, 1280 x 720, 960 x 540 and 640 x
    // 360; 2160 is exactly twice the height and is left out. A 1000 x 1080 sequence at height 720
    // gets width 666.
    for (const int t : kHeights)
        if (h != t && h > t / 2 && h > 0)
            sizes.emplace_back(int(std::lround(double(w) * t / h * 0.5)) * 2, t);
    sizeBox.clear(morvel::noNotification);
    sizeBox.addItem(sizeText(w, h, tr("  (Match Sequence)")), 1);
    for (std::size_t i = 1; i < sizes.size(); ++i)
        sizeBox.addItem(sizeText(sizes[i].first, sizes[i].second), int(i) + 1);
    sizeBox.setSelectedId(1, morvel::noNotification);

    // Chosen at the first fill alone, so that a later refresh doesn't reset the range.
    // updateRangeItems() then corrects a choice that has become impossible.
    if (first)
        rangeBox.setSelectedId(seq.in >= 0 || seq.out >= 0 ? 2 : 1, morvel::noNotification);
    updateRangeItems();

    const bool captions = !seq.captions.empty();
    captionsBox.setSelectedId(captions && seq.captionsVisible ? 1 : 3, morvel::noNotification);
    captionsBox.setEnabled(captions);

    // A later refresh keeps the folder already in the path field and replaces the file name. At
    // first the project's folder is proposed, or the videos folder for an unsaved project.
    morvel::File folder;
    if (!first && !pathEditor.getText().isEmpty())
        folder = outputFile().getParentDirectory();
    else if (!editor.projectPath.getFullPathName().isEmpty())
        folder = editor.projectPath.getParentDirectory();
    else
        folder = videosDir();
    // The name comes from projects and the MCP tools: "../x" or "a/b" must not steer the path.
    const morvel::String name =
        safeFileName(seq.name.toStringView()) + "." + exportFormatExtension(formatBox.getSelectedId() - 1);
    pathEditor.setText(folder.getChildFile(name.toStringView()).getFullPathName(), false);
    repaint();
}

// Swaps the extension for that of the chosen format and keeps the folder and name the user typed.
void ExportPanel::updatePath() {
    const morvel::File path(pathEditor.getText());
    pathEditor.setText(path.withFileExtension(exportFormatExtension(formatBox.getSelectedId() - 1)).getFullPathName(),
                       false);
}

// Returns the stretch from the earliest start to the latest end, gaps included: clips at 10 to 30
// and 50 to 70 give {10, 70}. Without a clip it returns {0, 0}, which callers recognise because
// the end is not after the start. The any flag keeps the initial zeros out of the minimum.
std::pair<std::int64_t, std::int64_t> ExportPanel::selectedClipsSpan() const {
    std::int64_t first = 0, last = 0;
    bool any = false;
    for (const std::int32_t id : editor.selectedWithLinks())
        if (const Clip* c = editor.sequence.clip(id)) {
            first = any ? std::min(first, c->start) : c->start;
            last = any ? std::max(last, c->start + c->dur) : c->start + c->dur;
            any = true;
        }
    return {first, last};
}

void ExportPanel::updateRangeItems() {
    const Sequence& seq = editor.sequence;
    const std::int64_t d = seq.duration();
    rangeBox.changeItemText(1, trf("Entire Sequence ({})", timecode(d, seq.fps)));
    // A negative in or out point means it is not set. A missing in counts as 0 and a missing out
    // as the sequence's end, so in 100 without an out in a sequence of 300 frames shows 200
    // frames. The limit at 0 covers an out point before the in point.
    const bool region = seq.in >= 0 || seq.out >= 0;
    rangeBox.changeItemText(2, region ? trf("Selected Region Only ({})",
                                            timecode(std::max<std::int64_t>(0, (seq.out >= 0 ? seq.out : d) -
                                                                                   std::max<std::int64_t>(seq.in, 0)),
                                                     seq.fps))
                                      : tr("Selected Region Only (In / Out)"));
    const auto [spanStart, spanEnd] = selectedClipsSpan();
    const bool span = spanEnd > spanStart;
    rangeBox.changeItemText(
        3, span ? trf("Selected Clips Only ({})", timecode(spanEnd - spanStart, seq.fps)) : tr("Selected Clips Only"));
    rangeBox.setItemEnabled(2, region);
    rangeBox.setItemEnabled(3, span);
    if (!region && rangeBox.getSelectedId() == 2)
        rangeBox.setSelectedId(1, morvel::noNotification);
    // Selects the region at the moment it appears, not on each update. Without the comparison with
    // regionAvailable, a user who went back to the entire sequence would be overruled by the next
    // change.
    if (region && !regionAvailable)
        rangeBox.setSelectedId(2, morvel::noNotification);
    // An item that has just been disabled can't stay selected, so the choice falls back to the
    // region if there is one, else to the entire sequence.
    if (!span && rangeBox.getSelectedId() == 3)
        rangeBox.setSelectedId(region ? 2 : 1, morvel::noNotification);
    regionAvailable = region;
    repaint();
}

void ExportPanel::sequenceChanged() {
    if (exporting())
        return;
    // The dialog keeps the size, captions and path it opened with and updates just its range
    // texts.
    if (docked)
        refreshForSequence();
    updateRangeItems();
    repaint();
}

void ExportPanel::selectionChanged() {
    if (!exporting())
        updateRangeItems();
}

// Places the controls for the current width. Below kNarrowWidth the GPU toggle moves to a row of
// its own, which pushes what follows down by 34: the path from 288 to 322, the progress bar from
// 350 to 384, the buttons from 442 to 476.
void ExportPanel::resized() {
    const int w = getWidth();
    const bool narrow = w < kNarrowWidth;
    presetBox.setBounds(130, 16, w - 262, 26);
    savePresetButton.setBounds(w - 126, 16, 110, 26);
    morvel::Component* rows[] = {&formatBox, &sizeBox, &rangeBox, &bitrateBox, &captionsBox, &loudnessBox};
    for (int i = 0; i < 6; ++i)
        rows[i]->setBounds(130, 50 + 34 * i, w - 146, 26);
    audioToggle.setBounds(130, 254, narrow ? w - 146 : 190, 26);
    if (narrow)
        gpuToggle.setBounds(130, 288, w - 146, 26);
    else
        gpuToggle.setBounds(330, 254, w - 346, 26);
    const int pathY = narrow ? 322 : 288;
    pathEditor.setBounds(130, pathY, w - 190, 26);
    browseButton.setBounds(w - 52, pathY, 36, 26);
    progressBar.setBounds(16, narrow ? 384 : 350, w - 32, 22);
    const int buttonsY = narrow ? 476 : 442;
    int right = w - 16;
    int left = std::max(w - 32, 0);
    // Buttons are placed from the right edge inwards, with left as the width that remains. At
    // width 560 they start at x 434, 336 and 238. In a very narrow panel they shrink, down to 0,
    // and don't overlap.
    for (auto [button, width] :
         {std::pair<FlatButton*, int>{&exportButton, 110}, {&queueButton, 90}, {&cancelButton, 90}}) {
        const int bw = std::min(width, left);
        button->setBounds(right - bw, buttonsY, bw, 30);
        right -= bw + 8;
        left = std::max(left - bw - 8, 0);
    }
    // Visibility depends on the running job, so resized() has to be called again when an export
    // starts or ends.
    cancelButton.setVisible(!docked || exporting());
}

void ExportPanel::paint(morvel::Graphics& g) {
    const int w = getWidth();
    const bool narrow = w < kNarrowWidth;
    g.fillAll(morvel::Colour(0xff1e1e1e));
    g.setFont(theme::font(12.0f));
    g.setColour(morvel::Colour(0xffc8c8c8));
    // These y positions mirror the rows in resized(), which start at 50 and are 34 apart, so a
    // moved row needs its label moved here.
    const std::pair<const char*, int> labels[] = {
        {"Preset", 16},         {"Format", 50},    {"Frame Size", 84}, {"Range", 118},
        {"Video Bitrate", 152}, {"Captions", 186}, {"Loudness", 220},  {"Output", narrow ? 322 : 288}};
    for (const auto& [text, y] : labels)
        g.drawText(tr(text), morvel::Rectangle<float>(16.0f, float(y), 110.0f, 26.0f),
                   morvel::Justification::centredLeft, false);
    const Sequence& seq = editor.sequence;
    g.setFont(theme::font(11.0f));
    g.setColour(morvel::Colour(0xff8a8a8a));
    const morvel::String source = trf("Source: {}  {}x{}  {:.3g} fps  duration {}", seq.name, seq.width, seq.height,
                                      seq.fps, timecode(seq.duration(), seq.fps));
    g.drawText(source.toStringView(), morvel::Rectangle<float>(16.0f, narrow ? 358.0f : 324.0f, float(w - 32), 20.0f),
               morvel::Justification::centredLeft, true);
    // The colour is decided by the start of the text, so a status meant to appear in red must
    // begin with the word for "Error" in the current language.
    g.setColour(status.startsWith(tr("Error")) ? morvel::Colour(0xffff6a5a) : morvel::Colour(0xffc8c8c8));
    g.drawText(status.toStringView(), morvel::Rectangle<float>(16.0f, narrow ? 412.0f : 378.0f, float(w - 32), 20.0f),
               morvel::Justification::centredLeft, true);
}

ExportDock::ExportDock(Editor& editor) : panel(editor, true) {
    viewport.setScrollBarsShown(true, false);
    viewport.setViewedComponent(&panel, false);
    addAndMakeVisible(viewport);
}

void ExportDock::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
}

void ExportDock::resized() {
    viewport.setBounds(getLocalBounds());
    // When the panel is taller than the dock, 12 pixels are kept free for the vertical scroll bar:
    // a dock 400 wide gives a panel of 388. The width never drops below 340. The height of 516 is
    // the normal 482 plus the extra row of the narrow layout.
    const int width = std::max(340, getHeight() < panel.getHeight() ? getWidth() - 12 : getWidth());
    panel.setSize(width, width < ExportPanel::kNarrowWidth ? 516 : 482);
    // Called directly so that the layout runs even if the size has not changed.
    panel.resized();
}

std::unique_ptr<morvel::Component> makeExportPanel(Editor& editor) {
    return std::make_unique<ExportDock>(editor);
}

void showExportDialog(Editor& editor, morvel::Component* parent) {
    if (editor.sequence.duration() == 0) {
        showMessage(parent, tr("Export Media"), tr("The sequence is empty: add clips to the timeline first."));
        return;
    }
    launch(std::make_unique<ExportPanel>(editor), tr("Export Media"), parent);
}

}  // namespace ardel
