/*
 * Turns the form's choices into export settings and acts on them by exporting, queueing or saving
 * a preset. These three paths go through collect(), which reads the controls, checks the result
 * and, on a refusal, shows the reason in the status line and returns nothing. A started export
 * runs in the editor's job and reports back through callbacks, which hold a SafePointer because
 * the panel may be closed before they run.
 */
#include <filesystem>
#include <system_error>

#include "app/base/Language.h"
#include "app/dialogs/internal/ExportPanel.h"
#include "app/ui/Dialogs.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel {

namespace {

// Indexed by item id minus one. collect() checks the index against the literal lengths 6 and 5, so
// a longer table needs those limits raised as well as a matching item in the form.
constexpr double kBitrates[] = {0, 8e6, 16e6, 24e6, 40e6, 80e6};
constexpr double kLoudness[] = {0, -14, -16, -23, -24};

// The path with every link resolved, as far as it exists; the path itself when that fails.
std::filesystem::path resolved(const morvel::String& path) {
    std::error_code error;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path.toStdString()), error);
    return error ? std::filesystem::path(path.toStdString()).lexically_normal() : p;
}

}  // namespace

morvel::String outputRefusal(Editor& editor, const morvel::String& path) {
    const std::filesystem::path target = resolved(path);
    std::error_code error;
    if (std::filesystem::is_directory(target, error))
        return trf("The output is a folder: {}", path);
    // Both sides are resolved before the comparison, so a link or another spelling of a path is
    // still recognised: /v/a/../clip.mov matches /v/clip.mov when a is an ordinary folder. Empty
    // paths, such as that of an unsaved project, match nothing.
    const auto same = [&target](const morvel::String& other) { return !other.isEmpty() && resolved(other) == target; };
    if (same(editor.projectPath.getFullPathName()))
        return tr("The output is the project file: choose another name.");
    for (const MediaInfo& media : editor.mediaPool.all())
        if (same(media.path) || same(media.proxy))
            return trf("The output is a media file of the project: {}", media.name);
    return {};
}

morvel::File ExportPanel::outputFile() const {
    return editor.projectFolder().getChildFile(morvel::File(pathEditor.getText()).getFullPathName().toStringView());
}

// Reads the controls into settings. An empty result means the reason is already in the status
// line, so callers just return.
std::optional<ExportSettings> ExportPanel::collect() {
    const Sequence& seq = editor.sequence;
    ExportSettings s;
    s.path = outputFile().getFullPathName();
    s.format = formatBox.getSelectedId() - 1;
    s.gifFps = gifFrameRate;
    // With nothing selected the index is -1, and entry 0, the sequence's own size, is used.
    const int sizeIndex = sizeBox.getSelectedId() - 1;
    const auto size = sizes.at(sizeIndex >= 0 && sizeIndex < int(sizes.size()) ? std::size_t(sizeIndex) : 0);
    s.width = size.first;
    s.height = size.second;
    const int bitrate = bitrateBox.getSelectedId() - 1;
    s.bitrate = bitrate >= 0 && bitrate < 6 ? kBitrates[bitrate] : 0.0;
    s.audioBitrate = 256000;
    s.audio = audioToggle.getToggleState();
    s.useGpu = gpuToggle.getToggleState();
    const int captions = captionsBox.getSelectedId() - 1;
    s.captions = captions >= 0 && captions <= 2 ? captions : ExportSettings::burntIn;
    const int loudness = loudnessBox.getSelectedId() - 1;
    s.lufs = loudness >= 0 && loudness < 5 ? kLoudness[loudness] : 0.0;
    s.ceiling = -1.0;
    // Starts from the whole sequence and narrows it. For the region, an unset point leaves its end
    // alone: out 240 without an in gives 0 to 240. For selected clips, an empty span keeps the
    // whole sequence.
    s.in = 0;
    s.out = seq.duration();
    if (rangeBox.getSelectedId() == 2) {
        if (seq.in >= 0)
            s.in = seq.in;
        if (seq.out >= 0)
            s.out = seq.out;
    } else if (rangeBox.getSelectedId() == 3) {
        if (const auto [first, last] = selectedClipsSpan(); first < last) {
            s.in = first;
            s.out = last;
        }
    }
    const auto fail = [this](morvel::String text) -> std::optional<ExportSettings> {
        // No bar of an earlier export's progress beside the refusal.
        progressBar.setOwnProgress(0.0);
        status = std::move(text);
        repaint();
        return std::nullopt;
    };
    // Also catches a region whose out point is not after its in point, such as in 100 and out 80.
    if (s.in >= s.out)
        return fail(tr("Nothing to export (the sequence is empty)."));
    const morvel::File folder = morvel::File(s.path).getParentDirectory();
    if (!folder.isDirectory())
        return fail(trf("Folder does not exist: {}", folder.getFullPathName()));
    // Never over the project, one of its sources or a folder: the export replaces the file.
    if (const morvel::String refusal = outputRefusal(editor, s.path); !refusal.isEmpty())
        return fail(refusal);
    return s;
}

void ExportPanel::start() {
    if (exporting())
        return;
    const std::optional<ExportSettings> settings = collect();
    if (!settings)
        return;
    // No delete of an existing file first: the job writes a sibling and renames it over the
    // target, so a failed or cancelled export keeps the old file.
    editor.stopPlayback();
    exportButton.setEnabled(false);
    progressBar.setOwnProgress(0.0);
    status = tr("Starting...");
    const SafePointer<ExportPanel> self(this);
    // Copied for the completion callback, since settings is local to this function and the
    // callback may run after it has returned.
    const morvel::String output = settings->path;
    editor.exportJob.start(
        editor.sequence, editor.library(), *settings,
        [self](double fraction, const morvel::String& text) {
            if (self == nullptr)
                return;
            self->progressBar.setOwnProgress(fraction);
            self->status = text;
            self->repaint();
        },
        [self, output](const ExportOutcome& outcome) {
            if (self == nullptr)
                return;
            self->exportButton.setEnabled(true);
            // The layout is posted so that it runs after this callback has returned, because
            // resized() reads the job's running flag to decide whether Cancel shows. The panel may
            // close before then, so the pointer is tested again.
            morvel::MessageLoop::getInstance().callAsync([self] {
                if (self != nullptr)
                    self->resized();
            });
            if (outcome.kind != ExportOutcome::Kind::done)
                self->progressBar.setOwnProgress(0.0);  // nothing was exported, however far it went
            if (outcome.kind == ExportOutcome::Kind::cancelled) {
                self->status = trf("Error: {}", tr("cancelled"));
            } else if (outcome.kind == ExportOutcome::Kind::failed) {
                self->status = trf("Error: {}", outcome.error);
            } else {
                // Fills the bar whatever fraction was reported last.
                self->progressBar.setOwnProgress(1.0);
                self->status = trf("Completed: {}", output);
                revealInFileManager(morvel::File(output));
            }
            self->repaint();
        });
    // Brings up the Cancel button in the docked panel now that the job has been started.
    resized();
    repaint();
}

// Does not test exporting(), so settings can be queued while another export runs. The docked panel
// stays open and confirms in its status line, while the dialog closes.
void ExportPanel::queue() {
    const std::optional<ExportSettings> settings = collect();
    if (!settings)
        return;
    editor.addToQueue(*settings, {});
    if (docked) {
        status = tr("Added to the export queue.");
        repaint();
    } else {
        closeDialog(this, 1);
    }
}

// During an export this just raises the job's cancel flag; the form is reset later by the
// completion callback in start(). The dialog stays open meanwhile, and a further click once the
// job has ended closes it.
void ExportPanel::cancel() {
    if (exporting())
        editor.exportJob.cancel->store(true);
    else if (!docked)
        closeDialog(this, 0);
}

void ExportPanel::browse() {
    const morvel::File current = outputFile();
    const std::string extension = exportFormatExtension(formatBox.getSelectedId() - 1);
    const auto chosen = morvel::saveFileDialog(std::string(tr("Export")), {{extension, {extension}}},
                                               current.getParentDirectory().getFullPathName().toStdString(),
                                               current.getFileName().toStdString());
    // Without a chosen file the path field stays as it was.
    if (chosen)
        pathEditor.setText(morvel::String(chosen->string()), false);
}

void ExportPanel::savePresetDialog() {
    auto* box = new morvel::AlertWindow(tr("Save Preset"), tr("Preset name:"), morvel::AlertWindow::NoIcon, this);
    box->addTextEditor("name", tr("My Preset"));
    box->addButton(tr("Save"), 1, morvel::KeyPress(morvel::KeyPress::returnKey));
    box->addButton(tr("Cancel"), 0, morvel::KeyPress(morvel::KeyPress::escapeKey));
    const SafePointer<ExportPanel> self(this);
    const SafePointer<morvel::AlertWindow> window(box);
    box->enterModalStateAsync([self, window](int result) {
        // 1 is the Save button's result. The window is tested too, because the name is read from
        // its text field; an empty name saves nothing.
        if (result != 1 || self == nullptr || window == nullptr)
            return;
        if (const morvel::String name = window->getTextEditorContents("name"); !name.isEmpty())
            self->savePreset(name);
    });
}

// Uses collect(), so a form that can't be exported, for example because its folder is missing,
// saves no preset and shows the reason.
void ExportPanel::savePreset(const morvel::String& name) {
    const std::optional<ExportSettings> settings = collect();
    if (!settings)
        return;
    const morvel::File file = userPresetsFile();
    std::vector<ExportPreset> user = loadUserPresets(file);
    // Removing entries of the same name first makes saving replace an older preset, which then
    // moves to the end of the list.
    std::erase_if(user, [&name](const ExportPreset& p) { return p.name == name; });
    user.push_back(ExportPreset::from(*settings, name, editor.sequence.width, editor.sequence.height));
    if (!saveUserPresets(user, file)) {
        status = trf("Error: {}", trf("could not write {}", file.getFullPathName()));
        repaint();
    }
    // Rebuilds the box so that the new preset is listed, and sets the selection back to
    // "(Custom)".
    refreshPresets();
}

}  // namespace ardel
