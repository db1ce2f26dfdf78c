#pragma once
// Where registration finds a catalogue tool's handler: each group of tools answers for the
// names it implements and gives an empty handler for every other name.
#include <functional>
#include <span>
#include <string_view>

#include "app/mcp/ToolResult.h"
#include "framework/core/Var.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

using ToolHandler = std::function<ToolResult(const morvel::Var& arguments)>;

// get_project, list_media, get_timeline, get_clip, list_effects, render_frame.
ToolHandler readingToolHandler(std::string_view name, Editor& editor);

// A group's table of handlers on the Editor, by tool name.
struct EditorTool {
    std::string_view name;
    ToolResult (*run)(Editor& editor, const morvel::Var& arguments);
};
// The handler of the table's entry for the name, bound to the Editor; empty when it has none.
ToolHandler findEditorTool(std::span<const EditorTool> tools, std::string_view name, Editor& editor);

// import_media, remove_media, save_project, open_project, new_project, new_sequence,
// open_sequence, set_sequence_settings, add_track, set_track.
ToolHandler projectToolHandler(std::string_view name, Editor& editor);
// add_clip, move_clips, trim_clip, split_clip, delete_clips, close_gap, set_clip_speed,
// set_clip_properties.
ToolHandler clipToolHandler(std::string_view name, Editor& editor);

// The first group's handler for the name; empty while no group implements it.
ToolHandler toolHandler(std::string_view name, Editor& editor);

}  // namespace ardel::mcp
