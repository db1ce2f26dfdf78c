// The playhead and the engine's transport: play and stop, loop, shuttle, timed playback,
// scrubbing and the edit-point moves.
#include <algorithm>
#include <cmath>

#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/model/edit/SequenceEdits.h"

namespace ardel {

// At 25 fps frame 50 puts the engine at 2.0 seconds. Negative frames become 0; there is no upper
// limit, so the playhead may stand past the last clip.
void Editor::setPlayhead(std::int64_t frame) {
    if (sourcePlaying)
        stopPlayback();
    playhead = std::max<std::int64_t>(frame, 0);
    engine.setPosition(double(playhead) / sequence.fps);
    notify(&Listener::playheadMoved);
}

void Editor::stopPlayback() {
    // Read before the engine stops, as it decides below whether listeners hear of a change.
    const bool wasPlaying = engine.isPlaying();
    engine.stop();
    // -1 means no timed playback, so playInToOut and playAround set their frames after calling
    // this.
    playStopFrame = -1;
    playReturnFrame = -1;
    if (wasPlaying)
        log::info("Stop at frame {}", playhead);
    if (sourcePlaying) {
        sourcePlaying = false;
        rebuildMix();
        engine.setPosition(double(playhead) / sequence.fps);
    }
    if (wasPlaying)
        notify(&Listener::playStateChanged);
}

void Editor::togglePlay() {
    if (sourcePlaying || engine.isPlaying()) {
        stopPlayback();
        return;
    }
    setLoopRange();
    if (loopPlayback) {
        // Outside the loop, or on its last frame, playback begins at the loop's start.
        const auto loop = edit::loopFrames(sequence);
        if (playhead < loop.start || playhead >= edit::outOrDuration(sequence) - 1)
            setPlayhead(loop.start);
    } else {
        // On the last frame or past it, playback starts over: with 100 frames, starting from 99
        // goes back to 0.
        const std::int64_t duration = sequence.duration();
        if (duration >= 1 && playhead >= duration - 1)
            setPlayhead(0);
    }
    engine.setPosition(double(playhead) / sequence.fps);
    playEngine(1.0);
    log::info("Play from frame {} ({}x{} {:.3f} fps, render {}, audio {})", playhead, sequence.width, sequence.height,
              sequence.fps, gpuRendering ? "GPU" : "CPU", engine.isDeviceOpen() ? "device" : "NO DEVICE (wall clock)");
    notify(&Listener::playStateChanged);
}

void Editor::setLoopPlayback(bool on) {
    loopPlayback = on;
    setLoopRange();
    notify(&Listener::playStateChanged);
}

void Editor::updateLoopRange() {
    setLoopRange();
}

void Editor::shuttle(int direction) {
    if (sourcePlaying)
        stopPlayback();
    if (direction == 0) {
        stopPlayback();
        return;
    }
    // Asking for the direction already playing doubles the speed, 1 to 2 to 4, up to the limit;
    // the other direction restarts at single speed, so forward at 4 becomes -1 at once. Zero has
    // returned above, so below 1 means backwards.
    const double current = engine.speed();
    const bool backwards = direction < 1;
    double speed;
    if (!engine.isPlaying() || backwards != (current <= 0.0))
        speed = backwards ? -1.0 : 1.0;
    else
        speed = std::clamp(current * 2.0, -editor::kMaxShuttleSpeed, editor::kMaxShuttleSpeed);
    engine.setPosition(double(playhead) / sequence.fps);
    playEngine(speed);
    notify(&Listener::playStateChanged);
}

void Editor::step(std::int64_t frames) {
    stopPlayback();
    setPlayhead(playhead + frames);
}

void Editor::scrubTo(std::int64_t frame) {
    // Compared after clamping, so a drag that stays within one frame, or goes further left at 0,
    // makes no sound.
    const std::int64_t before = playhead;
    setPlayhead(std::max<std::int64_t>(frame, 0));
    if (scrubAudio && !engine.isPlaying() && playhead != before)
        engine.scrub(double(playhead) / sequence.fps, editor::kScrubGrainSeconds);
}

void Editor::goToPreviousEdit() {
    goToEdit(-1, false);
}

void Editor::goToNextEdit() {
    goToEdit(1, false);
}

// The points must be sorted for the binary searches. With points 0, 50 and 100 and the playhead at
// 50, back gives 0 and forward gives 100. With no point before, back goes to 0; with none after,
// nothing happens and playback runs on.
void Editor::goToEdit(int direction, bool allTracks) {
    const std::vector<std::int64_t> points = edit::editPoints(sequence, allTracks);
    std::int64_t target;
    if (direction < 0) {
        const auto it = std::lower_bound(points.begin(), points.end(), playhead);
        target = it == points.begin() ? 0 : *std::prev(it);
    } else {
        const auto it = std::upper_bound(points.begin(), points.end(), playhead);
        if (it == points.end())
            return;
        target = *it;
    }
    stopPlayback();
    setPlayhead(target);
}

void Editor::playInToOut() {
    stopPlayback();
    const std::int64_t start = std::max<std::int64_t>(sequence.in, 0);
    // An empty or reversed range ends with playback stopped and the playhead unmoved.
    const std::int64_t end = edit::outOrDuration(sequence);
    if (start >= end)
        return;
    setPlayhead(start);
    playStopFrame = end;
    playReturnFrame = -1;
    // A loop left set could wrap before the stop frame; togglePlay sets it again through
    // setLoopRange.
    engine.setLoop(0.0, 0.0);
    engine.setPosition(double(start) / sequence.fps);
    playEngine(1.0);
    notify(&Listener::playStateChanged);
}

void Editor::playAround() {
    stopPlayback();
    // Kept because setPlayhead below overwrites the playhead; it becomes the return frame.
    const std::int64_t p = playhead;
    const auto reach = std::int64_t(std::llround(editor::kPlayAroundSeconds * sequence.fps));
    // With a reach of 50 frames, frame 30 of a 60-frame sequence plays 0 to 60.
    const std::int64_t start = std::max<std::int64_t>(p - reach, 0);
    const std::int64_t end = std::min(p + reach, sequence.duration());
    if (start >= end)
        return;
    setPlayhead(start);
    playStopFrame = end;
    playReturnFrame = p;
    engine.setLoop(0.0, 0.0);
    engine.setPosition(double(start) / sequence.fps);
    playEngine(1.0);
    notify(&Listener::playStateChanged);
}

}  // namespace ardel
