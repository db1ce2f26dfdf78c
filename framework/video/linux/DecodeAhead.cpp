/*
 * Runs a step on a thread of its own whenever it is woken, repeating it until it returns false.
 * wake() and the destructor set flags under one mutex and signal that thread; wakes that arrive
 * while it works merge into a single further round.
 */
#include "framework/video/linux/internal/DecodeAhead.h"

#include <new>
#include <utility>

namespace morvel::video_detail {

DecodeAhead::DecodeAhead(Step step) : step_(std::move(step)), thread_([this] { run(); }) {}

DecodeAhead::~DecodeAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_one();
    thread_.join();
}

void DecodeAhead::wake() {
    {
        const std::lock_guard lock(mutex_);
        pending_ = true;
    }
    woken_.notify_one();
}

void DecodeAhead::run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            woken_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_)
                return;
            // Cleared before stepping, so a wake during the steps starts another round.
            pending_ = false;
        }
        try {
            while (step_()) {
                const std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
            }
        } catch (const std::bad_alloc&) {
            // No memory for another frame: the requests decode for themselves.
        }
    }
}

}  // namespace morvel::video_detail
