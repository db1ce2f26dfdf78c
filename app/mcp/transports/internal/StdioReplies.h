#pragma once
// The lines the stdio transports write on their own, without the server.
#include <string>
#include <string_view>

#include "framework/core/Var.h"

namespace ardel::mcp::detail {

// The -32603 answer, id null, when memory ran out before a reply could be made; it needs no
// memory itself.
inline constexpr std::string_view kOutOfMemoryLine =
    "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32603,\"message\":\"Internal error: out of memory\"}}\n";

// The server's -32700 "Parse error" line, for a line over the length limit.
std::string parseErrorLine();
// The -32603 "Ardel is busy" answer to a line whose wait for the message thread timed out:
// one per request, with its id (an array for a batch), id null for text that is not JSON, and
// nothing for notifications. Each answer ends with "\n"; empty when none is due.
std::string busyLines(std::string_view line);
// The -32603 answer with the text for each request of a parsed message, with its id (an array
// for a batch); empty for notifications only. Ends with "\n" when not empty.
std::string errorLines(const morvel::Var& message, std::string_view text);

}  // namespace ardel::mcp::detail
