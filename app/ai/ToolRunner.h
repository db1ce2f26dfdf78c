#pragma once
// The narrow face of the tool bridge that the conversation loops drive: the tool list, and one
// call that runs a tool and reports its ToolCall and ToolResult events itself.
#include <vector>

#include "app/ai/AiEvent.h"
#include "framework/core/Var.h"

namespace ardel {

struct ToolImage {
    morvel::String mimeType;
    morvel::String data;  // Base64, as the tool gave it
};

struct ToolOutput {
    morvel::String text;  // the text parts joined with line feeds, or the error text
    bool isError = false;
    std::vector<ToolImage> images;
};

class ToolRunner {
public:
    virtual ~ToolRunner() = default;
    // The "tools" array of a tools/list answer: objects with "name", "description",
    // "inputSchema".
    virtual const morvel::Var& tools() const = 0;
    // Runs the tool (waiting for it), emitting its ToolCall and ToolResult events.
    virtual ToolOutput runTool(const morvel::String& name, const morvel::Var& arguments, const AiEmit& emit) = 0;
};

}  // namespace ardel
