#pragma once
// The snapshot routine: the main window's content, never placed in a window, painted off-screen
// and saved as an image. Message thread only.
#include <functional>
#include <memory>
#include <string>

namespace ardel {

class MainComponent;

struct SnapshotTiming {
    int blockMs = 1500;   // the message thread waits before the timeline fill
    int warmUpMs = 2500;  // a first paint, thrown away, counted from the fill
    int finalMs = 6000;   // the paint that is saved, counted from the fill
};

// Blocks the message thread, runs fillTimeline, then paints the content twice on one-shot
// timers and saves the second picture at `path` (its extension picks the format). A written
// picture prints "snapshot: <path>" on standard output and finishes with 0; a picture that
// could not be written, or content gone meanwhile, prints why on standard error and finishes
// with 1. `finish` is expected to stop the message loop. The caller owns the content: the
// timers only look at it, so that it never outlives the Editor it shows.
void runSnapshot(std::weak_ptr<MainComponent> content, const std::string& path, std::function<void()> fillTimeline,
                 std::function<void(int exitCode)> finish, SnapshotTiming timing = {});

}  // namespace ardel
