#pragma once
// A background renderer with one thread and one pending slot, for the monitors and scopes:
// a new request replaces the one still waiting, so after the frame in progress only the
// newest is rendered, and every result is handed back on the message thread. The work is the
// caller's function; the worker knows nothing of sequences or compositors.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/graphics/image/Image.h"

namespace ardel {

class FrameWorker {
public:
    using Job = std::function<morvel::Image()>;
    using Done = std::function<void(morvel::Image)>;

    FrameWorker();
    // Waits for a running job; its result, and every result not yet delivered, is dropped. A
    // pending job never runs.
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // Puts the pair into the pending slot, dropping (never calling) a pair that has not
    // started. `done` gets the job's image on the message thread. Any thread; never waits for
    // a render. Jobs must not throw.
    void submit(Job job, Done done);
    // A job runs or waits.
    bool busy() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Job pendingJob_;
    Done pendingDone_;
    bool running_ = false;
    bool stopping_ = false;
    // True until destruction begins; posted results hold it weakly and deliver only while it is.
    std::shared_ptr<std::atomic<bool>> alive_;
    std::thread thread_;
};

}  // namespace ardel
