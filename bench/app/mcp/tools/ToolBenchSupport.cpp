/*
 * Builds the editors and tool servers the benchmarks run on. Each path begins with headlessEditor,
 * which sets the environment before constructing the Editor, then assigns a sequence and registers
 * the tools for that editor. linkedTracksBench gives its caller a new pair; largeTimelineBench
 * keeps one, built on first use.
 */
#include "bench/app/mcp/tools/ToolBenchSupport.h"

#include <cstdlib>

#include "app/mcp/tools/ArdelTools.h"
#include "bench/app/model/ModelBenchSupport.h"
#include "framework/audio/devices/NullAudioDevices.h"

namespace ardel::bench {

namespace {

constexpr int kClips = 10000;

}  // namespace

std::unique_ptr<Editor> headlessEditor() {
    ::unsetenv("DISPLAY");
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
    morvel::nullaudio::setDevices({}, "", "");
    return std::make_unique<Editor>();
}

ToolBench linkedTracksBench(int clips) {
    ToolBench b;
    b.editor = headlessEditor();
    b.editor->sequence = makeLinkedTracks(clips);
    b.server = std::make_unique<mcp::Server>("ardel", "Ardel", "0");
    mcp::registerArdelTools(*b.server, *b.editor);
    // Editor and Server stay at their heap addresses when b is moved out.
    return b;
}

ToolBench& largeTimelineBench() {
    static ToolBench* instance = [] {
        auto* b = new ToolBench;
        b->editor = headlessEditor();
        b->editor->sequence = makeLinkedTracks(kClips);
        b->server = std::make_unique<mcp::Server>("ardel", "Ardel", "0");
        mcp::registerArdelTools(*b->server, *b->editor);
        mcp::registerArdelResources(*b->server, *b->editor);
        return b;
    }();
    return *instance;
}

}  // namespace ardel::bench
