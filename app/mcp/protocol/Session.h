#pragma once
// One MCP client's state. The transports keep one per client and hand it to the server with
// every message; only "initialize", "notifications/initialized" and "logging/setLevel" change
// it, and those always run on the message thread.
#include <string_view>
#include <vector>

#include "framework/core/String.h"

namespace ardel::mcp {

// The protocol version chosen when a client asks for none, or for one not supported.
inline constexpr std::string_view kLatestProtocolVersion = "2025-11-25";

// The protocol versions this server speaks, newest first.
const std::vector<morvel::String>& supportedProtocolVersions();

struct Session {
    morvel::String id{};  // the HTTP session id; empty for sessions without one
    morvel::String protocolVersion{kLatestProtocolVersion};
    morvel::String clientName{};
    bool initialized = false;
    morvel::String logLevel{"info"};
};

}  // namespace ardel::mcp
