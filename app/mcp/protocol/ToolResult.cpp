/*
 * Builds results by appending typed items to one content array. The static makers all go through
 * text(), and so through addText(), which means each of them starts with exactly one text item;
 * error() and json() then only set a flag or a field on it. The appending methods return the same
 * result, so calls can be chained.
 */
#include "app/mcp/protocol/ToolResult.h"

#include "framework/core/Base64.h"
#include "framework/core/JSON.h"

namespace ardel::mcp {

using morvel::String;
using morvel::Var;

ToolResult ToolResult::text(String s) {
    ToolResult result;
    result.addText(std::move(s));
    return result;
}

ToolResult ToolResult::error(String s) {
    ToolResult result = text(std::move(s));
    result.isError = true;
    return result;
}

ToolResult ToolResult::json(const Var& value) {
    return json(value, morvel::JSON::toString(value));
}

ToolResult ToolResult::json(const Var& value, String compactText) {
    ToolResult result = text(std::move(compactText));
    // An array, number or string travels as text only and leaves structuredContent null.
    if (value.isObject())
        result.structuredContent = value;
    return result;
}

ToolResult& ToolResult::addText(String s) & {
    Var item = Var::object();
    item.setProperty("type", "text");
    item.setProperty("text", std::move(s));
    content.append(std::move(item));
    return *this;
}

ToolResult& ToolResult::addImage(std::span<const std::uint8_t> bytes, String mimeType) & {
    Var item = Var::object();
    item.setProperty("type", "image");
    item.setProperty("data", morvel::Base64::encode(bytes.data(), bytes.size()));
    item.setProperty("mimeType", std::move(mimeType));
    content.append(std::move(item));
    return *this;
}

}  // namespace ardel::mcp
