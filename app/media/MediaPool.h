#pragma once
// The media items of the open project: one MediaInfo record per imported file, with its
// decoded or streamed sound, the decoded picture of a still, and the thumbnails of movies.
// Sound is decoded on two background workers after an import, thumbnails are made on a third;
// listeners hear of every change on the message thread.
//
// Any thread may call the pool unless a line says otherwise. Its locks are held only to look
// up or change the entries, never while a file is read; the thumbnail lock, when both are
// held, is taken first. Jobs carry the generation of the entry they were queued for, and a
// result is dropped when the entry has been cleared, removed, relinked or re-imported since.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/media/AudioData.h"
#include "app/media/JobQueue.h"
#include "app/model/values/MediaInfo.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "framework/graphics/image/Image.h"
#include "framework/video/VideoReader.h"

namespace ardel {

class MediaPool {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void mediaChanged(std::int32_t /*id*/) {}
        virtual void thumbnailReady(std::int32_t /*id*/) {}
    };

    // Sound longer than this many seconds is streamed (a value of 0 or less streams only what
    // is too long for memory at any rate).
    std::atomic<double> streamThreshold;

    MediaPool();
    // Stops the workers' jobs at their next check, drops pending jobs and waits for running
    // ones; notifications still queued reach nobody.
    ~MediaPool();
    MediaPool(const MediaPool&) = delete;
    MediaPool& operator=(const MediaPool&) = delete;

    // Message thread only; listeners are not owned.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // "mp4", "mov", ..., "gif": what the pool imports, without dots.
    static morvel::StringArray supportedExtensions();
    static bool isSupportedFile(const morvel::String& path);
    // The extension with its dot, A to Z lower-cased; empty when the name has none.
    static morvel::String lowerExt(const morvel::String& path);
    static bool isImageExt(const morvel::String& ext);
    static bool isAudioExt(const morvel::String& ext);

    // Imports a picture, a sound file or (any other extension) a movie under `id`, or the next
    // free id when `id` is below 1, in which case a path imported before gives its item's id.
    // The id, or 0 with a translated message in `error` (untouched on success).
    std::int32_t importFile(const morvel::String& path, morvel::String& error, std::int32_t id = 0);
    // The numbered pictures that `path` belongs to as one movie-like item at `fps`.
    std::int32_t importImageSequence(const morvel::String& path, double fps, morvel::String& error,
                                     std::int32_t id = 0);
    // A copy of the record marked offline, under its id (1 and up) or the next free id.
    std::int32_t addOffline(const MediaInfo& record);
    // Points the item at another file, keeping its proxy; on failure the old record stays,
    // offline, and `error` says why.
    bool relink(std::int32_t id, const morvel::String& path, morvel::String& error);
    // Points the item at another file, keeping its proxy, when `refuse` (may be empty) finds
    // nothing against the record the file gives; the file is read once. Otherwise the item stays
    // as it was and `error` says why (`refuse`'s text, or why the file could not be read).
    bool replaceFile(std::int32_t id, const morvel::String& path, morvel::String& error,
                     const std::function<morvel::String(const MediaInfo&)>& refuse);
    // An empty path removes the proxy; nothing happens for an id the pool does not hold.
    void setProxy(std::int32_t id, const morvel::String& proxyPath);
    // The file to decode pictures from: the proxy when wanted and present, else the item's
    // path; empty for a missing or offline item.
    morvel::String videoPath(std::int32_t id, bool proxyWanted);
    std::optional<MediaInfo> info(std::int32_t id);
    // A new reader of videoPath's file (a picture sequence at its rate), or none.
    std::unique_ptr<morvel::VideoReader> openVideo(std::int32_t id, bool proxyWanted);
    // Erases the item if present; notifies in any case.
    void remove(std::int32_t id);
    // Empties the pool, its queued jobs and its thumbnails; ids start at 1 again.
    void clear();
    std::vector<MediaInfo> all();
    // Moves on with every change to a record (store, relink, proxy, removal, clearing, a
    // decode that corrects a record); any thread. Read before all(), an unchanged value means
    // the records taken then still stand.
    std::uint64_t revision() const { return revision_.load(); }

    std::shared_ptr<const AudioData> audio(std::int32_t id);
    bool audioPending(std::int32_t id);
    // Blocks until the item's sound is no longer being decoded (or the item is gone, or the pool
    // is being destroyed); false when `cancel` (may be null) was set first.
    bool waitForAudio(std::int32_t id, const std::atomic<bool>* cancel);
    // The item should have sound, none is being decoded, and there is none to have: its decode
    // failed or found nothing. Offline and missing items do not count.
    bool audioMissing(std::int32_t id);
    std::shared_ptr<const morvel::Image> image(std::int32_t id);
    // Tests: runs on the decode worker before each item's sound is decoded, so that a test can
    // hold a decode back. Set before the first import.
    std::function<void(std::int32_t id)> beforeDecode;

    // Message thread: the cached thumbnail for the time, a nearby cached one while it is being
    // made, or nothing. Pictures are made twice as high as asked.
    std::shared_ptr<const morvel::Image> thumbnail(std::int32_t id, double seconds, int height);

private:
    struct Entry {
        MediaInfo info;
        std::shared_ptr<const AudioData> audio;
        bool audioPending = false;
        bool audioFailed = false;  // the decode gave nothing
        std::shared_ptr<const morvel::Image> image;
        std::uint64_t generation = 0;  // new with every store, never reused
    };
    struct Stored {
        std::int32_t id = 0;
        std::uint64_t generation = 0;
    };
    using SlotKey = std::pair<std::int32_t, std::int32_t>;  // media id, half-second slot (-1: picture)

    // Under the mutex: the entry goes in under `requestedId` or the next free id, replacing
    // one with that id. With `sequenceDuplicate`, an existing sequence of the same path wins
    // when no id is requested (id returned, generation 0).
    Stored store(Entry entry, std::int32_t requestedId, bool sequenceDuplicate);
    // The entry a picture, sound or movie file gives, read outside the lock; none with a
    // translated message in `error`.
    std::optional<Entry> measure(const morvel::String& path, morvel::String& error);
    // Stores a measured entry (see store) and queues its sound's decode; the id.
    std::int32_t admit(Entry entry, std::int32_t id, const morvel::String& path);
    // The entry a numbered picture sequence gives at `fps`, read outside the lock; none with a
    // translated message in `error`.
    std::optional<Entry> measureSequence(const morvel::String& path, double fps, morvel::String& error);
    // The item's file read afresh: admits the entry under the item's id and puts its proxy back;
    // false, with nothing changed, when the read gave no entry.
    bool admitAgain(std::int32_t id, std::optional<Entry> measured, const morvel::String& path,
                    const morvel::String& proxy);
    // After a store under a requested id: the id's thumbnails and pending slots belong to the
    // file it had before.
    void forgetThumbnails(std::int32_t id);
    bool entryMatches(std::int32_t id, const morvel::String& path, std::uint64_t generation);
    static std::unique_ptr<morvel::VideoReader> openReader(const MediaInfo& record, const morvel::String& file);

    void decodeAudio(std::int32_t id, const morvel::String& path, std::uint64_t generation);
    struct ThumbnailJob {
        std::int32_t id;
        std::int32_t slot;
        MediaInfo record;
        morvel::String path;
        int width, height;
        std::uint64_t generation;
    };
    void makeThumbnail(const ThumbnailJob& job);
    std::shared_ptr<const morvel::Image> pictureThumbnail(std::int32_t id, int height);
    // Posts one callback to the message thread, dropped once the pool is gone.
    void notify(std::int32_t id, bool thumbnail);

    std::mutex mutex_;                      // guards entries_, nextId_, nextGeneration_
    std::condition_variable audioSettled_;  // a decode ended, or entries went away
    std::map<std::int32_t, Entry> entries_;
    std::atomic<std::uint64_t> revision_{0};  // raised under the mutex, after the change
    std::int32_t nextId_ = 1;
    std::uint64_t nextGeneration_ = 1;
    std::vector<Listener*> listeners_;
    std::shared_ptr<std::atomic<bool>> alive_;

    std::mutex thumbMutex_;  // guards thumbs_ and thumbPending_
    std::map<SlotKey, std::shared_ptr<const morvel::Image>> thumbs_;
    std::set<SlotKey> thumbPending_;
    // Touched by the thumbnail worker alone; emptied at its first job after readerEpoch_ moves.
    std::map<morvel::String, std::unique_ptr<morvel::VideoReader>> readers_;
    std::uint64_t readersSeenEpoch_ = 0;
    std::atomic<std::uint64_t> readerEpoch_{0};

    // Last, so that they are destroyed first: the thumbnail queue, then the decode queue.
    JobQueue decodeQueue_;
    JobQueue thumbQueue_;
};

}  // namespace ardel
