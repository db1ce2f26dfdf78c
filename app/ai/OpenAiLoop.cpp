// The OpenAI Responses loop. The service keeps the conversation: each request names the last
// reply by "previous_response_id" and carries only what is new. The service refuses any input
// after a reply whose function calls are unanswered, so outputs that could not be sent (the
// turn was cancelled, hit the request limit or failed) stay with the reply's id and go first
// in the next request.
#include "app/ai/ConversationLoops.h"
#include "app/ai/internal/Exchanges.h"
#include "framework/core/JSON.h"

namespace ardel {
namespace {

using morvel::String;
using morvel::Var;

void appendOutput(Var& items, const Var& callId, const String& name, const ToolOutput& output) {
    const String text = output.text.isEmpty() ? String("(no output)") : output.text;
    items.append(Var::object(
        {{"type", "function_call_output"}, {"call_id", callId}, {"output", output.isError ? "ERROR: " + text : text}}));
    for (const auto& image : output.images)
        items.append(Var::object(
            {{"role", "user"},
             {"content",
              Var::array({Var::object({{"type", "input_text"}, {"text", "Image returned by " + name}}),
                          Var::object({{"type", "input_image"},
                                       {"image_url", "data:" + image.mimeType + ";base64," + image.data}})})}}));
}

}  // namespace

void runOpenAi(const String& text, const AiSettings& settings, Turn& turn) {
    Var tools = Var::array();
    if (const auto* list = turn.tools.tools().getArray())
        for (const auto& tool : *list)
            tools.append(Var::object({{"type", "function"},
                                      {"name", tool["name"]},
                                      {"description", tool["description"]},
                                      {"parameters", tool["inputSchema"]}}));
    String lastId;
    Var input = Var::array();
    {
        std::lock_guard lock(turn.conversation.mutex);
        lastId = turn.conversation.openAiResponseId;
        if (const auto* unsent = turn.conversation.openAiUnsent.getArray())
            for (const auto& item : *unsent)
                input.append(item);
    }
    input.append(Var::object({{"role", "user"}, {"content", text}}));

    detail::runExchanges(
        turn,
        [&] {
            const String& base = settings.providers[Codex].baseUrl;
            Var body = Var::object({{"model", settings.effectiveModel(Codex)},
                                    {"instructions", systemPrompt(settings)},
                                    {"input", input},
                                    {"tools", tools}});
            if (!lastId.isEmpty())
                body.setProperty("previous_response_id", lastId);
            return detail::Exchange{
                (base.isEmpty() ? String(AiSettings::defaultBaseUrl(Codex)) : base) + "/v1/responses",
                body,
                {{"Authorization", "Bearer " + settings.effectiveApiKey(Codex)}}};
        },
        [&](const Var& reply, const morvel::HttpResponse& response) {
            // A body that is no reply would otherwise drop the conversation's id unnoticed.
            if (!reply.isObject())
                detail::fail(apiError(response));
            lastId = reply["id"].toString();
            {
                std::lock_guard lock(turn.conversation.mutex);
                turn.conversation.openAiResponseId = lastId;
                turn.conversation.openAiUnsent = Var::array();
            }
            Var pending = Var::array();
            if (const auto* output = reply["output"].getArray())
                for (const auto& item : *output) {
                    const String type = item["type"].toString();
                    if (type == "message") {
                        if (const auto* parts = item["content"].getArray())
                            for (const auto& part : *parts)
                                if (part["type"].toString() == "output_text" && !part["text"].toString().isEmpty())
                                    turn.emit(AiEvent::of(AiEvent::Text, part["text"].toString()));
                    } else if (type == "function_call") {
                        const Var parsed = morvel::JSON::fromString(item["arguments"].toString().toStringView());
                        const String name = item["name"].toString();
                        const ToolOutput output =
                            turn.tools.runTool(name, parsed.isObject() ? parsed : Var::object(), turn.emit);
                        appendOutput(pending, item["call_id"], name, output);
                        // Without an id the outputs could never be attached to their calls.
                        if (!lastId.isEmpty()) {
                            std::lock_guard lock(turn.conversation.mutex);
                            turn.conversation.openAiUnsent = pending;
                        }
                    }
                }
            input = pending;
            return pending.size() > 0;
        });
}

}  // namespace ardel
