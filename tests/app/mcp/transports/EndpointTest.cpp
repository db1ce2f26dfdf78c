// The HTTP endpoint's checks and sessions, through handleHttp on the message thread.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "framework/core/JSON.h"
#include "framework/system/HttpRequestParser.h"
#include "tests/app/mcp/transports/TransportFixture.h"

namespace ardel::mcp::test {
namespace {

using morvel::HttpServerRequest;
using morvel::HttpServerResponse;

constexpr const char* kPing = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";

// The path is the target up to the query: "/mcp?x=1" gives "/mcp". Without a question mark find
// returns npos, and substr then takes the whole target.
HttpServerRequest request(std::string method, std::string target, morvel::HttpHeaders headers, std::string body) {
    HttpServerRequest r;
    r.method = method;
    r.target = target;
    r.path = target.substr(0, target.find('?'));
    r.headers = std::move(headers);
    // A body is labelled as JSON unless the case brings its own Content-Type, so the cases about
    // that header can set another value or an empty one.
    if (!body.empty() && !r.hasHeader("Content-Type"))
        r.headers.emplace_back("Content-Type", "application/json");
    r.body.assign(body.begin(), body.end());
    return r;
}

std::string header(const HttpServerResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers)
        if (morvel::detail::asciiEqualsIgnoreCase(key, name))
            return value.toStdString();
    return "<none>";
}

struct Case {
    const char* what;
    std::string method;
    std::string target;
    morvel::HttpHeaders headers;
    std::string body;
    int status;
    std::string contentType;  // "<none>" when absent
    std::string responseBody;
    // Defaulted, so that only the 405 cases need to name the methods they expect; the other cases
    // thereby check that the header is absent.
    std::string allow = "<none>";
};

// One service takes the cases in turn. None of them initializes, so no session is left behind to
// influence a later case.
TEST(McpEndpoint, AnswersEachRequestAsItsChecksSay) {
    LiveService live;
    const std::string plain = "text/plain; charset=utf-8";
    const std::string json = "application/json";
    const std::string pong = R"({"jsonrpc":"2.0","id":7,"result":{}})";
    // These errors carry a null id even when the body is kPing with its id 7, because the endpoint
    // refuses the request before the message itself is handled.
    const auto rpc = [](int code, const std::string& message) {
        return R"({"jsonrpc":"2.0","id":null,"error":{"code":)" + std::to_string(code) + R"(,"message":")" + message +
               "\"}}";
    };
    // The cases also pin the order of the checks. With both a future version and an unknown
    // session the answer is 400 for the version, not 404 for the session. A ping without any
    // session header is accepted, while one with an unknown id is refused. The number 5 is valid
    // JSON that calls for no reply, so it gets 202 like a notification, whereas "{" does not parse
    // and gets 400.
    const std::vector<Case> cases = {
        {"the path with a query", "POST", "/mcp?x=1", {}, kPing, 200, json, pong},
        {"a trailing slash", "POST", "/mcp/", {}, kPing, 404, plain, "Ardel MCP endpoint: /mcp"},
        {"another origin", "POST", "/mcp", {{"Origin", "http://evil.example"}}, kPing, 403, plain, "Forbidden origin"},
        {"the null origin", "POST", "/mcp", {{"Origin", "null"}}, kPing, 403, plain, "Forbidden origin"},
        {"localhost in capitals",
         "POST",
         "/mcp",
         {{"Origin", "http://LOCALHOST"}},
         kPing,
         403,
         plain,
         "Forbidden origin"},
        {"a page on [::1]", "POST", "/mcp", {{"Origin", "http://[::1]:3000"}}, kPing, 200, json, pong},
        {"a page on localhost", "POST", "/mcp", {{"origin", "http://localhost:5173"}}, kPing, 200, json, pong},
        {"Host in capitals", "POST", "/mcp", {{"Host", "LOCALHOST"}}, kPing, 403, plain, "Forbidden origin"},
        {"Host with a port", "POST", "/mcp", {{"Host", "127.0.0.1:47800"}}, kPing, 200, json, pong},
        {"a version from the future before the session",
         "POST",
         "/mcp",
         {{"MCP-Protocol-Version", "2099-01-01"}, {"Mcp-Session-Id", "nope"}},
         kPing,
         400,
         json,
         rpc(-32600, "Unsupported MCP-Protocol-Version: 2099-01-01")},
        {"an older version", "POST", "/mcp", {{"MCP-Protocol-Version", "2024-11-05"}}, kPing, 200, json, pong},
        {"GET", "GET", "/mcp", {}, "", 405, plain, "Ardel does not open server-to-client streams", "POST, DELETE"},
        {"PUT", "PUT", "/mcp", {}, "", 405, plain, "", "POST, DELETE"},
        {"half a JSON text", "POST", "/mcp", {}, "{", 400, json, rpc(-32700, "Parse error")},
        {"only a notification",
         "POST",
         "/mcp",
         {},
         R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
         202,
         "<none>",
         ""},
        {"a number", "POST", "/mcp", {}, "5", 202, "<none>", ""},
        {"an unknown session",
         "POST",
         "/mcp",
         {{"Mcp-Session-Id", "0123"}},
         kPing,
         404,
         json,
         rpc(-32600, "Session not found; initialize again")},
        {"text/plain, as a page may send",
         "POST",
         "/mcp",
         {{"Content-Type", "text/plain"}},
         kPing,
         415,
         plain,
         "Content-Type must be application/json"},
        {"no Content-Type",
         "POST",
         "/mcp",
         {{"Content-Type", ""}},
         kPing,
         415,
         plain,
         "Content-Type must be application/json"},
        {"JSON with a charset",
         "POST",
         "/mcp",
         {{"Content-Type", "Application/JSON; charset=utf-8"}},
         kPing,
         200,
         json,
         pong},
        {"DELETE of no session", "DELETE", "/mcp", {}, "", 404, plain, "Unknown session"},
        {"DELETE of an unknown session",
         "DELETE",
         "/mcp",
         {{"Mcp-Session-Id", "abc"}},
         "",
         404,
         plain,
         "Unknown session"},
    };
    for (const Case& c : cases) {
        // The service is called directly, with no socket or port, so the request is exactly what
        // the case lists plus the default Content-Type.
        const HttpServerResponse response = live.service().handleHttp(request(c.method, c.target, c.headers, c.body));
        EXPECT_EQ(response.status, c.status) << c.what;
        EXPECT_EQ(header(response, "Content-Type"), c.contentType) << c.what;
        EXPECT_EQ(response.body.toStdString(), c.responseBody) << c.what;
        EXPECT_EQ(header(response, "Allow"), c.allow) << c.what;
        // A session id is handed out only for an initialize, so it must be missing from errors and
        // successful pings alike.
        EXPECT_EQ(header(response, "Mcp-Session-Id"), "<none>") << c.what;
    }
}

TEST(McpEndpoint, InitializeMakesASessionThatLastsUntilItsDelete) {
    LiveService live;
    McpService& service = live.service();
    const auto first = service.handleHttp(request("POST", "/mcp", {}, kInitialize));
    // An initialize inside a batch makes a session too. The id sent along is unknown, yet it does
    // not lead to the 404 a ping would get: the request receives a new id of its own.
    const auto second = service.handleHttp(
        request("POST", "/mcp", {{"Mcp-Session-Id", "ignored"}}, std::string("[") + kInitialize + "]"));
    const std::string a = header(first, "Mcp-Session-Id");
    const std::string b = header(second, "Mcp-Session-Id");
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
    EXPECT_TRUE(std::regex_match(b, std::regex("[0-9a-f]{32}"))) << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(service.activeSessions(), 2);
    EXPECT_EQ(morvel::JSON::fromString(first.body.toStringView())["result"]["serverInfo"]["name"].toString(), "ardel");

    // Using a session does not issue its id again; the client has to keep the one from initialize.
    const auto later = service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", a}}, kPing));
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(header(later, "Mcp-Session-Id"), "<none>");

    // The first DELETE ends the session. The same id then gets 404 both for another DELETE and for
    // a ping, while session b goes on working and is the one still counted at the end.
    EXPECT_EQ(service.handleHttp(request("DELETE", "/mcp", {{"Mcp-Session-Id", a}}, "")).status, 200);
    EXPECT_EQ(service.handleHttp(request("DELETE", "/mcp", {{"Mcp-Session-Id", a}}, "")).status, 404);
    EXPECT_EQ(service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", a}}, kPing)).status, 404);
    EXPECT_EQ(service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", b}}, kPing)).status, 200);
    EXPECT_EQ(service.activeSessions(), 1);
}

TEST(McpEndpoint, TheSessionTableDropsTheLeastRecentlyUsedAtItsCap) {
    LiveService live;
    McpService& service = live.service();
    std::vector<std::string> ids;
    // The table is filled exactly to its cap, with ids in order of age: ids[0] is the oldest.
    for (std::size_t i = 0; i < McpService::kMaxSessions; ++i)
        ids.push_back(header(service.handleHttp(request("POST", "/mcp", {}, kInitialize)), "Mcp-Session-Id"));
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), McpService::kMaxSessions);
    // The oldest is used again, so the second oldest goes when one more comes.
    EXPECT_EQ(service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", ids[0]}}, kPing)).status, 200);
    // One session over the cap: the newcomer is admitted and another is dropped, so the count
    // stays where it was.
    service.handleHttp(request("POST", "/mcp", {}, kInitialize));
    EXPECT_EQ(service.activeSessions(), int(McpService::kMaxSessions));
    EXPECT_EQ(service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", ids[0]}}, kPing)).status, 200);
    // After the ping above, the order of last use began with ids[1], then ids[2], with ids[0] at
    // the recent end. So ids[1] is gone, and ids[2] still answering shows that only one session
    // had to make way.
    EXPECT_EQ(service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", ids[1]}}, kPing)).status, 404);
    EXPECT_EQ(service.handleHttp(request("POST", "/mcp", {{"Mcp-Session-Id", ids[2]}}, kPing)).status, 200);
}

TEST(McpEndpoint, LocalNamesAreSpeltExactly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"localhost", true},
        {"localhost:80", true},
        {"127.0.0.1", true},
        {"127.0.0.1:1", true},
        {"[::1]", true},
        {"[::1]:3000", true},
        {"[::1]x", true},
        {"LOCALHOST", false},
        {"localhost.", false},
        {"[::1", false},
        {"evil.example", false},
        {"127.0.0.2", false},
        {"::1", false},
        {"localhost:80:80", false},
        {"[::2]:1", false},
        {"null", false},
        {"localhost@evil", false},
    };
    for (const auto& [text, local] : cases)
        EXPECT_EQ(isLocalHostName(text), local) << text;
}

}  // namespace
}  // namespace ardel::mcp::test
