// The assistant's two hot paths against the JSON work they cannot avoid ("json"):
// - one request of a long Anthropic conversation (200 exchanges, each with a 20 KB tool
//   result), built, written and answered in process, against writing the history alone;
// - 100 MB of a command-line agent's stream-json output, fed in 4 KB reads, against parsing
//   the same lines.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/ai/CliStream.h"
#include "app/ai/ConversationLoops.h"
#include "app/mcp/tools/ArdelTools.h"
#include "framework/core/JSON.h"

namespace {

using ardel::AiEvent;
using morvel::JSON;
using morvel::String;
using morvel::Var;

constexpr int kExchanges = 200;
constexpr size_t kResultBytes = 20 * 1024;
constexpr size_t kStreamBytes = 100u << 20;

std::string filler(size_t bytes, int seed) {
    static const char* kWords[] = {"clip", "V1", "frame", "Ses kaydı", "marker", "00:00:01:05", "track", "ğüşöç"};
    std::string text;
    for (int i = seed; text.size() < bytes; ++i)
        text += std::string(kWords[i % 8]) + (i % 11 == 0 ? "\n" : " ");
    text.resize(bytes);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

Var history() {
    Var messages = Var::array();
    for (int i = 0; i < kExchanges; ++i) {
        const String id = "toolu_" + std::to_string(i);
        messages.append(Var::object({{"role", "user"}, {"content", "next step " + std::to_string(i)}}));
        messages.append(Var::object(
            {{"role", "assistant"},
             {"content", Var::array({Var::object({{"type", "text"}, {"text", "Reading the timeline."}}),
                                     Var::object({{"type", "tool_use"},
                                                  {"id", id},
                                                  {"name", "get_timeline"},
                                                  {"input", Var::object({{"include_effects", true}})}})})}}));
        messages.append(Var::object(
            {{"role", "user"},
             {"content",
              Var::array({Var::object(
                  {{"type", "tool_result"},
                   {"tool_use_id", id},
                   {"content", Var::array({Var::object({{"type", "text"}, {"text", filler(kResultBytes, i)}})})},
                   {"is_error", false}})})}}));
        messages.append(Var::object(
            {{"role", "assistant"}, {"content", Var::array({Var::object({{"type", "text"}, {"text", "Done."}})})}}));
    }
    return messages;
}

struct CatalogueTools final : ardel::ToolRunner {
    Var list = Var::array();
    CatalogueTools() {
        for (const auto& entry : ardel::mcp::toolCatalogue())
            list.append(Var::object({{"name", String(entry.name)},
                                     {"description", String(entry.description)},
                                     {"inputSchema", JSON::fromString(entry.schema)}}));
    }
    const Var& tools() const override { return list; }
    ardel::ToolOutput runTool(const String&, const Var&, const ardel::AiEmit&) override { return {}; }
};

void conversationOurs(benchmark::State& state) {
    CatalogueTools tools;
    ardel::Conversation conversation;
    conversation.claudeMessages = history();
    const size_t length = conversation.claudeMessages.size();
    std::atomic<bool> cancelled{false};
    const std::string reply = R"({"content":[{"type":"text","text":"All done."}],"stop_reason":"end_turn"})";
    size_t sent = 0;
    ardel::Turn turn{tools, conversation, cancelled, [](AiEvent) {},
                     [&](const String&, const Var& body, const ardel::Headers&) {
                         // What postJson does with the body before it goes out.
                         sent += JSON::toString(body).sizeInBytes();
                         morvel::HttpResponse response;
                         response.status = 200;
                         response.body = morvel::MemoryBlock(reply.data(), reply.size());
                         return response;
                     }};
    ardel::AiSettings settings;
    settings.providers[ardel::Claude].apiKey = "key";
    for (auto _ : state) {
        ardel::runClaude("one more", settings, turn);
        state.PauseTiming();
        while (conversation.claudeMessages.size() > length)
            conversation.claudeMessages.removeAt(conversation.claudeMessages.size() - 1);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(sent));
}

void conversationJson(benchmark::State& state) {
    const Var messages = history();
    size_t sent = 0;
    for (auto _ : state)
        sent += JSON::toString(messages).sizeInBytes();
    state.SetBytesProcessed(int64_t(sent));
}

// Claude's stream of a long session: texts, tool calls and 2 KB tool results, CRLF-free.
const std::string& agentOutput() {
    static const std::string output = [] {
        std::string text;
        for (int i = 0; text.size() < kStreamBytes; ++i) {
            const std::string id = std::to_string(i);
            text += R"({"type":"assistant","session_id":"5d1c","message":{"content":[{"type":"text","text":")" +
                    JSON::escapeString(filler(200, i)).toStdString() + R"("}]}})" + "\n";
            text += R"({"type":"assistant","session_id":"5d1c","message":{"content":[{"type":"tool_use","id":"t)" + id +
                    R"(","name":"mcp__ardel__get_clip","input":{"clip_id":)" + id + "}}]}}\n";
            text +=
                R"({"type":"user","session_id":"5d1c","message":{"content":[{"type":"tool_result","tool_use_id":"t)" +
                id + R"(","content":[{"type":"text","text":")" + JSON::escapeString(filler(2048, i)).toStdString() +
                R"("}]}]}})" + "\n";
        }
        return text + R"({"type":"result","is_error":false,"session_id":"5d1c"})" + "\n";
    }();
    return output;
}

void streamOurs(benchmark::State& state) {
    const std::string& output = agentOutput();
    size_t events = 0;
    for (auto _ : state) {
        String session;
        ardel::CliStream stream(
            ardel::Claude, [&](AiEvent) { ++events; }, session);
        for (size_t at = 0; at < output.size(); at += 4096)
            stream.feed(std::string_view(output).substr(at, 4096));
        stream.finish();
        benchmark::DoNotOptimize(stream.gotResult());
    }
    benchmark::DoNotOptimize(events);
    state.SetBytesProcessed(int64_t(state.iterations() * output.size()));
}

void streamJson(benchmark::State& state) {
    const std::string& output = agentOutput();
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < output.size();) {
        const size_t end = output.find('\n', at);
        lines.push_back(std::string_view(output).substr(at, end - at));
        at = end + 1;
    }
    for (auto _ : state)
        for (const auto line : lines)
            benchmark::DoNotOptimize(JSON::parse(line));
    state.SetBytesProcessed(int64_t(state.iterations() * output.size()));
}

}  // namespace

BENCHMARK(conversationOurs)->Name("AiConversationRequest:ardel/200x20KB")->Unit(benchmark::kMillisecond);
BENCHMARK(conversationJson)->Name("AiConversationRequest:json/200x20KB")->Unit(benchmark::kMillisecond);
BENCHMARK(streamOurs)->Name("AiCliStream:ardel/100MB")->Unit(benchmark::kMillisecond);
BENCHMARK(streamJson)->Name("AiCliStream:json/100MB")->Unit(benchmark::kMillisecond);
