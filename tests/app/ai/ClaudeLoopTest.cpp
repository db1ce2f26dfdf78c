// The Anthropic loop against a fake Messages API on 127.0.0.1: events in order, the next
// request's body and headers, stop reasons, failures, the request limit and cancellation; and
// after every failure the next turn must pass a fake that validates the history as the API
// does (each tool_use answered, no assistant message without content).
#include <gtest/gtest.h>

#include <thread>

#include "tests/app/ai/FakeProvider.h"
#include "tests/app/ai/LoopHarness.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::Var;
using test::FakeProvider;

// Plays scripted replies to the Claude loop and judges it by the events it emits, the requests the
// fake received and the conversation left in the harness. A script is a list of replies served in
// order, the last one again for as long as the loop keeps asking. After a failure a second turn
// runs on the same harness, whose conversation carries over, so a history the API would refuse
// shows up as an error of that second turn.
Var reply(const char* content, const char* stop = "end_turn") {
    return Var::object({{"body", Var::object({{"content", JSON::fromString(content)}, {"stop_reason", stop}})}});
}
Var answers(std::initializer_list<Var> list) {
    return Var::array(Var::Array(list));
}

// The id must come back in a tool_result, or a fake that checks the history refuses the next
// request. Tests pair this content with different stop reasons.
constexpr const char* kToolUse = R"([{"type": "tool_use", "id": "tu_1", "name": "add_marker", "input": {"at": 5}}])";

// The next turn of the same conversation against a validating fake.
void expectHistoryAccepted(test::LoopHarness& h) {
    // The server is new but the conversation is not: its single request carries whatever the
    // earlier turn left behind.
    FakeProvider strict(answers({reply(R"([{"type": "text", "text": "fine"}])")}), "anthropic");
    EXPECT_EQ(h.run(Claude, strict.baseUrl(), "again"), "");
    ASSERT_EQ(strict.requests().size(), 1u);
}

// One reply mixes text, a tool call and more text. The tool runs where it stands in the content,
// so its call and result come between the two texts (TCRT), and the second reply adds the last T.
TEST(ClaudeLoop, TextToolTextThenTheResultsGoBack) {
    FakeProvider fake(answers({reply(R"([{"type": "text", "text": "Looking"},
        {"type": "tool_use", "id": "tu_9", "name": "get_timeline", "input": "not an object"},
        {"type": "text", "text": "Done"}])",
                                     "tool_use"),
                               reply(R"([{"type": "text", "text": "All set"}])")}));
    test::LoopHarness h;
    h.tools.list =
        JSON::fromString(R"([{"name": "get_timeline", "description": "d", "inputSchema": {"type": "object"}}])");
    // No text, an error flag and one picture: the awkward case for building a tool_result, which
    // must still hold a text block.
    h.tools.answer = [](const morvel::String&, const Var&) {
        return ToolOutput{"", true, {{"image/png", "iVBORw0KGgo="}}};
    };
    ASSERT_EQ(h.run(Claude, fake.baseUrl(), "hello", "claude-fable-5-2"), "");
    EXPECT_EQ(h.kinds(), "TCRTT");
    EXPECT_EQ(h.events[0].text, "Looking");
    ASSERT_EQ(h.tools.calls.size(), 1u);
    // The model sent a string as input; the tool is given an empty object instead.
    EXPECT_EQ(h.tools.calls[0].second, Var::object());

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"].toString(), "/v1/messages");
    EXPECT_EQ(FakeProvider::header(requests[1], "x-api-key"), "key-canary-71");
    EXPECT_EQ(FakeProvider::header(requests[1], "anthropic-version"), "2026-10-21");
    EXPECT_EQ(FakeProvider::header(requests[1], "anthropic-beta"), "server-side-fallback-2026-07-01");
    EXPECT_EQ(FakeProvider::header(requests[1], "content-type"), "application/json");
    // Python reads the body with its keys in order.
    const auto check = test::runPython(
        "import json,sys\n"
        "b = json.loads(sys.stdin.read(), object_pairs_hook=lambda p: p)\n"
        "d = dict(b); m = [dict(x) for x in d['messages']]; r = [dict(x) for x in m[2]['content']]\n"
        "print([k for k, v in b], [x['role'] for x in m], len(r), [k for k, v in m[2]['content'][0]],"
        " [dict(c)['type'] for c in r[0]['content']], dict(r[0]['content'][0])['text'], r[0]['is_error'],"
        " dict(d['tools'][0]).keys() == {'name', 'description', 'input_schema'}, d['fallbacks'], d['max_tokens'])",
        {}, JSON::toString(requests[1]["body"]).toStdString());
    // The third message holds one result with its keys in the expected order. The empty tool text
    // went out as "(no output)" ahead of the image, and the error flag survived. The tool's
    // inputSchema was renamed to input_schema.
    EXPECT_EQ(check.output,
              "['model', 'max_tokens', 'system', 'tools', 'messages', 'fallbacks'] ['user', 'assistant', 'user'] 1 "
              "['type', 'tool_use_id', 'content', 'is_error'] ['text', 'image'] (no output) True True default 16000\n");
    EXPECT_EQ(requests[1]["body"]["messages"][2]["content"][0]["tool_use_id"].toString(), "tu_9");
    // The prompt, the assistant's tool use, the tool result and the closing text.
    EXPECT_EQ(h.conversation.claudeMessages.size(), 4u);
}

TEST(ClaudeLoop, ModelChoosesFallbackAndEmptyToolListIsSent) {
    for (const char* model : {"claude-sonnet-5", "claude-opus-4-8"}) {
        FakeProvider fake(answers({reply(R"([{"type": "text", "text": "x"}])")}));
        test::LoopHarness h;
        ASSERT_EQ(h.run(Claude, fake.baseUrl(), "hi", model), "");
        const auto request = fake.requests().at(0);
        // The body's fallbacks and the beta header belong together: a model that gets one must get
        // the other, and these models get neither.
        EXPECT_FALSE(request["body"].hasProperty("fallbacks")) << model;
        EXPECT_EQ(FakeProvider::header(request, "anthropic-beta"), "") << model;
        // The harness offers no tools here, yet the property must be present as an empty array.
        EXPECT_TRUE(request["body"]["tools"].isArray() && request["body"]["tools"].size() == 0);
        EXPECT_EQ(request["body"]["model"].toString(), model);
    }
}

TEST(ClaudeLoop, StopReasons) {
    struct Case {
        const char* name;
        Var first;
        const char* kinds;
        size_t requests;
    };
    // Whether the loop asks again depends on the content as well as the stop reason: max_tokens
    // with a tool use runs the tool and sends its result, while max_tokens with text alone stops
    // after one request with a status, not an error.
    const Case cases[] = {
        {"pause_turn continues with nothing appended", reply(R"([{"type": "text", "text": "a"}])", "pause_turn"), "TT",
         2},
        {"max_tokens with a tool goes on", reply(kToolUse, "max_tokens"), "CRT", 2},
        {"max_tokens alone ends with a status", reply(R"([{"type": "text", "text": "a"}])", "max_tokens"), "TS", 1},
    };
    for (const auto& c : cases) {
        FakeProvider fake(answers({c.first, reply(R"([{"type": "text", "text": "b"}])")}), "anthropic");
        test::LoopHarness h;
        EXPECT_EQ(h.run(Claude, fake.baseUrl()), "") << c.name;
        EXPECT_EQ(h.kinds(), c.kinds) << c.name;
        const auto requests = fake.requests();
        ASSERT_EQ(requests.size(), c.requests) << c.name;
        // The first reply has to be in the history as the assistant's message before the loop asks
        // again, also when no tool result follows it.
        if (c.requests == 2) {
            const Var& messages = requests[1]["body"]["messages"];
            EXPECT_EQ(messages[1]["role"].toString(), "assistant") << c.name;
        }
    }
}

TEST(ClaudeLoop, FailuresKeepAHistoryTheApiAccepts) {
    // Longer than the 400 bytes of a body that an error text quotes.
    const std::string html(1000, 'x');
    std::string turkish;
    while (turkish.size() < 1000)
        turkish += "ğ";  // two bytes each: byte 400 falls inside one at an odd offset
    // With the leading "a" the two-byte letters start at odd offsets, one of them at 399. A cut at
    // 400 would split it, so the quote must end at 399 bytes: 1 + 199 × 2.
    turkish = "a" + turkish;
    struct Case {
        const char* name;
        Var answer;
        std::string error;
    };
    // The error text prefers error.message, then a top-level message, then the raw body. A 200
    // reply fails too when it is not JSON or has no content. The refusal leaves a tool use that
    // was never run, which must not stay unanswered in the history.
    const Case cases[] = {
        {"429 JSON",
         Var::object({{"status", 429}, {"body", JSON::fromString(R"({"error": {"message": "slow down"}})")}}),
         "HTTP 429: slow down"},
        {"529 top-level message", Var::object({{"status", 529}, {"body", JSON::fromString(R"({"message": "busy"})")}}),
         "HTTP 529: busy"},
        {"500 HTML", Var::object({{"status", 500}, {"body", html}, {"raw", true}}),
         "HTTP 500: " + html.substr(0, 400) + "…"},
        {"500 Turkish", Var::object({{"status", 500}, {"body", turkish}, {"raw", true}}),
         "HTTP 500: " + turkish.substr(0, 399) + "…"},
        {"non-JSON 200", Var::object({{"body", "<html>ok</html>"}, {"raw", true}}), "HTTP 200: <html>ok</html>"},
        {"empty content", reply("[]"), R"(HTTP 200: {"content": [], "stop_reason": "end_turn"})"},
        {"refusal after a tool use", reply(kToolUse, "refusal"), "The model declined to answer this request."},
    };
    for (const auto& c : cases) {
        FakeProvider fake(answers({c.answer}));
        test::LoopHarness h;
        EXPECT_EQ(h.run(Claude, fake.baseUrl()), c.error) << c.name;
        expectHistoryAccepted(h);
    }
    // Without an HTTP answer: a truncated body and a closed port.
    FakeProvider cut(answers({Var::object({{"body", "{\"content\": []}"}, {"raw", true}, {"truncate", true}})}));
    for (const std::string& base : {cut.baseUrl(), std::string("http://127.0.0.1:1")}) {
        test::LoopHarness h;
        const std::string error = h.run(Claude, base);
        // Only the prefix is fixed. The reason after it depends on the failure, so the next check
        // asks just that there is one.
        EXPECT_EQ(error.rfind("Could not connect: ", 0), 0u) << error;
        EXPECT_GT(error.size(), std::string("Could not connect: ").size());
        expectHistoryAccepted(h);
    }
}

TEST(ClaudeLoop, ATurnMakesAtMostFortyRequests) {
    // The only reply asks for a tool, so nothing but the request limit can end this turn.
    FakeProvider fake(answers({reply(kToolUse, "tool_use")}), "anthropic");
    test::LoopHarness h;
    EXPECT_EQ(h.run(Claude, fake.baseUrl()), "");
    EXPECT_EQ(fake.requests().size(), size_t(kMaxExchanges));
    // The tool of the last reply runs as well, although no request is left to carry its result.
    EXPECT_EQ(h.tools.calls.size(), size_t(kMaxExchanges));
    // The last results were appended though not sent, so the next turn is still valid.
    expectHistoryAccepted(h);
}

TEST(ClaudeLoop, CancelStopsARequestInFlightQuietly) {
    FakeProvider fake(answers({Var::object(
        {{"delay", 600}, {"body", JSON::fromString(R"({"content": [{"type": "text", "text": "late"}]})")}})}));
    test::LoopHarness h;
    // Waits for the request to arrive before cancelling; a flag set earlier would test a turn that
    // never reached the network.
    std::thread canceller([&] {
        test::waitUntil([&] { return !fake.requests().empty(); });
        h.cancelled = true;
    });
    AiSettings settings;
    settings.providers[Claude].apiKey = "k";
    settings.providers[Claude].baseUrl = fake.baseUrl();
    const auto began = std::chrono::steady_clock::now();
    // Cancelling is a normal return, not an exception.
    EXPECT_NO_THROW(runClaude("hello", settings, h.turn));
    // Not a speed: the fake holds its reply ten minutes, past the test's time-out, so only the
    // cancel flag can end it sooner; a minute, the tests' patience, is the guard.
    EXPECT_LT(std::chrono::steady_clock::now() - began, test::kPatience);
    // The checks before the join must stay non-fatal: an ASSERT returning early would destroy a
    // thread that is still joinable, which terminates the program.
    canceller.join();
    EXPECT_EQ(h.kinds(), "");
    EXPECT_EQ(h.conversation.claudeMessages.size(), 1u);  // only the user message
}

}  // namespace
}  // namespace ardel
