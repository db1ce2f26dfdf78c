/*
 * Holds the list of protocol versions, built once on first use and shared by reference for every
 * later caller.
 */
#include "app/mcp/protocol/Session.h"

namespace ardel::mcp {

const std::vector<morvel::String>& supportedProtocolVersions() {
    static const std::vector<morvel::String> versions{morvel::String(kLatestProtocolVersion), "2025-06-18",
                                                      "2025-03-26", "2024-11-05"};
    return versions;
}

}  // namespace ardel::mcp
