/*
 * Keeps decoded frames in a map by time, so they can be found again without decoding. Each entry's
 * `next` tells when its frame stops being shown: NaN while unknown, the following frame's time
 * once add() links them, infinity after markLast(). Lookups and runs rest on these links, and
 * trim() holds the total to a byte budget. One mutex guards the map, and each frame has its own
 * for its picture.
 */
#include "framework/video/linux/internal/KeptFrames.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace morvel::video_detail {

namespace {

std::size_t bytesOf(const AVFrame& frame) {
    std::size_t total = 0;
    for (const AVBufferRef* buffer : frame.buf)
        if (buffer != nullptr)
            total += buffer->size;
    return total;
}

// With direction 0 nothing is behind.
bool behind(double time, double anchor, int direction) {
    return direction > 0 ? time < anchor : direction < 0 ? time > anchor : false;
}

}  // namespace

Image KeptFrames::Frame::picture(int width, int height) const {
    const std::lock_guard lock(mutex_);
    return picture_.getWidth() == width && picture_.getHeight() == height ? picture_ : Image();
}

void KeptFrames::Frame::setPicture(Image picture) const {
    const std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
}

// The caller must hold the mutex. An entry whose `next` is still NaN is not found even at its own
// time, because the comparison with NaN is false.
KeptFrames::Map::const_iterator KeptFrames::shownAt(double t, double slack) const {
    auto it = frames_.upper_bound(t + slack);
    // Before the earliest kept frame, only one marked as first may stand in.
    if (it == frames_.begin())
        return it != frames_.end() && it->second.first ? it : frames_.end();
    --it;
    return t + slack < it->second.next ? it : frames_.end();
}

KeptFrames::Held KeptFrames::find(double t, double slack) const {
    const std::lock_guard lock(mutex_);
    const auto it = shownAt(t, slack);
    return it != frames_.end() ? it->second.frame : nullptr;
}

KeptFrames::Held KeptFrames::add(ffmpeg::FramePtr frame, double time, const Held& previous, bool first) {
    const std::lock_guard lock(mutex_);
    // The previous frame may have been trimmed or replaced since, so it is linked only if the map
    // still holds that very frame.
    if (previous != nullptr && previous->time < time)
        if (auto it = frames_.find(previous->time); it != frames_.end() && it->second.frame == previous)
            it->second.next = time;
    // For a time already kept, the old frame and its link stay and the new one is freed.
    auto [it, added] = frames_.try_emplace(time);
    if (added) {
        auto kept = std::make_shared<Frame>();
        kept->bytes = bytesOf(*frame);
        kept->frame = std::move(frame);
        kept->time = time;
        kept->serial = ++serials_;
        it->second.frame = std::move(kept);
        it->second.next = std::numeric_limits<double>::quiet_NaN();
        bytes_ += it->second.frame->bytes;
    }
    it->second.first = it->second.first || first;
    return it->second.frame;
}

void KeptFrames::markLast(const Held& frame) {
    const std::lock_guard lock(mutex_);
    if (frame == nullptr)
        return;
    // Ignored when a later frame is kept.
    if (auto it = frames_.find(frame->time);
        it != frames_.end() && it->second.frame == frame && std::next(it) == frames_.end())
        it->second.next = std::numeric_limits<double>::infinity();
}

KeptFrames::Held KeptFrames::runEnd(double t, double slack) const {
    const std::lock_guard lock(mutex_);
    auto it = shownAt(t, slack);
    if (it == frames_.end())
        return nullptr;
    // Exact equality works because `next` is a copy of the following key. With 0.00 linked to 0.04
    // and 0.04 still unlinked, the run ends at 0.04 even if 0.12 is kept.
    for (auto after = std::next(it); after != frames_.end() && after->first == it->second.next; ++after)
        it = after;
    return it->second.frame;
}

KeptFrames::Held KeptFrames::runStart(double t, double slack) const {
    const std::lock_guard lock(mutex_);
    auto it = shownAt(t, slack);
    if (it == frames_.end())
        return nullptr;
    while (it != frames_.begin() && std::prev(it)->second.next == it->first)
        --it;
    return it->second.frame;
}

bool KeptFrames::isFirst(const Held& frame) const {
    const std::lock_guard lock(mutex_);
    const auto it = frame != nullptr ? frames_.find(frame->time) : frames_.end();
    return it != frames_.end() && it->second.first;
}

bool KeptFrames::isLast(const Held& frame) const {
    const std::lock_guard lock(mutex_);
    const auto it = frame != nullptr ? frames_.find(frame->time) : frames_.end();
    return it != frames_.end() && std::isinf(it->second.next);
}

void KeptFrames::erase(Map::iterator it) {
    bytes_ -= it->second.frame->bytes;
    frames_.erase(it);
}

// Drops frames too far behind the anchor first (on either side for direction 0), then the
// costliest until the budget is met. The frame shown at the anchor is spared, even if it exceeds
// the budget alone.
void KeptFrames::trim(double anchor, int direction) {
    const std::lock_guard lock(mutex_);
    const auto shown = shownAt(anchor, 0.0);
    const Held keep = shown != frames_.end() ? shown->second.frame : nullptr;
    for (auto it = frames_.begin(); it != frames_.end();) {
        const bool stale = (direction == 0 || behind(it->first, anchor, direction)) &&
                           std::abs(it->first - anchor) > kKeptBehindSeconds;
        if (stale && it->second.frame != keep)
            erase(it++);
        else
            ++it;
    }
    while (bytes_ > budget_) {
        auto victim = frames_.end();
        double worst = -1;
        for (auto it = frames_.begin(); it != frames_.end(); ++it) {
            if (it->second.frame == keep)
                continue;
            // The 1e9 puts all frames behind before those ahead: at anchor 10 going forward, 9.5
            // goes before 14.
            const double cost = std::abs(it->first - anchor) + (behind(it->first, anchor, direction) ? 1e9 : 0.0);
            if (cost > worst) {
                worst = cost;
                victim = it;
            }
        }
        if (victim == frames_.end())
            break;
        erase(victim);
    }
}

// Frames behind are not counted, since trim() gives them up first.
bool KeptFrames::roomFor(std::size_t bytes, double anchor, int direction) {
    const std::lock_guard lock(mutex_);
    std::size_t ahead = 0;
    for (const auto& [time, entry] : frames_)
        if (!behind(time, anchor, direction))
            ahead += entry.frame->bytes;
    return ahead + bytes <= budget_;
}

std::size_t KeptFrames::bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::size_t KeptFrames::count() const {
    const std::lock_guard lock(mutex_);
    return frames_.size();
}

std::vector<double> KeptFrames::times() const {
    const std::lock_guard lock(mutex_);
    std::vector<double> out;
    for (const auto& entry : frames_)
        out.push_back(entry.first);
    return out;
}

void KeptFrames::clear() {
    const std::lock_guard lock(mutex_);
    frames_.clear();
    bytes_ = 0;
}

}  // namespace morvel::video_detail
