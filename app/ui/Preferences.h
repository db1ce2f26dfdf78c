#pragma once
// The application's settings record: fifteen values that live in the Editor while the program
// runs and persist in "Preferences.json". Reading never fails: what is missing or bad takes
// its default and what is out of range its nearest bound; the file is written only by save,
// which keeps a file that does not read beside it first.
#include <cstdint>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

class Editor;

struct Preferences {
    // A larger file is not read (all defaults): hand edits never come near it.
    static constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

    double autosaveMinutes = 2.0;    // 0 to 120; 0 turns autosaving off
    double stillSeconds = 5.0;       // 0.1 to 3600
    double transitionSeconds = 1.0;  // 0.04 to 60
    bool gpu = true;
    bool scrubAudio = true;
    bool snapping = true;
    bool linkedSelection = true;
    bool overlapTransitions = false;
    bool showDroppedFrames = true;
    std::int32_t undoLevels = 200;  // 10 to 10000
    double aiTextSize = 18.0;       // 11 to 30
    std::int32_t projectView = 0;   // 0 to 3
    bool mcpServer = true;
    std::int32_t mcpPort = 47800;      // 0 (any free port) to 65535
    morvel::String language = "auto";  // "auto", "en" or "tr"

    // $ARDEL_PREFS_FILE when set and not empty, else "Preferences.json" in appDataDir.
    static morvel::File file();
    static Preferences load(const morvel::File& path);
    // Replaces the file whole, so a failed write (full disk, size limit) leaves the old one;
    // true when the file holds the record. A file there that does not read is first kept
    // beside it as "<name>.bak" (and logged); when it cannot be kept, nothing is written.
    bool save(const morvel::File& path) const;

    // Pushes the record into the Editor; onMcpSettingsChanged runs only when the server
    // switch or the port changed. The language is fixed at start-up and not applied.
    void applyTo(Editor& editor) const;
    // The Editor's settings, with the language as the file holds it.
    static Preferences from(const Editor& editor);

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

}  // namespace ardel
