// The capture panel's repaint while recording, the 125 ms tick's work: the controls updated and
// the panel painted with a 1080p live preview scaled into its box (aim: under 4 ms; the capture
// and the encoding are the recorder's). No peer: the paint goes straight into an image.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/panels/CapturePanel.h"
#include "framework/graphics/colour/ColourGradient.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace {

using namespace ardel;

// Plays the recorder for the panel: start() succeeds without capturing anything, after which the
// panel sees a running recording with a constant clock and a full-size frame to scale into its
// box.
class LiveBackend : public CaptureBackend {
public:
    LiveBackend() {
        // Both gradient colours have alpha 0xff and run from corner to corner, so the preview
        // handed out is opaque over its whole area.
        morvel::Graphics g(frame_);
        g.setGradientFill(morvel::ColourGradient(morvel::Colour(0xff204060), {0, 0}, morvel::Colour(0xffe0a030),
                                                 {1920, 1080}, false));
        g.fillAll();
    }
    // The assignment is also the return value: it sets the flag and reports success, leaving the
    // error string untouched.
    bool start(const morvel::ScreenRecorder::Options&, morvel::String&) override { return recording_ = true; }
    // Clears the flag only; the completion callback is dropped without being called.
    void stop(std::function<void(morvel::String)>) override { recording_ = false; }
    bool recording() const override { return recording_; }
    // A constant, so the elapsed time the panel reads is the same in each iteration.
    double seconds() const override { return 65.0; }
    morvel::Image preview() const override { return frame_; }

private:
    morvel::Image frame_{morvel::Image::ARGB, 1920, 1080, true};
    bool recording_ = false;
};

void CapturePanelRecordingRepaint(benchmark::State& state) {
    auto editor = test::editor::stoppedHeadlessEditor();
    editor->setCaptureBackendForTests(std::make_unique<LiveBackend>());
    CaptureSystem system;
    // The source and still requests return without calling back, so nothing arrives from the
    // system during the loop.
    system.listSources = [](morvel::ScreenRecorder::SourcesCallback) {};
    system.captureStill = [](const morvel::ScreenCaptureSource&, int, morvel::ScreenRecorder::StillCallback) {};
    system.hasPermission = [] { return true; };
    system.isAvailable = [] { return true; };
    system.microphoneSupported = [] { return false; };
    CapturePanel panel(*editor, system);
    panel.setSize(360, 900);
    morvel::ScreenCaptureSource display;
    display.id = 1;
    display.name = "Display 1";
    display.width = 1920;
    display.height = 1080;
    display.isMain = true;
    // The source list has to be set by hand, before recording starts, since listSources above
    // never answers.
    panel.setSources({display});
    panel.minimiseToggle.setToggleState(false, morvel::noNotification);
    panel.toggleRecording();
    // SkipWithError does not return: the code below still runs, but the timed loop then makes no
    // iterations.
    if (!editor->activeCapture)
        state.SkipWithError("the recording did not start");
    morvel::Image image(morvel::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    morvel::Graphics g(image);
    for (auto _ : state) {
        panel.updateControls();
        panel.paint(g);
    }
    editor->stopScreenRecording();
}

}  // namespace

BENCHMARK(CapturePanelRecordingRepaint)
    ->Name("CapturePanelRecordingRepaint1080p:morvel")
    ->Unit(benchmark::kMillisecond);
