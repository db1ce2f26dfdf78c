// What one message may cost the server: how many values it holds, how many messages a batch
// holds, how much reply text a batch gathers; and replies that stay UTF-8 whatever bytes the
// client sent.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "framework/core/JSON.h"
#include "framework/core/Unicode.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// Gives ping requests joined by commas but without brackets, so the caller decides how they are
// nested. firstId keeps ids distinct when two runs go into one message.
std::string pings(std::size_t count, std::size_t firstId = 1) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(firstId + i) +
                R"(,"method":"ping"})";
    return text;
}

// Sends one text in a fresh session and parses the reply. A reply that is not JSON is recorded as
// a failure, with its first 200 bytes, and returned as a null value for the caller's checks to
// fail on.
Var answer(const Server& server, const std::string& text) {
    Session session;
    const morvel::String reply = server.handle(text, session);
    const auto parsed = morvel::JSON::parse(reply.toStringView());
    EXPECT_TRUE(parsed) << reply.toStdString().substr(0, 200);
    return parsed ? parsed.getValue() : Var();
}

// A message refused as a whole gets one error object, not an array with an error for each entry,
// and its id is null because no single request is being answered.
void expectOneError(const Var& reply, int code, std::string_view message) {
    EXPECT_FALSE(reply.isArray());
    EXPECT_TRUE(reply["id"].isNull());
    EXPECT_EQ(reply["error"]["code"].toInt64(), code);
    EXPECT_EQ(reply["error"]["message"].toString().toStdString(), message);
}

TEST(MessageLimits, ABatchPastItsMessageCapGetsOneError) {
    const auto server = makeFixtureServer();
    // Exactly the cap is still answered in full, one reply for each ping.
    EXPECT_EQ(answer(*server, "[" + pings(Server::kMaxBatchMessages) + "]").size(), Server::kMaxBatchMessages);
    // The number is written out here, and the nested case below adds 500 and 501 to reach 1001, so
    // a change to kMaxBatchMessages means changing both.
    const std::string tooMany = "Invalid Request: a batch of more than 1000 messages";
    expectOneError(answer(*server, "[" + pings(Server::kMaxBatchMessages + 1) + "]"), -32600, tooMany);
    // Nested batches count with the one they sit in.
    expectOneError(answer(*server, "[[" + pings(500) + "],[" + pings(501, 501) + "]]"), -32600, tooMany);
    // 10,000 tools/list in one request would each carry the whole catalogue.
    std::string lists;
    for (int i = 0; i < 10'000; ++i)
        lists += (i == 0 ? "" : ",") + std::string(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    expectOneError(answer(*server, "[" + lists + "]"), -32600, tooMany);
}

TEST(MessageLimits, ATextOfTooManyValuesIsRefusedBeforeItIsUsed) {
    const auto server = makeFixtureServer();
    const std::string tooMany = "Invalid Request: more than 262144 values in one message";
    // A 1 MiB line of zeros: half a million elements, each of which would have been answered.
    std::string zeros = "[0";
    // Starts with 2 bytes and adds 2 at a time up to 1,048,576, which makes 524,288 zeros, twice
    // the cap of 262,144.
    while (zeros.size() < (std::size_t(1) << 20))
        zeros += ",0";
    expectOneError(answer(*server, zeros + "]"), -32600, tooMany);
    // A 4 MiB call whose arguments hold two million integers.
    std::string numbers;
    // These values sit deep inside the arguments of a single call, so the count must cover nested
    // values, not just the entries of a batch.
    for (int i = 0; i < 2'000'000; ++i)
        numbers += i == 0 ? "1" : ",1";
    expectOneError(answer(*server, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo",)"
                                   R"("arguments":{"text":"x","a":[)" +
                                       numbers + "]}}}"),
                   -32600, tooMany);
    // At the cap a message is still read.
    std::string atCap = "[1";
    // The array itself counts as a value. One element is there already and the loop adds
    // kMaxMessageValues − 2, so elements and array together make exactly the cap. The message then
    // gets past the value check and fails on the batch cap instead, which is how the test can tell
    // that it was read.
    for (std::size_t i = 2; i < Server::kMaxMessageValues; ++i)
        atCap += ",1";
    expectOneError(answer(*server, atCap + "]"), -32600, "Invalid Request: a batch of more than 1000 messages");
}

TEST(MessageLimits, ABatchStopsRunningRequestsOnceItsReplyIsFull) {
    Server server("t", "T", "1");
    // Counts the calls that really reach the tool, which the replies are checked against below.
    std::atomic<int> calls{0};
    constexpr std::size_t kReplyBytes = 100'000;
    server.addTool(
        {.name = "big", .inputSchema = morvel::JSON::fromString(R"({"type":"object"})"), .handler = [&](const Var&) {
             ++calls;
             return ToolResult::text(morvel::String(std::string(kReplyBytes, 'x')));
         }});
    std::string batch = "[";
    for (int i = 0; i < 1000; ++i)
        batch += (i == 0 ? "" : ",") + std::string(R"({"jsonrpc":"2.0","id":)") + std::to_string(i) +
                 R"(,"method":"tools/call","params":{"name":"big"}})";
    Session session;
    const morvel::String text = server.handle(batch + "]", session);
    // The limit may be overshot by the one reply that crosses it. The second kReplyBytes leaves
    // room for the short errors given to the requests that were not run.
    EXPECT_LT(text.sizeInBytes(), Server::kMaxBatchReplyBytes + 2 * kReplyBytes);
    const Var replies = morvel::JSON::parse(text.toStringView()).getValue();
    // ASSERT, because the loop below indexes all 1000 entries.
    ASSERT_EQ(replies.size(), 1000u);
    // The request that takes the replies past the limit is the last one run.
    const int answered = calls.load();
    // Each reply is the 100,000 bytes of text plus some JSON around it, taken here as at most 1000
    // bytes. Dividing the limit by the larger size gives the fewest calls that can fill it.
    EXPECT_GE(answered, int(Server::kMaxBatchReplyBytes / (kReplyBytes + 1000)));
    // Each reply is at least kReplyBytes long, so one call more than the whole number that fits
    // must cross the limit.
    EXPECT_LE(answered, int(Server::kMaxBatchReplyBytes / kReplyBytes) + 1);
    // The requests run must be an unbroken run from the start. Those after it still get an entry
    // with their own id, in order, so a client can match each request to its result or its error.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(replies[std::size_t(i)]["id"].toInt64(), i);
        if (i < answered)
            EXPECT_TRUE(replies[std::size_t(i)]["result"].isObject()) << i;
        else
            EXPECT_EQ(replies[std::size_t(i)]["error"]["message"].toString(),
                      "Internal error: the batch's reply is too large")
                << i;
    }
}

TEST(MessageLimits, InvalidUtf8IsEchoedAsReplacementCharacters) {
    const auto server = makeFixtureServer();
    // 0xC3 announces a two-byte character, but 0x28 is a plain "(" and cannot continue one. Just
    // the lead byte is replaced, by U+FFFD, and the bracket survives.
    const std::string bad = "\xc3\x28";  // a lead byte without its continuation
    const std::string replaced = "\xef\xbf\xbd(";
    // Returns the raw reply text instead of a parsed value, because the bytes themselves are under
    // test.
    const auto ask = [&](const std::string& text) {
        Session session;
        const std::string reply = server->handle(text, session).toStdString();
        EXPECT_TRUE(morvel::unicode::isValidUTF8(reply)) << reply;
        return reply;
    };
    // The client's bytes come back by four routes: an unknown method, the id, an unknown tool's
    // name and a tool's own output. Each has to be repaired.
    EXPECT_NE(ask(R"({"jsonrpc":"2.0","id":1,"method":")" + bad + R"("})").find("Method not found: " + replaced),
              std::string::npos);
    EXPECT_NE(ask(R"({"jsonrpc":"2.0","id":")" + bad + R"(","method":"ping"})").find(R"("id":")" + replaced + '"'),
              std::string::npos);
    EXPECT_NE(
        ask(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + std::string("\xff") + R"("}})")
            .find("Unknown tool: \xef\xbf\xbd\""),
        std::string::npos);
    EXPECT_NE(ask(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo","arguments":{"text":")" +
                  bad + R"("}}})")
                  .find(replaced),
              std::string::npos);
}

}  // namespace
}  // namespace ardel::mcp::test
