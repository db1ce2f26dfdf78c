// `ardel --mcp` beside a running editor: the bridge from standard input to the HTTP endpoint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "app/mcp/protocol/LineFramer.h"
#include "app/mcp/transports/internal/BridgeAnswer.h"
#include "framework/core/JSON.h"
#include "framework/system/TcpSocket.h"
#include "tests/app/mcp/transports/TransportFixture.h"

namespace ardel::mcp::test {
namespace {

using morvel::Var;

// Without an id this is a notification, so the bridge owes no output line for it, whether or not
// it could be delivered.
constexpr const char* kInitialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";

// The id comes back in the answer or the error, which is how a test tells which request an output
// line belongs to.
std::string ping(int id) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})";
}

// The bridge on a thread of its own, fed and read through pipes.
class RunningBridge {
public:
    // The thread copies url, which may be a temporary of the caller, but reaches the pipes through
    // this, so the object must stay in place until the thread has ended.
    explicit RunningBridge(const std::string& url, int postTimeoutMs = kBridgePostTimeoutMs) {
        EXPECT_EQ(::pipe(input_), 0);
        EXPECT_EQ(::pipe(output_), 0);
        result_ = std::async(std::launch::async, [this, url, postTimeoutMs] {
            // The write end is closed once the bridge returns, so a receive() still reading gets
            // end of file instead of waiting for ever.
            const int status = runMcpStdioBridge(morvel::String(url), input_[0], output_[1], postTimeoutMs);
            ::close(output_[1]);
            return status;
        });
    }
    // Only the read ends are closed here: the bridge thread closes output_[1] and finish() closes
    // input_[1].
    ~RunningBridge() {
        ::close(input_[0]);
        ::close(output_[0]);
    }
    // The newline ends the message for the bridge. A line larger than the pipe can hold blocks
    // here until the bridge has read enough of it.
    void send(const std::string& line) {
        ASSERT_EQ(::write(input_[1], (line + "\n").data(), line.size() + 1), ssize_t(line.size() + 1));
    }
    // The next output line, with the message loop pumped while it is awaited.
    std::string receive() {
        auto line = std::async(std::launch::async, [this] {
            std::string text;
            char c;
            // Reading one byte at a time leaves whatever follows the newline in the pipe for the
            // next receive(). End of file also ends the line, so a closed output gives an empty
            // string.
            while (::read(output_[0], &c, 1) == 1 && c != '\n')
                text.push_back(c);
            return text;
        });
        return pumpUntil(line);
    }
    // Closing the write end is the end of input that makes the bridge return. Call it once, as a
    // second call would close the same descriptor number again.
    int finish() {
        ::close(input_[1]);
        return pumpUntil(result_);
    }

private:
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    // Declared last and so destroyed first: a future from std::async waits for its thread, which
    // still uses the arrays above.
    std::future<int> result_;
};

TEST(McpBridge, RelaysAndRecoversWhenTheEditorIsStartedAgainOnItsPort) {
    // Held by pointer so that the first editor can be destroyed in mid-test while the bridge lives
    // on.
    auto first = std::make_unique<LiveService>();
    const std::string url = first->start();
    const int port = first->service().httpPort();
    RunningBridge bridge(url);
    bridge.send(kInitialize);
    EXPECT_EQ(morvel::JSON::fromString(bridge.receive())["result"]["serverInfo"]["name"].toString(), "ardel");
    bridge.send(kInitialized);
    // Nothing is read for the notification before this, so an answer to it would turn up in place
    // of the one for id 2.
    bridge.send(ping(2));
    EXPECT_EQ(bridge.receive(), R"({"jsonrpc":"2.0","id":2,"result":{}})");
    EXPECT_EQ(first->service().activeSessions(), 1);

    first.reset();  // the editor quits; another one starts on the same port, knowing no session
    LiveService second;
    ASSERT_TRUE(second.service().startHttp(port));
    // The client does not initialize again. The session counted below must therefore come from the
    // bridge, and the next output line is already the answer to id 3, with no trace of that extra
    // exchange.
    bridge.send(ping(3));
    EXPECT_EQ(bridge.receive(), R"({"jsonrpc":"2.0","id":3,"result":{}})");
    EXPECT_EQ(second.service().activeSessions(), 1);

    EXPECT_EQ(bridge.finish(), 0);
    EXPECT_EQ(second.service().activeSessions(), 0);  // deleted at the end of input
}

TEST(McpBridge, AnswersRequestsOnlyWhenNoEditorListens) {
    // Port 0 lets the system pick a free port. Closing the listener then leaves a port number on
    // which connections are refused.
    morvel::TcpSocket closed;
    ASSERT_TRUE(closed.createListener(0, "127.0.0.1"));
    const int port = closed.getBoundPort();
    closed.close();
    RunningBridge bridge("http://127.0.0.1:" + std::to_string(port) + "/mcp");
    bridge.send(kInitialized);
    bridge.send(ping(4));
    const Var answer = morvel::JSON::fromString(bridge.receive());
    EXPECT_EQ(answer["id"].toInt64(), 4);
    EXPECT_EQ(answer["error"]["code"].toInt64(), -32603);
    const std::string message = answer["error"]["message"].toString().toStdString();
    // The text in brackets is the reason for the failure, which can differ between systems, so
    // only the fixed start and the closing bracket are compared.
    EXPECT_EQ(message.rfind("Ardel is not running (", 0), 0u) << message;
    EXPECT_EQ(message.back(), ')');
    // A line over the limit is answered here and never forwarded (which would say "not running").
    bridge.send("[" + std::string(LineFramer::kMaxLineBytes, ' ') + "]");
    // The two brackets take the line past the limit. Its content would parse as an empty array, so
    // the parse error comes from the length alone, and the id is null.
    EXPECT_EQ(bridge.receive(), R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");
    EXPECT_EQ(bridge.finish(), 0);
}

// An editor that takes the connection and never answers (its message thread stuck): the
// exchange times out and the client still gets an error for its request, with its id.
TEST(McpBridge, AnswersARequestWhoseExchangeTimesOut) {
    // The system completes connections to a listening socket even though accept is never called,
    // so the bridge connects and then waits in vain. The socket has to stay open for the whole
    // test.
    morvel::TcpSocket silent;
    ASSERT_TRUE(silent.createListener(0, "127.0.0.1"));
    RunningBridge bridge("http://127.0.0.1:" + std::to_string(silent.getBoundPort()) + "/mcp", 200);
    bridge.send(ping(6));
    const Var answer = morvel::JSON::fromString(bridge.receive());
    EXPECT_EQ(answer["id"].toInt64(), 6);
    EXPECT_EQ(answer["error"]["code"].toInt64(), -32603);
    // One batch gives one output line: an array with an error for 7 and for 8 in the order sent,
    // and nothing for the notification between them.
    bridge.send("[" + ping(7) + "," + kInitialized + "," + ping(8) + "]");
    const Var batch = morvel::JSON::fromString(bridge.receive());
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0]["id"].toInt64(), 7);
    EXPECT_EQ(batch[1]["id"].toInt64(), 8);
    EXPECT_EQ(bridge.finish(), 0);
}

// This calls the decoding step directly, without a thread or socket. The message matters as much
// as the answer, since it supplies the id for an error and decides whether one is owed at all.
TEST(McpBridge, DecodesEachKindOfAnswer) {
    const Var request = morvel::JSON::fromString(ping(5));
    const Var batch = morvel::JSON::fromString("[" + ping(5) + "]");
    const Var notice = morvel::JSON::fromString(kInitialized);
    const std::string sse = "text/event-stream";
    struct Case {
        const char* what;
        detail::BridgeAnswer answer;
        Var message;
        // The exact bytes for standard output, with the newline after each message; empty when
        // nothing may be written.
        std::string out;
    };
    // Status 0 stands for no HTTP answer, with the reason in the fourth field. A JSON body passes
    // through even with status 400, and each data line of an event stream becomes a line of its
    // own, with or without a space after the colon. Otherwise a request gets an error with its id,
    // inside an array if it came in a batch, and a notification gets nothing.
    const std::vector<Case> cases = {
        {"JSON", {200, "application/json", R"({"a":1})", ""}, request, "{\"a\":1}\n"},
        {"an empty 200",
         {200, "application/json", "", ""},
         request,
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32603,"message":"Ardel answered without a reply"}})"
         "\n"},
        {"an empty 200 for a notification", {200, "application/json", "", ""}, notice, ""},
        {"an event stream",
         {200, sse, "event: message\ndata: {\"a\":1}\n\ndata:{\"b\":2}\r\n\n", ""},
         request,
         "{\"a\":1}\n{\"b\":2}\n"},
        {"an event stream with a charset",
         {200, "text/event-stream; charset=utf-8", "id: 1\ndata: x\n", ""},
         request,
         "x\n"},
        {"an event stream without data",
         {200, sse, ": keep-alive\n\n", ""},
         request,
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32603,"message":"Ardel answered without a reply"}})"
         "\n"},
        {"an error with a JSON body", {400, "application/json", R"({"e":1})", ""}, request, "{\"e\":1}\n"},
        {"an error with a text body",
         {404, "text/plain", "Ardel MCP endpoint: /mcp", ""},
         request,
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32603,"message":"Ardel answered HTTP 404"}})"
         "\n"},
        {"202 for a request",
         {202, "", "", ""},
         request,
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32603,"message":"Ardel answered HTTP 202"}})"
         "\n"},
        {"no answer for a batch",
         {0, "", "", "Connection refused"},
         batch,
         R"j([{"jsonrpc":"2.0","id":5,"error":{"code":-32603,"message":"Ardel is not running (Connection refused)"}}])j"
         "\n"},
        {"no answer for a notification", {0, "", "", "Connection refused"}, notice, ""},
        {"503 for a notification", {503, "text/plain", "busy", ""}, notice, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::bridgeOutput(c.answer, c.message), c.out) << c.what;
}

}  // namespace
}  // namespace ardel::mcp::test
