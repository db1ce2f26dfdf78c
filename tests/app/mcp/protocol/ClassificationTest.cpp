// What the transports ask before handing a message over: is it a handshake, does it expect a
// reply, may it run away from the message thread.
#include <gtest/gtest.h>

#include "framework/core/JSON.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"

namespace ardel::mcp::test {
namespace {

TEST(Classification, SingleMessagesAndBatches) {
    // The three answers are independent. A tools/call without an id expects no reply and yet may
    // run in the background.
    struct Case {
        const char* message;
        bool isInitialize;
        bool hasRequests;
        bool isBackgroundCall;
    };
    // A handshake needs an "id" member, though null will do; expecting a reply takes a method and
    // an id that is not null, and 0 counts as an id. The first two questions look inside batches,
    // so one matching message is enough. The background question is asked of a single tools/call,
    // so a batch is never a background call, even if its one message would be.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", true, true, false},
        {R"({"jsonrpc":"2.0","id":null,"method":"initialize"})", true, false, false},
        {R"({"jsonrpc":"2.0","method":"initialize"})", false, false, false},
        {R"({"id":1,"method":"initialize"})", true, true, false},
        {R"({"jsonrpc":"2.0","id":0,"method":"ping"})", false, true, false},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", false, false, false},
        {R"({"jsonrpc":"2.0","id":1,"result":{}})", false, false, false},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"generate_speech"}})", false, true, true},
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"generate_speech"}})", false, false, true},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo"}})", false, true, false},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nope"}})", false, true, false},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"name":"generate_speech"}})", false, true, false},
        {R"([{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"generate_speech"}}])", false, true, false},
        {R"([{"jsonrpc":"2.0","method":"ping"},{"jsonrpc":"2.0","id":2,"method":"initialize"}])", true, true, false},
        {R"([{"jsonrpc":"2.0","method":"ping"},{"jsonrpc":"2.0","id":null,"method":"ping"}])", false, false, false},
        // A nested batch is answered like any other, so it counts like one.
        {R"([[{"jsonrpc":"2.0","id":2,"method":"initialize"}]])", true, true, false},
        {"[]", false, false, false},
        {"5", false, false, false},
        {R"("initialize")", false, false, false},
        {"null", false, false, false},
    };
    // Whether a call may run in the background depends on the tools registered, so that question
    // needs a server. An unknown tool such as "nope" gets false. The other two are static and look
    // at the message alone.
    const auto server = makeFixtureServer();
    for (const Case& c : cases) {
        // Each text here is valid JSON, including the bare number, string and null, so takeValue
        // has a value to take.
        const morvel::Var message = morvel::JSON::parse(c.message).takeValue();
        EXPECT_EQ(Server::isInitialize(message), c.isInitialize) << c.message;
        EXPECT_EQ(Server::hasRequests(message), c.hasRequests) << c.message;
        EXPECT_EQ(server->isBackgroundCall(message), c.isBackgroundCall) << c.message;
    }
}

}  // namespace
}  // namespace ardel::mcp::test
