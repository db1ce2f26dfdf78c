// The Anthropic Messages loop. The agent keeps the whole conversation and sends it each time.
// Every tool_use block must be answered by a tool_result in the next message, and an
// assistant message must have content, or the API refuses that request and every later one;
// so tool results are appended even for a refused reply, and a reply without content blocks
// is never stored.
#include "app/ai/ConversationLoops.h"
#include "app/ai/internal/Exchanges.h"
#include "app/base/Language.h"

namespace ardel {
namespace {

using morvel::String;
using morvel::Var;

// Matches by prefix: "claude-opus-5-x" counts, while "claude-sonnet-5" does not, being shorter
// than its nearest entry.
bool isFallbackModel(const String& model) {
    for (const char* prefix : {"claude-opus-5", "claude-fable-5", "claude-sonnet-5-5", "claude-mythos-5"})
        if (model.startsWith(prefix))
            return true;
    return false;
}

// The text block comes first and is never empty, since the API rejects empty text blocks; pictures
// follow it in the order the tool gave them.
Var toolResultBlock(const Var& id, const ToolOutput& output) {
    Var content =
        Var::array({Var::object({{"type", "text"}, {"text", output.text.isEmpty() ? "(no output)" : output.text}})});
    for (const auto& image : output.images)
        content.append(Var::object(
            {{"type", "image"},
             {"source", Var::object({{"type", "base64"}, {"media_type", image.mimeType}, {"data", image.data}})}}));
    return Var::object(
        {{"type", "tool_result"}, {"tool_use_id", id}, {"content", content}, {"is_error", output.isError}});
}

}  // namespace

// The first closure builds a request from the messages so far; the second takes the reply, runs
// its tools and returns true when another exchange is needed.
void runClaude(const String& text, const AiSettings& settings, Turn& turn) {
    const String model = settings.effectiveModel(Claude);
    const bool fallback = isFallbackModel(model);
    const String& base = settings.providers[Claude].baseUrl;
    const String url = (base.isEmpty() ? String(AiSettings::defaultBaseUrl(Claude)) : base) + "/v1/messages";
    std::vector<std::pair<String, String>> headers{{"x-api-key", settings.effectiveApiKey(Claude)},
                                                   {"anthropic-version", kAnthropicVersion}};
    // Goes together with the "fallbacks" member of the body below; the same flag decides both.
    if (fallback)
        headers.emplace_back("anthropic-beta", "server-side-fallback-2026-07-01");
    // MCP names the schema "inputSchema", this API "input_schema", so each tool is rebuilt instead
    // of passed on.
    Var tools = Var::array();
    if (const auto* list = turn.tools.tools().getArray())
        for (const auto& tool : *list)
            tools.append(Var::object(
                {{"name", tool["name"]}, {"description", tool["description"]}, {"input_schema", tool["inputSchema"]}}));

    Var messages;
    {
        std::lock_guard lock(turn.conversation.mutex);
        turn.conversation.claudeMessages.append(Var::object({{"role", "user"}, {"content", text}}));
        // Because the array is shared, what the reply closure appends to messages also lands in
        // the stored conversation, where the next turn finds it.
        messages = turn.conversation.claudeMessages;  // shares the array
    }
    detail::runExchanges(
        turn,
        [&] {
            // Built anew for each exchange, so it includes the reply and tool results appended by
            // the one before.
            Var body = Var::object({{"model", model},
                                    {"max_tokens", 16000},
                                    {"system", systemPrompt(settings)},
                                    {"tools", tools},
                                    {"messages", messages}});
            if (fallback)
                body.setProperty("fallbacks", "default");
            return detail::Exchange{url, body, headers};
        },
        [&](const Var& reply, const morvel::HttpResponse& response) {
            const Var& content = reply["content"];
            if (!content.isArray() || content.size() == 0)
                detail::fail(apiError(response));
            // Stored as received, including block kinds the loop below skips, because the model
            // may need them back unchanged.
            messages.append(Var::object({{"role", "assistant"}, {"content", content}}));
            Var results = Var::array();
            for (const auto& block : *content.getArray()) {
                const String type = block["type"].toString();
                if (type == "text") {
                    if (String said = block["text"].toString(); !said.isEmpty())
                        turn.emit(AiEvent::of(AiEvent::Text, said));
                } else if (type == "tool_use") {
                    // A missing or malformed input becomes an empty object, so the tool always
                    // gets an object.
                    const Var arguments = block["input"].isObject() ? block["input"] : Var::object();
                    // Tools run one after another in block order. The block's id ties the result
                    // to its call, and a failed tool still yields a result, marked is_error.
                    results.append(toolResultBlock(block["id"],
                                                   turn.tools.runTool(block["name"].toString(), arguments, turn.emit)));
                }
            }
            // All results share one user message: two tool_use blocks give one message with two
            // tool_result blocks.
            if (results.size() > 0)
                messages.append(Var::object({{"role", "user"}, {"content", results}}));
            const String stop = reply["stop_reason"].toString();
            if (stop == "refusal")
                detail::fail(tr(String("The model declined to answer this request.")));
            // A paused turn has no results to add; sending the conversation again as it stands
            // lets the model go on. A plain "end_turn" reply without tool calls falls through and
            // ends the loop.
            if (results.size() > 0 || stop == "pause_turn")
                return true;
            // Reached only when no tool ran; a cut-off reply with tool results has already gone
            // round again.
            if (stop == "max_tokens")
                turn.emit(AiEvent::of(AiEvent::Status, tr(String("The reply was cut off at the length limit."))));
            return false;
        });
}

}  // namespace ardel
