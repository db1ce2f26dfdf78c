#pragma once
// The interactive start's steps and what they reach outside themselves: each outside call is
// a seam, so that a test runs the whole start without a display, a device or a real wait.
#include <functional>
#include <memory>
#include <vector>

#include "app/media/ImportDiagnosis.h"
#include "app/shell/InteractiveStart.h"
#include "app/shell/RecoveryOffer.h"
#include "app/shell/StartupChecks.h"

namespace ardel {

inline constexpr int kFirstStepDelayMs = 120;  // from the start to step 0
inline constexpr int kCheckDelayMs = 30;       // from a step's beginning to its check
inline constexpr int kNextStepDelayMs = 30;    // from a check to the next step
inline constexpr int kImportErrorsDelayMs = 900;
inline constexpr int kPlayDelayMs = 1500;
inline constexpr int kSnapshotWidth = 1600, kSnapshotHeight = 960;

struct StartSeams {
    std::function<void(int milliseconds, std::function<void()>)> callAfterDelay;
    std::function<void(std::function<void()>)> callAsync;
    std::function<double()> milliseconds;                       // a steady clock
    std::function<void()> setIdentity;                          // the application's name and icon
    std::function<std::unique_ptr<SplashScreen>()> makeSplash;  // shown
    // The walk of the font folders, begun on a thread of its own (none when empty).
    std::function<void()> beginFontWalk;
    FreeSpaceProbe freeSpace;
    std::function<CheckResult()> gpu;
    std::function<CheckResult()> videoEngine;
    std::function<std::unique_ptr<Editor>()> makeEditor;  // opens the default audio output
    std::function<void(morvel::Component* parent, const std::vector<ImportFailure>&)> showImportErrors;
    AskRecovery askRecovery;

    // The program's own: morvel's timers and message loop, the desktop, the file system, the
    // GPU and video layers, a real Editor and the framework's windows.
    static StartSeams real();
};

// The nine checks' names, in the order they run.
std::vector<morvel::String> startupCheckNames();

// startInteractive over the seams.
void startWith(const CommandLine& line, StartOwners owners, StartHooks hooks, StartSeams seams);

}  // namespace ardel
