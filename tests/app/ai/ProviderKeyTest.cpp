// The API key travels only in its own request header: never in the path, the body or any
// other header, for every provider.
#include <gtest/gtest.h>

#include "tests/app/ai/FakeProvider.h"
#include "tests/app/ai/LoopHarness.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::Var;
using test::FakeProvider;

TEST(ProviderKey, OnlyInItsOwnHeader) {
    struct Case {
        AiProvider provider;
        const char* header;
        const char* reply;
    };
    // Each reply asks for a tool call in the provider's own format, which forces a second request
    // that carries the tool's output.
    const Case cases[] = {
        {Claude, "x-api-key", R"({"content": [{"type": "tool_use", "id": "t", "name": "n", "input": {}}]})"},
        {Codex, "authorization", R"({"id": "r", "output": [{"type": "function_call", "call_id": "c", "name": "n"}]})"},
        {Gemini, "x-goog-api-key", R"({"candidates": [{"content": {"parts": [{"functionCall": {"name": "n"}}]}}]})"},
    };
    for (const auto& c : cases) {
        // The second reply ends the turn with an error, so each provider makes exactly two
        // requests.
        FakeProvider fake(Var::array({Var::object({{"body", JSON::fromString(c.reply)}}),
                                      Var::object({{"status", 500}, {"body", "stop"}, {"raw", true}})}));
        test::LoopHarness h;
        // Returns its arguments as output, so whatever reached the tool would also show in the
        // second body.
        h.tools.answer = [](const morvel::String&, const Var& arguments) {
            return ToolOutput{JSON::toString(arguments), false, {}};
        };
        EXPECT_EQ(h.run(c.provider, fake.baseUrl()), "HTTP 500: stop");
        const auto requests = fake.requests();
        ASSERT_EQ(requests.size(), 2u) << c.header;
        for (const auto& request : requests) {
            EXPECT_FALSE(request["path"].toString().contains("key-canary")) << c.header;
            EXPECT_FALSE(JSON::toString(request["body"]).contains("key-canary")) << c.header;
            // Counts the headers that hold the key. Exactly one must, so a request sent without
            // the key fails as well.
            int carrying = 0;
            for (const auto& pair : *request["headers"].getArray())
                if (pair[1].toString().contains("key-canary-71")) {
                    ++carrying;
                    // Header names ignore case, so they are compared in lower case. The value is
                    // only searched, since authorization puts "Bearer" before the key.
                    EXPECT_EQ(pair[0].toString().toLowerCase(), c.header);
                }
            EXPECT_EQ(carrying, 1) << c.header;
        }
        // The events are checked too, both their text and their detail.
        for (const auto& event : h.events)
            EXPECT_FALSE(event.text.contains("key-canary") || event.detail.contains("key-canary"));
    }
}

}  // namespace
}  // namespace ardel
