#pragma once
// A gate where a job's thread waits, called from a test seam, until the test opens it: the test
// learns that the job has got that far and decides what happens before it goes on (a cancel, a
// change, a second job). Both sides wait at most the patience, so that a test that fails before
// it opens the gate, or a job that never comes, ends instead of hanging.
#include <condition_variable>
#include <mutex>

#include "tests/support/TestSupport.h"

namespace ardel::test {

class Gate {
public:
    // The job's side: counts the arrival and waits until the gate is open.
    void arrive() {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait_for(lock, kPatience, [this] { return open_; });
    }
    // The test's side: true once `count` arrivals have come.
    bool waitForArrivals(int count = 1) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return arrivals_ >= count; });
    }
    // Lets every waiting and later arrival through.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    int arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrivals_ = 0;
    bool open_ = false;
};

}  // namespace ardel::test
