// Any bytes as one MCP message: handle never throws, and every reply it gives is JSON-RPC, a
// reply object or a non-empty batch of replies (a nested batch answers with a nested array).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "app/mcp/protocol/Server.h"
#include "framework/core/JSON.h"
#include "fuzz/app/mcp/protocol/ReplyCheck.h"

namespace {

using ardel::mcp::ResourceContents;
using ardel::mcp::TextMap;
using ardel::mcp::ToolResult;
using morvel::Var;

const ardel::mcp::Server& server() {
    static const auto* instance = [] {
        auto* s = new ardel::mcp::Server("ardel", "Ardel", "0");
        s->setInstructions("fuzz");
        const Var required = morvel::JSON::parse(R"({"type":"object","required":["clip_id","at"]})").takeValue();
        s->addTool({.name = "echo", .handler = [](const Var& a) { return ToolResult::json(a); }});
        s->addTool({.name = "move", .inputSchema = required, .handler = [](const Var& a) {
                        return ToolResult::text(a["clip_id"].toString()).addImage({}, a["at"].toString());
                    }});
        s->addTool({.name = "fail", .handler = [](const Var& a) -> ToolResult {
                        if (a["kind"].toInt64() == 1)
                            throw ardel::mcp::ToolError(a["text"].toString());
                        if (a["kind"].toInt64() == 2)
                            throw ardel::mcp::RpcError(-1, a["text"].toString(), a);
                        if (a["kind"].toInt64() == 3)
                            throw std::logic_error("logic");
                        throw 3;
                    }});
        s->addTool({.name = "bg", .background = true});
        s->addResource({.uri = "ardel://project", .name = "p", .read = [] { return ResourceContents{.text = "{}"}; }});
        s->addResourceTemplate({.uriTemplate = "ardel://clip/{id}", .read = [](const TextMap& v) -> ResourceContents {
                                    if (v.at("id") == "0")
                                        throw ardel::mcp::RpcError(-32002, "No such clip");
                                    return {.text = v.at("id"), .blob = {1, 2, 3}, .isBlob = v.at("id") == "1"};
                                }});
        s->addResourceTemplate({.uriTemplate = "ardel://{a}/{b}.{c}", .read = [](const TextMap& v) {
                                    return ResourceContents{.text = v.at("a") + v.at("b") + v.at("c")};
                                }});
        s->addPrompt({.name = "cut", .arguments = {{.name = "goal", .required = true}}, .build = [](const TextMap& a) {
                          return a.at("goal");
                      }});
        return s;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ardel::mcp::Session session;
    const morvel::String reply = server().handle(std::string_view(reinterpret_cast<const char*>(data), size), session);
    if (reply.isEmpty())
        return 0;
    auto parsed = morvel::JSON::parse(reply.toStringView());
    if (!parsed || !ardel::mcp::fuzz::isReply(parsed.getValue()))
        std::abort();
    return 0;
}
