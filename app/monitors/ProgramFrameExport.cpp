// Export Frame: the frame at the playhead at the sequence's own size, rendered by a compositor
// of its own (not the monitor's, whatever its zoom, quality and overlays), into a PNG file.
#include <unistd.h>
#include <filesystem>
#include <system_error>

#include "app/base/Language.h"
#include "app/model/values/Timecode.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/ui/Dialogs.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"
#include "framework/imageformats/ImageFileFormat.h"

namespace ardel {

namespace {

// Through a sibling file renamed into place: a failed write (a full disk) leaves neither a
// partial file nor a damaged earlier one.
bool writeImage(const morvel::Image& image, const std::filesystem::path& path) {
    std::filesystem::path partial = path;
    partial.replace_filename(
        fmt::format(".{}.{}.partial{}", path.stem().string(), ::getpid(), path.extension().string()));
    std::error_code error;
    if (!morvel::ImageFileFormat::saveTo(image, morvel::File(morvel::String(partial.string())))) {
        std::filesystem::remove(partial, error);
        return false;
    }
    std::filesystem::rename(partial, path, error);
    if (error)
        std::filesystem::remove(partial, error);
    return !error;
}

}  // namespace

void ProgramMonitor::exportFrame() {
    const Sequence& s = editor.sequence;
    // The name comes from the project (or an MCP client): one file-name component of it.
    const std::string suggestion = fmt::format("{} {}.png", safeFileName(s.name.toStdString()).toStdString(),
                                               ardel::timecode(editor.playhead, s.fps).toStdString());
    const auto chosen =
        morvel::saveFileDialog(tr("Export Frame"), {{"PNG", {"png"}}}, editor.projectFolder().getPath(), suggestion);
    if (!chosen)
        return;
    AnyCompositor renderer(editor.mediaPool, editor.gpuRendering);
    renderer.setLibrary(editor.library());
    const morvel::Image frame =
        renderer.render(*editor.snapshot(), editor.playhead, s.width, s.height, Compositor::Options::kHighQuality);
    if (frame.isNull() || !writeImage(frame, *chosen))
        showMessage(this, tr("Export Frame"), trf("Could not write the file: {}", chosen->string()));
}

}  // namespace ardel
