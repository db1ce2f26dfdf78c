#pragma once
// Where registration finds a catalogue tool's handler: each group of tools answers for the
// names it implements and gives an empty handler for every other name.
#include <functional>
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

// --- markers, captions and generator clips; transport, selection, undo and export; sound ---
// add_color_matte, add_adjustment_layer.
ToolHandler generatorToolHandler(std::string_view name, Editor& editor);
// add_marker, update_marker, delete_marker.
ToolHandler markerToolHandler(std::string_view name, Editor& editor);
// add_caption, update_caption, delete_caption, import_captions, export_captions.
ToolHandler captionToolHandler(std::string_view name, Editor& editor);
// set_playhead, playback, set_in_out, select_clips, undo, export_video, get_export_status,
// cancel_export.
ToolHandler transportToolHandler(std::string_view name, Editor& editor);
// essential_sound, generate_ducking.
ToolHandler soundToolHandler(std::string_view name, Editor& editor);
// --- end of markers, captions, generator clips, transport and sound ---

// The first group's handler for the name; empty while no group implements it.
ToolHandler toolHandler(std::string_view name, Editor& editor);

}  // namespace ardel::mcp
