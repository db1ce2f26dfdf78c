/*
 * Compares server replies with expected JSON that Python has first brought to compact form, and
 * builds the server most message tables are written for. expectReplies collects the non-empty
 * expected values, has them all compacted in one Python run, then walks the rows again and takes
 * the next text for each row that wants a reply, so order alone ties a row to its text. The
 * fixture's callables return fixed data, hand back their input or throw different kinds of
 * exception, which drives the error replies. Its names and messages are repeated in the tests'
 * expected texts, so both must change together.
 */
#include "tests/app/mcp/protocol/McpTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/JSON.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {

using morvel::String;
using morvel::Var;

// All values go through one process, each ended by a NUL. JSON does not allow a raw control
// character, so a NUL can't occur inside a valid value and the split on either side is exact.
std::vector<std::string> pythonCompact(const std::vector<std::string>& values) {
    std::string input;
    for (const std::string& value : values)
        input += value + '\0';
    // In this raw string \0 reaches Python as an escape, not as a NUL byte. Using the byte buffers
    // keeps the text in UTF-8 whatever the locale and avoids newline translation. Since every
    // value ends in a NUL, split leaves an empty last piece, which [:-1] drops.
    const char* script = R"(
import json, sys
for text in sys.stdin.buffer.read().split(b'\0')[:-1]:
    value = json.loads(text.decode('utf-8'))
    sys.stdout.buffer.write(json.dumps(value, separators=(',', ':'), ensure_ascii=False).encode('utf-8') + b'\0')
)";
    const auto result = ardel::test::runPython(script, {}, input);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> texts;
    size_t start = 0;
    // Cuts at each NUL: for "5", NUL, "[]", NUL the ends are 1 and 4, giving "5" and "[]".
    // Anything after the last NUL is ignored.
    for (size_t end; (end = result.output.find('\0', start)) != std::string::npos; start = end + 1)
        texts.push_back(result.output.substr(start, end - start));
    EXPECT_EQ(texts.size(), values.size());
    // Pads the list when Python failed, so that the caller can still index one text per value; the
    // rows then fail on comparison instead of reading out of range.
    texts.resize(values.size());
    return texts;
}

void expectReplies(const Server& server, const std::vector<Row>& rows) {
    // Rows that expect silence are left out, because an empty text is not JSON and json.loads
    // would raise. If no row expects a reply, Python gets empty input and returns nothing.
    std::vector<std::string> values;
    for (const Row& row : rows)
        if (!row.out.empty())
            values.push_back(row.out);
    const std::vector<std::string> expected = pythonCompact(values);
    size_t next = 0;
    for (const Row& row : rows) {
        // A new session for each row keeps a handshake or log level in one row from affecting the
        // next.
        Session session;
        const String reply = server.handle(row.in, session);
        // The counter moves only on rows with a reply: for outs "", A, "", B it hands out
        // expected[0] to the second row and expected[1] to the fourth.
        const std::string& want = row.out.empty() ? row.out : expected[next++];
        EXPECT_EQ(reply.toStdString(), want) << "message: " << row.in;
    }
}

namespace {

Var schema(const char* text) {
    return morvel::JSON::parse(text).takeValue();
}

// Covers each way a call can end: a result, a ToolError, an RpcError, a standard exception, a
// thrown value of another type, and no handler at all.
void addTools(Server& server) {
    server.addTool({.name = "echo",
                    .title = "Echo",
                    .description = "Returns its arguments",
                    .inputSchema = schema(R"({"type":"object"})"),
                    .readOnly = true,
                    .idempotent = true,
                    .handler = [](const Var& arguments) { return ToolResult::json(arguments); }});
    // The handler never looks at its arguments, so the "Missing required argument" replies must
    // come from the server's own check against the schema.
    server.addTool({.name = "move_clips",
                    .description = "Moves clips",
                    .inputSchema = schema(R"({"type":"object","properties":{"clip_ids":{"type":"array"},)"
                                          R"("offset":{"type":"integer"}},"required":["clip_ids","offset"]})"),
                    .destructive = true,
                    .handler = [](const Var&) { return ToolResult::text("Moved"); }});
    server.addTool(
        {.name = "fail", .inputSchema = schema(R"({"type":"object"})"), .handler = [](const Var&) -> ToolResult {
             // A ToolError's text reaches the client unchanged, without the "Tool failed: " prefix
             // other exceptions get.
             throw ToolError("No clip with id 7 in the active sequence");
         }});
    // Inside a tool the code -32001 is dropped: the client gets a tool result reading "Tool
    // failed: locked", not a JSON-RPC error.
    server.addTool({.name = "rpc_fail",
                    .inputSchema = schema(R"({"type":"object"})"),
                    .handler = [](const Var&) -> ToolResult { throw RpcError(-32001, "locked"); }});
    server.addTool({.name = "std_fail",
                    .inputSchema = schema(R"({"type":"object"})"),
                    .handler = [](const Var&) -> ToolResult { throw std::out_of_range("stoll"); }});
    // An int does not derive from std::exception, so only a catch-all handler can take it; this is
    // the one tool failure answered as a JSON-RPC error.
    server.addTool({.name = "odd_fail",
                    .inputSchema = schema(R"({"type":"object"})"),
                    .handler = [](const Var&) -> ToolResult { throw 42; }});
    server.addTool({.name = "no_handler", .inputSchema = schema(R"({"type":"object"})")});
    server.addTool({.name = "generate_speech",
                    .inputSchema = schema(R"({"type":"object"})"),
                    .background = true,
                    .handler = [](const Var&) { return ToolResult::text("spoken"); }});
    // A namesake registered later is never reached.
    server.addTool({.name = "echo", .inputSchema = schema(R"({"type":"object"})"), .handler = [](const Var&) {
                        // A text of its own, so that reaching the wrong namesake would show in the
                        // reply.
                        return ToolResult::text("second echo");
                    }});
}

void addResources(Server& server) {
    server.addResource({.uri = "ardel://project", .name = "project", .mimeType = "application/json", .read = [] {
                            return ResourceContents{.mimeType = "application/json", .text = R"({"name":"Ünal"})"};
                        }});
    // Its uri also fits the clip template below, which lets a test see which of the two is asked
    // first.
    server.addResource({.uri = "ardel://clip/7", .name = "clip seven", .mimeType = "text/plain", .read = [] {
                            return ResourceContents{.mimeType = "text/plain", .text = "fixed seven"};
                        }});
    server.addResource(
        {.uri = "ardel://broken", .name = "broken", .mimeType = "text/plain", .read = []() -> ResourceContents {
             throw std::runtime_error("disk on fire");
         }});
    server.addResource(
        {.uri = "ardel://odd", .name = "odd", .mimeType = "text/plain", .read = []() -> ResourceContents { throw 7; }});
    server.addResourceTemplate({.uriTemplate = "ardel://clip/{id}",
                                .name = "clip",
                                .mimeType = "application/json",
                                .read = [](const TextMap& v) {
                                    // Echoes the captured value, so the reply shows exactly what
                                    // the placeholder matched.
                                    return ResourceContents{.mimeType = "application/json",
                                                            .text = "clip " + v.at("id")};
                                }});
    server.addResourceTemplate(
        {.uriTemplate = "ardel://frame/{frame}", .name = "frame", .mimeType = "image/jpeg", .read = [](const TextMap&) {
             // isBlob selects a base64 "blob" member in place of "text". Four bytes are not a
             // multiple of three, so the encoding has to end in padding.
             return ResourceContents{.mimeType = "image/jpeg", .blob = {0xff, 0xd8, 0xff, 0xe0}, .isBlob = true};
         }});
    server.addResourceTemplate(
        {.uriTemplate = "ardel://gone/{id}",
         .name = "gone",
         .mimeType = "application/json",
         .read = [](const TextMap& v) -> ResourceContents {
             // Unlike in a tool, an RpcError thrown here keeps its code, message and data in the
             // reply.
             throw RpcError(kResourceNotFound, "No such clip", Var::object({{"id", v.at("id")}}));
         }});
}

void addPrompts(Server& server) {
    server.addPrompt({.name = "rough_cut",
                      .title = "Rough cut",
                      .description = "Assemble a rough cut",
                      .arguments = {{.name = "goal", .description = "What the cut is for", .required = true},
                                    {.name = "style", .description = "Pace and tone"}},
                      .build = [](const TextMap& a) {
                          const auto style = a.find("style");
                          // goal can be read with at() because the server refuses a call without
                          // this required argument before build runs; style is optional and needs
                          // the lookup.
                          return "Goal: " + a.at("goal") + "; style: " + (style != a.end() ? style->second : "-");
                      }});
    server.addPrompt({.name = "review_edit", .build = [](const TextMap&) { return String("Review the edit"); }});
    server.addPrompt({.name = "broken_prompt", .build = [](const TextMap&) -> String {
                          throw RpcError(kInvalidParams, "style must be short", Var::object({{"max", 40}}));
                      }});
}

}  // namespace

std::unique_ptr<Server> makeFixtureServer() {
    auto server = std::make_unique<Server>("ardel", "Ardel", "0.1.0");
    // Set so that the handshake reply carries an "instructions" member, the opposite of the case
    // in the listing tests.
    server->setInstructions("Use the tools.");
    addTools(*server);
    addResources(*server);
    addPrompts(*server);
    return server;
}

}  // namespace ardel::mcp::test
