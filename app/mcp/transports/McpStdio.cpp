// McpService's standard input/output transport: one JSON-RPC message per line, each answered
// through the message thread before the next line is taken.
#include <string>
#include <vector>

#include "app/mcp/McpService.h"
#include "app/mcp/internal/ServiceShared.h"
#include "app/mcp/protocol/LineFramer.h"
#include "app/mcp/transports/internal/Descriptors.h"
#include "app/mcp/transports/internal/StdioReplies.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/WriteAll.h"

namespace ardel {

using morvel::String;
using morvel::Var;

namespace {

// The reader's whole life; it holds no pointer into the service that it dereferences itself
// (the server is used only by jobs that run while `alive` holds, on the message thread).
void serveLines(std::shared_ptr<McpService::Shared> shared, const mcp::Server* server, int timeoutMs, int input,
                int output, std::function<void()> onInputEnd) {
    auto session = std::make_shared<mcp::Session>();
    mcp::LineFramer framer;
    std::vector<char> chunk(mcp::detail::kReadChunkBytes);
    std::string line;
    bool outputGone = false;
    while (!outputGone && shared->alive.load(std::memory_order_acquire)) {
        const ssize_t got = mcp::detail::readSome(input, chunk.data(), chunk.size());
        if (got <= 0)
            break;
        if (!shared->alive.load(std::memory_order_acquire))
            return;
        framer.append(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        for (auto item = framer.next(line); item != mcp::LineFramer::Item::none; item = framer.next(line)) {
            std::string answer;
            if (item == mcp::LineFramer::Item::overlong) {
                answer = mcp::detail::parseErrorLine();
            } else {
                bool busy = false;
                const Var reply = mcp::detail::runOnMessageThread(
                    shared,
                    [server, session, text = line] {
                        String replyText = server->handle(text, *session);
                        return replyText.isEmpty() ? Var() : Var(std::move(replyText));
                    },
                    timeoutMs, busy, nullptr);
                if (!shared->alive.load(std::memory_order_acquire))
                    return;
                if (busy)
                    answer = mcp::detail::busyLines(line);
                else if (reply.isString())
                    answer = reply.toString().toStdString() + "\n";
            }
            if (!answer.empty() && !morvel::writeAll(output, answer)) {
                outputGone = true;
                break;
            }
        }
    }
    // A client that stopped reading has gone as surely as one that closed our input.
    if (shared->alive.load(std::memory_order_acquire) && onInputEnd)
        morvel::MessageLoop::getInstance().callAsync(std::move(onInputEnd));
}

}  // namespace

void McpService::startStdio(int input, int output, std::function<void()> onInputEnd) {
    if (stdioThread_.joinable())
        return;
    mcp::detail::ignoreBrokenPipes();
    stdioThread_ = std::thread(serveLines, shared_, &server_, timeoutMs_, input, output, std::move(onInputEnd));
}

namespace mcp::detail {

std::string parseErrorLine() {
    return morvel::JSON::toString(rpcError(Var(), kParseError, "Parse error")).toStdString() + "\n";
}

std::string busyLines(std::string_view line) {
    const auto busyReply = [](const Var& id) { return rpcError(id, kInternalError, "Ardel is busy"); };
    const auto parsed = morvel::JSON::parse(line);
    if (!parsed)
        return morvel::JSON::toString(busyReply(Var())).toStdString() + "\n";
    const Var& message = parsed.getValue();
    Var replies;
    if (const Var::Array* batch = message.getArray()) {
        replies = Var::array();
        for (const Var& element : *batch)
            if (Server::hasRequests(element))
                replies.append(busyReply(element["id"]));
        if (replies.size() == 0)
            return {};
    } else if (Server::hasRequests(message)) {
        replies = busyReply(message["id"]);
    } else {
        return {};  // notifications get no answer, not even this one
    }
    return morvel::JSON::toString(replies).toStdString() + "\n";
}

}  // namespace mcp::detail

}  // namespace ardel
