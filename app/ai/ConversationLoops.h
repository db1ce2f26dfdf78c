#pragma once
// The assistant's turns against the model providers' HTTP APIs: Anthropic Messages, OpenAI
// Responses and Gemini generateContent. Each turn posts the conversation with the tool list,
// waits for the whole reply (no streaming), runs the tools the model asks for through a
// ToolRunner and sends their results back, at most kMaxExchanges requests a turn.
//
// The loops run on the agent's worker thread and throw std::runtime_error with a user-visible
// text when the turn fails; cancellation ends a turn quietly, also in the middle of a request.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "app/ai/AiEvent.h"
#include "app/ai/AiSettings.h"
#include "app/ai/ToolRunner.h"
#include "framework/core/Var.h"
#include "framework/system/HttpClient.h"

namespace ardel {

// Requests one turn may make.
inline constexpr int kMaxExchanges = 40;
// How long one request may wait for its reply.
inline constexpr int kRequestTimeoutMs = 300'000;
// The most bytes of a raw error body shown to the user.
inline constexpr size_t kErrorBodyBytes = 400;
inline constexpr const char* kAnthropicVersion = "2026-10-21";

// What the loops keep between turns; `mutex` guards it while a turn reads or stores it.
struct Conversation {
    std::mutex mutex;
    morvel::Var claudeMessages = morvel::Var::array();
    morvel::String openAiResponseId;
    // The function_call_output items (and their pictures) that answer the calls of the reply
    // named by openAiResponseId and were not sent yet: the service refuses any further input
    // from that reply without them, so they go ahead of the next user message.
    morvel::Var openAiUnsent = morvel::Var::array();
    morvel::Var geminiContents = morvel::Var::array();

    void forget();
};

using Headers = std::vector<std::pair<morvel::String, morvel::String>>;
// How a turn's requests go out: postJson unless the owner answers them itself (the fuzz
// targets and benchmarks do, in process).
using Poster =
    std::function<morvel::HttpResponse(const morvel::String& url, const morvel::Var& body, const Headers& headers)>;

struct Turn {
    ToolRunner& tools;
    Conversation& conversation;
    const std::atomic<bool>& cancelled;
    AiEmit emit;
    Poster post = {};
};

void runClaude(const morvel::String& text, const AiSettings& settings, Turn& turn);
void runOpenAi(const morvel::String& text, const AiSettings& settings, Turn& turn);
void runGemini(const morvel::String& text, const AiSettings& settings, Turn& turn);

// The instructions given to the model: the fixed text, then the user's notes when there are.
morvel::String systemPrompt(const AiSettings& settings);

// The user's text for a failed exchange: "Could not connect: {}" (translated) without an
// answer, else "HTTP {status}: {message}" with the API's error message or the body, cut.
morvel::String apiError(const morvel::HttpResponse& response);

// A JSON schema reduced to what Gemini's function declarations accept; the input is unchanged.
morvel::Var geminiSchema(const morvel::Var& schema);

// A POST of the body as compact JSON with the headers and "Content-Type: application/json",
// stopped as soon as cancelled reads true.
morvel::HttpResponse postJson(const morvel::String& url, const morvel::Var& body,
                              const std::vector<std::pair<morvel::String, morvel::String>>& headers,
                              const std::atomic<bool>& cancelled);

}  // namespace ardel
