// Construction, listeners, the read-only copies, the step that ends every change, the mix and
// the timer tick.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/audio/MixSnapshot.h"
#include "app/base/Language.h"
#include "app/base/ProcessHelpers.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/editor/internal/JobRecords.h"
#include "app/model/edit/ClipEdits.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/render/AnyCompositor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/render/worker/FrameFingerprint.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/Time.h"

namespace ardel {

Editor::Editor(PlaybackEngine::Clock clock) : engine(std::move(clock)), sequence(Sequence::makeDefault()) {
    sequence.name = trf("Sequence {:02}", 1);
    mediaPool.addListener(this);
    runTag = morvel::String(fmt::format("{}-{}-{}", morvel::Time::currentTimeMillis() / 1000, currentProcessId(),
                                        fmt::ptr(static_cast<const void*>(this))));
    // Without a device the engine runs on its wall clock; the engine logs why.
    (void)engine.openAudioDevice(false);
    gpuRendering = GpuCompositor::isAvailable();
    rebuildMix();
}

Editor::~Editor() {
    // A save under way is finished first: the project must reach its file.
    if (lastSave_.valid())
        lastSave_.wait();
    // First the recorders: the back end may still call back, and the audio callback may still
    // feed the voice-over, which goes before the engine.
    *captureAlive = false;
    if (capture && capture->recording())
        capture->stop([](const morvel::String&) {});
    if (voiceover) {
        withdrawVoiceover();
        voiceover->stop();
    }
    *queueAlive = false;
    queueJob.cancel->store(true, std::memory_order_release);
    stopBackgroundJobs();
    stopTimer();
    engine.stop();
    mediaPool.removeListener(this);
    discardAutosave();
    holdProjectLock(morvel::File());
}

void Editor::notify(Notification callback) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    if (listeners.empty())
        return;
    const std::vector<Listener*> registered = listeners;
    for (Listener* listener : registered)
        // Only a listener still registered is called: one removed by an earlier callback may be gone.
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            (listener->*callback)();
}

std::shared_ptr<const Sequence> Editor::snapshot() {
    if (!snapshotCache)
        snapshotCache = std::make_shared<const Sequence>(sequence);
    return snapshotCache;
}

std::shared_ptr<const SequenceMap> Editor::library() {
    if (!libraryCache) {
        auto map = std::make_shared<SequenceMap>();
        (*map)[sequence.id] = sequence;
        for (const Sequence& other : sequences)
            (*map)[other.id] = other;
        libraryCache = std::move(map);
    }
    return libraryCache;
}

void Editor::setDirty(bool dirty) {
    if (dirty)
        ++dirtyMarks;
    const bool flips = dirty != modified;
    modified = dirty;
    // Unsaved changes arm the autosave check (a running tick has it already); without them a
    // tick armed only for it goes.
    if (dirty ? !isTimerRunning() : autosaveArmed_)
        scheduleTick();
    if (flips && onTitleChanged)
        onTitleChanged();
}

void Editor::sequenceDidChange(bool rebuild) {
    morvel::MessageLoop::getInstance().assertMessageThread();
    afterChange(rebuild, false);
}

void Editor::afterChange(bool rebuild, bool selectionFromHistory) {
    ++changeCounter;
    checkTrimMode();
    if (selectedGap) {
        const auto gap = edit::gapAt(sequence, selectedGap->track, selectedGap->start);
        if (!gap || gap->start != selectedGap->start || gap->end != selectedGap->end)
            selectedGap.reset();
    }
    if (selectedTransition && transitionOf(*selectedTransition) == nullptr)
        selectedTransition.reset();
    libraryCache.reset();
    snapshotCache.reset();
    if (!selectionFromHistory)
        edit::keepExisting(sequence, selection);
    selectionVerified_ = true;
    if (rebuild)
        rebuildMix();
    if (!modified)
        setDirty(true);
    else if (!isTimerRunning())
        scheduleTick();
    notify(&Listener::sequenceChanged);
}

void Editor::checkTrimMode() {
    if (trimMode && !gestureActive && !edit::touchingPair(sequence, trimOut, trimIn))
        exitTrimMode();
}

std::set<std::int32_t> Editor::selectionToRecord() const {
    std::set<std::int32_t> recorded = selection;
    if (!selectionVerified_)
        edit::keepExisting(sequence, recorded);
    return recorded;
}

void Editor::setLoopRange() {
    if (!loopPlayback) {
        engine.setLoop(0.0, 0.0);
        return;
    }
    const auto range = edit::loopFrames(sequence);
    engine.setLoop(double(range.start) / sequence.fps, double(range.end) / sequence.fps);
}

AnyCompositor& Editor::frameRenderer() {
    if (!frameRenderer_ || frameRendererGpu_ != gpuRendering || frameRendererGeneration_ != projectGeneration) {
        frameRenderer_.reset();  // its readers go before the new ones open
        frameRenderer_ = std::make_unique<AnyCompositor>(mediaPool, gpuRendering);
        frameRendererGpu_ = gpuRendering;
        frameRendererGeneration_ = projectGeneration;
    }
    frameRenderer_->setLibrary(library());
    return *frameRenderer_;
}

void Editor::rebuildMix() {
    setLoopRange();
    if (sourcePlaying)
        return;
    // Nested sequences are looked up in the library; without a nest clip the copy is not needed.
    const SequenceMap* nested = edit::hasNestClip(sequence) ? library().get() : nullptr;
    engine.setMix(buildMix(sequence, mediaPool, nested));
    engine.setEnd(playbackEnd());
}

double Editor::playbackEnd() const {
    // A voice-over records for as long as playback runs, also past the end or into nothing.
    if (voiceoverRecording())
        return 0.0;
    return double(std::max<std::int64_t>(sequence.duration(), 1)) / sequence.fps;
}

void Editor::setTool(Tool newTool) {
    if (newTool != Tool::pen)
        finishMaskDrawing();
    tool = newTool;
    notify(&Listener::toolChanged);
}

void Editor::setSnapping(bool on) {
    snapping = on;
    notify(&Listener::toolChanged);
}

void Editor::setLinkedSelection(bool on) {
    linkedSelection = on;
    notify(&Listener::toolChanged);
}

bool Editor::gpuAvailable() {
    return GpuCompositor::isAvailable();
}

void Editor::setGpuRendering(bool wanted) {
    gpuPreferred = wanted;
    gpuRendering = wanted && GpuCompositor::isAvailable();
    notify(&Listener::renderEngineChanged);
}

void Editor::zoomToFitRequest() {
    if (onZoomToFit)
        onZoomToFit();
}

void Editor::mediaChanged(std::int32_t /*id*/) {
    rebuildMix();
    snapshotCache.reset();
    notify(&Listener::mediaListChanged);
    notify(&Listener::sequenceChanged);
}

void Editor::thumbnailReady(std::int32_t /*id*/) {
    notify(&Listener::thumbnailsChanged);
}

void Editor::timerCallback() {
    // One clock reading serves the tick: every running job would otherwise take its own.
    const double now = jobs::steadySeconds();
    pollBackgroundJobs(now);
    if (download)
        pollDownload();
    pollRecordings();
    autosaveIfDue(now);
    engine.decayMeters(editor::kMeterDecay);
    const bool playing = engine.isPlaying();
    if (sourcePlaying) {
        sourcePosition = engine.position();
        notify(&Listener::sourceChanged);
        if (!playing)
            stopPlayback();
    } else if (playing || wasPlaying_) {
        std::int64_t frame = sequence.secondsToFrame(engine.position());
        // Also when the engine stopped itself at the sequence's end before this tick saw the stop
        // frame: the playhead must not be left past the end with the stop still armed.
        if (playStopFrame >= 0 && frame >= playStopFrame) {
            const std::int64_t returnTo = playReturnFrame;
            stopPlayback();
            frame = returnTo >= 0 ? returnTo : std::max<std::int64_t>(frame - 1, 0);
            engine.setPosition(double(frame) / sequence.fps);
        }
        if (frame != playhead) {
            playhead = frame;
            notify(&Listener::playheadMoved);
        }
    }
    if (playing != wasPlaying_)
        notify(&Listener::playStateChanged);
    wasPlaying_ = playing;
    scheduleTick();
}

bool Editor::needsFollowing() const {
    return engine.isPlaying() || wasPlaying_ || !engine.isSettled() || !engine.metersAtRest() || sourcePlaying ||
           !analyses.empty() || renderJob || proxyJob || download || voiceoverRecording() ||
           (activeCapture && !activeCapture->stopping);
}

void Editor::scheduleTick() {
    int interval = 0;
    const bool pending = autosavePending();
    if (!pending)
        autosaveArmed_ = false;
    if (engine.isPlaying()) {
        interval = editor::kPlayingTickMilliseconds;
    } else if (needsFollowing()) {
        interval = editor::kIdleTickMilliseconds;
    } else if (pending) {
        interval = autosaveDelayMs();
        autosaveArmed_ = true;
    }
    if (interval == 0)
        stopTimer();
    else if (getTimerInterval() != interval)
        startTimer(interval);
}

void Editor::playEngine(double speed) {
    engine.play(speed);
    scheduleTick();
}

}  // namespace ardel
