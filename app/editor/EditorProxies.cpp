// Proxies: 960-pixel-wide H.264 copies of large video media, written by one worker thread and
// handed to the media pool by the timer.
#include <cmath>
#include <future>

#include <fmt/format.h>

#include "app/base/AppFolders.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"
#include "app/editor/internal/JobRecords.h"
#include "framework/video/RenderedMovieWriter.h"

namespace ardel {

namespace {

struct ProxyItem {
    std::int32_t mediaId = 0;
    morvel::String path;
    double fps = 0.0;
    double duration = 0.0;
    std::int32_t width = jobs::kProxyWidth;
    std::int32_t height = 0;
};

// The height that keeps the aspect at 960 pixels wide, even and at least 2.
std::int32_t proxyHeight(const MediaInfo& media) {
    const double half = std::round(double(media.height) * jobs::kProxyWidth / double(media.width) * 0.5);
    return std::max(2, 2 * int(half));
}

// Writes one proxy and waits for the writer; its error text, empty on success.
morvel::String writeProxy(Editor::ProxyJob& job, const ProxyItem& item, morvel::VideoReader& reader, std::size_t index,
                          std::size_t count) {
    morvel::RenderedMovieOptions options;
    options.container = morvel::MovieContainer::quickTime;
    options.sound = morvel::MovieSound::none;
    options.codec = morvel::MovieCodec::h264;
    options.videoBitRate = jobs::kProxyBitRate;
    options.bitDepth = 8;
    options.transfer = morvel::MovieTransfer::bt709;
    options.shouldCancel = [&job] { return job.cancel.load(std::memory_order_acquire); };
    options.progress = [&job, index, count](double fraction) {
        job.progress.store(float((fraction + double(index)) / double(count)), std::memory_order_release);
    };
    std::promise<morvel::String> outcome;
    std::future<morvel::String> ended = outcome.get_future();
    const int width = item.width, height = item.height;
    morvel::writeRenderedMovie(
        width, height, item.fps, item.duration,
        [&reader, width, height](std::int64_t, double time) { return reader.frameAt(time, width, height); }, {},
        item.path, std::move(options), [&outcome](const morvel::String& error) { outcome.set_value(error); });
    return ended.get();
}

void runProxies(Editor::ProxyJob& job, const std::vector<ProxyItem>& items, MediaPool& pool) {
    for (std::size_t i = 0; i < items.size() && !job.cancel.load(std::memory_order_acquire); ++i) {
        const std::unique_ptr<morvel::VideoReader> reader = pool.openVideo(items[i].mediaId, false);
        if (!reader)
            continue;
        if (writeProxy(job, items[i], *reader, i, items.size()).isEmpty()) {
            {
                const std::lock_guard lock(job.mutex);
                job.finished.emplace_back(items[i].mediaId, items[i].path);
            }
            job.handedIn.store(true, std::memory_order_release);
        }
    }
    job.done.store(true, std::memory_order_release);
}

}  // namespace

void Editor::setProxiesEnabled(bool on) {
    proxiesEnabled = on;
    notify(&Listener::renderEngineChanged);
}

morvel::File Editor::proxyFolder() const {
    if (projectPath.getFullPathName().isNotEmpty())
        return projectPath.getParentDirectory().getChildFile("Proxies");
    return jobs::cacheOverride().value_or(cacheDir()).getChildFile("Proxies");
}

void Editor::createProxies(const std::vector<std::int32_t>& mediaIds) {
    if (proxyJob) {
        if (!proxyJob->done.load(std::memory_order_acquire))
            return;
        // Proxies the timer has not collected yet are handed over before the job goes.
        pollProxies();
    }
    const morvel::File folder = proxyFolder();
    std::vector<ProxyItem> items;
    for (const std::int32_t id : mediaIds) {
        const std::optional<MediaInfo> media = mediaPool.info(id);
        if (!media || media->kind != MediaKind::video || media->offline || media->width <= jobs::kProxyWidth)
            continue;
        ProxyItem item;
        item.mediaId = id;
        const morvel::String name = morvel::File(media->path).getFileNameWithoutExtension();
        item.path = folder.getChildFile(fmt::format("{}_{}_Proxy.mov", name.toStdString(), id)).getFullPathName();
        item.fps = media->fps > 0.0 ? media->fps : jobs::kProxyDefaultFps;
        item.duration = media->duration;
        item.height = proxyHeight(*media);
        items.push_back(std::move(item));
    }
    if (items.empty())
        return;
    (void)folder.createDirectory();
    proxyJob = std::make_unique<ProxyJob>();
    proxyJob->tag = jobTag();
    ProxyJob& job = *proxyJob;
    job.thread = std::thread([&job, items = std::move(items), &pool = mediaPool] { runProxies(job, items, pool); });
    scheduleTick();
}

void Editor::pollProxies() {
    // Done is read first: once it is seen, every proxy the worker handed in is in the list.
    const bool done = proxyJob->done.load(std::memory_order_acquire);
    std::vector<std::pair<std::int32_t, morvel::String>> finished;
    if (done || (proxyJob->handedIn.load(std::memory_order_acquire) &&
                 proxyJob->handedIn.exchange(false, std::memory_order_acq_rel))) {
        const std::lock_guard lock(proxyJob->mutex);
        finished.swap(proxyJob->finished);
    }
    // Pool ids start again at 1 in another project: a proxy of the old one would land on
    // whatever item now has its id. Sequences do not matter to media.
    if (proxyJob->tag.generation != projectGeneration) {
        proxyJob->cancel.store(true, std::memory_order_release);
        finished.clear();
    }
    for (const auto& [id, path] : finished)
        mediaPool.setProxy(id, path);
    if (!finished.empty())
        setDirty(true);
    if (done) {
        proxyJob->thread.join();
        proxyJob.reset();
        if (proxiesEnabled)
            notify(&Listener::renderEngineChanged);
    }
    notify(&Listener::mediaListChanged);
}

}  // namespace ardel
