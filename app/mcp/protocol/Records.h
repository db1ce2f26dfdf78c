#pragma once
// The records an MCP server is built from: tools, fixed resources, resource templates and
// prompts. They are plain values, moved into the server at registration and never changed
// afterwards; the callables run whenever a client reaches them.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/mcp/protocol/ToolResult.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel::mcp {

// Names to texts: the variables of a matched URI template, or the arguments of a prompt.
using TextMap = std::map<morvel::String, morvel::String, std::less<>>;

struct Tool {
    morvel::String name{};  // lookups take the first tool of a name
    morvel::String title{};
    morvel::String description{};
    // A JSON Schema object; only its "required" list is enforced, before the handler runs.
    morvel::Var inputSchema{};
    morvel::Var outputSchema{};  // null when the tool declares none
    bool readOnly = false;
    bool destructive = false;
    bool idempotent = false;
    // Calls may be served on the caller's thread instead of the message thread.
    bool background = false;
    // Takes the arguments object; may throw ToolError for a failure the caller is to see.
    std::function<ToolResult(const morvel::Var& arguments)> handler{};
};

// What a resource read gives: a text, or bytes that travel as Base64.
struct ResourceContents {
    morvel::String mimeType{};
    morvel::String text{};
    std::vector<std::uint8_t> blob{};
    bool isBlob = false;
};

struct Resource {
    morvel::String uri{};
    morvel::String name{};
    morvel::String title{};        // may be empty
    morvel::String description{};  // may be empty
    morvel::String mimeType{};
    std::function<ResourceContents()> read{};
};

// A family of resources such as "ardel://clip/{id}"; the reader gets the matched variables.
struct ResourceTemplate {
    morvel::String uriTemplate{};
    morvel::String name{};
    morvel::String title{};
    morvel::String description{};
    morvel::String mimeType{};
    std::function<ResourceContents(const TextMap& variables)> read{};
};

struct PromptArgument {
    morvel::String name{};
    morvel::String description{};
    bool required = false;
};

struct Prompt {
    morvel::String name{};
    morvel::String title{};
    morvel::String description{};
    std::vector<PromptArgument> arguments{};
    // The text of the user message, from the given arguments.
    std::function<morvel::String(const TextMap& arguments)> build{};
};

}  // namespace ardel::mcp
