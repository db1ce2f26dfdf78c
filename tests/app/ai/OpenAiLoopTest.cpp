// The OpenAI loop against a fake Responses API: the previous_response_id chain, function call
// outputs in order with their pictures, and the outputs of calls a turn could not answer
// (cancelled while its tools ran, or stopped by the request limit), which must go ahead of
// the next user message or the service refuses it; the validating fake checks exactly that.
#include <gtest/gtest.h>

#include "tests/app/ai/FakeProvider.h"
#include "tests/app/ai/LoopHarness.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::Var;
using test::FakeProvider;

// Builds one scripted answer from an id and the output array as JSON text. With no status given,
// the fake answers 200.
Var reply(const char* id, const char* output) {
    return Var::object({{"body", Var::object({{"id", id}, {"output", JSON::fromString(output)}})}});
}
// The arguments are JSON inside a string, as the service sends them. Those of c2 cannot be parsed,
// and the tool must still be called, with an empty object.
constexpr const char* kTwoCalls = R"([
    {"type": "function_call", "call_id": "c1", "name": "render_frame", "arguments": "{\"frame\": 3}"},
    {"type": "function_call", "call_id": "c2", "name": "split", "arguments": "{not json"}])";
// The refusal stands between two text parts so that a test can see it skipped without losing the
// text after it.
constexpr const char* kText = R"([{"type": "message", "content": [
    {"type": "output_text", "text": "one"}, {"type": "refusal", "text": "no"}, {"type": "output_text", "text": "two"}]}])";

TEST(OpenAiLoop, OutputsGoBackInOrderAndTheIdsChain) {
    FakeProvider fake(Var::array({reply("r1", kTwoCalls), reply("r2", kText)}), "openai");
    test::LoopHarness h;
    h.tools.list = JSON::fromString(R"([{"name": "split", "description": "d", "inputSchema": {"type": "object"}}])");
    // One answer has a picture but no text, the other is an error, so that both special forms of
    // output show up in the second request.
    h.tools.answer = [](const morvel::String& name, const Var&) {
        return name == "render_frame" ? ToolOutput{"", false, {{"image/png", "QUJD"}}}
                                      : ToolOutput{"bad clip", true, {}};
    };
    ASSERT_EQ(h.run(Codex, fake.baseUrl()), "");
    // Two calls, each followed by its result, then the two text parts; the refusal produces no
    // event.
    EXPECT_EQ(h.kinds(), "CRCRTT");
    EXPECT_EQ(h.tools.calls[0].second["frame"].toInt64(), 3);
    EXPECT_EQ(h.tools.calls[1].second, Var::object());
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"].toString(), "/v1/responses");
    EXPECT_EQ(FakeProvider::header(requests[0], "authorization"), "Bearer key-canary-71");
    // Python gets the two bodies as one line each, so the JSON must be written without line
    // breaks. The hook keeps objects as lists of pairs, which makes key order visible and is why
    // nested objects appear as lists in the expected text.
    const auto check = test::runPython(
        "import json,sys\n"
        "a, b = [json.loads(l, object_pairs_hook=lambda p: p) for l in sys.stdin.read().splitlines()]\n"
        "print([k for k, v in a], [k for k, v in b], [k for k, v in dict(a)['tools'][0]])\n"
        "for item in dict(b)['input']: print(json.dumps(dict(item)))",
        {},
        JSON::toString(requests[0]["body"]).toStdString() + "\n" + JSON::toString(requests[1]["body"]).toStdString());
    // The picture follows the output of c1 as a user message, ahead of the output of c2. Empty
    // text is sent as "(no output)", and a tool error is marked by the prefix "ERROR: ".
    EXPECT_EQ(check.output,
              "['model', 'instructions', 'input', 'tools'] ['model', 'instructions', 'input', 'tools', "
              "'previous_response_id'] ['type', 'name', 'description', 'parameters']\n"
              R"j({"type": "function_call_output", "call_id": "c1", "output": "(no output)"})j"
              "\n"
              R"j({"role": "user", "content": [[["type", "input_text"], ["text", "Image returned by render_frame"]], )j"
              R"j([["type", "input_image"], ["image_url", "data:image/png;base64,QUJD"]]]})j"
              "\n"
              R"j({"type": "function_call_output", "call_id": "c2", "output": "ERROR: bad clip"})j"
              "\n");
    EXPECT_EQ(requests[1]["body"]["previous_response_id"].toString(), "r1");
    EXPECT_EQ(h.conversation.openAiResponseId, "r2");

    // The next turn names the last reply and carries only its message.
    ASSERT_EQ(h.run(Codex, fake.baseUrl(), "next"), "");
    const auto third = fake.requests().at(2)["body"];
    EXPECT_EQ(third["previous_response_id"].toString(), "r2");
    // The earlier messages are not repeated, as the previous id already stands for them.
    EXPECT_EQ(JSON::toString(third["input"]), R"([{"role":"user","content":"next"}])");
}

TEST(OpenAiLoop, UnansweredCallsAreSentBeforeTheNextMessage) {
    struct Case {
        const char* name;
        bool cancelInTool;
        size_t requests;
    };
    // The first case stops after one request because the tool sets the flag; the second runs until
    // kMaxExchanges requests have each brought new calls.
    const Case cases[] = {{"cancelled while the tools ran", true, 1}, {"the request limit", false, kMaxExchanges}};
    for (const auto& c : cases) {
        Var script = Var::array();
        // Just enough tool replies for the first turn, so the text reply is left for the turn
        // after it.
        for (size_t i = 0; i < c.requests; ++i)
            script.append(reply("r1", kTwoCalls));
        script.append(reply("r9", kText));
        FakeProvider fake(script, "openai");
        test::LoopHarness h;
        h.tools.answer = [&h, &c](const morvel::String&, const Var&) {
            // Set during the first call already, so c2 also has to be accounted for in the next
            // turn. The harness clears the flag at the start of each run.
            if (c.cancelInTool)
                h.cancelled = true;
            return ToolOutput{"ok", false, {}};
        };
        // Neither way of stopping counts as an error, so the error text is empty.
        ASSERT_EQ(h.run(Codex, fake.baseUrl()), "") << c.name;
        ASSERT_EQ(fake.requests().size(), c.requests) << c.name;

        // The validating fake refuses the next message unless c1 and c2 are answered first.
        ASSERT_EQ(h.run(Codex, fake.baseUrl(), "x"), "") << c.name;
        const auto next = fake.requests().back()["body"];
        // The chain continues from the reply that made the calls, with both outputs ahead of the
        // new message.
        EXPECT_EQ(next["previous_response_id"].toString(), "r1") << c.name;
        EXPECT_EQ(next["input"][0]["call_id"].toString(), "c1") << c.name;
        EXPECT_EQ(next["input"][1]["call_id"].toString(), "c2") << c.name;
        EXPECT_EQ(next["input"][2]["content"].toString(), "x") << c.name;
        // Once sent, the outputs must leave the conversation, or a later turn would send them
        // again.
        EXPECT_EQ(h.conversation.openAiUnsent.size(), 0u) << c.name;
    }
}

TEST(OpenAiLoop, FailuresKeepTheId) {
    FakeProvider good(Var::array({reply("r1", kText)}));
    // One harness for all the runs, so the conversation and its id carry over from the good turn
    // to the failing ones.
    test::LoopHarness h;
    ASSERT_EQ(h.run(Codex, good.baseUrl()), "");
    // The first reply has status 200 but a body that is not JSON, which must count as a failure
    // too. The second carries its message inside an error object.
    const Var failing[] = {
        Var::object({{"body", "not json"}, {"raw", true}}),
        Var::object({{"status", 500}, {"body", JSON::fromString(R"({"error": {"message": "boom"}})")}})};
    const char* errors[] = {"HTTP 200: not json", "HTTP 500: boom"};
    for (int i = 0; i < 2; ++i) {
        FakeProvider bad(Var::array({failing[i]}));
        EXPECT_EQ(h.run(Codex, bad.baseUrl()), errors[i]);
        // With the id kept, the next turn can go on from the last good reply.
        EXPECT_EQ(h.conversation.openAiResponseId, "r1");
    }
}

}  // namespace
}  // namespace ardel
