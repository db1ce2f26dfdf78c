#pragma once
// The tool benchmarks' headless editor (no display, no sound device, no GPU) and the one that
// holds the model benchmarks' 10,000 linked clips with a server carrying the Ardel tools and
// resources, made once per process.
#include <memory>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"

namespace ardel::bench {

std::unique_ptr<Editor> headlessEditor();

struct ToolBench {
    std::unique_ptr<Editor> editor;
    std::unique_ptr<mcp::Server> server;
};
ToolBench& largeTimelineBench();
// A fresh headless editor holding that many linked clips, with the Ardel tools on its server.
ToolBench linkedTracksBench(int clips);

}  // namespace ardel::bench
