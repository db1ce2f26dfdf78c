// The capture panel's sources, options and recording states. The recorder lists and takes
// stills on its own queue; each result is posted to the message thread with a weak reference
// and the shared alive flag, and dropped once the panel is gone.
#include "app/panels/CapturePanel.h"

#include <algorithm>

#include "app/base/Language.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::ScreenCaptureSource;

// Sets up the controls but lists nothing yet; visibilityChanged() does that when the panel first
// shows. The system calls are read from system_, as the parameter has been moved from.
CapturePanel::CapturePanel(Editor& editor, CaptureSystem system)
    : systemAudioToggle(tr("System audio")),
      microphoneToggle(tr("Microphone")),
      cursorToggle(tr("Cursor")),
      minimiseToggle(tr("Minimize Ardel while recording")),
      startButton(tr("\xe2\x97\x8f Start Recording")),
      refreshButton(tr("Refresh")),
      allowButton(tr("Allow")),
      fullAreaButton(tr("Full area")),
      regionButton(tr("Select region on screen")),
      editor_(editor),
      system_(std::move(system)) {
    setOpaque(true);
    // checkSystemSound() below may switch system audio off again.
    for (morvel::ToggleButton* on : {&systemAudioToggle, &cursorToggle, &minimiseToggle})
        on->setToggleState(true, morvel::noNotification);
    microphoneToggle.setEnabled(system_.microphoneSupported());
    if (!system_.microphoneSupported())
        microphoneToggle.setTooltip(tr("No microphone: no sound input device opens"));
    // Frame rates read the same in every language.
    fpsBox.addItem("24 fps", 1);
    fpsBox.addItem("30 fps", 2);
    fpsBox.addItem("60 fps", 3);
    sizeBox.addItem(tr("Original size"), 1);
    sizeBox.addItem(tr("Up to 1920"), 2);
    sizeBox.addItem(tr("Up to 1280"), 3);
    // The ids are what currentOptions() decodes: 2 means 30 fps here and a width of 1920 there. A
    // new item needs its own case in that method, or it falls back to 30 fps or the original size.
    fpsBox.setSelectedId(2, morvel::noNotification);
    sizeBox.setSelectedId(2, morvel::noNotification);
    startButton.primary = true;
    startButton.onClick = [this] { toggleRecording(); };
    refreshButton.onClick = [this] { refreshSources(); };
    // Lists again whatever the answer was; the result brings the message and this button's
    // visibility up to date.
    allowButton.onClick = [this] {
        system_.requestPermission();
        refreshSources();
    };
    fullAreaButton.onClick = [this] {
        region = {};
        updateControls();
        repaint();
    };
    regionButton.onClick = [this] { openRegionOverlay(); };
    for (morvel::Component* c : std::initializer_list<morvel::Component*>{
             &systemAudioToggle, &microphoneToggle, &cursorToggle, &fpsBox, &sizeBox, &startButton, &refreshButton,
             &allowButton, &fullAreaButton, &regionButton, &minimiseToggle})
        addAndMakeVisible(c);
    editor_.listeners.push_back(this);
    checkSystemSound();
    updateControls();
}

CapturePanel::~CapturePanel() {
    *alive_ = false;
    // The alive flag is already false, so calls still queued return early. Leaving the listener
    // list keeps the Editor from notifying a destroyed panel.
    stopTimer();
    overlay.reset();
    frameParts.clear();
    hud.reset();
    std::erase(editor_.listeners, this);
}

// The pointer leads into the sources vector and dangles once that is replaced. Null means nothing
// is chosen.
const ScreenCaptureSource* CapturePanel::selectedSource() const {
    return selected >= 0 && selected < int(sources.size()) ? &sources[std::size_t(selected)] : nullptr;
}

// An empty reason means the sound can be recorded. The toggle is switched off here but not on
// again, so once sound returns the user has to tick it; updateControls() decides whether it is
// enabled.
void CapturePanel::checkSystemSound() {
    systemSoundWhy_ = system_.systemSoundUnavailable();
    systemAudioToggle.setTooltip(systemSoundWhy_.isEmpty() ? morvel::String() : tr(systemSoundWhy_));
    if (!systemSoundWhy_.isEmpty())
        systemAudioToggle.setToggleState(false, morvel::noNotification);
}

void CapturePanel::refreshSources() {
    // A sound server started or stopped since is seen on the next Refresh.
    checkSystemSound();
    if (!system_.isAvailable()) {
        listMessage = tr("Screen recording is not available on this system.");
        repaint();
        return;
    }
    // Keeps visibilityChanged() from asking a second time while the answer is on its way.
    listing = true;
    listMessage = {};
    repaint();
    system_.listSources([self = SafePointer<CapturePanel>(this), alive = alive_](std::vector<ScreenCaptureSource> list,
                                                                                 morvel::String error) {
        // The list is moved through to the message thread, where the panel's fields may be
        // touched; the shared flag stays valid even if the panel is destroyed first.
        morvel::MessageLoop::getInstance().callAsync([self, alive, list = std::move(list), error]() mutable {
            if (!*alive || self == nullptr)
                return;
            self->listing = false;
            // An error shows just when nothing was listed; a list that came with an error is used
            // as it is.
            if (error.isNotEmpty() && list.empty())
                self->listMessage = self->system_.hasPermission() ? error : tr("No permission to record the screen.");
            self->setSources(std::move(list));
        });
    });
}

// Keeps the choice by id, not by position: if id 7 moves from index 2 to index 0, selected becomes
// 0, and the region and still stay. If the id is gone, the main display is chosen, or else the
// first entry, and the region is cleared because it belonged to another source.
void CapturePanel::setSources(std::vector<ScreenCaptureSource> list) {
    const ScreenCaptureSource* old = selectedSource();
    // Copied out before the vector is replaced, as old points into it. An id of 0 counts as no
    // previous choice.
    const std::uint32_t keep = old != nullptr ? old->id : 0;
    sources = std::move(list);
    selected = -1;
    if (sources.empty()) {
        updateControls();
        repaint();
        return;
    }
    if (keep != 0)
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (sources[i].id == keep)
                selected = int(i);
    if (selected >= 0) {
        updateControls();
        repaint();
        return;
    }
    selected = 0;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].isMain)
            selected = int(i);
    region = {};
    loadStill();
    updateControls();
    repaint();
}

// Ignored while recording. Choosing the same row again keeps its region and takes a fresh still.
void CapturePanel::selectSource(int index) {
    if (index < 0 || index >= int(sources.size()) || recording())
        return;
    if (index != selected)
        region = {};
    selected = index;
    loadStill();
    updateControls();
    repaint();
}

void CapturePanel::loadStill() {
    // Cleared at once, so the previous source's picture is not shown for the new one. It stays
    // empty until a picture arrives.
    still = {};
    const ScreenCaptureSource* source = selectedSource();
    if (source == nullptr)
        return;
    // The id travels with the request, since the selection can change before the answer comes; the
    // pointer would not survive a new list.
    system_.captureStill(
        *source, kStillWidth,
        [self = SafePointer<CapturePanel>(this), alive = alive_, id = source->id](morvel::Image image, morvel::String) {
            morvel::MessageLoop::getInstance().callAsync([self, alive, id, image] {
                if (!*alive || self == nullptr)
                    return;
                const ScreenCaptureSource* now = self->selectedSource();
                if (now == nullptr || now->id != id)
                    return;  // a late still of a source no longer chosen
                self->still = image;
                self->repaint();
            });
        });
}

morvel::ScreenRecorder::Options CapturePanel::currentOptions() const {
    morvel::ScreenRecorder::Options options;
    if (const ScreenCaptureSource* source = selectedSource()) {
        options.source = *source;
        // Kept inside the display: a region left from another picture size cannot reach past it.
        const morvel::Rectangle<int> inside = region.getIntersection({0, 0, source->width, source->height});
        if (source->kind == 0 && inside.width >= 1 && inside.height >= 1)
            options.rect = {inside.x, inside.y, inside.width, inside.height};
    }
    const int fps = fpsBox.getSelectedId(), size = sizeBox.getSelectedId();
    // Here 1 and 3 are item ids from the constructor, and a maxWidth of 0 stands for the original
    // size.
    options.fps = fps == 1 ? 24.0 : fps == 3 ? 60.0 : 30.0;
    options.maxWidth = size == 2 ? 1920 : size == 3 ? 1280 : 0;
    // Availability is checked again, so a ticked toggle alone cannot ask for sound that cannot be
    // recorded.
    options.captureAudio = systemAudioToggle.getToggleState() && systemSoundWhy_.isEmpty();
    options.captureMicrophone = microphoneToggle.getToggleState() && system_.microphoneSupported();
    options.showCursor = cursorToggle.getToggleState();
    return options;
}

void CapturePanel::toggleRecording() {
    if (recording()) {
        editor_.stopScreenRecording();
        return;
    }
    if (selectedSource() == nullptr) {
        editor_.captureError = tr("Select a screen or window first.");
        repaint();
        return;
    }
    // A second click during the start delay would otherwise schedule a second start.
    if (starting)
        return;
    // Taken at the click and copied into the delayed call, so later changes to the controls do not
    // affect this recording. The recorded source and region are remembered apart from the
    // selection for the same reason.
    const morvel::ScreenRecorder::Options options = currentOptions();
    recordedSource = options.source;
    const auto& r = options.rect;
    recordedRegion = r.width > 0 ? morvel::Rectangle<int>{r.x, r.y, r.width, r.height} : morvel::Rectangle<int>{};
    if (minimiseToggle.getToggleState())
        minimiseHost(true);
    // The delay depends on hostMinimised, not on the toggle: with the main window still up there
    // is nothing to wait for.
    if (!hostMinimised) {
        beginRecording(options);
        return;
    }
    starting = true;
    updateControls();
    morvel::Timer::callAfterDelay(startDelayMs, [self = SafePointer<CapturePanel>(this), alive = alive_, options] {
        if (*alive && self != nullptr)
            self->beginRecording(options);
    });
}

void CapturePanel::beginRecording(const morvel::ScreenRecorder::Options& options) {
    // Cleared first, or updateControls() would go on showing the starting label and keep the
    // button disabled.
    starting = false;
    // A returned text means the start failed, so the main window comes back.
    if (editor_.startScreenRecording(options).isNotEmpty())
        minimiseHost(false);  // the Editor's captureMessage says why
    updateControls();
    repaint();
}

// Derives the controls' state afresh from the recording, the start delay and the selection, so it
// can be called after any change. A pending start takes precedence in the label, then saving, then
// the running time. The button works as Stop while recording, but not while closing, and as Start
// once a source is chosen.
void CapturePanel::updateControls() {
    const bool rec = recording(), closing = stopping();
    const ScreenCaptureSource* source = selectedSource();
    if (starting)
        startButton.label = tr("Starting\xe2\x80\xa6");
    else if (rec && closing)
        startButton.label = tr("Saving\xe2\x80\xa6");
    else if (rec) {
        const auto s = std::max<std::int64_t>(0, std::int64_t(editor_.screenRecordingSeconds()));
        startButton.label = trf("\xe2\x96\xa0 Stop  {:02}:{:02}", s / 60, s % 60);
    } else
        startButton.label = tr("\xe2\x97\x8f Start Recording");
    startButton.setEnabled(rec ? !closing && !starting : !starting && source != nullptr);
    for (morvel::Component* option : std::initializer_list<morvel::Component*>{
             &systemAudioToggle, &cursorToggle, &fpsBox, &sizeBox, &refreshButton, &minimiseToggle})
        option->setEnabled(!rec && !starting);
    // Must follow the loop, which has just enabled this toggle without regard to whether system
    // sound is available.
    systemAudioToggle.setEnabled(!rec && !starting && systemSoundWhy_.isEmpty());
    microphoneToggle.setEnabled(!rec && system_.microphoneSupported());
    allowButton.setVisible(system_.isAvailable() && !system_.hasPermission());
    fullAreaButton.setVisible(region.width >= 1 && region.height >= 1 && !rec);
    regionButton.setVisible(source != nullptr && source->kind == 0);
    regionButton.setEnabled(source != nullptr && source->kind == 0 && !rec);
    resized();  // the preview's buttons follow the source's shape
    startButton.repaint();
}

// Brings the timer, frame, floating control and main window in line with the recording's state. It
// may be called repeatedly, since each window is compared with what is wanted before it is
// changed.
void CapturePanel::captureChanged() {
    const bool rec = recording(), closing = stopping();
    if (rec)
        startTimer(125);
    else
        stopTimer();
    if (rec) {
        // The frame is wanted exactly while the recording is not closing. The test is true when it
        // is missing during recording or still there during closing, and false when it already
        // fits.
        if (frameParts.empty() != closing)
            showRecordingFrame(!closing);
        if (!closing) {
            // The floating control stands in for the minimised main window, so the two follow each
            // other.
            if ((hud != nullptr) != hostMinimised)
                showRecordingControl(hostMinimised);
            updateControls();
            repaint();
            return;
        }
    }
    if (!rec && !frameParts.empty())
        showRecordingFrame(false);
    // Reached when idle and also while a recording is closing, so the control disappears and the
    // main window returns without waiting for saving to end.
    hud.reset();
    // An open or pending overlay, or a start still in its delay, needs the window out of the way,
    // so a notification arriving then does not restore it.
    if (hostMinimised && overlay == nullptr && !overlayPending_ && !starting)
        minimiseHost(false);
    updateControls();
    repaint();
}

// Runs eight times a second while recording. The floating control reads the time when painted, so
// a repaint is enough to advance it.
void CapturePanel::timerCallback() {
    updateControls();
    repaint();
    if (hud != nullptr)
        hud->repaint();
}

void CapturePanel::visibilityChanged() {
    // Lists on showing only if there is nothing yet and no request is running. Without permission
    // it waits for Refresh or Allow; a listing that came back empty is tried again the next time
    // the panel shows.
    if (isShowing() && sources.empty() && !listing && system_.isAvailable() && system_.hasPermission())
        refreshSources();
}

}  // namespace ardel
