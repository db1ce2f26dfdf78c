// Voice-over: the input recorded to a WAV file while the sequence plays from the playhead,
// laid on an audio track where playback started once playback stops.
#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/RecordedClips.h"

namespace ardel {

namespace {

// Names "{sequence} Voice 01.wav" to "... Voice 999.wav" are tried, never one that exists.
constexpr int kMaxVoiceoverTakes = 999;
// How long a withdrawal waits for the device callback that may still hold the recorder.
constexpr auto kWithdrawWait = std::chrono::milliseconds(500);

}  // namespace

morvel::File Editor::voiceoverFolder() const {
    if (projectPath.getFullPathName().isNotEmpty())
        return projectPath.getParentDirectory().getChildFile("Voiceover");
    return videosDir().getChildFile("Ardel Voiceover");
}

morvel::String Editor::startVoiceover(bool reopenDevice) {
    if (voiceoverRecording())
        return {};
    if (sequence.audio.empty())
        addTrack(TrackType::audio);
    std::int32_t target = 0;
    for (std::size_t i = 0; i < sequence.audio.size(); ++i)
        if (sequence.audio[i].targeted && !sequence.audio[i].locked) {
            target = std::int32_t(i);
            break;
        }
    stopPlayback();
    if (reopenDevice) {
        const morvel::String error = engine.openAudioDevice(true);
        if (error.isNotEmpty()) {
            (void)engine.openAudioDevice(false);
            return trf("Could not open the microphone: {}", error.toStdString());
        }
    }
    const auto giveUp = [&](const morvel::String& error) {
        if (reopenDevice)
            (void)engine.openAudioDevice(false);
        return error;
    };

    // A separator in the sequence's name would put the take in another folder.
    const std::string base = sequence.name.replaceCharacter('/', '_').toStdString();
    const morvel::File folder = voiceoverFolder();
    morvel::File file;
    for (int n = 1; n <= kMaxVoiceoverTakes && file.getFullPathName().isEmpty(); ++n)
        if (const auto candidate = folder.getChildFile(fmt::format("{} Voice {:02}.wav", base, n)); !candidate.exists())
            file = candidate;
    if (file.getFullPathName().isEmpty())
        return giveUp(trf("Every voice-over name of this sequence is taken in {}: {} Voice 01 to {}",
                          folder.getFullPathName().toStdString(), base, kMaxVoiceoverTakes));

    if (!voiceover)
        voiceover = std::make_unique<VoiceoverRecorder>();
    const morvel::String error = voiceover->start(file.getPath(), engine.sampleRate());
    if (error.isNotEmpty())
        return giveUp(error);

    // Playback starts where the playhead is, without the jump back to the start at the end of
    // the sequence, with no loop and no end time: the take lasts as long as playback runs.
    voiceoverStart = playhead;
    voiceoverTrack = target;
    voiceoverReopen = reopenDevice;
    voiceoverTag = jobTag();
    engine.setRecorder(voiceover.get());
    engine.setLoop(0.0, 0.0);
    engine.setEnd(playbackEnd());
    engine.setPosition(double(playhead) / sequence.fps);
    playEngine(1.0);
    log::info("Voice-over from frame {} into {}", playhead, file.getFullPathName().toStdString());
    notify(&Listener::playStateChanged);
    return {};
}

std::int32_t Editor::stopVoiceover() {
    if (!voiceoverRecording())
        return 0;
    withdrawVoiceover();
    stopPlayback();
    morvel::String error;
    const std::int64_t frames = voiceover->stop(&error);
    if (voiceoverReopen)
        (void)engine.openAudioDevice(false);
    setLoopRange();
    engine.setEnd(playbackEnd());
    notify(&Listener::playStateChanged);
    if (frames == 0 || error.isNotEmpty()) {
        log::info("Voice-over: no clip ({} frames) {}", frames, error.toStdString());
        return 0;
    }

    // A take that outlived its project stays a file; one that outlived its sequence joins the
    // media only.
    if (voiceoverTag.generation != projectGeneration)
        return 0;
    morvel::String importError;
    const std::int32_t media = mediaPool.importFile(morvel::String(voiceover->path().string()), importError);
    const auto info = media != 0 ? mediaPool.info(media) : std::nullopt;
    if (!info) {
        log::info("Voice-over: the take could not be imported: {}", importError.toStdString());
        return 0;
    }
    if (!stillCurrent(voiceoverTag))
        return 0;
    std::int32_t clip = 0;
    edit("Record Voiceover", [&](Sequence& s) {
        const auto track = std::min<std::int32_t>(voiceoverTrack, std::int32_t(s.audio.size()) - 1);
        const auto ids = timeline::placeRecording(s, *info, true, voiceoverStart, -1, std::max(track, 0));
        clip = ids.empty() ? 0 : ids.front();
    });
    if (clip != 0)
        select({clip}, false);
    return clip;
}

void Editor::withdrawVoiceover() {
    engine.setRecorder(nullptr);
    if (!engine.isDeviceOpen())
        return;
    // A callback that read the recorder has counted itself already; the device thread calls
    // back in turn, so the count moving on means that callback is over.
    const std::uint64_t seen = engine.callbackCount();
    const auto until = std::chrono::steady_clock::now() + kWithdrawWait;
    while (engine.callbackCount() == seen && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Editor::pollRecordings() {
    if (voiceoverRecording() && !engine.isPlaying())
        stopVoiceover();
    updateScreenRecording();
}

}  // namespace ardel
