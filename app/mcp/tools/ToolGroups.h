#pragma once
// Tool groups built in libraries above the tool layer join registration here: the generation
// tools live with the generation services in app/ai, which itself stands on the MCP server.
// Such a group finds here the argument readers and the media view it shares with the tool
// layer's own groups (the same functions, declared for outside callers).
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/mcp/protocol/Errors.h"
#include "app/mcp/protocol/ToolResult.h"
#include "app/model/values/MediaInfo.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

using ToolHandler = std::function<ToolResult(const morvel::Var& arguments)>;
// The group's handler for the name; empty for every name it does not implement.
using ToolGroup = ToolHandler (*)(std::string_view name, Editor& editor);

// Adds the group to what registerArdelTools asks, after the tool layer's own groups; adding it
// again changes nothing. Callable from any thread, before the servers are made.
void addToolGroup(ToolGroup group);

// Absent (missing or null) arguments take the default; see tools/internal/ToolArguments.h.
bool argBool(const morvel::Var& args, std::string_view name, bool fallback);
int argInt(const morvel::Var& args, std::string_view name, int fallback);
morvel::String argStr(const morvel::Var& args, std::string_view name, const morvel::String& fallback);
// Throws ToolError "Invalid frame / timecode: <text>".
std::int64_t argFrame(const morvel::Var& args, std::string_view name, double fps, std::int64_t fallback);
morvel::Var mediaVar(const MediaInfo& media);

}  // namespace ardel::mcp
