#pragma once
// The decoded frames a movie reader keeps, by presentation time, so that a frame asked for again
// (reverse play, a scrub back and forth) or one decoded ahead of the requests costs no decoding.
// A frame that came out of one decoder run right before another knows that one's time, so a
// kept frame answers exactly for the times it is shown (from its own time up to the next
// frame's); the file's first frame answers for the times before it too, its last for all after.
//
// The frames stay within a byte budget: after each addition those more than half a second behind
// the playing direction go (that far from the last request, without a direction), then,
// while over the budget, those farthest from the last request (behind before ahead). Any thread; a frame handed out stays valid after it is dropped here.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "framework/ffmpeg/Handles.h"
#include "framework/graphics/image/Image.h"

namespace morvel::video_detail {

// What one reader keeps at most: two seconds of 1080p (a group of pictures a second long being
// played backwards and the one before it, decoded meanwhile).
inline constexpr std::size_t kKeptFrameBytes = std::size_t(192) << 20;
// Frames further than this behind the last request, against the playing direction (or either
// way, without a direction), are dropped.
inline constexpr double kKeptBehindSeconds = 0.5;

class KeptFrames {
public:
    struct Frame {
        ffmpeg::FramePtr frame;
        double time = 0;           // presentation time, seconds
        std::uint64_t serial = 0;  // unique among the reader's frames: conversions are kept per serial
        std::size_t bytes = 0;

        // The frame's picture at one size, made ahead of its request; null when there is none
        // of that size.
        Image picture(int width, int height) const;
        void setPicture(Image picture) const;

    private:
        mutable std::mutex mutex_;
        mutable Image picture_;
    };
    using Held = std::shared_ptr<const Frame>;

    explicit KeptFrames(std::size_t budget = kKeptFrameBytes) : budget_(budget) {}

    // The frame shown at t: the last kept one no later than t + slack whose successor is known
    // to come later; null when that is not known.
    Held find(double t, double slack) const;
    // Keeps a decoded frame (or finds the one kept at the same time, dropping this copy) and,
    // when `previous` came out of the decoder right before it, links the two. `first`: the
    // file's first frame. Returns the kept frame, for the next link.
    Held add(ffmpeg::FramePtr frame, double time, const Held& previous, bool first);
    // The frame was the decoder's last: it is shown until the end.
    void markLast(const Held& frame);
    // The last frame of the linked run that shows t (its successor's time not yet known, or the
    // file's last frame), and the first one; null when no kept frame shows t.
    Held runEnd(double t, double slack) const;
    Held runStart(double t, double slack) const;
    // Whether the frame is the file's first or last.
    bool isFirst(const Held& frame) const;
    bool isLast(const Held& frame) const;

    // Drops what the rule above says, for the last request at `anchor` going `direction` (−1,
    // 0 or 1); the frame shown at the anchor stays whatever the order.
    void trim(double anchor, int direction);
    // Whether a frame of that many bytes fits after the frames behind `anchor` are dropped.
    bool roomFor(std::size_t bytes, double anchor, int direction);
    std::size_t bytes() const;
    std::size_t count() const;
    std::vector<double> times() const;  // of the frames kept, in order
    void clear();

private:
    struct Entry {
        Held frame;
        double next;  // the successor's time; NaN while unknown, +inf after the last frame
        bool first = false;
    };
    using Map = std::map<double, Entry>;

    Map::const_iterator shownAt(double t, double slack) const;
    void erase(Map::iterator it);

    const std::size_t budget_;
    mutable std::mutex mutex_;
    Map frames_;
    std::size_t bytes_ = 0;
    std::uint64_t serials_ = 0;
};

}  // namespace morvel::video_detail
