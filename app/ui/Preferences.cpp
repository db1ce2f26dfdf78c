/*
 * Moves the settings between a JSON file, a plain record and the Editor's live fields. Loading
 * parses the file under a size limit and passes each number through a clamp, with the record's own
 * defaults standing in for absent keys. Saving builds a new object from the record and replaces
 * the file, after the same reader has decided whether the bytes already there need a copy. The
 * language takes no part in the exchange with the Editor, so building a record from the Editor
 * also reads the file.
 */
#include "app/ui/Preferences.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/base/AppFolders.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "framework/core/JSON.h"

namespace ardel {

namespace {

double limited(const morvel::Var& value, double lo, double hi) {
    // NaN (which no JSON text holds, but a string "nan" converts to) takes the lower bound.
    const double v = value.toDouble();
    // Both comparisons are false for NaN, so it falls through to lo; std::clamp would hand the NaN
    // back. With bounds 0 and 120, 500 gives 120 and -3 gives 0.
    return v > hi ? hi : (v >= lo ? v : lo);
}

// Clamped in 64 bits first: narrowing first would turn 4294967376 into 80.
std::int32_t limited(const morvel::Var& value, std::int64_t lo, std::int64_t hi) {
    // The cast loses nothing as long as both bounds fit 32 bits, as those in load do: a port of
    // 4294967376 becomes 65535.
    return std::int32_t(std::clamp(value.toInt64(), lo, hi));
}

// The file's root object, or nothing when it is too large or does not read as one.
std::optional<morvel::Var> readRoot(const morvel::File& path) {
    // Checked before any bytes are read; a file of exactly 1048576 bytes still passes.
    if (path.getSize() > std::int64_t(Preferences::kMaxFileBytes))
        return std::nullopt;
    const std::optional<morvel::String> text = path.loadFileAsString(Preferences::kMaxFileBytes);
    if (!text)
        return std::nullopt;
    morvel::Result<morvel::Var> parsed = morvel::JSON::parse(text->toStringView());
    // A bare array, number or string can be valid JSON but has no named members, so it counts as
    // unreadable too.
    if (parsed.failed() || !parsed.getValue().isObject())
        return std::nullopt;
    return std::move(parsed.getValue());
}

// A file that does not read is the user's (a hand edit gone wrong): its bytes go beside it as
// "<name>.bak" before anything replaces them. False when they could not be kept.
bool keepDamaged(const morvel::File& path) {
    // Nothing to keep: there is no file yet, or its root object reads. Values out of range are not
    // damage, while a file over the size limit is, because readRoot refuses it.
    if (!path.existsAsFile() || readRoot(path))
        return true;
    const morvel::File backup = path.getSiblingFile(path.getFileName().toStdString() + ".bak");
    if (!path.copyFileTo(backup)) {
        log::info("Preferences: {} does not read and could not be kept as {}; the preferences are not written",
                  path.getFullPathName().toStdString(), backup.getFullPathName().toStdString());
        return false;
    }
    log::info("Preferences: {} does not read; it is kept as {}", path.getFullPathName().toStdString(),
              backup.getFullPathName().toStdString());
    return true;
}

}  // namespace

morvel::File Preferences::file() {
    if (const char* path = std::getenv("ARDEL_PREFS_FILE"); path != nullptr && *path != '\0')
        return morvel::File(path);
    return appDataDir().getChildFile("Preferences.json");
}

// Starts from a default record and overwrites it field by field, so one odd value does not cost
// the others. Unknown keys are ignored, and the next save drops them because it writes only its
// own.
Preferences Preferences::load(const morvel::File& path) {
    Preferences p;
    const std::optional<morvel::Var> read = readRoot(path);
    if (!read)
        return p;
    const morvel::Var& root = *read;
    // The fallback is the field's current value, still the default at this point, so the defaults
    // are stated once, in the struct. A key that is present skips the fallback whatever its type
    // and goes through the conversion instead.
    const auto member = [&root](std::string_view key, morvel::Var fallback) {
        return root.hasProperty(key) ? root[key] : fallback;
    };
    p.autosaveMinutes = limited(member("autosaveMinutes", p.autosaveMinutes), 0.0, 120.0);
    p.stillSeconds = limited(member("stillSeconds", p.stillSeconds), 0.1, 3600.0);
    p.transitionSeconds = limited(member("transitionSeconds", p.transitionSeconds), 0.04, 60.0);
    p.gpu = member("gpu", p.gpu).toBool();
    p.scrubAudio = member("scrubAudio", p.scrubAudio).toBool();
    p.snapping = member("snapping", p.snapping).toBool();
    p.linkedSelection = member("linkedSelection", p.linkedSelection).toBool();
    p.overlapTransitions = member("overlapTransitions", p.overlapTransitions).toBool();
    p.showDroppedFrames = member("showDroppedFrames", p.showDroppedFrames).toBool();
    // The 64-bit bounds pick the integer overload; plain ints would convert equally well to double
    // and leave the call ambiguous.
    p.undoLevels = limited(member("undoLevels", p.undoLevels), std::int64_t(10), std::int64_t(10000));
    p.aiTextSize = limited(member("aiTextSize", p.aiTextSize), 11.0, 30.0);
    p.projectView = limited(member("projectView", p.projectView), std::int64_t(0), std::int64_t(3));
    p.mcpServer = member("mcpServer", p.mcpServer).toBool();
    p.mcpPort = limited(member("mcpPort", p.mcpPort), std::int64_t(0), std::int64_t(65535));
    // A list of accepted codes instead of a clamp: any other text, "auto" included, leaves the
    // default "auto" standing.
    if (const morvel::String language = root["language"].toString(); language == "en" || language == "tr")
        p.language = language;
    return p;
}

bool Preferences::save(const morvel::File& path) const {
    // One slot for each property appended below. The keys must match those load asks for, so a new
    // setting needs a line in both, and one in applyTo and from if the Editor holds it.
    morvel::Var object = morvel::Var::objectWithCapacity(15);
    object.appendProperty("autosaveMinutes", autosaveMinutes);
    object.appendProperty("stillSeconds", stillSeconds);
    object.appendProperty("transitionSeconds", transitionSeconds);
    object.appendProperty("gpu", gpu);
    object.appendProperty("scrubAudio", scrubAudio);
    object.appendProperty("snapping", snapping);
    object.appendProperty("linkedSelection", linkedSelection);
    object.appendProperty("overlapTransitions", overlapTransitions);
    object.appendProperty("showDroppedFrames", showDroppedFrames);
    object.appendProperty("undoLevels", undoLevels);
    object.appendProperty("aiTextSize", aiTextSize);
    object.appendProperty("projectView", projectView);
    object.appendProperty("mcpServer", mcpServer);
    object.appendProperty("mcpPort", mcpPort);
    object.appendProperty("language", language);
    // The first save may find no folder. The result is not looked at, since without the folder the
    // replacement below fails and save returns false.
    path.getParentDirectory().createDirectory();
    if (!keepDamaged(path))
        return false;
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    options.indent = 2;
    return path.replaceWithText(morvel::JSON::toString(object, options).toStringView()).wasOk();
}

void Preferences::applyTo(Editor& editor) const {
    // The record counts minutes and the Editor seconds: 2.0 becomes 120, and from divides by 60
    // again.
    editor.autosaveSeconds = autosaveMinutes * 60.0;
    editor.stillSeconds = stillSeconds;
    editor.transitionSeconds = transitionSeconds;
    // The first test catches a changed choice, the second a running state that no longer follows
    // from the choice and what is available, such as preferred and available but not rendering.
    // When both agree, the switch is left alone.
    if (gpu != editor.gpuPreferred || editor.gpuRendering != (editor.gpuPreferred && Editor::gpuAvailable()))
        editor.setGpuRendering(gpu);
    editor.scrubAudio = scrubAudio;
    editor.snapping = snapping;
    editor.linkedSelection = linkedSelection;
    editor.overlapTransitions = overlapTransitions;
    editor.showDroppedFrames = showDroppedFrames;
    editor.undoLevels = undoLevels;
    editor.aiTextSize = aiTextSize;
    editor.projectView = projectView;
    // Compared before the two fields are overwritten, as afterwards they would always be equal.
    // The callback comes last, so it finds the new values already in the Editor.
    const bool changed = mcpServer != editor.mcpServer || mcpPort != editor.mcpPort;
    editor.mcpServer = mcpServer;
    editor.mcpPort = mcpPort;
    if (changed && editor.onMcpSettingsChanged)
        editor.onMcpSettingsChanged();
}

Preferences Preferences::from(const Editor& editor) {
    Preferences p;
    p.autosaveMinutes = editor.autosaveSeconds / 60.0;
    p.stillSeconds = editor.stillSeconds;
    p.transitionSeconds = editor.transitionSeconds;
    p.gpu = editor.gpuPreferred;
    p.scrubAudio = editor.scrubAudio;
    p.snapping = editor.snapping;
    p.linkedSelection = editor.linkedSelection;
    p.overlapTransitions = editor.overlapTransitions;
    p.showDroppedFrames = editor.showDroppedFrames;
    p.undoLevels = editor.undoLevels;
    p.aiTextSize = editor.aiTextSize;
    p.projectView = editor.projectView;
    p.mcpServer = editor.mcpServer;
    p.mcpPort = editor.mcpPort;
    // Without this, a record made here and then saved would write "auto" over the user's language.
    // It reads the file that file() names, whichever path is saved to later.
    p.language = load(file()).language;
    return p;
}

}  // namespace ardel
