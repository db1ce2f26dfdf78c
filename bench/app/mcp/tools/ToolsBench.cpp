// The Ardel tool layer on a headless editor holding 10,000 linked clips with their effects:
// get_timeline (building the view and its compact JSON, as the tool does: in one pass, each clip
// written as soon as it is made) against writing the same prebuilt value ("json") and Python's
// json.dumps of the same document ("python", timed by Python itself, once a pass); the same
// with the view also taken apart inside the timing, as a call pays it ("McpGetTimelineCall");
// the "tools/list" reply of the registered tools; an in-process get_project call beside
// the SDK's McpServer under Node answering the same JSON over its in-memory transport;
// render_frame at 960 pixels against the compositor's render plus the JPEG encoding alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/render/AnyCompositor.h"
#include "bench/app/mcp/tools/ToolBenchSupport.h"
#include "bench/app/mcp/transports/PeerProcess.h"
#include "bench/support/PythonPeer.h"
#include "framework/core/JSON.h"
#include "framework/imageformats/ImageFileFormat.h"

namespace {

using ardel::Editor;
using ardel::mcp::Server;
using ardel::mcp::Session;
using morvel::JSON;
using morvel::Var;

ardel::bench::ToolBench& bench() {
    return ardel::bench::largeTimelineBench();
}

// Rows beside a peer that times itself are timed by hand too, so that they compare as one case.
template <typename Work>
void timeByHand(benchmark::State& state, Work&& work) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The view and its text; the text is freed inside the timing, as the peers free theirs, and the
// view too when `withTeardown`.
void timeTimeline(benchmark::State& state, bool withTeardown) {
    Editor& editor = *bench().editor;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Var view;
        {
            morvel::JSONStream stream;
            view = ardel::mcp::timelineVar(editor, true, &stream);
            const morvel::String text = stream.take();
            benchmark::DoNotOptimize(text.toStringView().data());
        }
        if (withTeardown)
            view = Var();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void getTimelineOurs(benchmark::State& state) {
    timeTimeline(state, false);
}

void getTimelineCall(benchmark::State& state) {
    timeTimeline(state, true);
}

void getTimelineJson(benchmark::State& state) {
    const Var value = ardel::mcp::timelineVar(*bench().editor, true);
    timeByHand(state, [&] {
        const morvel::String text = JSON::toString(value);
        benchmark::DoNotOptimize(text.toStringView().data());
    });
}

// Python times json.dumps(separators=(",", ":"), ensure_ascii=False) of the document itself,
// the best of five.
void getTimelinePython(benchmark::State& state) {
    const auto file =
        std::filesystem::temp_directory_path() / ("ardel-timeline-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << JSON::toString(ardel::mcp::timelineVar(*bench().editor, true)).toStdString();
    benchpeer::reportPythonTime(state,
                                "import json, time\n"
                                "d = json.load(open('" +
                                    file.string() +
                                    "'))\n"
                                    "best = 1e9\n"
                                    "for _ in range(5):\n"
                                    "    t = time.perf_counter()\n"
                                    "    json.dumps(d, separators=(',', ':'), ensure_ascii=False)\n"
                                    "    best = min(best, time.perf_counter() - t)\n"
                                    "print(best)\n",
                                "json.dumps");
    std::filesystem::remove(file);
}

void toolsList(benchmark::State& state) {
    const Server& server = *bench().server;
    const std::string message = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

constexpr const char* kGetProject = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_project"}})";
// Calls per iteration: Node times a batch itself, so both sides count batches.
constexpr int kCallBatch = 100;

void getProjectCall(benchmark::State& state) {
    const Server& server = *bench().server;
    Session session;
    timeByHand(state, [&] {
        for (int i = 0; i < kCallBatch; ++i)
            benchmark::DoNotOptimize(server.handle(kGetProject, session).toStringView().data());
    });
}

// Node makes the calls one after another and prints the batch's seconds.
void getProjectNode(benchmark::State& state) {
    static ardel::bench::PeerProcess* peer = [] {
        Session session;
        const Var reply = JSON::fromString(bench().server->handle(kGetProject, session).toStringView());
        // Lives until the process ends, which closes its input and so ends it.
        return ardel::bench::startNodePeer("memory", JSON::toString(reply["result"]).toStdString()).release();
    }();
    for (auto _ : state) {
        const std::string line =
            peer != nullptr && peer->writeLine(std::to_string(kCallBatch)) ? peer->readLine() : std::string();
        const double seconds = std::atof(line.c_str());
        if (seconds <= 0.0) {
            state.SkipWithError("the Node peer did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void renderFrameOurs(benchmark::State& state) {
    const Server& server = *bench().server;
    const std::string message =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"render_frame","arguments":{"frame":50,"width":960}}})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

void renderFrameDirect(benchmark::State& state) {
    Editor& editor = *bench().editor;
    const morvel::ImageFileFormat* jpeg = morvel::ImageFileFormat::findFormatForFileExtension("jpg");
    for (auto _ : state) {
        ardel::AnyCompositor compositor(editor.mediaPool, false);
        compositor.setLibrary(editor.library());
        const morvel::Image image = compositor.render(
            editor.sequence, 50, 960, 540, ardel::Compositor::Options(ardel::Compositor::Options::kHighQuality));
        benchmark::DoNotOptimize(jpeg->encode(image).data());
    }
}

}  // namespace

BENCHMARK(getTimelineOurs)->Name("McpGetTimeline:ardel/10000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(getTimelineJson)->Name("McpGetTimeline:json/10000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(getTimelinePython)->Name("McpGetTimeline:python/10000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(getTimelineCall)->Name("McpGetTimelineCall:ardel/10000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(getTimelineJson)->Name("McpGetTimelineCall:json/10000")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(toolsList)->Name("McpArdelToolsList:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(getProjectCall)->Name("McpGetProject:ardel/100")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(getProjectNode)->Name("McpGetProject:node-sdk/100")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(renderFrameOurs)->Name("McpRenderFrame:ardel/960")->Unit(benchmark::kMillisecond);
BENCHMARK(renderFrameDirect)->Name("McpRenderFrame:direct/960")->Unit(benchmark::kMillisecond);
