// Server::handle on whole messages: every protocol error, batches, ids, requests against
// notifications, the handshake, tool calls, resource reads and prompts. Each row is a message
// and the exact reply text it must get.
#include <gtest/gtest.h>

#include "tests/app/mcp/protocol/McpTestSupport.h"

namespace ardel::mcp::test {
namespace {

// params and id are raw JSON, so a string id must bring its own quotes, as in R"("a")". Empty
// params leave the member out.
std::string request(const std::string& method, const std::string& params = "", const std::string& id = "1") {
    std::string text = R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + '"';
    if (!params.empty())
        text += R"(,"params":)" + params;
    return text + '}';
}

// The missing id is what makes the message a notification.
std::string notification(const std::string& method, const std::string& params = "") {
    std::string text = R"({"jsonrpc":"2.0","method":")" + method + '"';
    if (!params.empty())
        text += R"(,"params":)" + params;
    return text + '}';
}

std::string result(const std::string& value, const std::string& id = "1") {
    return R"({"jsonrpc": "2.0", "id": )" + id + R"(, "result": )" + value + "}";
}

// The message goes between quotes as it stands, so it must need no escaping; data is raw JSON and
// is left out when empty. Pass "null" as the id where the server had no id to read.
std::string error(int code, const std::string& message, const std::string& id = "1", const std::string& data = "") {
    std::string text = R"({"jsonrpc": "2.0", "id": )" + id + R"(, "error": {"code": )" + std::to_string(code) +
                       R"(, "message": ")" + message + '"';
    if (!data.empty())
        text += R"(, "data": )" + data;
    return text + "}}";
}

// A failed tool is still a JSON-RPC result, marked by isError. The text lands inside a JSON string
// and must already be escaped by the caller, while structured is raw JSON.
std::string toolReply(const std::string& text, bool isError, const std::string& structured = "") {
    std::string value =
        R"({"content": [{"type": "text", "text": ")" + text + R"("}], "isError": )" + (isError ? "true" : "false");
    if (!structured.empty())
        value += R"(, "structuredContent": )" + structured;
    return result(value + "}");
}

class Messages : public testing::Test {
protected:
    // googletest constructs the fixture anew for each test, so every test has its own server.
    std::unique_ptr<Server> server = makeFixtureServer();
};

// The rows follow a message inwards: text that doesn't parse gives -32700, JSON that is no valid
// request -32600, an unknown or unsupported method -32601, and bad parameters -32602. An invalid
// request that carries an id gets it back, as with 3 and "a"; otherwise the reply's id is null.
TEST_F(Messages, ProtocolErrors) {
    // Wrong types and missing members are read leniently: the method 7 is looked up as "7", and a
    // tools/call without params looks for a tool with an empty name. Method names are
    // case-sensitive. In the last rows a callable throws: a plain exception becomes -32603 with
    // its text appended, while an RpcError keeps its own code and data.
    expectReplies(
        *server,
        {
            {"not json", error(-32700, "Parse error", "null")},
            {R"({"jsonrpc":"2.0","id":1,)", error(-32700, "Parse error", "null")},
            {"", error(-32700, "Parse error", "null")},
            {"5", error(-32600, "Invalid Request", "null")},
            {R"("ping")", error(-32600, "Invalid Request", "null")},
            {"true", error(-32600, "Invalid Request", "null")},
            {"null", error(-32600, "Invalid Request", "null")},
            {"[]", error(-32600, "Invalid Request: empty batch", "null")},
            // Not JSON-RPC 2.0: answered even without an id.
            {R"({"jsonrpc":"1.0","method":"ping"})", error(-32600, "Invalid Request", "null")},
            {R"({"jsonrpc":"1.0","id":3,"method":"ping"})", error(-32600, "Invalid Request", "3")},
            {R"({"method":"ping"})", error(-32600, "Invalid Request", "null")},
            {R"({"id":"a","method":"ping"})", error(-32600, "Invalid Request", R"("a")")},
            {R"({"jsonrpc":2,"id":4,"method":"ping"})", error(-32600, "Invalid Request", "4")},
            {request("no/such"), error(-32601, "Method not found: no/such")},
            {request("Ping"), error(-32601, "Method not found: Ping")},
            {R"({"jsonrpc":"2.0","id":1,"method":7})", error(-32601, "Method not found: 7")},
            {request("resources/subscribe", R"({"uri":"ardel://project"})"),
             error(-32601, "Subscriptions are not supported")},
            {request("resources/unsubscribe"), error(-32601, "Subscriptions are not supported")},
            {request("tools/call", R"({"name":"nope"})"), error(-32602, "Unknown tool: nope")},
            {request("tools/call"), error(-32602, "Unknown tool: ")},
            {request("tools/call", R"({"name":"echo","arguments":[]})"), error(-32602, "arguments must be an object")},
            {request("tools/call", R"({"name":"echo","arguments":"x"})"), error(-32602, "arguments must be an object")},
            {request("prompts/get", R"({"name":"nope"})"), error(-32602, "Unknown prompt: nope")},
            {request("prompts/get", R"({"name":"rough_cut","arguments":{"style":"fast"}})"),
             error(-32602, "Missing required argument: goal")},
            {request("resources/read", R"({"uri":"ardel://nowhere"})"),
             error(-32002, "Resource not found", "1", R"({"uri": "ardel://nowhere"})")},
            {request("resources/read", R"({"uri":"ardel://broken"})"), error(-32603, "Internal error: disk on fire")},
            {request("resources/read", R"({"uri":"ardel://gone/5"})"),
             error(-32002, "No such clip", "1", R"({"id": "5"})")},
            {request("prompts/get", R"({"name":"broken_prompt"})"),
             error(-32602, "style must be short", "1", R"({"max": 40})")},
        });
}

TEST_F(Messages, NotificationsGetNoReplyWhateverHappens) {
    // An empty second member means the reply text itself must be empty. Several of these messages
    // would be errors if they had an id, odd_fail even -32603, and all of that is swallowed. An id
    // of null counts as no id. A message with a result or error but no method is taken as a
    // response and dropped, even with id 9.
    expectReplies(*server, {
                               {notification("ping"), ""},
                               {notification("no/such"), ""},
                               {notification("notifications/initialized"), ""},
                               {notification("notifications/cancelled", R"({"requestId":1})"), ""},
                               {notification("tools/call", R"({"name":"nope"})"), ""},
                               {notification("tools/call", R"({"name":"odd_fail"})"), ""},
                               {notification("resources/read", R"({"uri":"ardel://odd"})"), ""},
                               {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", ""},
                               // A response from the client, with or without an id.
                               {R"({"jsonrpc":"2.0","id":9,"result":{}})", ""},
                               {R"({"jsonrpc":"2.0","error":{"code":1,"message":"x"}})", ""},
                           });
}

TEST_F(Messages, IdsComeBackAsTheyWereSent) {
    // 0 and "" are real ids and must not be mistaken for missing ones, which would turn the
    // request into a notification. 9223372036854775807 is the largest 64-bit signed integer;
    // passing it through a double would round it to 9223372036854775808. The last row checks that
    // error replies keep the id too.
    expectReplies(*server, {
                               {request("ping", "", "0"), result("{}", "0")},
                               {request("ping", "", R"("")"), result("{}", R"("")")},
                               {request("ping", "", "-1"), result("{}", "-1")},
                               {request("ping", "", "1.5"), result("{}", "1.5")},
                               {request("ping", "", R"("ğ-7")"), result("{}", R"("ğ-7")")},
                               {request("ping", "", "9223372036854775807"), result("{}", "9223372036854775807")},
                               {request("no/such", "", "0"), error(-32601, "Method not found: no/such", "0")},
                           });
}

TEST_F(Messages, Batches) {
    const std::string ping1 = request("ping", "", "1");
    const std::string ping2 = request("ping", "", "2");
    const std::string quiet = notification("ping");
    // In the second row five entries give three replies: ping 1, the unknown method, and the bare
    // 7, which is an invalid request with a null id; the notification and the response add
    // nothing. A nested batch is answered by a nested array, but an empty one by a single error
    // object. When no entry has a reply, the outcome is no text at all, not "[]", and that carries
    // outwards through nesting. The last row shows that replies keep the order of the entries, not
    // of the ids.
    expectReplies(*server,
                  {
                      {"[" + quiet + "," + notification("notifications/initialized") + "]", ""},
                      {"[" + ping1 + "," + quiet + "," + request("no/such", "", "2") + ",7," +
                           R"({"jsonrpc":"2.0","id":3,"result":{}})" + "]",
                       "[" + result("{}", "1") + "," + error(-32601, "Method not found: no/such", "2") + "," +
                           error(-32600, "Invalid Request", "null") + "]"},
                      {"[[" + ping1 + "]," + ping2 + "]", "[[" + result("{}", "1") + "]," + result("{}", "2") + "]"},
                      {"[[]," + ping2 + "]",
                       "[" + error(-32600, "Invalid Request: empty batch", "null") + "," + result("{}", "2") + "]"},
                      {"[[" + quiet + "]]", ""},
                      {"[" + ping2 + "," + ping1 + "]", "[" + result("{}", "2") + "," + result("{}", "1") + "]"},
                  });
}

// Everything but the version is fixed by makeFixtureServer and repeated here, including its name,
// version and instructions.
std::string initializeResult(const std::string& version) {
    return result(R"({"protocolVersion": ")" + version +
                  R"(", "capabilities": {"tools": {"listChanged": false},)"
                  R"( "resources": {"subscribe": false, "listChanged": false}, "prompts": {"listChanged": false},)"
                  R"( "logging": {}, "completions": {}},)"
                  R"( "serverInfo": {"name": "ardel", "title": "Ardel", "version": "0.1.0"},)"
                  R"( "instructions": "Use the tools."})");
}

TEST_F(Messages, InitializeChoosesAVersion) {
    std::vector<Row> rows;
    // Each supported version must be echoed back. The loop reads the server's own list, so a
    // version added there is covered without a new row.
    for (const morvel::String& version : supportedProtocolVersions())
        rows.push_back({request("initialize", R"({"protocolVersion":")" + version.toStdString() + R"("})"),
                        initializeResult(version.toStdString())});
    // From here on nothing usable is offered: a version too new, one not in the list, a number,
    // params without a version, and no params. All get 2025-11-25, so these rows need changing
    // when the default does.
    rows.push_back({request("initialize", R"({"protocolVersion":"2099-01-01"})"), initializeResult("2025-11-25")});
    rows.push_back({request("initialize", R"({"protocolVersion":"2024-10-07"})"), initializeResult("2025-11-25")});
    rows.push_back({request("initialize", R"({"protocolVersion":20241105})"), initializeResult("2025-11-25")});
    rows.push_back({request("initialize", R"({"capabilities":{}})"), initializeResult("2025-11-25")});
    rows.push_back({request("initialize"), initializeResult("2025-11-25")});
    expectReplies(*server, rows);
}

TEST_F(Messages, OtherMethods) {
    // ping ignores its params, even an array. Methods under notifications/ sent with an id are
    // answered with an empty result, even an unknown one such as notifications/whatever, whereas
    // an unknown method elsewhere is an error. Completion has no values to offer, even for a
    // prompt that exists.
    expectReplies(*server, {
                               {request("ping"), result("{}")},
                               {request("ping", "[1,2]"), result("{}")},
                               {request("notifications/initialized"), result("{}")},
                               {request("notifications/whatever"), result("{}")},
                               {request("logging/setLevel", R"({"level":"debug"})"), result("{}")},
                               {request("completion/complete", R"({"ref":{"type":"ref/prompt","name":"rough_cut"}})"),
                                result(R"({"completion": {"values": [], "hasMore": false}})")},
                           });
}

TEST_F(Messages, ToolCalls) {
    // Leaves "arguments" out when the string is empty, so that a missing member and an explicit
    // null can be tested apart.
    const auto call = [](const std::string& name, const std::string& arguments = "") {
        return request("tools/call",
                       R"({"name":")" + name + '"' + (arguments.empty() ? "" : ",\"arguments\":" + arguments) + "}");
    };
    // echo returns its arguments twice, as escaped text and as a structured value; missing and
    // null arguments both arrive as {}. The required check goes in schema order and names the
    // first gap, so a call with neither argument reports clip_ids. A null counts as missing, but
    // an empty array and 0 count as given. Nearly all failures come back as tool results with
    // isError true; only the thrown int becomes a JSON-RPC error. The background tool answers here
    // like any other.
    expectReplies(*server,
                  {
                      {call("echo", R"({"a":1,"b":"é","c":[true,null]})"),
                       toolReply(R"({\"a\":1,\"b\":\"é\",\"c\":[true,null]})", false,
                                 R"({"a": 1, "b": "é", "c": [true, null]})")},
                      {call("echo"), toolReply("{}", false, "{}")},
                      {call("echo", "null"), toolReply("{}", false, "{}")},
                      {call("move_clips"), toolReply("Missing required argument: clip_ids", true)},
                      {call("move_clips", R"({"offset":3})"), toolReply("Missing required argument: clip_ids", true)},
                      {call("move_clips", R"({"clip_ids":[1],"offset":null})"),
                       toolReply("Missing required argument: offset", true)},
                      {call("move_clips", R"({"clip_ids":[],"offset":0})"), toolReply("Moved", false)},
                      {call("fail"), toolReply("No clip with id 7 in the active sequence", true)},
                      {call("rpc_fail"), toolReply("Tool failed: locked", true)},
                      {call("std_fail"), toolReply("Tool failed: stoll", true)},
                      {call("no_handler"), toolReply("Tool failed: bad_function_call", true)},
                      {call("odd_fail"), error(-32603, "Internal error: unknown exception")},
                      {call("generate_speech"), toolReply("spoken", false)},
                  });
}

TEST_F(Messages, ResourceReads) {
    const auto read = [](const std::string& uri) { return request("resources/read", R"({"uri":")" + uri + R"("})"); };
    // member is the whole last member, name included, so that one helper serves both "text" and
    // "blob" replies. The uri must be the one asked for, not the template.
    const auto contents = [](const std::string& uri, const std::string& mimeType, const std::string& member) {
        return result(R"({"contents": [{"uri": ")" + uri + R"(", "mimeType": ")" + mimeType + R"(", )" + member +
                      "}]}");
    };
    // A placeholder needs at least one character and stops at a slash: clip/ and clip/12/effects
    // are not found, while the colons in 00:00:01:00 are accepted. Percent escapes are not
    // decoded, so 1%2F2 stays one segment and reaches the reader as written. A request without a
    // uri is treated as one for "", which the error data shows.
    expectReplies(
        *server,
        {
            {read("ardel://project"),
             contents("ardel://project", "application/json", R"("text": "{\"name\":\"Ünal\"}")")},
            // The fixed resource wins over the template that also matches.
            {read("ardel://clip/7"), contents("ardel://clip/7", "text/plain", R"("text": "fixed seven")")},
            {read("ardel://clip/12"), contents("ardel://clip/12", "application/json", R"("text": "clip 12")")},
            {read("ardel://clip/1%2F2"), contents("ardel://clip/1%2F2", "application/json", R"("text": "clip 1%2F2")")},
            {read("ardel://clip/"), error(-32002, "Resource not found", "1", R"({"uri": "ardel://clip/"})")},
            {read("ardel://clip/12/effects"),
             error(-32002, "Resource not found", "1", R"({"uri": "ardel://clip/12/effects"})")},
            {read("ardel://frame/00:00:01:00"),
             contents("ardel://frame/00:00:01:00", "image/jpeg", R"("blob": "/9j/4A==")")},
            {read("ardel://odd"), error(-32603, "Internal error: unknown exception")},
            {request("resources/read"), error(-32002, "Resource not found", "1", R"({"uri": ""})")},
        });
}

TEST_F(Messages, Prompts) {
    const auto get = [](const std::string& name, const std::string& arguments = "") {
        return request("prompts/get",
                       R"({"name":")" + name + '"' + (arguments.empty() ? "" : ",\"arguments\":" + arguments) + "}");
    };
    // A prompt's text comes back as a single message in the user role.
    const auto prompt = [](const std::string& description, const std::string& text) {
        return result(R"({"description": ")" + description +
                      R"(", "messages": [{"role": "user", "content": {"type": "text", "text": ")" + text + R"("}}]})");
    };
    // An empty goal satisfies the required check, since only absence matters. A missing style
    // gives "-", but a null one reaches build as an empty string and gives nothing after "style:
    // ". The number 5 is turned into text. Arguments in an array count as none given, so the reply
    // names the missing goal, unlike tools/call, which rejects the type.
    expectReplies(*server, {
                               {get("rough_cut", R"({"goal":"a trailer","style":"fast"})"),
                                prompt("Assemble a rough cut", "Goal: a trailer; style: fast")},
                               {get("rough_cut", R"({"goal":""})"), prompt("Assemble a rough cut", "Goal: ; style: -")},
                               {get("rough_cut", R"({"goal":5,"style":null})"),
                                prompt("Assemble a rough cut", "Goal: 5; style: ")},
                               {get("rough_cut", R"(["a trailer"])"), error(-32602, "Missing required argument: goal")},
                               {get("review_edit"), prompt("", "Review the edit")},
                           });
}

TEST_F(Messages, OnlyTheThreeStateMethodsChangeTheSession) {
    Session session;
    // One request of each ordinary kind; the checks after the loop then see the values a new
    // Session starts with.
    const std::vector<std::string> quiet = {
        request("ping"), request("tools/list"), request("tools/call", R"({"name":"echo"})"),
        request("resources/read", R"({"uri":"ardel://project"})"), request("prompts/get", R"({"name":"review_edit"})")};
    for (const std::string& message : quiet)
        server->handle(message, session);
    EXPECT_EQ(session.protocolVersion, "2025-11-25");
    EXPECT_EQ(session.clientName, "");
    EXPECT_FALSE(session.initialized);
    EXPECT_EQ(session.logLevel, "info");

    // The handshake stores the version and the client's name, but does not yet mark the session as
    // initialized; that waits for the notification below.
    server->handle(request("initialize", R"({"protocolVersion":"2025-03-26","clientInfo":{"name":"Claude Code"}})"),
                   session);
    EXPECT_EQ(session.protocolVersion, "2025-03-26");
    EXPECT_EQ(session.clientName, "Claude Code");
    EXPECT_FALSE(session.initialized);
    // A notification gets no reply, yet it must still take effect on the session.
    server->handle(notification("notifications/initialized"), session);
    EXPECT_TRUE(session.initialized);
    // The level is stored as sent, without being matched against a list of known levels.
    server->handle(notification("logging/setLevel", R"({"level":"no such level"})"), session);
    EXPECT_EQ(session.logLevel, "no such level");

    // A second handshake replaces the first.
    server->handle(request("initialize", R"({"protocolVersion":"1999-01-01"})"), session);
    // The session holds the version the server chose, not the 1999 one asked for. The name is
    // cleared because this handshake brings no clientInfo, so nothing of the earlier client is
    // left behind.
    EXPECT_EQ(session.protocolVersion, "2025-11-25");
    EXPECT_EQ(session.clientName, "");
    // A new handshake does not undo the earlier initialized notification.
    EXPECT_TRUE(session.initialized);
    // None of these messages assigns a session id; it stays as it was created.
    EXPECT_EQ(session.id, "");
}

TEST_F(Messages, HandleMessageGivesNullWhenNothingIsSent) {
    Session session;
    // With no id this is a notification, and a null Var plays the part that an empty text plays
    // for handle.
    EXPECT_TRUE(server->handleMessage(morvel::Var::object({{"jsonrpc", "2.0"}, {"method", "ping"}}), session).isNull());
    const morvel::Var reply =
        server->handleMessage(morvel::Var::object({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}}), session);
    // A ping's result is an empty object. Checking the type as well as the size keeps it apart
    // from null, which would mean that nothing is sent.
    EXPECT_TRUE(reply["result"].isObject());
    EXPECT_EQ(reply["result"].size(), 0u);
}

}  // namespace
}  // namespace ardel::mcp::test
