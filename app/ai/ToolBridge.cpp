// The agent's tool calls: one tools/call message to its own server, run on the message thread
// where the tool handlers must run (background tools on the calling thread), and the answer
// turned into what the model and the panel see.
#include <chrono>

#include "app/ai/AiAgent.h"
#include "app/ai/TextCut.h"
#include "app/ai/internal/ToolReply.h"
#include "app/mcp/protocol/CallCancel.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::String;
using morvel::Var;

namespace detail {

ToolOutput toolOutputOf(const Var& reply) {
    ToolOutput output;
    if (reply.isNull()) {
        output.text = "Ardel did not answer (busy?)";
        output.isError = true;
    } else if (reply.hasProperty("error")) {
        output.text = reply["error"]["message"].toString();
        output.isError = true;
    } else {
        const Var& result = reply["result"];
        output.isError = result["isError"].toBool();
        if (const auto* content = result["content"].getArray())
            for (const auto& part : *content) {
                const String type = part["type"].toString();
                if (type == "text") {
                    if (!output.text.isEmpty())
                        output.text += "\n";
                    output.text += part["text"].toString();
                } else if (type == "image") {
                    output.images.push_back({part["mimeType"].toString(), part["data"].toString()});
                }
            }
    }

    return output;
}

}  // namespace detail

Var AiAgent::callTool(const String& name, const Var& arguments) {
    Var request = Var::object({{"jsonrpc", "2.0"},
                               {"id", 1},
                               {"method", "tools/call"},
                               {"params", Var::object({{"name", name}, {"arguments", arguments}})}});
    auto& loop = morvel::MessageLoop::getInstance();
    if (loop.isThisTheMessageThread())
        return server_.handleMessage(request, session_);
    if (server_.isBackgroundCall(request)) {
        // A long generation ends early when the turn is stopped.
        mcp::CallCancelScope scope(&cancelled_);
        return server_.handleMessage(request, session_);
    }

    struct Answer {
        Var value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    loop.callAsync([this, shared = shared_, answer, request = std::move(request)] {
        Var value;
        if (shared->alive.load()) {
            try {
                value = server_.handleMessage(request, session_);
            } catch (...) {
                value = {};
            }
        }
        std::lock_guard lock(shared->mutex);
        answer->value = std::move(value);
        answer->done = true;
        shared->wake.notify_all();
    });
    // The wait also ends when the turn is stopped: reset and destruction must not wait for a
    // message thread that is the one waiting for them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kToolWaitMs);
    std::unique_lock lock(shared_->mutex);
    ++shared_->waiting;
    shared_->wake.wait_until(lock, deadline,
                             [&] { return answer->done || cancelled_.load() || !shared_->alive.load(); });
    --shared_->waiting;
    return answer->done ? answer->value : Var();
}

int AiAgent::toolCallsWaiting() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->waiting;
}

ToolOutput AiAgent::runTool(const String& name, const Var& arguments, const AiEmit& emit) {
    AiEvent call = AiEvent::of(AiEvent::ToolCall, name);
    call.detail = morvel::JSON::toString(arguments);
    emit(std::move(call));

    const ToolOutput output = detail::toolOutputOf(callTool(name, arguments));
    AiEvent result = AiEvent::of(AiEvent::ToolResult, name);
    result.ok = !output.isError;
    result.detail = cutText(output.text.toStringView(), kToolDetailBytes);
    if (!output.images.empty())
        if (const auto bytes = morvel::Base64::decode(output.images.front().data.toStringView()))
            result.image = morvel::ImageFileFormat::loadFrom(std::span<const std::uint8_t>(*bytes));
    emit(std::move(result));
    return output;
}

}  // namespace ardel
