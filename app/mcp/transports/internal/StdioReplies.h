#pragma once
// The lines the stdio transports write on their own, without the server.
#include <string>
#include <string_view>

namespace ardel::mcp::detail {

// The server's -32700 "Parse error" line, for a line over the length limit.
std::string parseErrorLine();
// The -32603 "Ardel is busy" answer to a line whose wait for the message thread timed out:
// one per request, with its id (an array for a batch), id null for text that is not JSON, and
// nothing for notifications. Each answer ends with "\n"; empty when none is due.
std::string busyLines(std::string_view line);

}  // namespace ardel::mcp::detail
