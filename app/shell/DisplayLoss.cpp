#include "app/shell/DisplayLoss.h"

#include <unistd.h>

#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"

namespace ardel {

namespace {

void keepUnsavedWork(Editor& editor) {
    if (!editor.modified) {
        log::write("Display lost: no unsaved changes");
        return;
    }
    // Nothing to write when the last autosave holds every change already.
    const bool written = editor.autosaveNow();
    const morvel::File autosave = editor.autosavePath();
    if (written || autosave.existsAsFile())
        log::info("Display lost: unsaved changes kept in '{}'", autosave.getFullPathName().toStringView());
    else
        log::info("Display lost: the autosave FAILED '{}'", autosave.getFullPathName().toStringView());
}

}  // namespace

void endForLostDisplay(const StartOwners& owners) {
    log::write("FATAL: the connection to the display was lost - keeping unsaved work and exiting");
    if (owners.editor)
        keepUnsavedWork(*owners.editor);
    // Only the file: stopping the endpoint would wait for the calls it still runs.
    if (owners.mcpService)
        owners.mcpService->removePortFile();
    log::info("Exit ({}): display lost", kDisplayLostStatus);
    log::stop();
    // Nothing else is torn down: the windows, the GPU and the audio device go with the process.
    ::_exit(kDisplayLostStatus);
}

}  // namespace ardel
