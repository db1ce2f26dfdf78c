// Server::handle against the JSON work it cannot avoid: parsing the request and writing the
// same reply with JSON alone ("json", the reply built beforehand). Two messages: "tools/list"
// of a 62-tool catalogue shaped like the editor's, and a "tools/call" whose 1 MB text argument
// comes back as a 1 MB result.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/mcp/protocol/Server.h"
#include "framework/core/JSON.h"
#include "framework/core/Random.h"

namespace {

using ardel::mcp::Server;
using ardel::mcp::Session;
using ardel::mcp::Tool;
using ardel::mcp::ToolResult;
using morvel::JSON;
using morvel::Var;

constexpr int kTools = 62;
constexpr size_t kTextBytes = 1u << 20;

std::string words(morvel::Random& random, int count) {
    static const char* kWords[] = {"clip",  "sequence", "track", "frame", "effect", "the",   "of",
                                   "moves", "selected", "audio", "video", "marker", "range", "keyframe"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::string(kWords[random.nextInt(14)]);
    return text + '.';
}

Var schemaFor(morvel::Random& random) {
    Var properties = Var::object();
    Var required = Var::array();
    const int count = 1 + random.nextInt(8);
    for (int p = 0; p < count; ++p) {
        const std::string name = "argument_" + std::to_string(p);
        Var property = Var::object();
        if (p % 3 == 0) {
            property.setProperty("oneOf",
                                 Var::array({Var::object({{"type", "integer"}}), Var::object({{"type", "string"}})}));
            property.setProperty("description", "Frame number in sequence frames, or a timecode \"HH:MM:SS:FF\".");
        } else {
            property.setProperty("type", p % 3 == 1 ? "string" : "number");
            property.setProperty("description", words(random, 6 + random.nextInt(12)));
        }
        properties.setProperty(name, std::move(property));
        if (p < 2)
            required.append(name);
    }
    Var schema = Var::object({{"type", "object"}, {"properties", properties}});
    if (required.size() > 0)
        schema.setProperty("required", required);
    // Parsed from text, as the tool layer registers them.
    return JSON::parse(JSON::toString(schema).toStringView()).takeValue();
}

const Server& catalogueServer() {
    static const auto* server = [] {
        auto* s = new Server("ardel", "Ardel", "0.1.0");
        morvel::Random random(62);
        for (int i = 0; i < kTools; ++i) {
            const bool readOnly = i % 5 == 0;
            s->addTool({.name = "tool_number_" + std::to_string(i),
                        .title = "Tool number " + std::to_string(i),
                        .description = words(random, 20 + random.nextInt(40)),
                        .inputSchema = schemaFor(random),
                        .readOnly = readOnly,
                        .destructive = i % 7 == 0,
                        .idempotent = readOnly,
                        .handler = [](const Var&) { return ToolResult::text("done"); }});
        }
        s->addTool({.name = "echo_text",
                    .inputSchema = JSON::parse(R"({"type":"object","required":["text"]})").takeValue(),
                    .handler = [](const Var& arguments) { return ToolResult::text(arguments["text"].toString()); }});
        return s;
    }();
    return *server;
}

// Both sides run as in an editor that has already read a large document: glibc's malloc has
// then raised its mmap and trim thresholds, so that a 1 MB message is not given fresh pages on
// every call. Otherwise the ratio measures which benchmark ran first, not the work.
const bool kSettledAllocator = [] {
    void* block = std::malloc(size_t(16) << 20);
    benchmark::DoNotOptimize(block);
    std::free(block);
    return true;
}();

const std::string kListRequest = R"({"jsonrpc":"2.0","id":7,"method":"tools/list","params":{}})";

std::string callRequest() {
    morvel::Random random(1);
    std::string text;
    while (text.size() < kTextBytes)
        text += words(random, 12) + (random.nextInt(4) == 0 ? " \"çekim\"\n" : " ");
    return JSON::toString(Var::object({{"jsonrpc", "2.0"},
                                       {"id", 8},
                                       {"method", "tools/call"},
                                       {"params", Var::object({{"name", "echo_text"},
                                                               {"arguments", Var::object({{"text", text}})}})}}))
        .toStdString();
}

void handleOurs(benchmark::State& state, const std::string& request) {
    const Server& server = catalogueServer();
    Session session;
    for (auto _ : state)
        benchmark::DoNotOptimize(server.handle(request, session));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(request.size()));
}

void toolsListOurs(benchmark::State& state) {
    handleOurs(state, kListRequest);
}

// The reply to the list is the same every time, so JSON alone writes it ready-made.
void toolsListJson(benchmark::State& state) {
    Session session;
    const Var reply = catalogueServer().handleMessage(JSON::parse(kListRequest).takeValue(), session);
    for (auto _ : state) {
        benchmark::DoNotOptimize(JSON::parse(kListRequest));
        benchmark::DoNotOptimize(JSON::toString(reply));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kListRequest.size()));
}

void bigCallOurs(benchmark::State& state) {
    static const std::string request = callRequest();
    handleOurs(state, request);
}

// JSON alone does what the handler does (its result is a new text) and writes the reply.
void bigCallJson(benchmark::State& state) {
    static const std::string request = callRequest();
    for (auto _ : state) {
        Var reply;
        {
            const auto message = JSON::parse(request);
            Var item = Var::object({{"type", "text"}});
            item.setProperty("text", message.getValue()["params"]["arguments"]["text"].toString());
            reply = Var::object({{"jsonrpc", "2.0"},
                                 {"id", message.getValue()["id"]},
                                 {"result", Var::object({{"content", Var::array({item})}, {"isError", false}})}});
        }
        benchmark::DoNotOptimize(JSON::toString(reply));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(request.size()));
}

BENCHMARK(toolsListOurs)->Name("McpToolsList:ardel/62");
BENCHMARK(toolsListJson)->Name("McpToolsList:json/62");
BENCHMARK(bigCallOurs)->Name("McpToolsCall:ardel/1MB")->Unit(benchmark::kMicrosecond);
BENCHMARK(bigCallJson)->Name("McpToolsCall:json/1MB")->Unit(benchmark::kMicrosecond);

}  // namespace
