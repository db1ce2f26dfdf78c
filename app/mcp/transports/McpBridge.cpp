// `ardel --mcp` beside a running editor: each input line is POSTed to its endpoint and the
// answers are written out, repairing the session once when the editor was restarted.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/mcp/McpService.h"
#include "app/mcp/protocol/LineFramer.h"
#include "app/mcp/transports/internal/BridgeAnswer.h"
#include "app/mcp/transports/internal/Descriptors.h"
#include "app/mcp/transports/internal/StdioReplies.h"
#include "framework/core/JSON.h"
#include "framework/system/HttpClient.h"
#include "framework/system/WriteAll.h"

namespace ardel {

using morvel::String;
using morvel::Var;

namespace {

// Separate from the caller's post timeout, so that ending the session holds up the exit for about
// two seconds at most.
constexpr int kDeleteTimeoutMs = 2'000;
constexpr std::string_view kInitializedNotice = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";

// Holds what must outlast one line: the session id and protocol version sent as headers, and the
// client's own initialize line and initialized notice, which a repair replays.
class Bridge {
public:
    Bridge(const String& endpoint, int postTimeoutMs)
        : endpoint_(endpoint.toStringView()), postTimeoutMs_(postTimeoutMs) {}

    morvel::HttpResponse post(std::string_view body) const {
        morvel::HttpRequest request;
        request.url = endpoint_;
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json, text/event-stream"}};
        // Both headers stay out until an initialize has been answered with their values.
        if (!sessionId_.isEmpty())
            request.headers.emplace_back("Mcp-Session-Id", sessionId_);
        if (!protocolVersion_.isEmpty())
            request.headers.emplace_back("MCP-Protocol-Version", protocolVersion_);
        request.body = morvel::MemoryBlock(body.data(), body.size());
        request.timeoutMs = postTimeoutMs_;
        return morvel::HttpClient::perform(request);
    }

    // One client line; the bytes to write back.
    std::string relay(const std::string& line) {
        Var refusal;
        // A line that does not parse gives an empty Var here and is still posted, so the
        // endpoint's own answer reaches the client.
        const Var message = mcp::Server::parseMessage(line, refusal).value_or(Var());
        const bool initialize = mcp::Server::isInitialize(message);
        // The line is kept verbatim for a replay, and the old session id is dropped before the
        // post so that a new initialize does not carry it.
        if (initialize) {
            lastInitialize_ = line;
            sessionId_ = String();
        }
        if (message["method"].toString() == "notifications/initialized")
            initialized_ = true;

        morvel::HttpResponse answer = post(line);
        // Without an earlier initialize there is nothing to replay, and an initialize that itself
        // gets a 404 is not repeated; in both cases the 404 goes on to bridgeOutput.
        if (answer.status == 404 && !initialize && !lastInitialize_.empty())
            repairSession(line, answer);
        if (answer.status == 200 && initialize) {
            sessionId_ = answer.getHeader("Mcp-Session-Id");
            protocolVersion_ =
                morvel::JSON::fromString(answer.bodyAsString().toStringView())["result"]["protocolVersion"].toString();
        }
        const std::string body = answer.bodyAsString().toStdString();
        const String contentType = answer.getHeader("Content-Type");
        return mcp::detail::bridgeOutput({answer.status, contentType.toStringView(), body, answer.error.toStringView()},
                                         message);
    }

    // At the end of input.
    void close() const {
        if (sessionId_.isEmpty())
            return;
        morvel::HttpRequest request;
        request.url = endpoint_;
        request.method = "DELETE";
        request.headers = {{"Mcp-Session-Id", sessionId_}};
        request.timeoutMs = kDeleteTimeoutMs;
        morvel::HttpClient::perform(request);
    }

private:
    // The editor forgot the session (it was restarted): initialize again as the client did,
    // then send the line once more; the first 404 stands when that fails.
    void repairSession(const std::string& line, morvel::HttpResponse& answer) {
        sessionId_ = String();
        // Goes out without a session id, which was cleared just above. Its answer is not written
        // out, since the client already had one to its own initialize.
        const morvel::HttpResponse again = post(lastInitialize_);
        if (again.status != 200)
            return;
        sessionId_ = again.getHeader("Mcp-Session-Id");
        // Sent only if the client had sent its notice, and before the line, so that the new
        // session sees the messages in the client's order.
        if (initialized_)
            post(kInitializedNotice);
        // Replaces the 404 whatever comes back; a second 404 is not repaired again, so one line
        // causes at most one repair.
        answer = post(line);
    }

    morvel::Url endpoint_;
    int postTimeoutMs_;
    String sessionId_;
    String protocolVersion_;
    std::string lastInitialize_;
    bool initialized_ = false;
};

}  // namespace

// Returns 0 once input ends or a read fails, and 1 when the output can't be written. Lines are
// relayed one at a time, so answers leave in the order of their lines.
int runMcpStdioBridge(const String& endpoint, int input, int output, int postTimeoutMs) {
    morvel::ignoreBrokenPipes();
    Bridge bridge(endpoint, postTimeoutMs);
    mcp::LineFramer framer;
    std::vector<char> chunk(mcp::detail::kReadChunkBytes);
    std::string line;
    for (;;) {
        const ssize_t got = mcp::detail::readSome(input, chunk.data(), chunk.size());
        if (got <= 0)
            break;
        framer.append(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        // One read may complete several lines or none, so the framer is drained before the next
        // read.
        for (auto item = framer.next(line); item != mcp::LineFramer::Item::none; item = framer.next(line)) {
            const std::string out =
                item == mcp::LineFramer::Item::overlong ? mcp::detail::parseErrorLine() : bridge.relay(line);
            if (!out.empty() && !morvel::writeAll(output, out))
                return 1;
        }
    }
    bridge.close();
    return 0;
}

namespace mcp::detail {

namespace {

// The reply lines a 200 (or an error with a JSON body) carries: the body, or the data lines of
// an event stream.
std::string passedOn(const BridgeAnswer& answer) {
    // Compares only the first 17 characters, the length of the type, so "text/event-stream;
    // charset=utf-8" matches too.
    if (answer.contentType.substr(0, 17) != "text/event-stream")
        return answer.body.empty() ? std::string() : std::string(answer.body) + "\n";
    std::string out;
    std::string_view rest = answer.body;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view eventLine = rest.substr(0, end);
        // A last line without a newline is still handled: end is npos, eventLine takes all that
        // remains and rest becomes empty, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!eventLine.empty() && eventLine.back() == '\r')
            eventLine.remove_suffix(1);
        if (eventLine.substr(0, 5) != "data:")
            continue;
        // Drops the field name and at most one space: "data: {}" loses 6 characters and "data:{}"
        // loses 5, both leaving "{}".
        eventLine.remove_prefix(eventLine.size() > 5 && eventLine[5] == ' ' ? 6 : 5);
        out.append(eventLine);
        out.push_back('\n');
    }
    return out;
}

}  // namespace

std::string bridgeOutput(const BridgeAnswer& answer, const Var& message) {
    // A client waits for an answer to each of its requests: whatever came back, none is left
    // without one.
    const bool passOn = answer.status == 200 || (answer.status >= 400 && !answer.body.empty() && answer.body[0] == '{');
    // An error status with a body starting with "{" is passed on as it came, while a 503 with an
    // HTML page becomes "Ardel answered HTTP 503".
    if (passOn) {
        std::string out = passedOn(answer);
        // Empty when a 200 had no body, or was an event stream without a data line.
        return out.empty() ? errorLines(message, "Ardel answered without a reply") : out;
    }
    // Status 0 stands for no HTTP answer at all, so the client's error text is quoted instead.
    const std::string text = answer.status != 0 ? fmt::format("Ardel answered HTTP {}", answer.status)
                                                : fmt::format("Ardel is not running ({})", answer.clientError);
    return errorLines(message, text);
}

}  // namespace mcp::detail

}  // namespace ardel
