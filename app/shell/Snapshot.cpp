/*
 * Gives the content time to settle, paints it once for nothing and once for the file, and reports
 * the outcome through finish. Both paints run from the message loop's timers, so the loop must be
 * running after runSnapshot returns.
 */
#include "app/shell/Snapshot.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/mainwindow/window/MainComponent.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/Timer.h"

namespace ardel {

namespace {

morvel::Image paintContent(MainComponent& content) {
    morvel::Image picture(morvel::Image::ARGB, content.getWidth(), content.getHeight(), true);
    morvel::Graphics g(picture);
    content.paintEntireComponent(g, false);
    return picture;
}

}  // namespace

void runSnapshot(std::weak_ptr<MainComponent> content, const std::string& path, std::function<void()> fillTimeline,
                 std::function<void(int exitCode)> finish, SnapshotTiming timing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.blockMs));
    if (fillTimeline)
        fillTimeline();
    // Both timers are set after the fill, so by default the saved paint comes 3500 ms after the
    // discarded one.
    morvel::Timer::callAfterDelay(timing.warmUpMs, [content] {
        if (const auto shown = content.lock())
            (void)paintContent(*shown);
    });
    // The path is captured by value, since the caller's string may be gone by the time the timer
    // fires.
    morvel::Timer::callAfterDelay(timing.finalMs, [content, path, finish = std::move(finish)] {
        const auto shown = content.lock();
        // The null test comes first, so content that has gone is never painted and ends in the
        // same failure branch as an unwritten file.
        if (shown == nullptr ||
            !morvel::ImageFileFormat::saveTo(paintContent(*shown), morvel::File(morvel::String(path)))) {
            std::fprintf(stderr, "ardel: the snapshot could not be written to %s\n", path.c_str());
            finish(1);
            return;
        }
        std::printf("snapshot: %s\n", path.c_str());
        // Standard output is usually buffered when it goes to a pipe or a file; the flush gets the
        // line out before finish is called.
        std::fflush(stdout);
        finish(0);
    });
}

}  // namespace ardel
