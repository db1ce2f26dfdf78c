#pragma once
// Where registration finds a catalogue tool's handler: each group of tools answers for the
// names it implements and gives an empty handler for every other name.
#include <functional>
#include <span>
#include <string_view>

#include "app/mcp/protocol/ToolResult.h"
#include "framework/core/Var.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

using ToolHandler = std::function<ToolResult(const morvel::Var& arguments)>;

// get_project, list_media, get_timeline, get_clip, list_effects, render_frame.
ToolHandler readingToolHandler(std::string_view name, Editor& editor);

// A row of a group's table: a catalogue name and the tool's function.
struct NamedTool {
    std::string_view name;
    ToolResult (*run)(Editor& editor, const morvel::Var& arguments);
};
// The handler of the row with that name, bound to the editor; empty when no row has it.
ToolHandler handlerFrom(std::span<const NamedTool> tools, std::string_view name, Editor& editor);

// import_media, remove_media, save_project, open_project, new_project, new_sequence,
// open_sequence, set_sequence_settings, add_track, set_track.
ToolHandler projectToolHandler(std::string_view name, Editor& editor);
// add_clip, move_clips, trim_clip, split_clip, delete_clips, close_gap, set_clip_speed,
// set_clip_properties.
ToolHandler clipToolHandler(std::string_view name, Editor& editor);
// Effects, masks and transforms: add_effect, add_mask, track_mask, remove_effect,
// set_effect_param, set_transform, apply_animation_preset.
ToolHandler effectToolHandler(std::string_view name, Editor& editor);
// add_transition, set_transition, remove_transition.
ToolHandler transitionToolHandler(std::string_view name, Editor& editor);
// Titles and shapes: add_title, set_text, add_shape, set_shape.
ToolHandler titleAndShapeToolHandler(std::string_view name, Editor& editor);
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
