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

// The first group's handler for the name; empty while no group implements it.
ToolHandler toolHandler(std::string_view name, Editor& editor);

}  // namespace ardel::mcp
