// The Ardel tool layer on a headless editor holding 10,000 linked clips with their effects:
// get_timeline (building the view and its compact JSON) against writing the same prebuilt
// value ("json") and Python's json.dumps of the same document ("python", timed by Python
// itself); the "tools/list" reply of the registered tools; an in-process get_project call;
// render_frame at 960 pixels against the compositor's render plus the JPEG encoding alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/mcp/ArdelTools.h"
#include "app/mcp/Server.h"
#include "app/mcp/internal/ToolLayer.h"
#include "app/render/AnyCompositor.h"
#include "bench/app/mcp/ToolBenchSupport.h"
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

// Builds the view anew in each iteration; the gap to getTimelineJson is the cost of that building.
void getTimelineOurs(benchmark::State& state) {
    Editor& editor = *bench().editor;
    for (auto _ : state) {
        const morvel::String text = JSON::toString(ardel::mcp::timelineVar(editor, true));
        benchmark::DoNotOptimize(text.toStringView().data());
    }
}

// The value is built once, before the loop, so only the writing of the text is timed.
void getTimelineJson(benchmark::State& state) {
    const Var value = ardel::mcp::timelineVar(*bench().editor, true);
    for (auto _ : state) {
        const morvel::String text = JSON::toString(value);
        benchmark::DoNotOptimize(text.toStringView().data());
    }
}

// Python times json.dumps(separators=(",", ":"), ensure_ascii=False) of the document itself;
// each iteration is one dump, as Python measured it.
void getTimelinePython(benchmark::State& state) {
    const auto file =
        std::filesystem::temp_directory_path() / ("ardel-timeline-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before Python opens it.
    std::ofstream(file) << JSON::toString(ardel::mcp::timelineVar(*bench().editor, true)).toStdString();
    // Python loads the document before it starts its clock, then prints the mean of five dumps in
    // seconds. Five dumps taking 0.4 s print 0.08, which is reported as 80 ms. Interpreter start
    // and parsing stay out of the figure.
    const std::string command =
        "python3 -c \"import json,sys,time; d=json.load(open(sys.argv[1])); t=time.perf_counter(); "
        "[json.dumps(d,separators=(',',':'),ensure_ascii=False) for _ in range(5)]; "
        "print((time.perf_counter()-t)/5)\" " +
        file.string();
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        double seconds = 0.0;
        // popen starts a shell, so a missing python3 still yields a pipe; it shows up as output
        // that holds no number. Both cases end the loop, and the file is still removed after it.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) {
            state.SkipWithError("python3 did not run");
            if (pipe != nullptr)
                ::pclose(pipe);
            break;
        }
        ::pclose(pipe);
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove(file);
}

// Each iteration parses the message again and uses a new Session, so no session state carries over
// from one call to the next.
void toolsList(benchmark::State& state) {
    const Server& server = *bench().server;
    const std::string message = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

void getProjectCall(benchmark::State& state) {
    const Server& server = *bench().server;
    const std::string message = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_project"}})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

// Covers the whole way from request text to reply text: JSON reading, the tool call, the render,
// the image encoding and the writing of the reply.
void renderFrameOurs(benchmark::State& state) {
    const Server& server = *bench().server;
    const std::string message =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"render_frame","arguments":{"frame":50,"width":960}}})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

// The format lookup stays outside the loop, while the compositor is made anew in each iteration,
// so its construction is part of the time and no frame is served from an earlier iteration's
// compositor object.
void renderFrameDirect(benchmark::State& state) {
    Editor& editor = *bench().editor;
    const morvel::ImageFileFormat* jpeg = morvel::ImageFileFormat::findFormatForFileExtension("jpg");
    for (auto _ : state) {
        ardel::AnyCompositor compositor(editor.mediaPool, false);
        compositor.setLibrary(editor.library());
        // Frame 50 and width 960 must match the arguments in renderFrameOurs, or the two results
        // no longer compare. The height is 16:9 for that width: 960 * 9 / 16 = 540.
        const morvel::Image image =
            compositor.render(editor.sequence, 50, 960, 540, ardel::Compositor::Options(0x000101));
        benchmark::DoNotOptimize(jpeg->encode(image).data());
    }
}

}  // namespace

// The 10000 in these names is plain text, not a benchmark argument; changing the clip count of the
// shared bench means changing the names too.
BENCHMARK(getTimelineOurs)->Name("McpGetTimeline:ardel/10000")->Unit(benchmark::kMillisecond);
BENCHMARK(getTimelineJson)->Name("McpGetTimeline:json/10000")->Unit(benchmark::kMillisecond);
// Each iteration starts an interpreter and loads the document, neither of which counts as manual
// time. Without a fixed count the library would repeat that until the dumps alone filled its
// minimum time; three iterations make 15 timed dumps.
BENCHMARK(getTimelinePython)
    ->Name("McpGetTimeline:python/10000")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(toolsList)->Name("McpArdelToolsList:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(getProjectCall)->Name("McpGetProject:ardel")->Unit(benchmark::kMicrosecond);
BENCHMARK(renderFrameOurs)->Name("McpRenderFrame:ardel/960")->Unit(benchmark::kMillisecond);
BENCHMARK(renderFrameDirect)->Name("McpRenderFrame:direct/960")->Unit(benchmark::kMillisecond);
