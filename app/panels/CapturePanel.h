#pragma once
// The capture panel: lists the displays and windows that can be recorded, shows a still of the
// chosen one, lets the user drag out a region of a display, chooses sound, pointer, frame rate
// and size, and starts and stops the Editor's screen recording. While recording it can minimise
// the main window, frames a recorded region on the screen and shows a floating control.
// Message thread; the recorder's listing and stills are posted back to it.
#include <functional>
#include <memory>
#include <vector>

#include "app/editor/Editor.h"
#include "app/panels/CaptureOverlays.h"
#include "app/ui/FlatButton.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/gui/Component.h"
#include "framework/system/Timer.h"
#include "framework/video/ScreenRecorder.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/menus/ComboBox.h"

namespace ardel {

// The recorder's calls that ask the system; tests put their own in.
struct CaptureSystem {
    std::function<bool()> isAvailable = &morvel::ScreenRecorder::isAvailable;
    std::function<bool()> hasPermission = &morvel::ScreenRecorder::hasPermission;
    std::function<bool()> requestPermission = &morvel::ScreenRecorder::requestPermission;
    std::function<bool()> microphoneSupported = &morvel::ScreenRecorder::microphoneSupported;
    std::function<morvel::String()> systemSoundUnavailable = &morvel::ScreenRecorder::systemSoundUnavailable;
    std::function<void(morvel::ScreenRecorder::SourcesCallback)> listSources = &morvel::ScreenRecorder::listSources;
    std::function<void(const morvel::ScreenCaptureSource&, int, morvel::ScreenRecorder::StillCallback)> captureStill =
        &morvel::ScreenRecorder::captureStill;
};

class CapturePanel : public morvel::Component, public Editor::Listener, private morvel::Timer {
public:
    static constexpr int kRowHeight = 22, kListTop = 38, kStillWidth = 640;

    explicit CapturePanel(Editor& editor, CaptureSystem system = {});
    // Closes the overlay, the frame and the control; a running recording goes on.
    ~CapturePanel() override;
    CapturePanel(const CapturePanel&) = delete;
    CapturePanel& operator=(const CapturePanel&) = delete;

    void refreshSources();
    void setSources(std::vector<morvel::ScreenCaptureSource> list);
    void selectSource(int index);
    void loadStill();
    morvel::ScreenRecorder::Options currentOptions() const;
    void toggleRecording();
    void beginRecording(const morvel::ScreenRecorder::Options& options);
    void updateControls();
    void openRegionOverlay();
    void showRecordingFrame(bool show);
    void showRecordingControl(bool show);
    void minimiseHost(bool minimise);

    morvel::Rectangle<int> listBox() const;
    morvel::Rectangle<float> previewBox() const;
    int rowAt(morvel::Point<float> p) const;
    // The label of a source row: "Display 1  1280×720", "App — Title" or the title.
    static morvel::String rowLabel(const morvel::ScreenCaptureSource& source);
    // The line under the options: the file being written, the Editor's message or the folder.
    morvel::String statusText() const;

    void captureChanged() override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // Between minimising the main window and starting, so that it is gone from the picture.
    int startDelayMs = 600;

    // What the panel shows; read by its tests.
    std::vector<morvel::ScreenCaptureSource> sources;  // displays first, then windows
    int selected = -1;
    morvel::Image still;
    morvel::Rectangle<int> region;  // in the display's points; empty: the whole display
    morvel::String listMessage;
    bool listing = false;
    bool starting = false;
    bool hostMinimised = false;
    morvel::ScreenCaptureSource recordedSource;
    morvel::Rectangle<int> recordedRegion;

    morvel::ToggleButton systemAudioToggle, microphoneToggle, cursorToggle, minimiseToggle;
    morvel::ComboBox fpsBox, sizeBox;
    FlatButton startButton, refreshButton, allowButton, fullAreaButton, regionButton;
    std::unique_ptr<RegionOverlay> overlay;
    std::vector<std::unique_ptr<FramePart>> frameParts;
    std::unique_ptr<RecordingControl> hud;

private:
    void timerCallback() override;
    bool recording() const { return editor_.activeCapture.has_value(); }
    bool stopping() const { return editor_.activeCapture && editor_.activeCapture->stopping; }
    const morvel::ScreenCaptureSource* selectedSource() const;
    void showRegionOverlay(const morvel::ScreenCaptureSource& display, const morvel::Image& backdrop);
    void regionDone(morvel::Rectangle<int> chosen);
    void paintList(morvel::Graphics& g);
    void paintPreview(morvel::Graphics& g);
    // Asks whether the system's sound can be recorded; without it the toggle is off and disabled.
    void checkSystemSound();

    Editor& editor_;
    CaptureSystem system_;
    morvel::String systemSoundWhy_;  // "" when the system's sound can be recorded
    morvel::Point<float> dragStart;
    bool dragging = false;
    bool overlayPending_ = false;  // the overlay waits for its backdrop
    // Copied into every asynchronous call; false from the destructor on.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ardel
