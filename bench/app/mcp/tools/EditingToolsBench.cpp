// The editing tools on a headless editor holding the model benchmarks' linked clips: move_clips
// of 100 clips through Server::handle against Editor::edit with the same change ("direct"), so
// the ratio is what argument reading, the clip lookups, the views and JSON add; and add_clip
// (overwrite and insert) and delete_clips with ripple per call at 1,000 and 10,000 clips, the
// overwrite also against the Editor call it makes (aim: under 1 ms at 10,000). Each edit is
// undone outside the timing, so every iteration edits the same project.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/model/edit/MoveEdits.h"
#include "bench/app/mcp/tools/ToolBenchSupport.h"

namespace {

using ardel::Editor;
using ardel::mcp::Server;
using ardel::mcp::Session;

constexpr int kMovedClips = 100;

using Bench = ardel::bench::ToolBench;

// One editor per clip count; the history keeps its minimum, so steps of large copies stay few.
Bench& bench(int clips) {
    static std::map<int, std::unique_ptr<Bench>> benches;
    std::unique_ptr<Bench>& slot = benches[clips];
    if (!slot) {
        slot = std::make_unique<Bench>(ardel::bench::linkedTracksBench(clips));
        slot->editor->undoLevels = 0;
        ardel::MediaInfo movie;
        movie.id = 1;
        movie.path = "/media/movie.mov";
        movie.name = "movie.mov";
        movie.duration = 120.0;
        movie.fps = 30.0;
        movie.width = 1920;
        movie.height = 1080;
        movie.hasVideo = movie.hasAudio = true;
        movie.offline = true;
        slot->editor->mediaPool.addOffline(movie);
    }
    return *slot;
}

// The first 100 clips of V1, in order.
std::vector<std::int32_t> movedIds(const Editor& editor) {
    std::vector<std::int32_t> ids;
    for (const ardel::Clip& clip : editor.sequence.video[0].clips)
        if (ids.size() < kMovedClips)
            ids.push_back(clip.id);
    return ids;
}

std::string toolCall(std::string_view name, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + std::string(name) +
           R"(","arguments":)" + arguments + "}}";
}

// Forth and back by one frame, so the project stays as it was.
void moveClipsOurs(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    std::string ids;
    for (const std::int32_t id : movedIds(*b.editor))
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    const std::string move[2] = {
        toolCall("move_clips",
                 R"({"include_linked":false,"overlap_transitions":false,"delta_frames":1,"clip_ids":[)" + ids + "]}"),
        toolCall("move_clips",
                 R"({"include_linked":false,"overlap_transitions":false,"delta_frames":-1,"clip_ids":[)" + ids + "]}")};
    int turn = 0;
    Session session;
    for (auto _ : state) {
        const morvel::String reply = b.server->handle(move[turn], session);
        benchmark::DoNotOptimize(reply.toStringView().data());
        turn ^= 1;
    }
    if (turn == 1)
        b.server->handle(move[1], session);
    if (b.editor->sequence.video[0].clips.front().start != 0)
        state.SkipWithError("the clips did not come back");
}

void moveClipsDirect(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    const std::vector<std::int32_t> ids = movedIds(*b.editor);
    std::int64_t delta = -1;
    for (auto _ : state) {
        delta = -delta;  // forth, then back
        b.editor->edit("Move", [&](ardel::Sequence& s) {
            const std::int64_t clamped = ardel::edit::clampMoveDelta(s, ids, delta);
            benchmark::DoNotOptimize(ardel::edit::moveClips(s, ids, clamped, 0, 0, false));
        });
    }
}

// One tool call per iteration (each of these records one step), undone outside the timing.
void callAndUndo(benchmark::State& state, std::string_view tool, const std::string& arguments) {
    Bench& b = bench(int(state.range(0)));
    const std::string message = toolCall(tool, arguments);
    for (auto _ : state) {
        Session session;
        const morvel::String reply = b.server->handle(message, session);
        state.PauseTiming();
        if (reply.toStringView().find("\"isError\":true") != std::string_view::npos) {
            state.SkipWithError(std::string(reply.toStringView()).c_str());
            break;
        }
        b.editor->undo();
        state.ResumeTiming();
    }
}

void addClipOverwrite(benchmark::State& state) {
    callAndUndo(state, "add_clip", R"({"media_id":1,"at":600,"source_in_seconds":0,"source_out_seconds":4})");
}

// The Editor call the overwrite comes down to, undone the same way: the model's own cost.
void addClipOverwriteDirect(benchmark::State& state) {
    Bench& b = bench(int(state.range(0)));
    const std::int64_t at = 600;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.editor->placeMedia(1, 0.0, 4.0, at, 0, 0, true, false, false));
        state.PauseTiming();
        b.editor->undo();
        state.ResumeTiming();
    }
}

void addClipInsert(benchmark::State& state) {
    callAndUndo(state, "add_clip",
                R"({"media_id":1,"at":600,"source_in_seconds":0,"source_out_seconds":4,"mode":"insert"})");
}

void deleteClipsRipple(benchmark::State& state) {
    const std::int32_t id = movedIds(*bench(int(state.range(0))).editor).back();
    callAndUndo(state, "delete_clips", R"({"ripple":true,"clip_ids":[)" + std::to_string(id) + "]}");
}

}  // namespace

BENCHMARK(moveClipsOurs)->Name("McpMoveClips:ardel")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(moveClipsDirect)->Name("McpMoveClips:direct")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(addClipOverwrite)->Name("McpAddClipOverwrite:ardel")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(addClipOverwriteDirect)
    ->Name("McpAddClipOverwrite:direct")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(addClipInsert)->Name("McpAddClipInsert:ardel")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(deleteClipsRipple)->Name("McpDeleteClipsRipple:ardel")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
