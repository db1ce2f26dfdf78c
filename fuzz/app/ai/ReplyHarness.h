#pragma once
// One turn of a provider loop in process: the first reply is the fuzz input (HTTP 200), every
// later one ends the turn; the tools answer "done". Whatever the reply, the loop throws at
// most a runtime error and stores only a history the API accepts: JSON text that reads back,
// each Anthropic assistant message with content, each Gemini turn with parts.
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "app/ai/ConversationLoops.h"
#include "framework/core/JSON.h"

namespace ardel::fuzz {

struct DoneTools final : ToolRunner {
    morvel::Var list = morvel::JSON::fromString(
        R"([{"name": "get_timeline", "description": "d", "inputSchema": {"type": "object"}}])");
    const morvel::Var& tools() const override { return list; }
    ToolOutput runTool(const morvel::String&, const morvel::Var&, const AiEmit&) override {
        return {"done", false, {{"image/png", "AAAA"}}};
    }
};

inline const char* endingReply(AiProvider provider) {
    switch (provider) {
        case Claude:
            return R"({"content": [{"type": "text", "text": "ok"}], "stop_reason": "end_turn"})";
        case Codex:
            return R"({"id": "resp_end", "output": []})";
        default:
            return R"({"candidates": [{"content": {"role": "model", "parts": [{"text": "ok"}]}}]})";
    }
}

inline void check(bool holds) {
    if (!holds)
        std::abort();
}

inline void runReply(AiProvider provider, std::string_view body) {
    DoneTools tools;
    Conversation conversation;
    std::atomic<bool> cancelled{false};
    int served = 0;
    Turn turn{tools, conversation, cancelled, [](AiEvent) {},
              [&](const morvel::String&, const morvel::Var& request, const Headers&) {
                  check(morvel::JSON::fromString(morvel::JSON::toString(request).toStringView()).isObject());
                  morvel::HttpResponse response;
                  response.status = 200;
                  const std::string_view text = served++ == 0 ? body : std::string_view(endingReply(provider));
                  response.body = morvel::MemoryBlock(text.data(), text.size());
                  return response;
              }};
    AiSettings settings;
    settings.providers[provider].apiKey = "key";
    try {
        if (provider == Claude)
            runClaude("hi", settings, turn);
        else if (provider == Codex)
            runOpenAi("hi", settings, turn);
        else
            runGemini("hi", settings, turn);
    } catch (const std::runtime_error&) {
    }
    check(served <= kMaxExchanges);
    if (const auto* messages = conversation.claudeMessages.getArray())
        for (const auto& message : *messages)
            if (message["role"].toString() == "assistant")
                check(message["content"].isArray() && message["content"].size() > 0);
    if (const auto* contents = conversation.geminiContents.getArray())
        for (const auto& content : *contents)
            check(content["parts"].size() > 0);
}

}  // namespace ardel::fuzz
