#pragma once
// The two exceptions of the MCP layer, the one place where Ardel throws: a protocol failure
// (RpcError) becomes a JSON-RPC error reply, a tool failure (ToolError) a tool result marked
// as an error. The server catches both around every message and every tool call.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel::mcp {

// JSON-RPC 2.0 error codes, and the one MCP adds for resources.
inline constexpr std::int32_t kParseError = -32700;
inline constexpr std::int32_t kInvalidRequest = -32600;
inline constexpr std::int32_t kMethodNotFound = -32601;
inline constexpr std::int32_t kInvalidParams = -32602;
inline constexpr std::int32_t kInternalError = -32603;
inline constexpr std::int32_t kResourceNotFound = -32002;

// A JSON-RPC error: its code, its message (what()) and optional data, null when there is none.
class RpcError : public std::runtime_error {
public:
    RpcError(std::int32_t code, const morvel::String& message, morvel::Var data = {})
        : std::runtime_error(message.toStdString()),
          code_(code),
          data_(data.isNull() ? nullptr : std::make_shared<const morvel::Var>(std::move(data))) {}

    std::int32_t code() const noexcept { return code_; }
    const morvel::Var& data() const noexcept { return data_ ? *data_ : morvel::Var::null(); }

private:
    std::int32_t code_;
    // Shared, so that copying the exception cannot throw.
    std::shared_ptr<const morvel::Var> data_;
};

// A failure a tool reports to its caller; what() is the whole user-facing text.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const morvel::String& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace ardel::mcp
