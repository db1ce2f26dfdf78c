// The resources and the ducking tool against the work they cannot avoid: "ardel://timeline" on
// 10,000 linked clips against writing the same prebuilt value indented ("json"); a frame
// resource against renderFrame plus encodeImage alone ("direct"); generate_ducking over an hour
// of dialogue under one music clip against measuring the dialogue's levels alone ("levels").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/mcp/tools/internal/Frames.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/values/ClipFactory.h"
#include "bench/app/mcp/tools/ToolBenchSupport.h"
#include "framework/core/JSON.h"
#include "framework/system/MessageLoop.h"

namespace {

using ardel::Editor;
using ardel::mcp::Server;
using ardel::mcp::Session;
using morvel::JSON;

constexpr int kDialogueSeconds = 3600;
// The tone and the tremolo both complete whole cycles in this stretch, so that sox makes it once
// and repeats it: synthesising the whole hour took it 15 s.
constexpr int kDialoguePeriodSeconds = 10;

// An hour of speech-like sound (a 300 Hz tone switched on and off by a slow tremolo) on A1 as
// dialogue, and a music bed with its Volume on A2. Null when sox could not make the sound.
Editor* duckingEditor() {
    static Editor* instance = []() -> Editor* {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("ardel-dialogue-" + std::to_string(::getpid()) + ".wav");
        const std::string command = "sox -R -n -r 8000 -c 1 -b 16 " + file.string() + " synth " +
                                    std::to_string(kDialoguePeriodSeconds) + " sine 300 tremolo 0.3 100 repeat " +
                                    std::to_string(kDialogueSeconds / kDialoguePeriodSeconds - 1);
        if (std::system(command.c_str()) != 0)
            return nullptr;
        Editor* editor = ardel::bench::headlessEditor().release();
        morvel::String error;
        const std::int32_t media = editor->mediaPool.importFile(morvel::String(file.string()), error);
        while (media != 0 && editor->mediaPool.audioPending(media))
            morvel::MessageLoop::getInstance().runFor(5);
        std::filesystem::remove(file);
        if (media == 0)
            return nullptr;
        ardel::Sequence& s = editor->sequence;
        s.fps = 25.0;
        for (const auto role : {ardel::AudioRole::dialogue, ardel::AudioRole::music}) {
            ardel::Clip clip = ardel::makeClip(s, ardel::ClipKind::audio);
            clip.media = media;
            clip.start = 0;
            clip.dur = std::int64_t(kDialogueSeconds * s.fps);
            clip.srcLen = kDialogueSeconds;
            clip.audioType = role;
            s.audio[role == ardel::AudioRole::music ? 1 : 0].clips.push_back(clip);
        }
        editor->sequenceDidChange(true);
        return editor;
    }();
    return instance;
}

void timelineResource(benchmark::State& state) {
    const Server& server = *ardel::bench::largeTimelineBench().server;
    const std::string message =
        R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"ardel://timeline"}})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

void timelineJson(benchmark::State& state) {
    const morvel::Var value = ardel::mcp::timelineVar(*ardel::bench::largeTimelineBench().editor, true);
    JSON::FormatOptions options;
    options.layout = JSON::Layout::indented;
    options.indent = 2;
    for (auto _ : state) {
        const morvel::String text = JSON::toString(value, options);
        benchmark::DoNotOptimize(text.toStringView().data());
    }
}

void frameResource(benchmark::State& state) {
    const Server& server = *ardel::bench::largeTimelineBench().server;
    const std::string message =
        R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"ardel://frame/50"}})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
    }
}

void frameDirect(benchmark::State& state) {
    Editor& editor = *ardel::bench::largeTimelineBench().editor;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ardel::mcp::encodeImage(ardel::mcp::renderFrame(editor, 50, ardel::mcp::kDefaultRenderWidth), "jpeg")
                .data());
}

void duckingTool(benchmark::State& state) {
    Editor* editor = duckingEditor();
    if (editor == nullptr) {
        state.SkipWithError("sox could not make the dialogue");
        return;
    }
    Server server("ardel", "Ardel", "0");
    ardel::mcp::registerArdelTools(server, *editor);
    const std::string message =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"generate_ducking"}})";
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(server.handle(message, session).toStringView().data());
        state.PauseTiming();
        editor->undo();
        state.ResumeTiming();
    }
}

void duckingLevels(benchmark::State& state) {
    Editor* editor = duckingEditor();
    if (editor == nullptr) {
        state.SkipWithError("sox could not make the dialogue");
        return;
    }
    const ardel::Clip& dialogue = editor->sequence.audio[0].clips.front();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->clipActiveRegions(dialogue, 6.0).data());
}

}  // namespace

BENCHMARK(timelineResource)->Name("McpTimelineResource:ardel/10000")->Unit(benchmark::kMillisecond);
BENCHMARK(timelineJson)->Name("McpTimelineResource:json/10000")->Unit(benchmark::kMillisecond);
BENCHMARK(frameResource)->Name("McpFrameResource:ardel/960")->Unit(benchmark::kMillisecond);
BENCHMARK(frameDirect)->Name("McpFrameResource:direct/960")->Unit(benchmark::kMillisecond);
BENCHMARK(duckingTool)->Name("McpGenerateDucking:ardel/3600")->Unit(benchmark::kMillisecond);
BENCHMARK(duckingLevels)->Name("McpGenerateDucking:levels/3600")->Unit(benchmark::kMillisecond);
