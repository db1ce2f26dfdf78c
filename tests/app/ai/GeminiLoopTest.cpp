// The Gemini loop against a fake generateContent API (the key only in its header), its
// replies without candidates or parts (never stored: the API refuses a content without parts
// for good), and the schema reduction for function declarations.
#include <gtest/gtest.h>

#include "framework/system/Url.h"
#include "tests/app/ai/FakeProvider.h"
#include "tests/app/ai/LoopHarness.h"

namespace ardel {
namespace {

using morvel::JSON;
using morvel::Var;
using test::FakeProvider;

// Runs the Gemini loop against scripted replies and checks both sides: the events and error text
// the caller sees, and the requests and stored history that go to the API. Each script entry is
// built by reply(), which parses the body so that the fake gets it as JSON. The harness h holds
// the conversation between runs, which lets a test send a second request on the history the first
// one left. The schema test needs no server and calls geminiSchema directly.
Var reply(const char* body) {
    return Var::object({{"body", JSON::fromString(body)}});
}

TEST(GeminiLoop, ThoughtTextAndCallThenTheResponsesGoBack) {
    // Two answers for two requests: the first asks for two tools, the second has only text and
    // ends the loop. The second call has no id and its args are a number, not an object.
    FakeProvider fake(
        Var::array({reply(R"({"candidates": [{"content": {"role": "model", "parts": [
                                        {"text": "thinking", "thought": true},
                                        {"text": "Adding"},
                                        {"functionCall": {"name": "add_marker", "args": {"at": 1}, "id": "f1"}},
                                        {"functionCall": {"name": "get_project", "args": 5}}]}}]})"),
                    reply(R"({"candidates": [{"content": {"role": "model", "parts": [{"text": "ok"}]}}]})")}),
        "gemini");
    test::LoopHarness h;
    h.tools.list = JSON::fromString(R"([{"name": "add_marker", "description": "m", "inputSchema":
        {"type": "object", "properties": {"at": {"type": ["integer", "string"]}}}},
        {"name": "get_project", "description": "p", "inputSchema": {"type": "object", "properties": {}}}])");
    // One tool succeeds with a text and an image, the other fails with an empty text, so both
    // response forms appear in the next request.
    h.tools.answer = [](const morvel::String& name, const Var&) {
        return name == "add_marker" ? ToolOutput{"added", false, {{"image/jpeg", "/9j/"}}} : ToolOutput{"", true, {}};
    };
    ASSERT_EQ(h.run(Gemini, fake.baseUrl(), "hello", "gemini-x"), "");
    // The thought gives no event. Each call is followed by its own result before the next call
    // starts, and the last T is the second reply.
    EXPECT_EQ(h.kinds(), "TCRCRT");
    EXPECT_EQ(h.events[0].text, "Adding");
    // The args of 5 reach the tool as an empty object.
    EXPECT_EQ(h.tools.calls[1].second, Var::object());

    const auto requests = fake.requests();
    // Stops here on a wrong count, since requests[1] is read below.
    ASSERT_EQ(requests.size(), 2u);
    // morvel::Url writes the path's ":" as "%3A", which servers read back as ":".
    EXPECT_EQ(morvel::Url::decode(requests[0]["path"].toString().toStringView(), false),
              "/v1beta/models/gemini-x:generateContent");
    EXPECT_EQ(FakeProvider::header(requests[0], "x-goog-api-key"), "key-canary-71");
    for (const auto& request : requests)
        EXPECT_FALSE(request["path"].toString().contains("key-canary"));
    const Var& body = requests[1]["body"];
    // The text is compared whole, so key order counts too. A tool whose properties are empty is
    // declared without parameters.
    EXPECT_EQ(JSON::toString(body["tools"]),
              R"([{"functionDeclarations":[{"name":"add_marker","description":"m","parameters":{"type":"object",)"
              R"("properties":{"at":{"type":"string"}}}},{"name":"get_project","description":"p"}]}])");
    // Contents 0 and 1 are the user message and the model's reply, so the responses are at 2. The
    // id goes back only where the call had one, the image follows its own response as a separate
    // part, and a failure is sent under "error" even when its text is empty.
    EXPECT_EQ(JSON::toString(body["contents"][2]),
              R"({"role":"user","parts":[{"functionResponse":{"name":"add_marker","response":{"result":"added"},)"
              R"("id":"f1"}},{"inlineData":{"mimeType":"image/jpeg","data":"/9j/"}},)"
              R"({"functionResponse":{"name":"get_project","response":{"error":""}}}]})");
    EXPECT_TRUE(body["contents"][1]["parts"][0]["thought"].toBool());  // stored as received
    // User message, model reply, tool responses, final model reply.
    EXPECT_EQ(h.conversation.geminiContents.size(), 4u);
}

TEST(GeminiLoop, RepliesWithoutCandidatesOrPartsStoreNothing) {
    struct Case {
        const char* body;
        const char* error;
    };
    // A block reason is named in the error and an empty candidate list gets the general message. A
    // candidate that has a finishReason but no parts ends the run without an error.
    const Case cases[] = {
        {R"({"promptFeedback": {"blockReason": "SAFETY"}})", "Gemini blocked the request: SAFETY"},
        {R"({"candidates": []})", "Gemini did not respond."},
        {R"({"candidates": [{"content": {"role": "model", "parts": []}, "finishReason": "MAX_TOKENS"}]})", ""},
        {R"({"candidates": [{"finishReason": "SAFETY"}]})", ""},
    };
    for (const auto& c : cases) {
        FakeProvider fake(Var::array({reply(c.body)}));
        test::LoopHarness h;
        EXPECT_EQ(h.run(Gemini, fake.baseUrl()), c.error) << c.body;
        EXPECT_EQ(h.conversation.geminiContents.size(), 1u) << c.body;  // the user message only
        // The same conversation goes on with a good reply, this time from a fake started with the
        // gemini validator, so the history left by the bad reply must still be usable.
        FakeProvider strict(Var::array({reply(R"({"candidates": [{"content": {"parts": [{"text": "k"}]}}]})")}),
                            "gemini");
        EXPECT_EQ(h.run(Gemini, strict.baseUrl()), "") << c.body;
    }
    // A body that is not JSON gives the same message as an empty candidate list.
    FakeProvider html(Var::array({Var::object({{"body", "<html>"}, {"raw", true}})}));
    test::LoopHarness h;
    EXPECT_EQ(h.run(Gemini, html.baseUrl()), "Gemini did not respond.");
}

TEST(GeminiSchema, ReducesToOneTypePerValue) {
    struct Case {
        const char* schema;
        const char* reduced;
    };
    // Where several types are offered, string wins over integer and null is passed over:
    // ["null","number"] becomes number. Defaults, item counts, format and additionalProperties are
    // dropped. Limits stay only as numbers on a numeric type, so "3" goes, and an enum stays on a
    // string but not on an integer. A missing type is object when there are properties and string
    // otherwise, which also covers an empty type list and a schema that is no object at all.
    const Case cases[] = {
        {R"({"type": ["integer", "string"]})", R"({"type":"string"})"},
        {R"({"oneOf": [{"type": "integer"}, {"type": "string"}]})", R"({"type":"string"})"},
        {R"({"type": ["null", "number"], "minimum": 0, "maximum": 2.5, "default": 1})",
         R"({"type":"number","minimum":0,"maximum":2.5})"},
        {R"({"anyOf": [{"type": "null"}, {"type": "boolean"}]})", R"({"type":"boolean"})"},
        {R"({"type": "array", "items": {"type": "array", "items": {"type": "number"}, "minItems": 2, "maxItems": 2}})",
         R"({"type":"array","items":{"type":"array","items":{"type":"number"}}})"},
        {R"({"type": "array"})", R"({"type":"array","items":{"type":"string"}})"},
        {R"({"type": "integer", "enum": [1, 2], "minimum": "3"})", R"({"type":"integer"})"},
        {R"({"type": "string", "enum": ["a"], "minimum": 1, "format": "uri"})", R"({"type":"string","enum":["a"]})"},
        {R"({"description": "x", "properties": {"a": {}}, "required": ["a"], "additionalProperties": false})",
         R"({"type":"object","description":"x","properties":{"a":{"type":"string"}},"required":["a"]})"},
        {R"({"type": "object", "properties": {}, "required": []})", R"({"type":"object"})"},
        {R"({"type": []})", R"({"type":"string"})"},
        {R"("text")", R"({"type":"string"})"},
    };
    for (const auto& c : cases) {
        const Var schema = JSON::fromString(c.schema);
        // Written out before the reduction, so that a change made in place to the input would show
        // in the last check.
        const std::string before = JSON::toString(schema).toStdString();
        EXPECT_EQ(JSON::toString(geminiSchema(schema)), c.reduced) << c.schema;
        EXPECT_EQ(JSON::toString(schema), before);  // the input is untouched
    }
}

}  // namespace
}  // namespace ardel
