#pragma once
// What a user sends to the makers when something goes wrong: a few lines on the machine's
// displays, audio device and render engine; a plain-text report of the machine, the project and
// its media; and a zip archive of that report with the logs, the crash notes and the newest
// crash dumps beside the log. All in English; only the archive's two error texts are
// translated. Message thread; the Editor is read, never changed.
#include <functional>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

class Editor;

// At most this many ".dmp" files of the log folder go into the archive, the newest first.
inline constexpr int kMaxReportDumps = 3;

// One line per display, then the audio device, then the render engine.
morvel::String environmentSummary(const Editor& editor);
// The system summary, the environment, the project, the active sequence and every media item.
morvel::String diagnosticText(const Editor& editor);
// Writes the archive to the target, replacing an earlier file only once the new one is whole;
// empty on success, else a translated error naming the target. Files that vanish or cannot be
// read are left out.
morvel::String writeDiagnosticReport(const Editor& editor, const morvel::File& target);

namespace detail {
// Runs after the log folder was listed and before its files are read (tests only).
std::function<void()>& afterReportListing();
}  // namespace detail

}  // namespace ardel
