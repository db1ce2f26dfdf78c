#pragma once
// The one export runner: a range of a sequence to a movie (H.264, HEVC or ProRes, SDR or
// HDR), a stereo WAV file, an animated GIF or a numbered PNG sequence, with an optional
// ".srt" sidecar. `start` copies what it needs and works on threads of its own; progress and
// the outcome (done, cancelled, or failed with its message) arrive on the message thread.
//
// Outputs appear only complete: each is written beside its target under a hidden name and
// renamed over it on success, so a failed or cancelled export leaves a previous file as it
// was (a PNG sequence keeps the frames written whole before the stop).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "app/audio/dsp/LoudnessMeter.h"
#include "app/export/ExportSettings.h"
#include "app/media/MediaPool.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"

namespace ardel {

namespace exporting {
struct ExportRun;
}

// How an export ended. The text shown is made from it where it is shown.
struct ExportOutcome {
    enum class Kind : std::int32_t { done = 0, cancelled = 1, failed = 2 };
    Kind kind = Kind::done;
    morvel::String error;  // what failed, as the user reads it; empty unless failed

    static ExportOutcome cancelled() { return {Kind::cancelled, {}}; }
    static ExportOutcome failed(morvel::String error) { return {Kind::failed, std::move(error)}; }
    // Empty when done, "Cancelled" (translated) when cancelled, else the error.
    morvel::String text() const;
};

class ExportJob {
public:
    using Progress = std::function<void(double fraction, const morvel::String& text)>;
    using Done = std::function<void(const ExportOutcome& outcome)>;
    using MixProgress = std::function<void(double fraction)>;
    // Told the name of a clip whose sound is still being decoded, before the mix waits for it.
    using SoundWait = std::function<void(const morvel::String& clip)>;

    // Samples mixed at a time, for the file and for the measurement.
    static constexpr int kMixBlock = 4096;
    static constexpr double kMinGifFps = 1.0, kMaxGifFps = 50.0;

    // The pool outlives the job.
    explicit ExportJob(MediaPool& pool);
    // Cancels a running export and waits until it has let go of the pool and the job: the
    // rest of the frame being made, at most. Progress reports still queued are dropped; the
    // done call still comes.
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Message thread. Does nothing at all (no callback either) while `running` is true.
    // Otherwise clears `cancel`, sets `running`, and exports; `running` is cleared on the
    // message thread right before done is called. Either callback may be empty.
    void start(const Sequence& sequence, std::shared_ptr<const SequenceMap> library, ExportSettings settings,
               Progress progress, Done done);
    // Message thread. Waits until the latest export has ended on all its threads (without a
    // cancel, until it is done); what it posts is then all in the message queue.
    void waitUntilFinished();

    // The sound of frames in … out of the sequence as a 24-bit stereo WAV file at the
    // sequence's rate, normalised to targetLufs (0: as mixed) with its true peak held to
    // ceiling dBTP, once every sound it uses has been decoded. Empty on success, "cancelled"
    // when the flag stopped it (the file at the path then stays as it was), a text naming the
    // clip when a clip's sound cannot be had (no file is written then), else an error text.
    static morvel::String mixdownToWav(const Sequence& sequence, MediaPool& pool, std::int64_t in, std::int64_t out,
                                       const morvel::String& path, const SequenceMap* library,
                                       const std::atomic<bool>* cancel, const MixProgress& progress, double targetLufs,
                                       double ceiling, const SoundWait& waiting = {});
    // The loudness of that range (of what was mixed before a cancel), once every sound it uses
    // has been decoded; silence for a sequence whose audio rate is not positive.
    static dsp::Loudness measureMix(const Sequence& sequence, MediaPool& pool, std::int64_t in, std::int64_t out,
                                    const SequenceMap* library, const std::atomic<bool>* cancel,
                                    const SoundWait& waiting = {});

    MediaPool& pool;
    // Set by the owner to stop the export; every thread of it holds its own reference.
    const std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // True from an accepted start until the outcome reaches the message thread.
    const std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    // Tests only: called on the export's thread after each progress report is posted, before
    // the export goes on, so that a test can hold an export in its middle. Set before start.
    std::function<void()> afterReportForTests;

private:
    std::thread worker_;
    std::shared_ptr<exporting::ExportRun> run_;                     // the latest export, until it has finished
    std::shared_ptr<const void> alive_ = std::make_shared<int>(0);  // reset first when destroyed
};

}  // namespace ardel
