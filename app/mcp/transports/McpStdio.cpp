// McpService's standard input/output transport: one JSON-RPC message per line, each answered
// through the message thread before the next line is taken.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/mcp/McpService.h"
#include "app/mcp/internal/ServiceShared.h"
#include "app/mcp/protocol/LineFramer.h"
#include "app/mcp/transports/internal/Descriptors.h"
#include "app/mcp/transports/internal/StdioReplies.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/Thread.h"
#include "framework/system/WriteAll.h"

namespace ardel {

using morvel::String;
using morvel::Var;

namespace {

// Answers lines until the input ends or the output cannot be written (false when the service
// went first); it holds no pointer into the service that it dereferences itself (the server is
// used only by jobs that run while `alive` holds, on the message thread).
bool answerLines(const std::shared_ptr<McpService::Shared>& shared, const mcp::Server* server, int timeoutMs, int input,
                 int output) {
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
            return false;
        try {
            framer.append(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        } catch (const std::bad_alloc&) {
            framer.discardLine();
            if (!morvel::writeAll(output, mcp::detail::kOutOfMemoryLine))
                break;
        }
        for (auto item = framer.next(line); item != mcp::LineFramer::Item::none; item = framer.next(line)) {
            bool written = true;
            // Memory may run out anywhere here, on this thread too (a reply can be as large as
            // the project): the client then gets a line that needs none.
            try {
                if (item == mcp::LineFramer::Item::overlong) {
                    written = morvel::writeAll(output, mcp::detail::parseErrorLine());
                } else {
                    // Shared with the job, not copied: a line may be 64 MiB.
                    auto text = std::make_shared<const std::string>(std::move(line));
                    bool busy = false;
                    const Var reply = mcp::detail::runOnMessageThread(
                        shared,
                        [server, session, text] {
                            String replyText = server->handle(*text, *session);
                            return replyText.isEmpty() ? Var() : Var(std::move(replyText));
                        },
                        timeoutMs, busy, nullptr);
                    if (!shared->alive.load(std::memory_order_acquire))
                        return false;
                    if (busy)
                        written = morvel::writeAll(output, mcp::detail::busyLines(*text));
                    else if (const String* replyText = reply.getStringPointer())
                        written = morvel::writeAll(output, replyText->toStringView()) && morvel::writeAll(output, "\n");
                }
            } catch (const std::bad_alloc&) {
                written = morvel::writeAll(output, mcp::detail::kOutOfMemoryLine);
            }
            if (!written) {
                outputGone = true;
                break;
            }
        }
    }
    return true;
}

// The reader's whole life.
void serveLines(std::shared_ptr<McpService::Shared> shared, const mcp::Server* server, int timeoutMs, int input,
                int output, std::function<void()> onInputEnd) {
    morvel::Thread::setCurrentThreadName("mcp stdio");
    bool ended = true;
    try {
        ended = answerLines(shared, server, timeoutMs, input, output);
    } catch (const std::bad_alloc&) {
        // Without memory to read lines with, the input is as good as ended.
    }
    // A client that stopped reading has gone as surely as one that closed our input.
    if (ended && shared->alive.load(std::memory_order_acquire) && onInputEnd) {
        try {
            morvel::MessageLoop::getInstance().callAsync(std::move(onInputEnd));
        } catch (const std::bad_alloc&) {
        }
    }
}

}  // namespace

void McpService::startStdio(int input, int output, std::function<void()> onInputEnd) {
    if (stdioThread_.joinable())
        return;
    morvel::ignoreBrokenPipes();
    stdioThread_ = std::thread(serveLines, shared_, &server_, timeoutMs_, input, output, std::move(onInputEnd));
}

namespace mcp::detail {

std::string parseErrorLine() {
    return Server::replyText(rpcError(Var(), kParseError, "Parse error")).toStdString() + "\n";
}

std::string busyLines(std::string_view line) {
    Var refusal;
    const auto parsed = Server::parseMessage(line, refusal);
    if (!parsed)
        return Server::replyText(rpcError(Var(), kInternalError, "Ardel is busy")).toStdString() + "\n";
    return errorLines(*parsed, "Ardel is busy");
}

std::string errorLines(const Var& message, std::string_view text) {
    const auto reply = [text](const Var& id) { return rpcError(id, kInternalError, morvel::String(text)); };
    Var replies;
    if (const Var::Array* batch = message.getArray()) {
        replies = Var::array();
        for (const Var& element : *batch)
            if (Server::hasRequests(element))
                replies.append(reply(element["id"]));
        if (replies.size() == 0)
            return {};
    } else if (Server::hasRequests(message)) {
        replies = reply(message["id"]);
    } else {
        return {};  // notifications get no answer, not even this one
    }
    return Server::replyText(replies).toStdString() + "\n";
}

}  // namespace mcp::detail

}  // namespace ardel
