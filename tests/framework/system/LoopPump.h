#pragma once
// Drives the message loop from a test on the main thread.
#include "framework/system/MessageLoop.h"

#include <chrono>
#include <thread>

#include "tests/support/TestSupport.h"

namespace ardel::test {

// Runs the message loop until the condition holds; false when the patience runs out first.
template <typename Condition>
bool pumpUntil(Condition condition, std::chrono::milliseconds patience = kPatience) {
    auto& loop = morvel::MessageLoop::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // After a stop, runFor refuses until the next run: drain by hand then.
        if (!loop.runFor(5)) {
            loop.dispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Dispatches what has been posted to the loop, and what that posts in turn, until nothing is
// left: after the threads that post have ended, everything they will ever deliver.
inline void dispatchPosted() {
    auto& loop = morvel::MessageLoop::getInstance();
    while (loop.dispatchPending() > 0) {
    }
}

// Runs the message loop for about the given time.
inline void pumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + kPatience);
}

}  // namespace ardel::test
