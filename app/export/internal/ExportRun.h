#pragma once
// What every thread of one export shares: its callbacks, flags and the outputs waiting to be
// committed, and the one finish that ends it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/base/Language.h"
#include "app/export/ExportJob.h"
#include "framework/system/PendingFile.h"

namespace ardel::exporting {

struct ExportRun {
    ExportJob::Progress progress;
    ExportJob::Done done;
    std::function<void()> afterReport;  // the job's afterReportForTests
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<std::atomic<bool>> running;
    // Expires when the job is destroyed: reports still queued then are dropped.
    std::weak_ptr<const void> owner;
    std::chrono::steady_clock::time_point started;

    // Files committed over their targets on success and removed otherwise, in this order.
    std::vector<morvel::PendingFile> outputs;

    bool cancelled() const { return cancel->load(); }
    // Posts the report to the message thread (delivered while the job lives), then calls
    // afterReport.
    void report(double fraction, const morvel::String& text) const;
    // Commits or discards the outputs, logs, posts the outcome and wakes waitUntilFinished.
    // A done export whose outputs cannot be committed fails with the rename's reason.
    void finish(ExportOutcome outcome);
    // Reports each sound the mix waits for.
    ExportJob::SoundWait soundWait() const {
        return [this](const morvel::String& clip) {
            report(0, trf("Waiting for the sound of '{}' to be decoded...", clip.toStringView()));
        };
    }
    // The outcome of a mixdown's or the movie writer's text ("" done, "cancelled", an error).
    static ExportOutcome fromWriter(const morvel::String& text);
    void waitUntilFinished();

private:
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
};

}  // namespace ardel::exporting
