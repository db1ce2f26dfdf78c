#include "app/media/MediaPool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/media/MediaLimits.h"
#include "framework/system/File.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

namespace {

constexpr const char* kImageExts[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif"};
constexpr const char* kAudioExts[] = {".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".caf"};
constexpr const char* kMovieExts[] = {".mp4", ".mov", ".m4v", ".avi", ".mkv", ".mts"};

template <std::size_t N>
bool isOneOf(const morvel::String& ext, const char* const (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* e) { return ext == e; });
}

}  // namespace

MediaPool::MediaPool()
    : streamThreshold(media::kDefaultStreamThreshold),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      decodeQueue_(media::kDecodeWorkers),
      thumbQueue_(media::kThumbnailWorkers) {}

MediaPool::~MediaPool() {
    {
        std::lock_guard lock(mutex_);
        alive_->store(false);
    }
    audioSettled_.notify_all();
    decodeQueue_.clear();
    thumbQueue_.clear();
    // The queues, declared last, go first (thumbnails, then sound), each waiting for its running
    // job; what those jobs touch goes after them.
}

void MediaPool::addListener(Listener* listener) {
    listeners_.push_back(listener);
}

void MediaPool::removeListener(Listener* listener) {
    std::erase(listeners_, listener);
}

morvel::StringArray MediaPool::supportedExtensions() {
    morvel::StringArray extensions;
    for (const char* e : kMovieExts)
        extensions.add(e + 1);
    for (const char* e : kAudioExts)
        extensions.add(e + 1);
    for (const char* e : kImageExts)
        extensions.add(e + 1);
    return extensions;
}

bool MediaPool::isSupportedFile(const morvel::String& path) {
    const morvel::String ext = lowerExt(path);
    return isImageExt(ext) || isAudioExt(ext) || isOneOf(ext, kMovieExts);
}

morvel::String MediaPool::lowerExt(const morvel::String& path) {
    std::string ext = morvel::File(path).getFileExtension().toStdString();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return morvel::String(std::move(ext));
}

bool MediaPool::isImageExt(const morvel::String& ext) {
    return isOneOf(ext, kImageExts);
}

bool MediaPool::isAudioExt(const morvel::String& ext) {
    return isOneOf(ext, kAudioExts);
}

void MediaPool::setProxy(std::int32_t id, const morvel::String& proxyPath) {
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end())
            return;
        found->second.info.proxy = proxyPath;
        ++revision_;
    }
    notify(id, false);
}

morvel::String MediaPool::videoPath(std::int32_t id, bool proxyWanted) {
    const std::optional<MediaInfo> record = info(id);
    if (!record || record->offline)
        return {};
    if (proxyWanted && record->proxy.isNotEmpty()) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::status(record->proxy.toStdString(), error)))
            return record->proxy;
    }
    return record->path;
}

std::optional<MediaInfo> MediaPool::info(std::int32_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return std::nullopt;
    return found->second.info;
}

std::unique_ptr<morvel::VideoReader> MediaPool::openVideo(std::int32_t id, bool proxyWanted) {
    const std::optional<MediaInfo> record = info(id);
    const morvel::String file = videoPath(id, proxyWanted);
    if (!record || file.isEmpty())
        return nullptr;
    return openReader(*record, file);
}

std::unique_ptr<morvel::VideoReader> MediaPool::openReader(const MediaInfo& record, const morvel::String& file) {
    morvel::String error;
    if (record.imageSequence && file == record.path)
        return morvel::VideoReader::openImageSequence(file, record.fps > 0 ? record.fps : media::kDefaultSequenceFps,
                                                      error);
    return morvel::VideoReader::open(file, error);
}

void MediaPool::remove(std::int32_t id) {
    Entry erased;  // its sound and picture are let go outside the lock
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found != entries_.end()) {
            erased = std::move(found->second);
            entries_.erase(found);
            ++revision_;
        }
    }
    audioSettled_.notify_all();
    notify(id, false);
}

void MediaPool::clear() {
    // Jobs queued for the old items would land on the new items that reuse their ids.
    decodeQueue_.clear();
    thumbQueue_.clear();
    std::map<std::int32_t, Entry> erased;
    {
        std::lock_guard lock(mutex_);
        erased.swap(entries_);
        nextId_ = 1;
        ++revision_;
    }
    audioSettled_.notify_all();
    {
        std::lock_guard lock(thumbMutex_);
        thumbs_.clear();
        thumbPending_.clear();
    }
    readerEpoch_.fetch_add(1);
    for (const auto& [id, entry] : erased)
        notify(id, false);
}

std::vector<MediaInfo> MediaPool::all() {
    std::lock_guard lock(mutex_);
    std::vector<MediaInfo> records;
    records.reserve(entries_.size());
    for (const auto& [id, entry] : entries_)
        records.push_back(entry.info);
    return records;
}

std::shared_ptr<const AudioData> MediaPool::audio(std::int32_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.audio;
}

bool MediaPool::audioPending(std::int32_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    return found != entries_.end() && found->second.audioPending;
}

bool MediaPool::waitForAudio(std::int32_t id, const std::atomic<bool>* cancel) {
    // A cancel has no way to wake the wait, so it is looked at a few times a second.
    constexpr auto kCancelCheck = std::chrono::milliseconds(50);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (cancel != nullptr && cancel->load())
            return false;
        const auto found = entries_.find(id);
        if (found == entries_.end() || !found->second.audioPending || !alive_->load())
            return true;
        audioSettled_.wait_for(lock, kCancelCheck);
    }
}

bool MediaPool::audioMissing(std::int32_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return false;
    const Entry& entry = found->second;
    return !entry.info.offline && !entry.audioPending && entry.audio == nullptr &&
           (entry.info.hasAudio || entry.audioFailed);
}

std::shared_ptr<const morvel::Image> MediaPool::image(std::int32_t id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.image;
}

MediaPool::Stored MediaPool::store(Entry entry, std::int32_t requestedId, bool sequenceDuplicate) {
    Entry replaced;  // let go outside the lock
    std::lock_guard lock(mutex_);
    if (requestedId < 1 && sequenceDuplicate)
        for (const auto& [id, existing] : entries_)
            if (existing.info.imageSequence && existing.info.path == entry.info.path)
                return {id, 0};
    const std::int32_t id = requestedId >= 1 ? requestedId : nextId_;
    if (id >= nextId_)
        nextId_ = id == INT32_MAX ? id : id + 1;
    entry.info.id = id;
    entry.generation = nextGeneration_++;
    const std::uint64_t generation = entry.generation;
    Entry& slot = entries_[id];
    replaced = std::move(slot);
    slot = std::move(entry);
    ++revision_;
    return {id, generation};
}

void MediaPool::forgetThumbnails(std::int32_t id) {
    {
        std::lock_guard lock(thumbMutex_);
        const SlotKey first{id, INT32_MIN};
        thumbs_.erase(thumbs_.lower_bound(first), thumbs_.upper_bound({id, INT32_MAX}));
        thumbPending_.erase(thumbPending_.lower_bound(first), thumbPending_.upper_bound({id, INT32_MAX}));
    }
    readerEpoch_.fetch_add(1);
}

bool MediaPool::entryMatches(std::int32_t id, const morvel::String& path, std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    return found != entries_.end() && found->second.generation == generation && found->second.info.path == path;
}

void MediaPool::notify(std::int32_t id, bool thumbnail) {
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    morvel::MessageLoop::getInstance().callAsync([this, alive, id, thumbnail] {
        const auto flag = alive.lock();
        if (!flag || !flag->load())
            return;
        // A copy, so that a listener may add or remove listeners from its callback.
        const std::vector<Listener*> listeners = listeners_;
        for (Listener* listener : listeners) {
            if (thumbnail)
                listener->thumbnailReady(id);
            else
                listener->mediaChanged(id);
        }
    });
}

}  // namespace ardel
