#pragma once
// The MCP generation tools: list_voices, generate_speech, generate_image and generate_video.
// They run in the background (on the calling connection or worker thread), reach the Editor
// only on the message thread, and save their results beside the project and import them.
#include <string_view>

#include "app/mcp/tools/ToolGroups.h"

namespace ardel::gen {

// Adds the four tools to registerArdelTools (once; later calls change nothing). The program
// calls it before it makes its MCP servers.
void installGenerationTools();

// The group's handler for one of the four names; empty for any other name.
mcp::ToolHandler generationToolHandler(std::string_view name, Editor& editor);

}  // namespace ardel::gen
