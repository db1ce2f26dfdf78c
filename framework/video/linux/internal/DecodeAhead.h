#pragma once
// The movie reader's decoding ahead of playback: one thread that runs the reader's step (decode
// one more frame in the playing direction, when the kept frames do not reach far enough ahead)
// for as long as it finds work, then sleeps until the next request wakes it. The step itself
// takes the reader's decoder lock, so a request that misses the kept frames waits at most for
// the frame in progress.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace morvel::video_detail {

class DecodeAhead {
public:
    // One piece of work; false when there is none until the next wake.
    using Step = std::function<bool()>;

    explicit DecodeAhead(Step step);
    // Stops after the step in progress.
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // A request arrived: there may be work again.
    void wake();

private:
    void run();

    const Step step_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool pending_ = false, stopping_ = false;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace morvel::video_detail
