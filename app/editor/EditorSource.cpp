// The source monitor: the item it shows, its position and marks, its own sound playback and
// match frame.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/audio/MixSnapshot.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"

namespace ardel {

namespace {

// Any negative value means no mark, while 0.0 is a mark on the first frame.
bool isSet(double mark) {
    return mark >= 0.0;
}

// The start of the frame shown at the source position, at the item's rate (the sequence's for
// an item without one): a mark is always a whole frame.
double markAtPosition(Editor& e) {
    const std::optional<MediaInfo> item = e.mediaPool.info(e.sourceMedia);
    const double fps = item && item->fps > 0.0 ? item->fps : e.sequence.fps;
    // At 25 fps a position of 1.03 s is frame 25.75, so the mark lands on frame 25, at 1.0 s. The
    // small addend keeps a position that rounding left just below a frame boundary from falling
    // back a frame.
    return fps > 0.0 ? std::floor(e.sourcePosition * fps + 0.000001) / fps : e.sourcePosition;
}

}  // namespace

void Editor::openInSource(std::int32_t mediaId) {
    if (sourcePlaying)
        stopPlayback();
    // Opening the item already shown keeps its position and marks; listeners are still told.
    if (mediaId == sourceMedia) {
        notify(&Listener::sourceChanged);
        return;
    }
    if (sourceMedia != 0) {
        // The marks of the item being left are stored for its next opening. An item without marks
        // has its entry removed, so cleared marks do not come back.
        if (isSet(sourceIn) || isSet(sourceOut))
            savedSourceMarks[sourceMedia] = {sourceIn, sourceOut};
        else
            savedSourceMarks.erase(sourceMedia);
    }
    sourceMedia = mediaId;
    sourcePosition = 0.0;
    sourceIn = sourceOut = -1.0;
    if (const auto saved = savedSourceMarks.find(mediaId); saved != savedSourceMarks.end()) {
        std::tie(sourceIn, sourceOut) = saved->second;
        // A restored item starts at its In mark, others at 0.
        if (isSet(sourceIn))
            sourcePosition = sourceIn;
    }
    notify(&Listener::sourceChanged);
}

// Does nothing, not even a notification, when the item is unknown. Other positions are held
// between 0 and the item's duration, and the engine follows while the source plays.
void Editor::setSourcePosition(double seconds) {
    const std::optional<MediaInfo> item = mediaPool.info(sourceMedia);
    if (!item)
        return;
    // A NaN from a caller would stick; it stays where it was.
    if (seconds == seconds)
        sourcePosition = std::clamp(seconds, 0.0, std::max(item->duration, 0.0));
    if (sourcePlaying)
        engine.setPosition(sourcePosition);
    notify(&Listener::sourceChanged);
}

void Editor::markSourceIn() {
    sourceIn = markAtPosition(*this);
    // The newest mark wins: with Out at 2.0 s, marking In at 2.0 s or later removes Out.
    // markSourceOut does the same the other way round.
    if (isSet(sourceOut) && sourceOut <= sourceIn)
        sourceOut = -1.0;
    markSourceChanged();
}

void Editor::markSourceOut() {
    sourceOut = markAtPosition(*this);
    if (isSet(sourceIn) && sourceIn >= sourceOut)
        sourceIn = -1.0;
    markSourceChanged();
}

void Editor::markSourceChanged() {
    setDirty(true);
    notify(&Listener::sourceChanged);
}

void Editor::clearSourceMarks() {
    const bool wasSet = isSet(sourceIn) || isSet(sourceOut);
    sourceIn = sourceOut = -1.0;
    savedSourceMarks.erase(sourceMedia);
    // Clearing what was not marked does not make the project dirty.
    if (wasSet)
        setDirty(true);
    notify(&Listener::sourceChanged);
}

std::pair<double, double> Editor::sourceMarks(std::int32_t mediaId) const {
    // The shown item's live marks come first, because its stored entry is only brought up to date
    // when another item is opened.
    if (mediaId != 0 && mediaId == sourceMedia)
        return {sourceIn, sourceOut};
    const auto saved = savedSourceMarks.find(mediaId);
    return saved != savedSourceMarks.end() ? saved->second : std::pair{-1.0, -1.0};
}

std::map<std::int32_t, std::pair<double, double>> Editor::allSourceMarks() {
    std::map<std::int32_t, std::pair<double, double>> marks = savedSourceMarks;
    if (sourceMedia != 0) {
        if (isSet(sourceIn) || isSet(sourceOut))
            marks[sourceMedia] = {sourceIn, sourceOut};
        else
            marks.erase(sourceMedia);
    }
    // Marks of items the pool no longer knows are left out of the result; the stored map itself is
    // not changed.
    std::erase_if(marks, [this](const auto& entry) { return !mediaPool.info(entry.first); });
    return marks;
}

void Editor::toggleSourcePlay() {
    if (sourcePlaying) {
        stopPlayback();
        return;
    }
    const std::optional<MediaInfo> item = mediaPool.info(sourceMedia);
    if (!item || item->kind == MediaKind::image)
        return;
    // The engine is shared with sequence playback, so it stops before its mix is replaced.
    engine.stop();
    sourcePlaying = true;
    // The item's sound alone, at unity gain; silent until it is decoded.
    auto mix = std::make_shared<MixSnapshot>();
    if (std::shared_ptr<const AudioData> audio = mediaPool.audio(sourceMedia); audio && audio->sampleRate > 0.0) {
        MixClip clip;
        clip.audio = audio;
        clip.to = static_cast<double>(audio->frames()) / audio->sampleRate;
        clip.fps = item->fps > 0.0 ? item->fps : sequence.fps;
        mix->end = clip.to;
        mix->clips.push_back(std::move(clip));
    }
    engine.setMix(std::move(mix));
    engine.setLoop(0.0, 0.0);

    const double end = sourceOut > 0.0 ? sourceOut : item->duration;
    // Playing from the end starts over at the In mark, or at 0 without one: in a 10 s item with no
    // marks, 9.995 s goes back to 0.
    if (sourcePosition >= end - 0.01)
        sourcePosition = std::max(sourceIn, 0.0);
    engine.setEnd(end);
    engine.setPosition(sourcePosition);
    engine.play(1.0);
    log::info("Source play '{}' from {:.2f} s ({}x{} {:.3f} fps {:.2f} s, audio {})",
              morvel::File(item->path).getFileName().toStringView(), sourcePosition, item->width, item->height,
              item->fps, item->duration, engine.isDeviceOpen() ? "device" : "NO DEVICE");
    notify(&Listener::playStateChanged);
}

void Editor::matchFrame() {
    const Clip* clip = clipForCommand();
    if (clip == nullptr)
        return;
    // Holds the playhead to the clip's own frames: for a clip from 100 to 150, a playhead at 150
    // gives frame 149. The inner max keeps the range valid for an empty clip.
    const std::int64_t frame = std::clamp(playhead, clip->start, std::max(clip->start, clip->end() - 1));
    const double seconds = clip->sourceTimeAt(static_cast<double>(frame), sequence.fps);
    // The item must be opened first, as opening a different one resets the position to its In mark
    // or to 0.
    openInSource(clip->media);
    setSourcePosition(seconds);
}

// The factor between the rate set for the item and its own: 48 fps footage interpreted as 24 gives
// 0.5, half speed. Without a usable rate on either side it is 1.
double Editor::interpretedSpeed(std::int32_t mediaId) {
    const auto interpreted = projectItems.interpretFps.find(mediaId);
    if (interpreted == projectItems.interpretFps.end() || !(interpreted->second > 0.0))
        return 1.0;
    const std::optional<MediaInfo> item = mediaPool.info(mediaId);
    return item && item->fps > 0.0 ? interpreted->second / item->fps : 1.0;
}

}  // namespace ardel
