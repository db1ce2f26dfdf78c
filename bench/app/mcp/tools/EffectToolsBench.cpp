// set_effect_param with a keyframe through Server::handle ("ardel") against Editor::edit of the
// same change called directly ("edit"), on headless editors holding 1,000 and 10,000 linked
// clips. Each call is one undoable step, so both pay the step's copy of the sequence; the
// difference is the tool layer's reading, lookup, view and JSON.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/model/values/EffectParams.h"
#include "bench/app/mcp/tools/ToolBenchSupport.h"

namespace {

using ardel::Editor;
using ardel::mcp::Server;

constexpr std::int64_t kKeyFrame = 10;

// The first clip of V1, whose Motion effect comes first.
std::int32_t firstClipId(const Editor& editor) {
    return editor.sequence.video[0].clips[0].id;
}

using Bench = ardel::bench::ToolBench;

Bench& bench(int clips) {
    static std::map<int, std::unique_ptr<Bench>> benches;
    std::unique_ptr<Bench>& slot = benches[clips];
    if (!slot)
        slot = std::make_unique<Bench>(ardel::bench::linkedTracksBench(clips));
    return *slot;
}

void setEffectParamTool(benchmark::State& state) {
    const Bench& b = bench(int(state.range(0)));
    const std::string message =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"set_effect_param","arguments":)"
        R"({"clip_id":)" +
        std::to_string(firstClipId(*b.editor)) + R"(,"effect":"Motion","param":"Scale","value":80,"at_frame":)" +
        std::to_string(kKeyFrame) + "}}}";
    ardel::mcp::Session first;
    if (b.server->handle(message, first).toStringView().find("\"isError\":true") != std::string_view::npos) {
        state.SkipWithError("set_effect_param failed");
        return;
    }
    for (auto _ : state) {
        ardel::mcp::Session session;
        benchmark::DoNotOptimize(b.server->handle(message, session).toStringView().data());
    }
}

void setEffectParamEdit(benchmark::State& state) {
    Editor& editor = *bench(int(state.range(0))).editor;
    const std::int32_t clipId = firstClipId(editor);
    for (auto _ : state) {
        editor.edit("Change Scale", [clipId](ardel::Sequence& sequence) {
            ardel::Clip* clip = sequence.clip(clipId);
            ardel::Param& scale = clip->effects[0].params[ardel::MotionParam::scale];
            scale.setAnimated(true, kKeyFrame - clip->start);
            scale.set(kKeyFrame - clip->start, 80.0);
        });
        benchmark::DoNotOptimize(editor.sequence.nextId);
    }
}

}  // namespace

BENCHMARK(setEffectParamTool)->Name("McpSetEffectParam:ardel")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(setEffectParamEdit)->Name("McpSetEffectParam:edit")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
