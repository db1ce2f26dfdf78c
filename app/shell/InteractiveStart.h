#pragma once
// The start of the interactive and snapshot modes: the splash at once (interactive only), the
// nine start-up checks one after another on one-shot timers, then the main window, or for a
// snapshot the off-screen content handed to the snapshot routine. Message thread only.
#include <functional>
#include <memory>

#include "app/shell/CommandLine.h"

namespace morvel {
class Component;
}

namespace ardel {

class Editor;
class McpService;
class MainComponent;
class SplashScreen;

// The slots ardelMain owns for the life of the process; the start fills them, the staged
// shutdown empties them.
struct StartOwners {
    std::unique_ptr<McpService>& mcpService;
    std::unique_ptr<SplashScreen>& splash;
    std::unique_ptr<morvel::Component>& mainWindow;
    std::unique_ptr<Editor>& editor;
};

struct StartHooks {
    // Builds, places and shows the main window over the editor.
    std::function<std::unique_ptr<morvel::Component>(Editor&)> makeMainWindow;
    // Snapshot mode: posted with the 1600 x 960 content, never placed in a window.
    std::function<void(std::shared_ptr<MainComponent>)> snapshot;
};

// Schedules the start and returns at once; the command line and the owners must outlive it.
void startInteractive(const CommandLine& line, StartOwners owners, StartHooks hooks);

}  // namespace ardel
