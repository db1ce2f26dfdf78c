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
    std::chrono::steady_clock::time_point started;

    // Files committed over their targets on success and removed otherwise, in this order.
    std::vector<morvel::PendingFile> outputs;

    bool cancelled() const { return cancel->load(); }
    // Posts the report to the message thread, then calls afterReport.
    void report(double fraction, const morvel::String& text) const;
    // Commits or discards the outputs, logs, posts the outcome and wakes waitUntilFinished.
    // An empty text that cannot be committed becomes the rename's failure.
    void finish(morvel::String text);
    // Reports each sound the mix waits for.
    ExportJob::SoundWait soundWait() const {
        return [this](const morvel::String& clip) {
            report(0, trf("Waiting for the sound of '{}' to be decoded...", clip.toStringView()));
        };
    }
    // The export's text for a mixdown's result ("cancelled" becomes tr("Cancelled")).
    static morvel::String fromMixdown(const morvel::String& text);
    void waitUntilFinished();

private:
    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool finished_ = false;
};

}  // namespace ardel::exporting
