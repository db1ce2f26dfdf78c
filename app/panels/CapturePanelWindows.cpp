// The capture panel's desktop windows: the region overlay over a display, the red frame around
// a recorded region, the floating control while the main window is minimised, and the
// minimising itself.
#include "app/panels/CapturePanel.h"
#include "framework/gui/Desktop.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/windows/DocumentWindow.h"

namespace ardel {

void CapturePanel::openRegionOverlay() {
    const morvel::ScreenCaptureSource* source = selectedSource();
    if (source == nullptr || recording() || overlay != nullptr || overlayPending_ || source->kind != 0)
        return;
    minimiseHost(true);
    if (morvel::Desktop::supportsTransparentWindows()) {
        showRegionOverlay(*source, {});
        return;
    }
    // Without a compositor the overlay shows a darkened still of the display, taken once the
    // main window has gone and before the overlay covers the display.
    overlayPending_ = true;
    morvel::Timer::callAfterDelay(hostMinimised ? startDelayMs : 0, [self = SafePointer<CapturePanel>(this),
                                                                     alive = alive_, display = *source] {
        if (!*alive || self == nullptr)
            return;
        self->system_.captureStill(display, display.width, [self, alive, display](morvel::Image still, morvel::String) {
            morvel::MessageLoop::getInstance().callAsync([self, alive, display, still] {
                if (!*alive || self == nullptr)
                    return;
                self->overlayPending_ = false;
                self->showRegionOverlay(display, still);
            });
        });
    });
}

void CapturePanel::showRegionOverlay(const morvel::ScreenCaptureSource& display, const morvel::Image& backdrop) {
    overlay = std::make_unique<RegionOverlay>(display);
    overlay->backdrop = backdrop;
    overlay->onDone = [this, alive = alive_](morvel::Rectangle<int> chosen) {
        if (*alive)
            regionDone(chosen);
    };
    overlay->showOverDisplay(false);
}

void CapturePanel::regionDone(morvel::Rectangle<int> chosen) {
    if (!chosen.isEmpty())
        region = chosen;  // a cancel keeps the region there was
    overlay.reset();
    minimiseHost(false);
    updateControls();
    repaint();
}

void CapturePanel::showRecordingFrame(bool show) {
    frameParts.clear();
    if (!show || recordedRegion.isEmpty() || recordedSource.kind != 0)
        return;
    const morvel::Rectangle<int> area = recordedRegion.translated(recordedSource.x, recordedSource.y);
    for (const morvel::Rectangle<int>& side : FramePart::sidesAround(area)) {
        auto part = std::make_unique<FramePart>();
        part->showAt(side, false);
        frameParts.push_back(std::move(part));
    }
}

void CapturePanel::showRecordingControl(bool show) {
    hud.reset();
    if (!show)
        return;
    hud = std::make_unique<RecordingControl>();
    hud->seconds = [&editor = editor_] { return editor.screenRecordingSeconds(); };
    hud->onStop = [self = SafePointer<CapturePanel>(this)] {
        morvel::MessageLoop::getInstance().callAsync([self] {
            if (self != nullptr)
                self->editor_.stopScreenRecording();
        });
    };
    const int half = RecordingControl::kWidth / 2;
    morvel::Point<int> at{recordedSource.x + recordedSource.width / 2 - half, recordedSource.y + 12};
    // A window may move while it records: the control goes to the primary display's top.
    const morvel::Displays displays = morvel::Desktop::getInstance().getDisplays();
    if (const morvel::Displays::Display* primary = displays.getPrimaryDisplay();
        recordedSource.kind == 1 && primary != nullptr)
        at = {primary->userArea.x + primary->userArea.width / 2 - half, primary->userArea.y + 12};
    hud->showAt(at, false);
}

void CapturePanel::minimiseHost(bool minimise) {
    auto* window = dynamic_cast<morvel::DocumentWindow*>(getTopLevelComponent());
    if (window == nullptr)
        return;
    if (minimise) {
        // A window the user minimised is the user's to restore.
        if (!window->isMinimised()) {
            window->setMinimised(true);
            hostMinimised = true;
        }
    } else if (hostMinimised) {
        hostMinimised = false;
        window->setMinimised(false);
        window->toFront(true);
    }
}

}  // namespace ardel
