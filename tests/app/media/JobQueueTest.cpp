// The job queue: order with one worker, two jobs at once with two, clear and destruction with
// jobs pending and one running. Also run in the ThreadSanitizer tree.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "app/media/JobQueue.h"
#include "tests/support/TestSupport.h"

namespace {

using ardel::JobQueue;

// Calls its function when the last copy of the job holding it is destroyed.
struct OnDrop {
    explicit OnDrop(std::function<void()> f) : call(std::move(f)) {}
    OnDrop(const OnDrop&) = delete;
    OnDrop& operator=(const OnDrop&) = delete;
    ~OnDrop() { call(); }
    std::function<void()> call;
};

TEST(JobQueue, OneWorkerRunsJobsStrictlyInOrder) {
    std::vector<int> order;  // touched by the worker alone until the queue is gone
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        JobQueue queue(1);
        for (int i = 0; i < 200; ++i)
            queue.add([&, i] {
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                order.push_back(i);
                running.fetch_sub(1);
            });
        std::promise<void> done;
        queue.add([&] { done.set_value(); });
        done.get_future().wait();
    }
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[std::size_t(i)], i);
    EXPECT_FALSE(overlapped);
}

TEST(JobQueue, TwoWorkersRunTwoJobsAtOnce) {
    JobQueue queue(2);
    std::promise<void> firstStarted, secondStarted;
    auto first = firstStarted.get_future().share(), second = secondStarted.get_future().share();
    std::promise<bool> met;
    // Each job waits for the other to start: only two workers at once let both go on.
    queue.add([&, second] {
        firstStarted.set_value();
        met.set_value(second.wait_for(ardel::test::kPatience) == std::future_status::ready);
    });
    queue.add([&, first] {
        secondStarted.set_value();
        first.wait();
    });
    EXPECT_TRUE(met.get_future().get());
}

TEST(JobQueue, ClearDropsPendingJobsAndLetsTheRunningOneFinish) {
    JobQueue queue(1);
    std::promise<void> started, release, finished;
    auto releaseFuture = release.get_future();
    std::atomic<int> ran{0};
    queue.add([&] {
        started.set_value();
        releaseFuture.wait();
        finished.set_value();
    });
    started.get_future().wait();
    for (int i = 0; i < 3; ++i)
        queue.add([&] { ++ran; });
    queue.clear();
    release.set_value();
    finished.get_future().wait();
    std::promise<void> after;
    queue.add([&] { after.set_value(); });
    after.get_future().wait();  // later jobs still run, in order, after the running one
    EXPECT_EQ(ran.load(), 0);
}

TEST(JobQueue, DestructionRunsNoPendingJobAndWaitsForTheRunningOne) {
    std::atomic<int> ran{0};
    std::atomic<bool> finished{false};
    std::promise<void> started, dropped;
    auto droppedFuture = dropped.get_future();
    {
        JobQueue queue(1);
        // The running job ends only once the destructor has dropped the pending ones.
        queue.add([&] {
            started.set_value();
            droppedFuture.wait();
            finished = true;
        });
        started.get_future().wait();
        auto signal = std::make_shared<OnDrop>([&] { dropped.set_value(); });
        queue.add([&, signal] { ++ran; });
        signal.reset();
        for (int i = 0; i < 3; ++i)
            queue.add([&] { ++ran; });
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
