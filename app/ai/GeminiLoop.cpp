// The Gemini generateContent loop. The agent keeps the conversation and sends it each time;
// the API refuses a content without parts, for good, so a model turn without parts is never
// stored. The key travels only in its header, never in the URL.
#include "app/ai/ConversationLoops.h"
#include "app/ai/internal/Exchanges.h"
#include "app/base/Language.h"

namespace ardel {

using morvel::String;
using morvel::Var;

void runGemini(const String& text, const AiSettings& settings, Turn& turn) {
    Var declarations = Var::array();
    if (const auto* list = turn.tools.tools().getArray())
        for (const auto& tool : *list) {
            Var declaration = Var::object({{"name", tool["name"]}, {"description", tool["description"]}});
            Var parameters = geminiSchema(tool["inputSchema"]);
            // A tool without arguments is declared without parameters: {"type": "object",
            // "properties": {}} reduces to {"type": "object"}, which has no "properties" left.
            if (parameters.hasProperty("properties"))
                declaration.setProperty("parameters", parameters);
            declarations.append(declaration);
        }
    const Var tools = Var::array({Var::object({{"functionDeclarations", declarations}})});
    Var contents;
    {
        std::lock_guard lock(turn.conversation.mutex);
        turn.conversation.geminiContents.append(
            Var::object({{"role", "user"}, {"parts", Var::array({Var::object({{"text", text}})})}}));
        // Because the array is shared, the model turns and tool results appended to contents below
        // also land in geminiContents, and the next turn sends them again.
        contents = turn.conversation.geminiContents;  // shares the array
    }
    const String& base = settings.providers[Gemini].baseUrl;
    const String url = (base.isEmpty() ? String(AiSettings::defaultBaseUrl(Gemini)) : base) + "/v1beta/models/" +
                       settings.effectiveModel(Gemini) + ":generateContent";
    const std::vector<std::pair<String, String>> headers{{"x-goog-api-key", settings.effectiveApiKey(Gemini)}};

    detail::runExchanges(
        turn,
        [&] {
            // Runs anew for every exchange and reads contents by reference, so each request
            // carries what the handler appended after the previous reply. The instructions, tools
            // and headers are the same each time.
            return detail::Exchange{
                url,
                Var::object({{"systemInstruction",
                              Var::object({{"parts", Var::array({Var::object({{"text", systemPrompt(settings)}})})}})},
                             {"contents", contents},
                             {"tools", tools}}),
                headers};
        },
        [&](const Var& reply, const morvel::HttpResponse&) {
            // Only the first candidate is used. Without one, the prompt may have been blocked, and
            // then the reason given goes into the error.
            const Var& candidate = reply["candidates"][0];
            if (candidate.isNull()) {
                const String reason = reply["promptFeedback"]["blockReason"].toString();
                detail::fail(reason.isEmpty() ? tr(String("Gemini did not respond."))
                                              : trf("Gemini blocked the request: {}", reason.toStringView()));
            }
            const Var& content = candidate["content"];
            // Ends the turn without an error, leaving contents as it was sent.
            if (!content.isObject() || content["parts"].size() == 0 || !content["parts"].isArray())
                return false;
            // Stored whole, with thoughts and members this loop does not read, and before any tool
            // runs: the functionResponse turn has to follow the functionCall turn it answers.
            contents.append(content);
            Var responses = Var::array();
            for (const auto& part : *content["parts"].getArray()) {
                // Thought parts stay in the history but are not shown to the user.
                if (part.hasProperty("text") && !part["thought"].toBool() && !part["text"].toString().isEmpty()) {
                    turn.emit(AiEvent::of(AiEvent::Text, part["text"].toString()));
                } else if (part.hasProperty("functionCall")) {
                    const Var& call = part["functionCall"];
                    const Var arguments = call["args"].isObject() ? call["args"] : Var::object();
                    // Calls run one after another in the order of the parts, so a later call sees
                    // the edits of an earlier one.
                    const ToolOutput output = turn.tools.runTool(call["name"].toString(), arguments, turn.emit);
                    // A failed tool does not end the turn; its text goes back under "error"
                    // instead of "result", and the model can react to it.
                    Var response =
                        Var::object({{"name", call["name"]},
                                     {"response", Var::object({{output.isError ? "error" : "result", output.text}})}});
                    // Echoed only when the call had one; it tells apart two calls of the same tool
                    // in one reply.
                    if (call.hasProperty("id"))
                        response.setProperty("id", call["id"]);
                    responses.append(Var::object({{"functionResponse", response}}));
                    // Pictures follow their response as parts of the same user turn: one call that
                    // returns two images adds three parts.
                    for (const auto& image : output.images)
                        responses.append(Var::object(
                            {{"inlineData", Var::object({{"mimeType", image.mimeType}, {"data", image.data}})}}));
                }
            }
            // No tool was called, so the text already emitted is the final answer.
            if (responses.size() == 0)
                return false;
            contents.append(Var::object({{"role", "user"}, {"parts", responses}}));
            return true;
        });
}

}  // namespace ardel
