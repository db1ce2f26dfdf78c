#pragma once
// Shared by the MCP server tests: a server whose records reach every path of the protocol, and
// tables of messages with the exact reply each must get, judged by Python's json module.
#include <memory>
#include <string>
#include <vector>

#include "app/mcp/protocol/Server.h"

namespace ardel::mcp::test {

// One message in and the reply it must get, written as a JSON value (any spacing); empty when
// nothing is to be sent.
struct Row {
    std::string in;
    std::string out;
};

// Python's json.dumps(json.loads(value), separators=(',', ':'), ensure_ascii=False) of each
// value, in order. Our writer agrees with it on everything these tables hold; the two spell some
// doubles differently (1e+15 and 1e-04 where Python writes 1000000000000000.0 and 0.0001),
// which the tables avoid.
std::vector<std::string> pythonCompact(const std::vector<std::string>& values);

// Runs every row through Server::handle, each with a fresh session, and expects the reply text
// byte for byte.
void expectReplies(const Server& server, const std::vector<Row>& rows);

// The server the message tests talk to; its records are listed in McpTestSupport.cpp.
std::unique_ptr<Server> makeFixtureServer();

}  // namespace ardel::mcp::test
