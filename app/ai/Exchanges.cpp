/*
 * Holds what the provider loops share: the fixed instructions, the POST, the error text and the
 * request loop itself. A loop hands runExchanges a builder and a reply handler; each round builds
 * a request, sends it through turn.post or postJson, and gives the parsed reply to the handler,
 * whose answer decides whether another round follows. A status outside 200 to 299 becomes an
 * exception carrying apiError's text, while cancellation returns an Outcome without throwing.
 */
#include <stdexcept>

#include "app/ai/ConversationLoops.h"
#include "app/ai/TextCut.h"
#include "app/ai/internal/Exchanges.h"
#include "app/base/Language.h"
#include "framework/core/JSON.h"

namespace ardel {

using morvel::String;
using morvel::Var;

// Takes no lock itself. The response id and the unsent outputs have to go together, since those
// outputs answer calls of exactly that reply.
void Conversation::forget() {
    claudeMessages = Var::array();
    openAiResponseId = {};
    openAiUnsent = Var::array();
    geminiContents = Var::array();
}

String systemPrompt(const AiSettings& settings) {
    String prompt(
        "You are the AI assistant inside Ardel, a non-linear video editor. The user is editing a project that is open "
        "in Ardel right now. Use the Ardel tools to look at and change the project: get_project and get_timeline "
        "first, then edit. Every tool call is applied live and is one undo step. Use render_frame to check your result "
        "visually when it matters. Keep answers short; reply in the user's language. Do not invent clip ids: read them "
        "from the tools.\n\n"
        "Making a video from a prompt: you can create the material yourself with generate_speech (voice-over, Turkish "
        "unless asked otherwise), generate_image (stills) and generate_video (short moving clips; slow and costly, use "
        "sparingly). Work like this: 1) write a short script split into scenes (one or two sentences of narration "
        "each) and tell the user the plan in a few lines; 2) for each scene call generate_speech and note its "
        "duration; 3) generate one picture per scene with a shared style sentence so they match; 4) put the narration "
        "clips end to end on an audio track and each picture on V1 for exactly the length of its narration "
        "(add_clip), add a slow zoom or pan with Motion keyframes and cross dissolves between scenes; 5) add captions "
        "from the speech segments (captions_at); 6) render_frame to check, then report what you made and what it cost "
        "in calls. Generation spends the user's money: if the request would need more than about 12 pictures or any "
        "generate_video call, say so and ask before starting. If a generation tool reports a missing key or voice, "
        "stop and tell the user which setting to fill in (AI Settings > Content Generation).");
    if (!settings.instructions.isEmpty())
        prompt += "\n\nUser notes: " + settings.instructions;
    return prompt;
}

String apiError(const morvel::HttpResponse& response) {
    // Status 0 means that no HTTP answer came, so there is no body to search and the client's own
    // error is shown.
    if (response.status == 0)
        return trf("Could not connect: {}", response.error.toStringView());
    const String raw = response.bodyAsString();
    const Var body = morvel::JSON::fromString(raw.toStringView());
    // Tried in order: error.message, a top-level message, then the raw body cut to
    // kErrorBodyBytes. A 502 with an HTML page thus shows "HTTP 502: " and the start of the page.
    String message = body["error"]["message"].toString();
    if (message.isEmpty())
        message = body["message"].toString();
    if (message.isEmpty())
        message = cutText(raw.toStringView(), kErrorBodyBytes);
    return fmt::format("HTTP {}: {}", response.status, message.toStringView());
}

morvel::HttpResponse postJson(const String& url, const Var& body, const std::vector<std::pair<String, String>>& headers,
                              const std::atomic<bool>& cancelled) {
    morvel::HttpRequest request;
    request.url = morvel::Url(url.toStringView());
    request.method = "POST";
    request.headers = headers;
    // Added here and not by the loops, so a Poster receives the headers without it.
    request.headers.emplace_back("Content-Type", "application/json");
    const String text = morvel::JSON::toString(body);
    // The length is in bytes, not characters; text beyond ASCII would otherwise be cut short.
    request.body = morvel::MemoryBlock(text.data(), text.sizeInBytes());
    request.timeoutMs = kRequestTimeoutMs;
    request.cancel = &cancelled;
    request.progress = [&cancelled](std::int64_t, std::int64_t) { return !cancelled.load(); };
    return morvel::HttpClient::perform(request);
}

namespace detail {

void fail(const String& text) {
    throw std::runtime_error(text.toStdString());
}

Outcome runExchanges(Turn& turn, const std::function<Exchange()>& build,
                     const std::function<bool(const Var&, const morvel::HttpResponse&)>& handle) {
    for (int exchange = 0; exchange < kMaxExchanges; ++exchange) {
        if (turn.cancelled.load())
            return Outcome::ended;
        const Exchange request = build();
        const auto response = turn.post ? turn.post(request.url, request.body, request.headers)
                                        : postJson(request.url, request.body, request.headers, turn.cancelled);
        // Tested before the status, because a request stopped midway may carry no success status
        // and would be reported to the user as a failure.
        if (turn.cancelled.load())
            return Outcome::cancelled;
        if (response.status < 200 || response.status > 299)
            fail(apiError(response));
        const Var reply = morvel::JSON::fromString(response.bodyAsString().toStringView());
        if (!handle(reply, response))
            return Outcome::ended;
    }
    // Reached when the last allowed reply still asked for more: its tools have run, but no further
    // request carries their results.
    return Outcome::ended;
}

}  // namespace detail
}  // namespace ardel
