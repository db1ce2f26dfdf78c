/*
 * Decodes the frames of a plan in order on a thread of its own and hands them over through a short
 * queue. The thread waits while kReadAheadFrames entries are queued; take() waits for an entry or
 * for the thread to finish, and expects times in plan order.
 */
#include "framework/video/linux/internal/FrameReadAhead.h"

#include <new>
#include <utility>

namespace morvel::video_detail {

FrameReadAhead::FrameReadAhead(FramePlan plan, Step step)
    : plan_(std::move(plan)), step_(std::move(step)), thread_([this] { run(); }) {}

FrameReadAhead::~FrameReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    emptied_.notify_one();
    thread_.join();
}

void FrameReadAhead::run() {
    try {
        for (std::int64_t k = 0; k < plan_.count; ++k) {
            const double t = plan_.timeOf(k);
            {
                std::unique_lock lock(mutex_);
                emptied_.wait(lock, [this] { return stopping_ || queue_.size() < kReadAheadFrames; });
                if (stopping_)
                    break;
            }
            Entry entry = step_(t);  // decoding, outside the lock
            {
                const std::lock_guard lock(mutex_);
                queue_.push_back(std::move(entry));
            }
            filled_.notify_one();
        }
    } catch (const std::bad_alloc&) {
        // The caller finds the queue run dry and reads on by itself.
    }
    {
        const std::lock_guard lock(mutex_);
        // Set after a stop, the plan's end and a lack of memory alike; otherwise take() would wait
        // forever on an empty queue.
        finished_ = true;
    }
    filled_.notify_one();
}

std::optional<FrameReadAhead::Entry> FrameReadAhead::take(double t) {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [this] { return finished_ || !queue_.empty(); });
    // An entry for another time stays queued, for a later request to match.
    if (queue_.empty() || !(queue_.front().time == t))
        return std::nullopt;
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    emptied_.notify_one();
    return entry;
}

}  // namespace morvel::video_detail
