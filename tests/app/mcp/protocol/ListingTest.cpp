// The four lists and the handshake as a client sees them: entries in registration order, and
// optional members present exactly when they hold something.
#include <gtest/gtest.h>

#include "framework/core/JSON.h"
#include "tests/app/mcp/protocol/McpTestSupport.h"

namespace ardel::mcp::test {
namespace {

using morvel::String;
using morvel::Var;

// Parses a schema literal, which must be valid JSON because the result is unwrapped without
// looking for a parse failure.
Var schema(const char* text) {
    return morvel::JSON::parse(text).takeValue();
}

// Between them the records fill and leave empty each optional member, so one list shows both
// forms. Callables are left out because listing never runs them. The order of the add calls is the
// order the expected texts below use, and later tests rely on three tools with get_project first.
std::unique_ptr<Server> makeListedServer() {
    auto server = std::make_unique<Server>("ardel", "Ardel", "1.2.0");
    server->addTool({.name = "get_project",
                     .title = "Get project",
                     .description = "Overview of the project",
                     .inputSchema = schema(R"({"type":"object","properties":{}})"),
                     .readOnly = true,
                     .idempotent = true});
    // With neither title nor description, this tool is still listed with "description": "", while
    // "title" is missing both from the entry and from its annotations.
    server->addTool({.name = "move_clips",
                     .inputSchema = schema(R"({"type":"object","required":["clip_ids"]})"),
                     .destructive = true});
    // The one tool with an output schema. Its background flag shows up nowhere in the expected
    // listing.
    server->addTool({.name = "render",
                     .title = "Render",
                     .description = "Renders a frame",
                     .inputSchema = schema(R"({"type":"object"})"),
                     .outputSchema = schema(R"({"type":"object"})"),
                     .background = true});
    // Unlike a tool, a resource without a description is listed with no "description" member at
    // all.
    server->addResource({.uri = "ardel://project", .name = "project", .mimeType = "application/json"});
    server->addResource({.uri = "ardel://frame/current",
                         .name = "current_frame",
                         .title = "Current frame",
                         .description = "The frame at the playhead",
                         .mimeType = "image/jpeg"});
    // One template has a title and no description, the next the reverse, so each member is seen to
    // be left out independently of the other.
    server->addResourceTemplate(
        {.uriTemplate = "ardel://clip/{id}", .name = "clip", .title = "Clip", .mimeType = "application/json"});
    server->addResourceTemplate(
        {.uriTemplate = "ardel://frame/{frame}", .name = "frame", .description = "A frame", .mimeType = "image/jpeg"});
    // The "style" argument sets only its name and is listed with "description": "" and "required":
    // false.
    server->addPrompt(
        {.name = "rough_cut",
         .title = "Rough cut",
         .description = "Assemble a rough cut",
         .arguments = {{.name = "goal", .description = "What it is for", .required = true}, {.name = "style"}}});
    server->addPrompt({.name = "review_edit"});
    return server;
}

// Splices params in as raw JSON and leaves the member out when the string is empty:
// request("tools/list") gives {"jsonrpc":"2.0","id":1,"method":"tools/list"}. The id is fixed at
// 1, which result() below repeats.
std::string request(const std::string& method, const std::string& params = "") {
    return R"({"jsonrpc":"2.0","id":1,"method":")" + method + '"' + (params.empty() ? "" : ",\"params\":" + params) +
           "}";
}

// Spacing is free here because expectReplies compacts the text first. Member order is not: the
// comparison is on text, and Python keeps the order it reads.
std::string result(const std::string& value) {
    return R"({"jsonrpc": "2.0", "id": 1, "result": )" + value + "}";
}

TEST(Listings, EntriesCarryOptionalMembersOnlyWhenSet) {
    // The hints are written for every tool even when false, and openWorldHint is false although no
    // record sets it. A title that is set appears twice, in the entry and at the end of its
    // annotations.
    const std::string tools =
        R"({"tools": [)"
        R"({"name": "get_project", "description": "Overview of the project",)"
        R"( "inputSchema": {"type": "object", "properties": {}}, "title": "Get project",)"
        R"( "annotations": {"readOnlyHint": true, "destructiveHint": false, "idempotentHint": true,)"
        R"( "openWorldHint": false, "title": "Get project"}},)"
        R"({"name": "move_clips", "description": "", "inputSchema": {"type": "object", "required": ["clip_ids"]},)"
        R"( "annotations": {"readOnlyHint": false, "destructiveHint": true, "idempotentHint": false,)"
        R"( "openWorldHint": false}},)"
        R"({"name": "render", "description": "Renders a frame", "inputSchema": {"type": "object"},)"
        R"( "title": "Render", "outputSchema": {"type": "object"},)"
        R"( "annotations": {"readOnlyHint": false, "destructiveHint": false, "idempotentHint": false,)"
        R"( "openWorldHint": false, "title": "Render"}}]})";
    const std::string resources =
        R"({"resources": [{"uri": "ardel://project", "name": "project", "mimeType": "application/json"},)"
        R"( {"uri": "ardel://frame/current", "name": "current_frame", "mimeType": "image/jpeg",)"
        R"( "title": "Current frame", "description": "The frame at the playhead"}]})";
    const std::string templates =
        R"({"resourceTemplates": [)"
        R"({"uriTemplate": "ardel://clip/{id}", "name": "clip", "mimeType": "application/json", "title": "Clip"},)"
        R"( {"uriTemplate": "ardel://frame/{frame}", "name": "frame", "mimeType": "image/jpeg",)"
        R"( "description": "A frame"}]})";
    // A prompt always shows "description" and "arguments", as review_edit does with "" and [];
    // only its title depends on being set.
    const std::string prompts =
        R"({"prompts": [{"name": "rough_cut", "description": "Assemble a rough cut", "arguments": [)"
        R"({"name": "goal", "description": "What it is for", "required": true},)"
        R"( {"name": "style", "description": "", "required": false}], "title": "Rough cut"},)"
        R"( {"name": "review_edit", "description": "", "arguments": []}]})";
    // The row with a cursor expects the same full list as the one without: a cursor is accepted
    // but has no effect, and no reply carries a next cursor.
    expectReplies(*makeListedServer(), {
                                           {request("tools/list"), result(tools)},
                                           {request("tools/list", R"({"cursor":"2"})"), result(tools)},
                                           {request("resources/list"), result(resources)},
                                           {request("resources/templates/list"), result(templates)},
                                           {request("prompts/list"), result(prompts)},
                                       });
}

// With nothing registered, the list member must still be there as an empty array, neither missing
// nor null.
TEST(Listings, AnEmptyServerListsNothing) {
    expectReplies(Server("s", "", "0"),
                  {
                      {request("tools/list"), result(R"({"tools": []})")},
                      {request("resources/list"), result(R"({"resources": []})")},
                      {request("resources/templates/list"), result(R"({"resourceTemplates": []})")},
                      {request("prompts/list"), result(R"({"prompts": []})")},
                  });
}

// Only the instructions vanish when empty; the empty title stays in serverInfo as "". The
// capabilities are announced in full although nothing is registered.
TEST(Listings, InitializeLeavesOutEmptyInstructions) {
    expectReplies(Server("s", "", "0"),
                  {{request("initialize"),
                    result(R"({"protocolVersion": "2025-11-25", "capabilities": {"tools": {"listChanged": false},)"
                           R"( "resources": {"subscribe": false, "listChanged": false},)"
                           R"( "prompts": {"listChanged": false}, "logging": {}, "completions": {}},)"
                           R"( "serverInfo": {"name": "s", "title": "", "version": "0"}})")}});
}

TEST(Listings, SchemasArePublishedAsRegistered) {
    // The published schema is the registered value itself, so the list costs no copy of it.
    auto server = makeListedServer();
    Session session;
    // handleMessage is used rather than handle because handle returns text, in which the identity
    // of the schema object would be lost.
    const Var reply = server->handleMessage(morvel::JSON::parse(request("tools/list")).takeValue(), session);
    EXPECT_EQ(reply["result"]["tools"][0]["inputSchema"].getObject(), server->tools()[0].inputSchema.getObject());
}

TEST(Registration, AListHandedOutStaysAsItWas) {
    auto server = makeListedServer();
    Session session;
    const Var message = morvel::JSON::parse(request("tools/list")).takeValue();
    // This reply is kept alive across the addTool below. If the server holds on to a built list,
    // it must replace that list and not append to it, or the reply already given out would grow to
    // four entries.
    const Var before = server->handleMessage(message, session);
    server->addTool({.name = "late"});
    EXPECT_EQ(before["result"]["tools"].size(), 3u);
    // The second call must see the new tool at index 3, right after the three first ones, so a
    // list built earlier may not be served again unchanged.
    EXPECT_EQ(server->handleMessage(message, session)["result"]["tools"][3]["name"].toString(), "late");
}

TEST(Registration, RecordsGoInOrderAndComeDownInReverse) {
    // Declared outside the block so that it outlives the server: the witnesses write to it through
    // a plain pointer while the server is being destroyed.
    std::vector<std::string> destroyed;
    // Each record's callable holds the only reference to a witness that notes its end.
    struct Witness {
        std::vector<std::string>* log;
        std::string name;
        ~Witness() { log->push_back(name); }
    };
    {
        // Comes first in the block, so it is destroyed after the local pointers below. By then the
        // callables hold the last references, and the log shows the server's own order of
        // destruction.
        Server server("s", "", "0");
        for (const char* name : {"t1", "t2"}) {
            // This pointer goes away at the end of each pass, leaving the copy captured by the
            // handler as the only one.
            auto witness = std::make_shared<Witness>(&destroyed, name);
            server.addTool({.name = name, .handler = [witness](const Var&) { return ToolResult(); }});
        }
        auto resource = std::make_shared<Witness>(&destroyed, "r1");
        server.addResource({.uri = "r1", .read = [resource] { return ResourceContents(); }});
        auto resourceTemplate = std::make_shared<Witness>(&destroyed, "rt1");
        server.addResourceTemplate(
            {.uriTemplate = "rt1", .read = [resourceTemplate](const TextMap&) { return ResourceContents(); }});
        for (const char* name : {"p1", "p2"}) {
            auto witness = std::make_shared<Witness>(&destroyed, name);
            server.addPrompt({.name = name, .build = [witness](const TextMap&) { return String(); }});
        }
        // Stops the test if the count is wrong, since the next line indexes the second tool.
        ASSERT_EQ(server.tools().size(), 2u);
        EXPECT_EQ(server.tools()[1].name, "t2");
        EXPECT_EQ(server.prompts()[0].name, "p1");
    }
    // The reversal holds both across kinds (prompts, template, resource, tools) and within a kind
    // (p2 before p1). The standard does not promise an order in which std::vector destroys its
    // elements, so the second half needs explicit care in the server.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"p2", "p1", "rt1", "r1", "t2", "t1"}));
}

}  // namespace
}  // namespace ardel::mcp::test
