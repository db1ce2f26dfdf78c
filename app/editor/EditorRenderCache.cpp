// The preview render cache: where it lives, the fingerprint of the active sequence, and the
// job that renders In to Out into it on one worker thread.
#include <algorithm>
#include <cmath>

#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/editor/internal/JobRecords.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/render/AnyCompositor.h"
#include "app/render/PoolMedia.h"
#include "app/render/worker/FrameFingerprint.h"

namespace ardel {

namespace {

// High quality on an opaque background, the flag for nested renders set.
constexpr Compositor::Options kCacheRenderOptions{Compositor::Options::kHighQuality};

// The frames and picture size of one render job. renderInToOut fills it from the In and Out points
// and copies it into the worker's closure, so moving those points later does not affect a running
// job. Start 48 and end 120 cover 72 frames, the last being 119.
struct RenderRange {
    std::int64_t start = 0;
    std::int64_t end = 0;  // exclusive
    int width = 0;
    int height = 0;
};

// The sequence's size, never larger than itself or than 1920 × 1080.
std::pair<int, int> cacheFrameSize(const Sequence& s) {
    // A size below 1 counts as 1, which keeps the divisions below valid. The smaller ratio wins
    // and 1.0 prevents enlarging: 3840 × 2160 scales by 0.5 to 1920 × 1080, and an upright 1080 ×
    // 1920 by 0.5625 to 608 × 1080.
    const double width = std::max(s.width, 1), height = std::max(s.height, 1);
    const double scale = std::min({double(jobs::kMaxCacheHeight) / height, double(jobs::kMaxCacheWidth) / width, 1.0});
    return {std::max(2, int(std::lround(width * scale))), std::max(2, int(std::lround(height * scale)))};
}

// Whether the range holds a heavy frame: then only those are worth caching.
bool anyHeavy(const FrameFingerprint& fingerprint, const RenderRange& range, const std::atomic<bool>& cancel) {
    // Checks cancel on every frame, since a long range without heavy frames is walked to its end.
    // A cancelled search returns false, which does no harm because the render loop then stops at
    // once on the same flag.
    for (std::int64_t frame = range.start; frame < range.end && !cancel.load(std::memory_order_acquire); ++frame)
        if (fingerprint.heavy(frame))
            return true;
    return false;
}

// Body of the worker thread. It works on the frozen sequence and library and reports only through
// the job's atomics; the owner joins the thread before freeing the job.
void runRender(Editor::RenderJob& job, const Sequence& frozen, const std::shared_ptr<const SequenceMap>& library,
               RenderCache& cache, MediaPool& pool, RenderRange range) {
    PoolMedia media(pool);
    const FrameFingerprint fingerprint(frozen, media, library.get());
    AnyCompositor compositor(pool, true);
    compositor.setLibrary(library);
    const bool heavyOnly = anyHeavy(fingerprint, range, job.cancel);
    const double count = double(range.end - range.start);
    for (std::int64_t frame = range.start; frame < range.end && !job.cancel.load(std::memory_order_acquire); ++frame) {
        const std::uint64_t key = fingerprint.key(frame);
        // Skips frames whose key is 0, light frames when the range has heavy ones, and frames
        // already in the cache. Rendering the same range again therefore only fills gaps.
        if (key != 0 && (!heavyOnly || fingerprint.heavy(frame)) && !cache.has(key)) {
            const morvel::Image image =
                compositor.render(frozen, frame, range.width, range.height, kCacheRenderOptions);
            if (!image.isNull() && cache.store(key, image))
                job.rendered.fetch_add(1, std::memory_order_relaxed);
            else
                job.failed.fetch_add(1, std::memory_order_relaxed);
        }
        // Skipped frames count as progress too: in a range of 100..200, finishing frame 149 gives
        // 50 / 100 = 0.5.
        job.progress.store(float(double(frame - range.start + 1) / count), std::memory_order_release);
    }
    // Stored last, with release order, so whoever sees done also sees the final counts and can
    // join without a long wait.
    job.done.store(true, std::memory_order_release);
}

// The order of the tests matters: cancelling outranks the counts, and the mixed case must come
// before the one with failures only. Both counts at zero means that no frame needed rendering.
morvel::String renderOutcome(bool cancelled, int rendered, int failed) {
    if (cancelled)
        return tr("Render cancelled");
    if (failed > 0 && rendered > 0)
        return trf("Rendered {} frames; {} could not be stored", rendered, failed);
    if (failed > 0)
        return trf("Nothing rendered: {} frames could not be stored", failed);
    if (rendered > 0)
        return trf("Rendered {} frames", rendered);
    return tr("Nothing to render: already rendered");
}

}  // namespace

// The folder follows the project path, so saving under another name makes the next call build a
// cache for the new folder. A project stored as Trip uses "Trip Render Cache" beside it; an
// unsaved one uses the shared cache folder.
std::shared_ptr<RenderCache> Editor::previewCache() {
    morvel::File folder;
    if (projectPath.getFullPathName().isNotEmpty())
        folder = projectPath.getParentDirectory().getChildFile(projectPath.getFileNameWithoutExtension().toStdString() +
                                                               " Render Cache");
    else
        folder = jobs::cacheOverride().value_or(cacheDir().getChildFile("Render"));
    if (renderCache && renderCacheFolder == folder.getFullPathName())
        return renderCache;
    renderCacheFolder = folder.getFullPathName();
    // A render still filling the old cache keeps its own reference to it.
    renderCache = std::make_shared<RenderCache>(folder);
    return renderCache;
}

// Rebuilds the fingerprint only when the change counter or the snapshot differs from the last
// build. Keeping fingerprintSequence_ also makes the pointer comparison sound, as a new snapshot
// cannot reuse the address of one still held.
void Editor::refreshFingerprint() {
    // The media pool's changes drop the snapshot without counting a change.
    std::shared_ptr<const Sequence> current = snapshot();
    if (fingerprint && fingerprintChange == std::int64_t(changeCounter) && current == fingerprintSequence_)
        return;
    fingerprint.reset();  // before what it reads goes
    if (!fingerprintMedia_)
        fingerprintMedia_ = std::make_shared<PoolMedia>(mediaPool);
    // Nested sequences are looked up in the library; without a nest clip the copy is not needed.
    fingerprintLibrary_ = edit::hasNestClip(*current) ? library() : nullptr;
    fingerprint = std::make_unique<FrameFingerprint>(*current, *fingerprintMedia_, fingerprintLibrary_.get());
    fingerprintSequence_ = std::move(current);
    fingerprintChange = std::int64_t(changeCounter);
}

// Refreshes first, so the key belongs to the present edit state; while nothing has changed, asking
// for many frames reuses one fingerprint.
std::uint64_t Editor::frameKey(std::int64_t frame) {
    refreshFingerprint();
    return fingerprint->key(frame);
}

bool Editor::frameHeavy(std::int64_t frame) {
    refreshFingerprint();
    return fingerprint->heavy(frame);
}

// Does nothing while a render is still running or when the range is empty. A finished job that has
// not been polled yet is joined here and dropped without its closing message.
void Editor::renderInToOut() {
    if (renderJob) {
        if (!renderJob->done.load(std::memory_order_acquire))
            return;
        renderJob->thread.join();
        renderJob.reset();
    }
    std::shared_ptr<RenderCache> cache = previewCache();
    RenderRange range;
    // A negative In counts as frame 0 and a negative Out as the end of the sequence.
    range.start = std::max<std::int64_t>(sequence.in, 0);
    range.end = sequence.out >= 0 ? sequence.out : sequence.duration();
    if (range.end <= range.start)
        return;
    // The worker shares ownership of the snapshot, library and cache, so edits or a change of
    // project during the render cannot free them.
    std::shared_ptr<const Sequence> frozen = snapshot();
    std::shared_ptr<const SequenceMap> map = library();
    std::tie(range.width, range.height) = cacheFrameSize(sequence);
    renderJob = std::make_unique<RenderJob>();
    renderJob->tag = jobTag();
    jobMessage = {};
    RenderJob& job = *renderJob;
    job.thread = std::thread([&job, frozen = std::move(frozen), map = std::move(map), cache = std::move(cache),
                              &pool = mediaPool, range] { runRender(job, *frozen, map, *cache, pool, range); });
    log::info("Render In to Out: frames {}..{} at {}x{}", range.start, range.end, range.width, range.height);
    scheduleTick();
    notify(&Listener::renderCacheChanged);
}

// Only raises the flag. The worker stops before its next frame, frames already stored stay in the
// cache, and a later pollRender joins the thread and reports the result.
void Editor::cancelRender() {
    if (renderJob)
        renderJob->cancel.store(true, std::memory_order_release);
}

// False as soon as the worker is done, even though renderJob exists until it is collected.
bool Editor::renderRunning() const {
    return renderJob && !renderJob->done.load(std::memory_order_acquire);
}

void Editor::pollRender() {
    pollRender(jobs::steadySeconds());
}

// Needs an existing renderJob. While the worker runs, this cancels a job that is no longer current
// and limits cache notifications to one per refresh interval; once it is done, it collects the
// result.
void Editor::pollRender(double now) {
    RenderJob& job = *renderJob;
    if (!job.done.load(std::memory_order_acquire)) {
        // Frames of another project or sequence are not what the user waits for.
        if (!stillCurrent(job.tag))
            job.cancel.store(true, std::memory_order_release);
        if (now - lastRenderRefresh_ >= jobs::kRefreshSeconds) {
            lastRenderRefresh_ = now;
            notify(&Listener::renderCacheChanged);
        }
        return;
    }
    job.thread.join();
    // Copied out before renderJob.reset() destroys the job. Relaxed loads are enough for the
    // counts, because the join has already made the worker's writes visible.
    const bool cancelled = job.cancel.load(std::memory_order_acquire);
    const int rendered = job.rendered.load(std::memory_order_relaxed);
    const int failed = job.failed.load(std::memory_order_relaxed);
    // The outcome of a job from another project or sequence goes to the log only.
    if (stillCurrent(job.tag))
        setJobMessage(renderOutcome(cancelled, rendered, failed));
    log::info("Render In to Out: {} frames{}", rendered, cancelled ? " (cancelled)" : "");
    renderJob.reset();
    notify(&Listener::renderCacheChanged);
}

// Joining before clearing matters: a worker still running could store another frame into the
// emptied cache. The call blocks until the worker notices the flag, which can take as long as the
// frame in progress.
void Editor::deleteRenderFiles() {
    if (renderJob) {
        renderJob->cancel.store(true, std::memory_order_release);
        renderJob->thread.join();
        renderJob.reset();
    }
    previewCache()->clear();
    notify(&Listener::renderCacheChanged);
}

}  // namespace ardel
