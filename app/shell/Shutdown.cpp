/*
 * Takes the program down on the calling thread while a detached thread watches the clock.
 * ownerStages supplies the steps; shutDownInStages runs them and publishes the current name and
 * the end through the shared markers.
 */
#include "app/shell/Shutdown.h"

#include <unistd.h>

#include <thread>

#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/mcp/McpService.h"
#include "app/ui/SplashScreen.h"

namespace ardel {

namespace {

// The thread is detached and nobody joins it, so it shares ownership of the markers and can still
// read them after the caller has let go. With the defaults it waits 80 x 100 ms, that is 8 s in
// total for all the stages together, not for each.
void startWatchdog(std::shared_ptr<ShutdownMarkers> markers, int rounds, std::chrono::milliseconds interval) {
    std::thread([markers = std::move(markers), rounds, interval] {
        for (int round = 0; round < rounds; ++round) {
            if (markers->done)
                return;
            std::this_thread::sleep_for(interval);
        }
        if (markers->done)
            return;
        const double seconds = std::chrono::duration<double>(interval).count() * rounds;
        log::info("FATAL: shutdown hung at '{}' for {:g} s - exiting", markers->stage.load(), seconds);
        // _exit runs no static destructors or exit handlers, so the log has to be stopped by hand
        // first.
        log::stop();
        ::_exit(0);
    }).detach();
}

}  // namespace

// StartOwners consists of references, so the copies captured below still empty the caller's own
// slots. Those slots and snapshotContent must outlive the returned stages.
std::vector<ShutdownStage> ownerStages(const StartOwners& owners, std::shared_ptr<MainComponent>& snapshotContent) {
    return {{"mcp server",
             [owners] {
                 if (owners.editor)
                     owners.editor->onMcpSettingsChanged = nullptr;
                 owners.mcpService.reset();
             }},
            {"splash", [owners] { owners.splash.reset(); }},
            {"main window",
             [owners, &snapshotContent] {
                 // ~MainWindow still writes to the Editor, so this stage has to come before the
                 // editor's.
                 owners.mainWindow.reset();
                 snapshotContent.reset();
             }},
            {"editor (playback, audio device, media, background jobs)", [owners] { owners.editor.reset(); }}};
}

int shutDownInStages(int runnerResult, std::span<const ShutdownStage> stages,
                     const std::shared_ptr<ShutdownMarkers>& markers, const ShutdownTiming& timing) {
    log::info("Exit ({}): shutting down", runnerResult);
    startWatchdog(markers, timing.watchdogRounds, timing.watchdogInterval);
    for (const ShutdownStage& stage : stages) {
        markers->stage = stage.name;
        const auto began = timing.now();
        stage.destroy();
        const double ms = std::chrono::duration<double, std::milli>(timing.now() - began).count();
        if (ms > ShutdownTiming::kSlowStageMs)
            log::info("Shutdown: {} took {:.0f} ms", stage.name, ms);
    }
    markers->done = true;
    log::write("Shutdown complete");
    log::stop();
    return runnerResult;
}

}  // namespace ardel
