#include "app/render/worker/FrameWorker.h"

#include <atomic>
#include <utility>

#include "framework/system/MessageLoop.h"

namespace ardel {

FrameWorker::FrameWorker() : alive_(std::make_shared<std::atomic<bool>>(true)) {
    thread_ = std::thread([this] { run(); });
}

FrameWorker::~FrameWorker() {
    alive_->store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FrameWorker::submit(Job job, Done done) {
    Job droppedJob;
    Done droppedDone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        droppedJob = std::exchange(pendingJob_, std::move(job));
        droppedDone = std::exchange(pendingDone_, std::move(done));
    }
    wake_.notify_one();
    // The replaced pair (and what it captured) goes here, outside the lock.
}

bool FrameWorker::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || pendingJob_ != nullptr;
}

void FrameWorker::run() {
    for (;;) {
        Job job;
        Done done;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pendingJob_ != nullptr; });
            if (stopping_)
                return;
            job = std::exchange(pendingJob_, nullptr);
            done = std::exchange(pendingDone_, nullptr);
            running_ = true;
        }
        morvel::Image image = job();
        job = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = false;
        }
        std::weak_ptr<std::atomic<bool>> alive = alive_;
        morvel::MessageLoop::getInstance().callAsync(
            [alive = std::move(alive), done = std::move(done), image = std::move(image)] {
                const auto flag = alive.lock();
                if (flag != nullptr && flag->load() && done)
                    done(image);
            });
    }
}

}  // namespace ardel
