#pragma once
// The export form and its dock. Message thread only; the export itself runs on the Editor's
// export job, whose callbacks reach a panel only while it exists.
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/Editor.h"
#include "app/export/ExportSettings.h"
#include "app/ui/FlatButton.h"
#include "framework/gui/Component.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/containers/Viewport.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/sliders/ProgressBar.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class ExportPanel : public morvel::Component, public Editor::Listener {
public:
    static constexpr int kNarrowWidth = 470;

    explicit ExportPanel(Editor& editor, bool docked = false);
    ~ExportPanel() override;

    void refreshPresets();
    void applyPreset();
    void refreshForSequence();
    void updateRangeItems();
    void updatePath();
    std::pair<std::int64_t, std::int64_t> selectedClipsSpan() const;
    // The settings, or nothing with the reason in the status line.
    std::optional<ExportSettings> collect();
    // The path field's file; a relative path is read against the project's folder.
    morvel::File outputFile() const;
    void start();
    void queue();
    void cancel();
    void browse();
    void savePresetDialog();
    // The settings as a user preset of the name, replacing every one of that name.
    void savePreset(const morvel::String& name);
    bool exporting() const;

    void sequenceChanged() override;
    void sequencesChanged() override { sequenceChanged(); }
    void selectionChanged() override;

    void resized() override;
    void paint(morvel::Graphics& g) override;

    Editor& editor;
    const bool docked;
    morvel::String sequenceKey;
    morvel::ComboBox presetBox, formatBox, sizeBox, rangeBox, bitrateBox, captionsBox, loudnessBox;
    std::vector<ExportPreset> presets;
    FlatButton savePresetButton;
    FlatButton queueButton;
    morvel::ToggleButton audioToggle;
    morvel::ToggleButton gpuToggle;
    morvel::TextEditor pathEditor;
    FlatButton browseButton;
    FlatButton exportButton;
    FlatButton cancelButton;
    // Told of every step by the export's callbacks, so it polls nothing.
    morvel::ProgressBar progressBar{nullptr};
    morvel::String status;
    std::vector<std::pair<int, int>> sizes;
    bool regionAvailable = false;
    double gifFrameRate = 15.0;
};

class ExportDock : public morvel::Component {
public:
    explicit ExportDock(Editor& editor);

    void paint(morvel::Graphics& g) override;
    void resized() override;

    morvel::Viewport viewport;
    ExportPanel panel;
};

// Why the path may not be an export's output (it is the project file, a media or proxy file
// of the project, or an existing folder, compared after resolving links); empty when it may.
morvel::String outputRefusal(Editor& editor, const morvel::String& path);

}  // namespace ardel
