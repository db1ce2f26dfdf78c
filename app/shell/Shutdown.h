#pragma once
// The staged shutdown after the message loop has stopped: the owners destroyed one stage at a
// time in a fixed order, a slow stage logged, and a watchdog thread that ends a shutdown that
// hangs. The watchdog shares only the two markers with the main thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/shell/InteractiveStart.h"

namespace ardel {

struct ShutdownMarkers {
    std::atomic<const char*> stage{"start"};  // the stage under way
    std::atomic<bool> done{false};            // set once the last stage has finished
};

struct ShutdownStage {
    const char* name;  // stored in the markers and logged
    std::function<void()> destroy;
};

struct ShutdownTiming {
    static constexpr double kSlowStageMs = 200;
    // The watchdog looks this many times, sleeping the interval before each further look.
    int watchdogRounds = 80;
    std::chrono::milliseconds watchdogInterval{100};
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// The four stages over ardelMain's owners: "mcp server", "splash", "main window", "editor
// (playback, audio device, media, background jobs)". The first also takes the Editor's MCP
// restart away, which would otherwise reach into the emptied service slot; the main window's
// stage also releases the snapshot's content, which stands in for the window in that mode.
std::vector<ShutdownStage> ownerStages(const StartOwners& owners, std::shared_ptr<MainComponent>& snapshotContent);

// Logs "Exit (r): shutting down", starts the watchdog, runs the stages in order (one over 200 ms
// logs "Shutdown: <stage> took N ms"), sets done, logs "Shutdown complete", stops the log and
// returns runnerResult. A hung stage ends the process: the watchdog logs "FATAL: shutdown hung
// at '<stage>' ..." and exits with status 0 at once, without any further clean-up.
int shutDownInStages(int runnerResult, std::span<const ShutdownStage> stages,
                     const std::shared_ptr<ShutdownMarkers>& markers, const ShutdownTiming& timing = {});

}  // namespace ardel
