// The tools that change the project as a whole: media in and out, saving and opening, new
// sequences and their settings, tracks. Each reads and checks all its arguments before the
// Editor command it hands the work to, so a refused call changes nothing.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/FileTargets.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

// Exactly, so "cut.ARDEL" becomes "cut.ARDEL.ardel".
constexpr std::string_view kProjectExtension = ".ardel";

ToolResult importMedia(Editor& editor, const Var& args) {
    std::set<std::int32_t> before;
    for (const MediaInfo& media : editor.mediaPool.all())
        before.insert(media.id);
    std::vector<String> paths;
    if (const Var::Array* elements = args["paths"].getArray())
        for (const Var& element : *elements)
            paths.push_back(str(element));
    const std::vector<String> failures = editor.importFiles(paths);

    Var imported = Var::array();
    for (const MediaInfo& media : editor.mediaPool.all())
        if (!before.contains(media.id))
            imported.append(mediaVar(media));
    Var errors = Var::array();
    for (const String& failure : failures)
        errors.append(failure);
    const bool failed = imported.size() == 0 && errors.size() > 0;
    ToolResult result =
        ToolResult::json(Var::object({{"imported", std::move(imported)}, {"errors", std::move(errors)}}));
    result.isError = failed;
    return result;
}

ToolResult removeMedia(Editor& editor, const Var& args) {
    const std::int32_t id = argInt(args, "media_id", 0);
    if (!editor.mediaPool.info(id))
        throw ToolError(fmt::format("No media with id {}", id));
    editor.removeMedia(id);
    return ToolResult::text(fmt::format("Removed media {}", id));
}

ToolResult saveProject(Editor& editor, const Var& args) {
    String target = hasArg(args, "path") ? str(args["path"]) : String(editor.projectPath.getFullPathName());
    if (target.isEmpty())
        throw ToolError("The project has no file yet: give a path");
    // Before the extension, which would turn "cuts/" into a hidden "cuts/.ardel".
    if (target.endsWith("/") || morvel::File(target).isDirectory())
        throw ToolError(fmt::format("Will not save to {}: it is a folder", target.toStringView()));
    target = withExtension(target, kProjectExtension, true);
    refuseOtherKind(target, FileKind::project);
    const bool overrideLock = argBool(args, "override_lock", false);
    if (const String error = editor.saveProject(target, overrideLock); !error.isEmpty())
        throw ToolError(overrideLock ? error : error + "; pass override_lock: true to save over it");
    return ToolResult::text("Saved " + target);
}

void refuseUnsavedChanges(const Editor& editor, const Var& args) {
    if (editor.modified && !argBool(args, "discard_unsaved", false))
        throw ToolError("The current project has unsaved changes (save it or pass discard_unsaved: true)");
}

// The project view after the open: a successful open may also answer with a notice of missing
// media, so only an open that did not happen is a failure; the notice goes to the agent beside
// the project.
template <typename Open>
ToolResult opened(Editor& editor, Open&& open, const char* failure) {
    const std::uint64_t generation = editor.projectGeneration;
    const String text = open();
    if (editor.projectGeneration == generation)
        throw ToolError(text.isEmpty() ? String(failure) : text);
    ToolResult result = ToolResult::json(projectVar(editor));
    if (!text.isEmpty())
        result.addText(text);
    return result;
}

// An autosave that get_project lists under "recoveries": restored as the project it was made
// for, with its unsaved changes, or deleted.
ToolResult openRecovery(Editor& editor, const Var& args) {
    const morvel::File file(argStr(args, "path", {}));
    const auto found = std::find_if(editor.offeredRecoveries.begin(), editor.offeredRecoveries.end(),
                                    [&](const Editor::Recovery& offered) { return offered.file == file; });
    if (found == editor.offeredRecoveries.end())
        throw ToolError("No recovery at " + file.getFullPathName() + " (get_project lists them)");
    const Editor::Recovery recovery = *found;  // both calls take the entry out
    if (argStr(args, "recovery", {}) == "discard") {
        editor.discardRecovery(recovery);
        ToolResult result = ToolResult::json(projectVar(editor));
        result.addText("Deleted the autosave " + file.getFullPathName());
        return result;
    }
    refuseUnsavedChanges(editor, args);
    return opened(
        editor, [&] { return editor.recover(recovery); }, "Could not open the autosave");
}

ToolResult openProject(Editor& editor, const Var& args) {
    if (hasArg(args, "recovery"))
        return openRecovery(editor, args);
    refuseUnsavedChanges(editor, args);
    const String path = argStr(args, "path", {});
    if (const auto holder = editor.projectHeldElsewhere(path); holder && !argBool(args, "override_lock", false))
        throw ToolError(heldElsewhereText(morvel::File(path), *holder) +
                        "; pass override_lock: true to open it anyway");
    return opened(
        editor, [&] { return editor.openProject(path); }, "Could not open the project");
}

ToolResult newProject(Editor& editor, const Var& args) {
    refuseUnsavedChanges(editor, args);
    editor.newProject();
    return ToolResult::json(projectVar(editor));
}

struct SequenceFormat {
    int width = 0;
    int height = 0;
    double fps = 0.0;
};

// The size and rate the arguments ask for, the sequence's own where absent. Every renderer
// allocates by the size and every frame number is scaled by the rate, so values outside the
// schema's ranges are refused before anything changes.
SequenceFormat sequenceFormat(const Var& args, const Sequence& current) {
    SequenceFormat format{argInt(args, "width", current.width), argInt(args, "height", current.height),
                          argNum(args, "fps", current.fps)};
    for (const auto& [name, side] : {std::pair{"width", format.width}, std::pair{"height", format.height}})
        if (hasArg(args, name) && (side < kMinFrameSide || side > morvel::kMaxMovieSide))
            throw ToolError(fmt::format("{} must be {} to {} pixels (got {})", name, kMinFrameSide,
                                        morvel::kMaxMovieSide, str(args[name]).toStringView()));
    if (hasArg(args, "fps") && !(format.fps > 0.0 && format.fps <= kMaxSequenceFps))
        throw ToolError(fmt::format("fps must be above 0 and at most {} (got {})", kMaxSequenceFps,
                                    str(args["fps"]).toStringView()));
    return format;
}

ToolResult newSequence(Editor& editor, const Var& args) {
    // The new sequence takes the active one's format, so that is what an absent value keeps.
    const SequenceFormat format = sequenceFormat(args, editor.sequence);
    // The sequence and its settings are one step, named as the new sequence.
    const std::uint64_t mark = editor.historyMark();
    const std::int32_t id = editor.newSequence();
    if (hasArg(args, "name") || hasArg(args, "width") || hasArg(args, "height") || hasArg(args, "fps"))
        editor.setSequenceSettings(argStr(args, "name", editor.sequence.name), format.width, format.height, format.fps);
    editor.joinStepsSince(mark, Editor::JoinedName::first);
    return ToolResult::json(Var::object({{"sequence_id", id}, {"name", editor.sequence.name}}));
}

ToolResult openSequence(Editor& editor, const Var& args) {
    const std::int32_t id = argInt(args, "sequence_id", 0);
    if (editor.findSequence(id) == nullptr)
        throw ToolError(fmt::format("No sequence with id {}", id));
    editor.openSequence(id);
    return ToolResult::text("Active sequence: " + editor.sequence.name);
}

ToolResult setSequenceSettings(Editor& editor, const Var& args) {
    const String name = argStr(args, "name", editor.sequence.name);
    const SequenceFormat format = sequenceFormat(args, editor.sequence);
    if (!editor.setSequenceSettings(name, format.width, format.height, format.fps))
        throw ToolError(
            fmt::format("At {} fps the sequence would run past the latest frame a project holds", format.fps));
    return ToolResult::json(projectVar(editor)["active_sequence"]);
}

ToolResult addTrack(Editor& editor, const Var& args) {
    const TrackType type = argStr(args, "type", {}) == "audio" ? TrackType::audio : TrackType::video;
    editor.addTrack(type);
    const TrackRef added{type, std::int32_t(editor.sequence.tracks(type).size()) - 1};
    return ToolResult::text("Added " + trackName(added));
}

ToolResult setTrack(Editor& editor, const Var& args) {
    const TrackRef ref = parseTrack(argStr(args, "track", {}).toStringView());
    if (editor.sequence.track(ref) == nullptr)
        throw ToolError("No track " + trackName(ref));
    editor.edit("Track Settings", [&](Sequence& s) {
        Track* track = s.track(ref);
        if (track == nullptr)
            return;
        if (hasArg(args, "name"))
            track->name = str(args["name"]);
        for (const auto& [key, flag] :
             {std::pair{"muted", &Track::muted}, std::pair{"solo", &Track::solo}, std::pair{"locked", &Track::locked}})
            if (hasArg(args, key))
                track->*flag = argBool(args, key, false);
        if (hasArg(args, "volume_db"))
            track->volume = std::clamp(argNum(args, "volume_db", 0.0), kMinTrackVolumeDb, kMaxTrackVolumeDb);
        if (hasArg(args, "pan"))
            track->pan = std::clamp(argNum(args, "pan", 0.0), -kMaxTrackPan, kMaxTrackPan);
    });
    return ToolResult::text("Updated " + trackName(ref));
}

constexpr NamedTool kTools[] = {
    {"import_media", importMedia},   {"remove_media", removeMedia},
    {"save_project", saveProject},   {"open_project", openProject},
    {"new_project", newProject},     {"new_sequence", newSequence},
    {"open_sequence", openSequence}, {"set_sequence_settings", setSequenceSettings},
    {"add_track", addTrack},         {"set_track", setTrack},
};

}  // namespace

ToolHandler projectToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kTools, name, editor);
}

}  // namespace ardel::mcp
