#pragma once
// One provider turn against a fake provider, with a test double for the tool bridge that
// records its calls and answers from a function.
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ai/ConversationLoops.h"
#include "framework/core/JSON.h"

namespace ardel::test {

struct FakeTools final : ToolRunner {
    morvel::Var list = morvel::Var::array();
    std::function<ToolOutput(const morvel::String& name, const morvel::Var& arguments)> answer =
        [](const morvel::String&, const morvel::Var&) {
            return ToolOutput{"done", false, {}};
        };
    std::vector<std::pair<morvel::String, morvel::Var>> calls;

    const morvel::Var& tools() const override { return list; }
    ToolOutput runTool(const morvel::String& name, const morvel::Var& arguments, const AiEmit& emit) override {
        AiEvent call = AiEvent::of(AiEvent::ToolCall, name);
        call.detail = morvel::JSON::toString(arguments);
        emit(call);
        calls.emplace_back(name, arguments);
        ToolOutput output = answer(name, arguments);
        AiEvent result = AiEvent::of(AiEvent::ToolResult, name);
        result.ok = !output.isError;
        emit(result);
        return output;
    }
};

struct LoopHarness {
    FakeTools tools;
    Conversation conversation;
    std::atomic<bool> cancelled{false};
    std::vector<AiEvent> events;
    Turn turn{tools, conversation, cancelled, [this](AiEvent event) { events.push_back(std::move(event)); }};

    // The turn's error text, empty when it ended without one.
    std::string run(AiProvider provider, const std::string& baseUrl, const char* text = "hello",
                    const char* model = "") {
        AiSettings settings;
        settings.providers[provider].apiKey = "key-canary-71";
        settings.providers[provider].baseUrl = baseUrl;
        settings.providers[provider].model = model;
        cancelled = false;
        try {
            if (provider == Claude)
                runClaude(text, settings, turn);
            else if (provider == Codex)
                runOpenAi(text, settings, turn);
            else
                runGemini(text, settings, turn);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    }
    // The kinds of the events so far, as letters: T text, C call, R result, S status.
    std::string kinds() const {
        std::string letters;
        for (const auto& event : events)
            letters += "TCRSEF"[event.kind];
        return letters;
    }
};

}  // namespace ardel::test
