/*
 * Gives the compositor tests a fake media layer and hand-built clips and sequences. Records and
 * pictures are registered by id, the lookups read them back, and openVideo resolves a path, logs
 * the request and returns a reader. A test that sets makeReader can hand out solid-colour readers,
 * whose shared counter tells how many are still alive. The mutex guards the lookups and the log
 * but not the add calls, the maps or makeReader, so set these up before other threads use the
 * media.
 */
#pragma once
// Stand-ins for the compositor tests: media that counts what is opened and closed, a reader
// of solid frames, and small sequences built clip by clip.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/model/values/EffectParams.h"
#include "app/model/values/Sequence.h"
#include "app/render/MediaAccess.h"
#include "framework/video/VideoReader.h"

namespace ardel::test {

// A reader of frames filled with one colour, counting the readers alive.
class SolidReader : public morvel::VideoReader {
public:
    SolidReader(std::uint32_t argb, int width, int height, std::shared_ptr<std::atomic<int>> alive)
        : argb_(argb), alive_(std::move(alive)) {
        info.duration = 10;
        info.fps = 30;
        info.width = width;
        info.height = height;
        // Counts through the member: the parameter was moved from and is null by now.
        ++*alive_;
    }
    ~SolidReader() override { --*alive_; }

    morvel::Image frameAt(double t, int boxWidth, int boxHeight) override {
        // The negated test also turns NaN away: 9.99 gives a frame, while 10, -1 and NaN give a
        // null image.
        if (!(t >= 0 && t < info.duration))
            return {};
        int w = 0, h = 0;
        fitSize(boxWidth, boxHeight, w, h);
        morvel::Image image(morvel::Image::ARGB, w, h, false);
        image.clear(image.getBounds(), morvel::Colour(argb_));
        return image;
    }
    morvel::Image thumbnailAt(double t, int boxWidth, int boxHeight) override {
        return frameAt(t, boxWidth, boxHeight);
    }
    morvel::String takeStats() override { return "1 frame"; }

private:
    std::uint32_t argb_;
    // Shared with the test, so the count can still be read once the reader is destroyed.
    std::shared_ptr<std::atomic<int>> alive_;
};

// Media held in maps; movies open on their real files unless a maker of readers is set.
class FakeMedia : public MediaAccess {
public:
    // One openVideo call as it was asked; the path is the resolved one, empty if there was nothing
    // to open.
    struct Open {
        std::int32_t id;
        bool proxies;
        morvel::String path;
    };

    std::map<std::int32_t, MediaInfo> records;
    std::map<std::int32_t, morvel::Image> pictures;
    // Makes the reader for a path; empty: VideoReader::open.
    std::function<std::unique_ptr<morvel::VideoReader>(const morvel::String& path)> makeReader;

    std::int32_t addVideo(std::int32_t id, const morvel::String& path, int width, int height,
                          const morvel::String& proxy = {}) {
        // Adding an id again overwrites the fields set here and keeps the others, such as offline.
        MediaInfo& info = records[id];
        info.id = id;
        info.kind = MediaKind::video;
        info.path = path;
        info.width = width;
        info.height = height;
        info.hasVideo = true;
        info.proxy = proxy;
        return id;
    }
    std::int32_t addStill(std::int32_t id, const morvel::Image& picture, const morvel::String& path = "still.png") {
        MediaInfo& info = records[id];
        info.id = id;
        info.kind = MediaKind::image;
        info.path = path;
        info.width = picture.getWidth();
        info.height = picture.getHeight();
        pictures[id] = picture;
        return id;
    }

    // Returns a copy, so the caller can walk it while other threads go on opening media.
    std::vector<Open> opens() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return opens_;
    }

    std::optional<MediaInfo> info(std::int32_t id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = records.find(id);
        return it == records.end() ? std::nullopt : std::optional<MediaInfo>(it->second);
    }
    morvel::Image image(std::int32_t id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = pictures.find(id);
        return it == pictures.end() ? morvel::Image() : it->second;
    }
    morvel::String videoPath(std::int32_t id, bool proxies) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = records.find(id);
        if (it == records.end() || it->second.offline)
            return {};
        // A missing proxy falls back to the full file, even when proxies are asked for.
        return proxies && !it->second.proxy.isEmpty() ? it->second.proxy : it->second.path;
    }
    std::unique_ptr<morvel::VideoReader> openVideo(std::int32_t id, bool proxies) override {
        // videoPath locks the mutex itself, so it has to run before the lock below; std::mutex
        // cannot be locked twice by one thread.
        const morvel::String path = videoPath(id, proxies);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Logged before the path is checked, so failed requests count too. The lock ends with
            // this block and is not held while a reader is made.
            opens_.push_back({id, proxies, path});
        }
        if (path.isEmpty())
            return nullptr;
        if (makeReader)
            return makeReader(path);
        morvel::String error;
        return morvel::VideoReader::open(path, error);
    }

private:
    mutable std::mutex mutex_;
    std::vector<Open> opens_;
};

// A sequence of the size with `tracks` empty video tracks.
inline Sequence sequenceOf(int width, int height, int tracks = 1) {
    Sequence s;
    s.width = width;
    s.height = height;
    // The count must not be negative, as the cast would turn -1 into a huge size. Three tracks get
    // the ids 100, 101 and 102.
    s.video.resize(std::size_t(tracks));
    for (std::size_t i = 0; i < s.video.size(); ++i)
        s.video[i].id = 100 + std::int32_t(i);
    return s;
}

// A clip of the kind with Motion and Opacity, as new clips have them.
inline Clip clipOf(std::int32_t id, ClipKind kind, std::int64_t start, std::int64_t dur, std::int32_t media = 0) {
    Clip c;
    c.id = id;
    c.kind = kind;
    c.start = start;
    c.dur = dur;
    c.media = media;
    c.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    return c;
}

inline Effect& motionOf(Clip& clip) {
    // The clip must have a Motion effect, as those from clipOf do, because the result is
    // dereferenced unchecked.
    return *clip.findEffect(EffectType::motion);
}

}  // namespace ardel::test
