// Screen recording: the back end writes the movie on threads of its own; the Editor names
// it, follows it with the playhead, and imports and places it when the back end reports back.
// Everything the back end calls is posted to the message thread and checks captureAlive.
#include <algorithm>
#include <cmath>
#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/RecordedClips.h"
#include "app/model/edit/TrackEdits.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

namespace {

// The first unlocked track of the list with nothing after the frame; -1 when none is free.
std::int32_t freeTrackFrom(const std::vector<Track>& tracks, std::int64_t frame) {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!tracks[i].locked && std::none_of(tracks[i].clips.begin(), tracks[i].clips.end(),
                                              [&](const Clip& clip) { return clip.end() > frame; }))
            return std::int32_t(i);
    return -1;
}

// "Ardel Capture 2026-12-18 14.05.09.mov" in the capture folder; a second recording within
// the same second takes a number rather than replacing the first.
morvel::File newCaptureFile() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return captureFolder().getNonexistentChildFile(fmt::format("Ardel Capture {:%Y-%m-%d %H.%M.%S}", local), ".mov");
}

}  // namespace

void Editor::setCaptureBackendForTests(std::unique_ptr<CaptureBackend> backend) {
    capture = std::move(backend);
}

morvel::String Editor::startScreenRecording(morvel::ScreenRecorder::Options options) {
    if (activeCapture)
        return morvel::String(tr("A recording is already in progress"));
    if (!capture)
        capture = makeScreenRecorderBackend();
    stopPlayback();
    if (options.outputFile.isEmpty())
        options.outputFile = newCaptureFile().getFullPathName();

    ActiveCapture record;
    record.startFrame = playhead;
    record.path = morvel::File(options.outputFile);
    record.tag = jobTag();
    const bool audioWanted = options.captureAudio || options.captureMicrophone;
    record.videoTrack = freeTrackFrom(sequence.video, record.startFrame);
    record.audioTrack = audioWanted ? freeTrackFrom(sequence.audio, record.startFrame) : -1;

    capture->onError = [this, alive = captureAlive](const morvel::String& reason) {
        morvel::MessageLoop::getInstance().callAsync([this, alive, reason] {
            if (!*alive || !activeCapture || activeCapture->stopping)
                return;
            captureError = trf("Recording stopped: {}", reason.toStdString());
            stopScreenRecording();
        });
    };
    morvel::String error;
    if (!capture->start(options, error)) {
        captureError = error;
        notify(&Listener::captureChanged);
        return error;
    }
    // Tracks are added only for a recording that runs: a refused start leaves the project as it was.
    if (record.videoTrack < 0 || (audioWanted && record.audioTrack < 0))
        edit("Add Track", [&](Sequence& s) {
            if (record.videoTrack < 0) {
                edit::addTrack(s, TrackType::video);
                record.videoTrack = std::int32_t(s.video.size()) - 1;
            }
            if (audioWanted && record.audioTrack < 0) {
                edit::addTrack(s, TrackType::audio);
                record.audioTrack = std::int32_t(s.audio.size()) - 1;
            }
        });
    log::info("Screen recording into {} from frame {}", options.outputFile.toStdString(), record.startFrame);
    activeCapture = std::move(record);
    captureError = morvel::String();
    scheduleTick();
    notify(&Listener::captureChanged);
    return {};
}

void Editor::stopScreenRecording() {
    if (!activeCapture || activeCapture->stopping)
        return;
    activeCapture->stopping = true;
    notify(&Listener::captureChanged);
    capture->stop([this, alive = captureAlive](const morvel::String& error) {
        morvel::MessageLoop::getInstance().callAsync([this, alive, error] {
            if (*alive)
                finishScreenRecording(error);
        });
    });
}

void Editor::finishScreenRecording(const morvel::String& error) {
    if (!activeCapture)
        return;
    const ActiveCapture record = std::move(*activeCapture);
    activeCapture.reset();
    if (error.isNotEmpty()) {
        // The reason of an unexpected stop says more than the back end's closing words.
        if (captureError.isEmpty())
            captureError = error;
        notify(&Listener::captureChanged);
        return;
    }
    // A recording that outlived its project stays a file; one that outlived its sequence joins
    // the media but not another sequence's tracks.
    if (record.tag.generation == projectGeneration) {
        morvel::String importError;
        const std::int32_t media = mediaPool.importFile(record.path.getFullPathName(), importError);
        const auto info = media != 0 ? mediaPool.info(media) : std::nullopt;
        if (!info) {
            captureError = trf("Could not import the recording: {}", importError.toStdString());
            notify(&Listener::captureChanged);
            return;
        }
        setDirty(true);
        if (stillCurrent(record.tag))
            placeCapture(record, *info, info->hasAudio || mediaPool.audioPending(media));
    }
    const std::string name = record.path.getFileName().toStdString();
    if (captureError.startsWith(tr("Recording stopped")))
        captureError = captureError + trf(" — the part recorded so far was added: {}", name);
    else
        captureError = trf("Saved: {}", name);
    notify(&Listener::captureChanged);
}

void Editor::placeCapture(const ActiveCapture& record, const MediaInfo& media, bool hasSound) {
    // Into an empty sequence the recording brings its own picture format.
    const bool adopt = sequence.duration() == 0 && media.hasVideo && media.width >= 1 && media.fps > 0.0;
    std::vector<std::int32_t> placed;
    edit("Overwrite", [&](Sequence& s) {
        if (adopt) {
            s.width = media.width;
            s.height = media.height;
            s.fps = media.fps;
        }
        placed = timeline::placeRecording(s, media, hasSound, record.startFrame, record.videoTrack, record.audioTrack);
    });
    if (!placed.empty())
        select(placed, false);
}

double Editor::screenRecordingSeconds() const {
    return activeCapture && capture ? capture->seconds() : 0.0;
}

morvel::Image Editor::screenRecordingPreview() const {
    return capture ? capture->preview() : morvel::Image();
}

void Editor::updateScreenRecording() {
    if (!activeCapture || activeCapture->stopping || !capture)
        return;
    const std::int64_t frame = activeCapture->startFrame + sequence.secondsToFrame(capture->seconds());
    if (frame != playhead)
        setPlayhead(frame);
}

}  // namespace ardel
