// What can be captured, and single stills of it. Each request runs on a thread of its own and
// calls back exactly once from there.
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "framework/video/ScreenRecorder.h"
#include "framework/video/internal/Microphone.h"
#include "framework/video/internal/ScreenGrabber.h"
#include "framework/video/internal/SystemSound.h"

namespace morvel {

bool ScreenRecorder::isAvailable() {
    return true;
}

bool ScreenRecorder::microphoneSupported() {
    return platform::microphoneOpens();
}

String ScreenRecorder::systemSoundUnavailable() {
    return platform::systemSoundUnavailable();
}

// X11 asks no permission to read the screen.
bool ScreenRecorder::hasPermission() {
    return true;
}

bool ScreenRecorder::requestPermission() {
    return true;
}

void ScreenRecorder::listSources(SourcesCallback callback) {
    std::thread([callback = std::move(callback)] {
        auto sources = platform::listScreenSources();
        if (sources)
            callback(std::move(sources.getValue()), {});
        else
            callback({}, sources.error().text);
    }).detach();
}

void ScreenRecorder::captureStill(const ScreenCaptureSource& source, int maxWidth, StillCallback callback) {
    std::thread([source, maxWidth, callback = std::move(callback)] {
        auto grabber = platform::ScreenGrabber::open(source, {}, false, false);
        if (!grabber) {
            callback({}, grabber.error().text);
            return;
        }
        std::unique_ptr<platform::ScreenGrabber> g = grabber.takeValue();
        Image grabbed(Image::ARGB, g->width(), g->height(), true);
        bool grabbedOk = false;
        {
            const Image::BitmapData pixels = grabbed.getBitmapData();
            grabbedOk = g->grab(pixels.data, pixels.lineStride);
        }
        // The X connection closes before the answer: a caller that ends on it (the application
        // quitting, a test) must not find this thread still inside Xlib.
        g.reset();
        if (!grabbedOk) {
            callback({}, source.kind == 1 ? platform::kWindowGone : platform::kDisplayGone);
            return;
        }
        // Only the width is limited; the height follows the aspect.
        const double scale = std::min(double(maxWidth) / std::max(source.width, 1), 1.0);
        const int width = std::max(2, int(std::lround(scale * source.width)));
        const int height = std::max(2, int(std::lround(scale * source.height)));
        callback(
            width == grabbed.getWidth() && height == grabbed.getHeight() ? grabbed : grabbed.rescaled(width, height),
            {});
    }).detach();
}

}  // namespace morvel
