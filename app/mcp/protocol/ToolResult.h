#pragma once
// What a tool handler returns: content items (texts and images) in the order they were added,
// optional structured content, and whether the call failed. A failed call is still a result:
// the client sees it as a "tools/call" reply with "isError" true, not as a protocol error.
#include <cstdint>
#include <span>
#include <utility>

#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel::mcp {

struct ToolResult {
    morvel::Var content = morvel::Var::array();
    morvel::Var structuredContent{};  // null unless set
    bool isError = false;

    // One text item.
    static ToolResult text(morvel::String s);
    // One text item, marked as a failure.
    static ToolResult error(morvel::String s);
    // One text item with the compact JSON text of the value; an object is also the structured
    // content (the same object, shared, not copied).
    static ToolResult json(const morvel::Var& value);
    // The same, with the value's compact JSON text already written (JSONStream).
    static ToolResult json(const morvel::Var& value, morvel::String compactText);

    // Appends {"type":"text","text":s}.
    ToolResult& addText(morvel::String s) &;
    ToolResult&& addText(morvel::String s) && { return std::move(addText(std::move(s))); }
    // Appends {"type":"image","data":<padded standard Base64 of the bytes>,"mimeType":mimeType}.
    ToolResult& addImage(std::span<const std::uint8_t> bytes, morvel::String mimeType) &;
    ToolResult&& addImage(std::span<const std::uint8_t> bytes, morvel::String mimeType) && {
        return std::move(addImage(bytes, std::move(mimeType)));
    }
};

}  // namespace ardel::mcp
