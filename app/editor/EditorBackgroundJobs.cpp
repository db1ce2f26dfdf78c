// What every background job shares: the timer's step, the stop at destruction, the status line
// and the helpers of the job files.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/editor/internal/JobRecords.h"
#include "app/media/UrlImport.h"
#include "app/render/worker/FrameFingerprint.h"
#include "framework/system/Time.h"

namespace ardel {

namespace jobs {

// For measuring intervals, not a time of day; 2500 ms gives 2.5.
double steadySeconds() {
    return morvel::Time::getMillisecondCounterHiRes() / 1000.0;
}

std::optional<morvel::File> cacheOverride() {
    const char* dir = std::getenv("ARDEL_CACHE_DIR");
    // A variable that is set but empty counts as not set.
    if (dir == nullptr || *dir == '\0')
        return std::nullopt;
    return morvel::File(morvel::String(dir));
}

// The callback keeps references, so both atomics must outlive it; the analyses pass members of
// their record, which is joined before it goes. A false return asks the analysis to stop.
AnalysisProgress progressInto(std::atomic<float>& progress, const std::atomic<bool>& cancel) {
    return [&progress, &cancel](float fraction) {
        progress.store(fraction, std::memory_order_release);
        return !cancel.load(std::memory_order_acquire);
    };
}

// Accepts null, so a clip lookup can be passed straight in. Offline media is refused before a
// caller opens a reader on it.
std::optional<MediaInfo> videoMediaOf(const Clip* clip, MediaPool& pool) {
    if (clip == nullptr || clip->kind != ClipKind::video)
        return std::nullopt;
    std::optional<MediaInfo> media = pool.info(clip->media);
    if (!media || media->kind != MediaKind::video || media->offline)
        return std::nullopt;
    return media;
}

// With in = 10, 50 frames at 25 fps and speed 2, the clip covers 4 source seconds: {10, 14}
// forwards, {6, 10} reversed.
std::pair<double, double> sourceRange(const Clip& clip, double fps) {
    const double speed = clip.reversed ? -clip.speed : clip.speed;
    const double end = clip.in + double(clip.dur) / fps * speed;
    return {std::min(clip.in, end), std::max(clip.in, end)};
}

}  // namespace jobs

namespace {

// Rounds to the nearest whole number, halves upwards: 0.625 gives 63.
int percent(float progress) {
    return int(std::lround(double(progress) * 100.0));
}

}  // namespace

void Editor::pollBackgroundJobs(double now) {
    if (!analyses.empty())
        pollAnalyses(now);
    if (renderJob)
        pollRender(now);
    if (proxyJob)
        pollProxies();
}

void Editor::stopBackgroundJobs() {
    // Every worker is told first, so that they wind down side by side.
    if (proxyJob)
        proxyJob->cancel.store(true, std::memory_order_release);
    if (renderJob)
        renderJob->cancel.store(true, std::memory_order_release);
    for (const auto& job : analyses)
        job->cancel.store(true, std::memory_order_release);
    // Destroying a joinable std::thread terminates the program, so finished workers are joined as
    // well; done is not consulted.
    if (proxyJob && proxyJob->thread.joinable())
        proxyJob->thread.join();
    if (renderJob && renderJob->thread.joinable())
        renderJob->thread.join();
    for (const auto& job : analyses)
        if (job->thread.joinable())
            job->thread.join();
}

void Editor::setJobMessage(const morvel::String& text) {
    jobMessage = text;
    jobMessageTime = jobs::steadySeconds();
}

// One line for several jobs: a render comes first, then a download, then the first live analysis
// in the list, and last the stored message while it is recent.
morvel::String Editor::backgroundStatus() const {
    if (renderJob && !renderJob->done.load(std::memory_order_acquire))
        return trf("Rendering {}%  (Esc: cancel)", percent(renderJob->progress.load(std::memory_order_acquire)));
    if (download && !download->done.load(std::memory_order_acquire)) {
        const int done = percent(download->progress.load(std::memory_order_acquire));
        return download->converting.load(std::memory_order_acquire) ? trf("Converting to HEVC {}%  (Esc: cancel)", done)
                                                                    : trf("Downloading {}%  (Esc: cancel)", done);
    }
    for (const auto& job : analyses) {
        // Stabilizer jobs are left out here; analysisProgress reports theirs by clip. Cancelled
        // ones may still be winding down and are not shown.
        if (job->kind == Analysis::Kind::stabilizer || job->cancel.load(std::memory_order_acquire) ||
            job->done.load(std::memory_order_acquire))
            continue;
        const int done = percent(job->progress.load(std::memory_order_acquire));
        return job->kind == Analysis::Kind::sceneEdits ? trf("Scene Edit Detection {}%", done)
                                                       : trf("Auto Reframe {}%", done);
    }
    if (jobMessage.isNotEmpty() && jobs::steadySeconds() - jobMessageTime < jobs::kMessageSeconds)
        return jobMessage;
    return {};
}

}  // namespace ardel
