/*
 * Runs one export at a time: `start` copies the sequence, bundles callbacks, flags and pending
 * outputs into a shared ExportRun and hands it to a worker thread. Whatever the run reports is
 * posted to the message loop, so callbacks run there and not on the export's threads. `finish`
 * settles the outputs, posts the outcome and only then wakes whoever waits. The cancel and running
 * flags are shared by job and run, so they stay valid for messages that outlive the job.
 */
#include "app/export/ExportJob.h"

#include <utility>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/export/internal/ExportRun.h"
#include "app/export/internal/Workers.h"
#include "app/model/io/CaptionFiles.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

morvel::String ExportOutcome::text() const {
    switch (kind) {
        case Kind::done:
            return {};
        case Kind::cancelled:
            return tr("Cancelled");
        case Kind::failed:
            break;
    }
    return error;
}

namespace exporting {

void ExportRun::report(double fraction, const morvel::String& text) const {
    if (progress)
        morvel::MessageLoop::getInstance().callAsync([relay = progress, owner = owner, fraction, text] {
            // Tested when the message runs, not when it is posted: reports still queued when the
            // job is destroyed are dropped.
            if (!owner.expired())
                relay(fraction, text);
        });
    if (afterReport)
        afterReport();
}

// Commits or discards every output, then posts the outcome. With a sidecar queued first and a
// movie after it, the reverse walk commits the movie first.
void ExportRun::finish(ExportOutcome outcome) {
    // The main output first: a sidecar follows it only once it is in place.
    for (auto it = outputs.rbegin(); it != outputs.rend(); ++it) {
        if (outcome.kind != ExportOutcome::Kind::done) {
            it->discard();
        } else if (const auto committed = it->commit(); committed.failed()) {
            // The changed outcome also steers the rest of the loop: once one commit fails, the
            // outputs still to come are discarded.
            outcome =
                ExportOutcome::failed(trf("Could not save '{}': {}", it->target().getFullPathName().toStringView(),
                                          committed.getError().toStringView()));
        }
    }
    outputs.clear();
    const char* word = outcome.kind == ExportOutcome::Kind::done        ? "finished"
                       : outcome.kind == ExportOutcome::Kind::cancelled ? "cancelled"
                                                                        : "FAILED";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log::info("Export {} after {:.1f} s{}{}", word, seconds, outcome.error.isEmpty() ? "" : ": ",
              outcome.error.toStringView());
    // No owner check here, unlike in `report`: done is called even after the job is gone.
    // `running` is cleared first so that done may start the next export.
    morvel::MessageLoop::getInstance().callAsync([running = running, done = done, outcome] {
        running->store(false);
        if (done)
            done(outcome);
    });
    {
        // Set after the outcome is posted, so a waiter that returns knows the message is already
        // queued.
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finishedChanged_.notify_all();
}

// An empty text means success; the untranslated word "cancelled" is a marker and must match
// exactly what the writers return.
ExportOutcome ExportRun::fromWriter(const morvel::String& text) {
    if (text.isEmpty())
        return {};
    return text == morvel::String("cancelled") ? ExportOutcome::cancelled() : ExportOutcome::failed(text);
}

void ExportRun::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    // The predicate covers a run that finished before the wait began.
    finishedChanged_.wait(lock, [this] { return finished_; });
}

namespace {

// The captions as SubRip beside the output, counted from the range's start; committed with
// the output. Nothing when there are none or the file cannot be made.
void writeSidecar(ExportRun& run, const Sequence& sequence, const ExportSettings& settings) {
    if (sequence.captions.empty())
        return;
    const morvel::File target = morvel::File(settings.path).withFileExtension(".srt");
    auto pending = morvel::PendingFile::beside(target);
    if (pending.failed())
        return;
    // With `in` at 100, a caption at frame 130 is written as frame 30.
    const morvel::String text = captionsToSrt(sequence.captions, sequence.fps, -settings.in);
    const auto stream = pending.getValue().takeStream();
    if (!stream || !stream->write(text.data(), std::int64_t(text.sizeInBytes())))
        return;
    run.outputs.push_back(pending.takeValue());
}

}  // namespace

}  // namespace exporting

ExportJob::ExportJob(MediaPool& mediaPool) : pool(mediaPool) {}

ExportJob::~ExportJob() {
    // Must precede the wait, so that progress posted while the export winds down is dropped too.
    alive_.reset();
    cancel->store(true);
    waitUntilFinished();
}

void ExportJob::waitUntilFinished() {
    if (worker_.joinable())
        worker_.join();
    // The movie writer's thread renders through the pool: wait for its last frame.
    if (run_)
        run_->waitUntilFinished();
}

void ExportJob::start(const Sequence& sequence, std::shared_ptr<const SequenceMap> library, ExportSettings settings,
                      Progress progress, Done done) {
    if (running->load())
        return;
    cancel->store(false);
    running->store(true);

    auto copy = std::make_shared<Sequence>(sequence);
    // Hidden only in the copy; the sidecar is written from the caller's sequence.
    if (settings.captions != ExportSettings::burntIn)
        copy->captionsVisible = false;
    auto run = std::make_shared<exporting::ExportRun>();
    run->progress = std::move(progress);
    run->done = std::move(done);
    run->afterReport = afterReportForTests;
    run->cancel = cancel;
    run->running = running;
    run->owner = alive_;
    if (settings.captions == ExportSettings::sidecar)
        exporting::writeSidecar(*run, sequence, settings);

    log::info("Export start: {} -> '{}' {}x{} frames {}..{}", exportFormatName(settings.format).toStringView(),
              morvel::File(settings.path).getFileName().toStringView(), settings.width, settings.height, settings.in,
              settings.out);
    run->started = std::chrono::steady_clock::now();
    // The previous worker may have finished but still be joinable, and assigning over a joinable
    // std::thread terminates the program.
    if (worker_.joinable())
        worker_.join();
    // Kept before `run` is moved into the input, so that `waitUntilFinished` can reach it.
    run_ = run;

    exporting::WorkerInput input{std::move(run), std::move(copy), std::move(library), std::move(settings)};
    // Read before the settings move into the thread's closure along with the input.
    const bool still = input.settings.format == ExportSettings::audioWav ||
                       input.settings.format == ExportSettings::animatedGif ||
                       input.settings.format == ExportSettings::pngSequence;
    worker_ = std::thread([input = std::move(input), still, &mediaPool = pool] {
        if (still)
            exporting::runStillOutput(input, mediaPool);
        else
            exporting::runMovieOutput(input, mediaPool);
    });
}

}  // namespace ardel
