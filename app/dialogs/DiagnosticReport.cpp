/*
 * Gathers text about the machine, the project and its media, and packs it into a zip with the logs
 * and crash files. environmentSummary() supplies part of diagnosticText(), whose result becomes
 * report.txt, the first entry. The entries are collected in the ZipBuilder before the target is
 * written, and files that can't be read are skipped along the way.
 */
#include "app/dialogs/DiagnosticReport.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/dialogs/internal/SequenceCounts.h"
#include "app/editor/Editor.h"
#include "framework/compression/ZipBuilder.h"
#include "framework/gui/Desktop.h"

namespace ardel {
namespace {

constexpr int kLevel = 9;

// Video leaves the switch by break and shares the final return, which also gives a result for a
// value outside the enumeration.
std::string_view kindName(MediaKind kind) {
    switch (kind) {
        case MediaKind::audio:
            return "audio";
        case MediaKind::image:
            return "image";
        case MediaKind::video:
            break;
    }
    return "video";
}

// The file's bytes as they are now, under its own time; nothing when it is not a readable
// regular file. Read here rather than when the archive is written, so that a file removed in
// between (a crash note) leaves the archive whole, and the live log is copied at one moment.
void addFile(morvel::ZipBuilder& zip, const morvel::File& file, std::string_view name) {
    // An empty path is what a missing log gives, so it is skipped here and callers needn't test
    // for it.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    const morvel::Time time = file.getLastModificationTime();
    auto bytes = file.loadFileAsData();
    if (!bytes)
        return;
    zip.addEntry(std::move(*bytes), kLevel, name, time);
}

// The log folder's crash notes and the newest dumps, newest first.
std::vector<morvel::File> crashFiles(const morvel::File& folder) {
    // The time is read once per file and kept beside it, so the sort compares fixed values even if
    // a file is being written meanwhile.
    std::vector<std::pair<morvel::File, morvel::Time>> kept;
    for (const morvel::File& file : folder.findChildFiles(morvel::File::files, false)) {
        const morvel::String name = file.getFileName();
        if (file.getFileExtension() == ".dmp" || name == "stderr.txt" || name == "crash.txt")
            kept.emplace_back(file, file.getLastModificationTime());
    }
    // Files with equal times keep the order of the folder listing.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<morvel::File> files;
    int dumps = 0;
    for (const auto& [file, time] : kept) {
        // The counter rises for dumps alone, because the extension is tested first. With a limit
        // of 3, the fourth-newest dump is skipped, but the loop goes on, since an older stderr.txt
        // or crash.txt may still follow.
        if (file.getFileExtension() == ".dmp" && ++dumps > kMaxReportDumps)
            continue;
        files.push_back(file);
    }
    return files;
}

}  // namespace

namespace detail {
// The hook is one shared static, empty until something is assigned through the returned reference.
// That is why the report tests it before calling it.
std::function<void()>& afterReportListing() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace detail

morvel::String environmentSummary(const Editor& editor) {
    std::string text;
    int number = 1;
    for (const auto& display : morvel::Desktop::getInstance().getDisplays().displays)
        text += fmt::format("Display {}: {}x{} points, scale {:.2f}{}\n", number++, display.totalArea.getWidth(),
                            display.totalArea.getHeight(), display.scale, display.isMain ? " (main)" : "");
    text += fmt::format("Audio: {}{}\n", editor.engine.deviceDescription().toStdString(),
                        editor.engine.isDeviceOpen() ? "" : " (NO DEVICE: playback runs on the wall clock, no sound)");
    text += fmt::format("Render engine: {} (GPU available: {})\n", editor.gpuRendering ? "GPU" : "CPU",
                        Editor::gpuAvailable() ? "yes" : "no");
    return morvel::String(text);
}

morvel::String diagnosticText(const Editor& editor) {
    std::string text = "Ardel diagnostic report\n=======================\n\n";
    text += log::systemSummary().toStdString();
    text += environmentSummary(editor).toStdString();
    const morvel::String path = editor.projectPath.getFullPathName();
    // The project, media and log lines give file names without their folders. An empty path means
    // the project has not been saved yet.
    text +=
        fmt::format("\nProject: {}\n", path.isEmpty() ? "(unsaved)" : editor.projectPath.getFileName().toStdString());
    const Sequence& s = editor.sequence;
    text += fmt::format(
        "Sequence '{}': {}x{} {:.3f} fps, {} video / {} audio tracks, duration {} frames, playhead {}\n",
        s.name.toStdString(), s.width, s.height, s.fps, s.video.size(), s.audio.size(), s.duration(), editor.playhead);
    text += fmt::format("Clips: {}\n\nMedia:\n", detail::clipCount(s));
    // Listing takes the pool's lock, which is why the call is not const.
    auto items = const_cast<MediaPool&>(editor.mediaPool).all();
    // Sorting by id makes the listing independent of the order in which the pool returns its
    // items.
    std::sort(items.begin(), items.end(), [](const MediaInfo& a, const MediaInfo& b) { return a.id < b.id; });
    for (const MediaInfo& m : items)
        text += fmt::format("  #{} {} '{}': {} {}x{} {:.3f} fps {:.2f} s, audio {}{}\n", m.id, kindName(m.kind),
                            morvel::File(m.path).getFileName().toStdString(), m.codec.toStdString(), m.width, m.height,
                            m.fps, m.duration, m.hasAudio, m.offline ? ", OFFLINE" : "");
    text += fmt::format("\nLog: {}\n", log::filePath().getFileName().toStdString());
    return morvel::String(text);
}

// The log line is written before the log file is read, so that the copy in the archive can include
// it. The result of a failed write is chosen by looking at the target folder afterwards.
morvel::String writeDiagnosticReport(const Editor& editor, const morvel::File& target) {
    log::write("Diagnostic report saved");
    morvel::ZipBuilder zip;
    zip.addEntry(diagnosticText(editor).toStdString(), kLevel, "report.txt", morvel::Time::getCurrentTime());
    const morvel::File logFile = log::filePath();
    addFile(zip, logFile, "Ardel.log");
    addFile(zip, log::previousFilePath(), "Ardel-previous.log");
    // Without a log there is no log folder: an empty path's parent would be the working folder.
    if (!logFile.getFullPathName().isEmpty()) {
        const auto files = crashFiles(logFile.getParentDirectory());
        if (detail::afterReportListing())
            detail::afterReportListing()();
        for (const morvel::File& file : files)
            addFile(zip, file, file.getFileName().toStdString());
    }
    if (zip.writeToFile(target))
        return {};
    // A missing or write-protected folder gets the message about the file. A failure in a folder
    // that looks writable gets the one about the report.
    const morvel::File folder = target.getParentDirectory();
    if (!folder.isDirectory() || !folder.hasWriteAccess())
        return trf("Could not write the file: {}", target.getFullPathName().toStdString());
    return trf("Could not write the report: {}", target.getFullPathName().toStdString());
}

}  // namespace ardel
