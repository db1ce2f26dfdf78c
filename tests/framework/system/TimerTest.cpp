#include "framework/system/AsyncUpdater.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/Timer.h"

#include "tests/framework/system/LoopPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using ardel::test::pumpFor;
using ardel::test::pumpUntil;
using morvel::AsyncUpdater;
using morvel::MessageLoop;
using morvel::Timer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

class CountingTimer : public Timer {
public:
    void timerCallback() override {
        ++calls;
        onMessageThread = onMessageThread && MessageLoop::getInstance().isThisTheMessageThread();
    }
    int calls = 0;
    bool onMessageThread = true;
};

class CountingUpdater : public AsyncUpdater {
public:
    void handleAsyncUpdate() override { ++calls; }
    int calls = 0;
};

TEST(Timer, StartingBelowOneMillisecondStops) {
    CountingTimer timer;
    for (const int interval : {0, -5}) {
        timer.startTimer(40);
        EXPECT_TRUE(timer.isTimerRunning());
        EXPECT_EQ(timer.getTimerInterval(), 40);
        timer.startTimer(interval);
        EXPECT_FALSE(timer.isTimerRunning());
        EXPECT_EQ(timer.getTimerInterval(), 0);
    }
}

TEST(Timer, CountRunningSeesEveryRunningTimerAndWaitingCall) {
    const int before = Timer::countRunning();
    CountingTimer a, b;
    a.startTimer(1000);
    b.startTimer(1000);
    EXPECT_EQ(Timer::countRunning(), before + 2);
    b.stopTimer();
    EXPECT_EQ(Timer::countRunning(), before + 1);
    bool called = false;
    Timer::callAfterDelay(5, [&] { called = true; });
    EXPECT_EQ(Timer::countRunning(), before + 2);
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(Timer::countRunning(), before + 1);
    a.stopTimer();
    EXPECT_EQ(Timer::countRunning(), before);
}

TEST(Timer, TicksArriveOnTheMessageThread) {
    CountingTimer timer;
    timer.startTimer(5);
    ASSERT_TRUE(pumpUntil([&] { return timer.calls >= 3; }));
    timer.stopTimer();
    EXPECT_TRUE(timer.onMessageThread);
    const int calls = timer.calls;
    pumpFor(milliseconds(50));
    EXPECT_EQ(timer.calls, calls);  // nothing after the stop, even from a callback already posted
}

TEST(Timer, BusyMessageThreadGetsOneCallbackNotOnePerMissedTick) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    CountingTimer timer;
    timer.startTimer(10);
    // On a loaded machine the scheduler may not have run at all during a block: block again.
    for (const auto deadline = Clock::now() + ardel::test::kPatience; timer.calls == 0 && Clock::now() < deadline;) {
        std::this_thread::sleep_for(milliseconds(100));  // the message thread is blocked
        loop.dispatchPending();
        EXPECT_LE(timer.calls, 1);
    }
    EXPECT_EQ(timer.calls, 1);
    timer.stopTimer();
}

TEST(Timer, RestartVoidsTheCallbackAlreadyPosted) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    CountingTimer timer;
    // Retry until the scheduler has really posted a tick before the restart.
    int taken = 0;
    Clock::time_point restartedAt;
    for (const auto deadline = Clock::now() + ardel::test::kPatience; taken == 0 && Clock::now() < deadline;) {
        timer.startTimer(5);
        std::this_thread::sleep_for(milliseconds(30));
        restartedAt = Clock::now();
        timer.startTimer(300);
        taken = loop.dispatchPending();
    }
    ASSERT_GE(taken, 1);
    EXPECT_EQ(timer.calls, 0);

    ASSERT_TRUE(pumpUntil([&] { return timer.calls == 1; }));
    EXPECT_GE(Clock::now() - restartedAt, milliseconds(300));
    timer.stopTimer();
}

TEST(Timer, DestroyedTimerLeavesACallbackThatDoesNothing) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    int taken = 0;
    for (const auto deadline = Clock::now() + ardel::test::kPatience; taken == 0 && Clock::now() < deadline;) {
        auto timer = std::make_unique<CountingTimer>();
        timer->startTimer(5);
        std::this_thread::sleep_for(milliseconds(30));
        timer.reset();
        taken = loop.dispatchPending();  // would touch the freed timer if the callback were live
    }
    EXPECT_GE(taken, 1);
}

TEST(Timer, CallAfterDelayZeroRunsAtTheNextDrain) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    int calls = 0;
    Timer::callAfterDelay(0, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loop.dispatchPending(), 1);
    EXPECT_EQ(calls, 1);
}

TEST(Timer, CallAfterDelayRunsOnceAndNeverEarly) {
    const auto posted = Clock::now();
    std::atomic<int> calls{0};
    Clock::time_point ranAt;
    // Posted from another thread: any thread may ask.
    std::thread([&] {
        Timer::callAfterDelay(500, [&] {
            ranAt = Clock::now();
            ++calls;
        });
    }).join();
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_GE(ranAt - posted, milliseconds(500));
    pumpFor(milliseconds(600));
    EXPECT_EQ(calls, 1);  // the one-shot freed itself (the leak checker sees it otherwise)
}

TEST(Timer, ManyTimersKeepTheirOwnIntervals) {
    // A long interval must not delay a short one, and stopping one leaves the others.
    CountingTimer slow, fast, stopped;
    slow.startTimer(3'600'000);  // an hour: never within the test
    stopped.startTimer(5);
    fast.startTimer(5);
    stopped.stopTimer();
    ASSERT_TRUE(pumpUntil([&] { return fast.calls >= 5; }));
    EXPECT_EQ(slow.calls, 0);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_TRUE(slow.isTimerRunning());
}

TEST(Timer, StartAndStopFromManyThreadsLeaveAConsistentTimer) {
    CountingTimer timer;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                if ((i + t) % 2 == 0)
                    timer.startTimer(1 + i % 3);
                else
                    timer.stopTimer();
            }
        });
    for (auto& t : threads)
        t.join();
    // Whatever won, a final start must tick: the timer may not have been lost by the scheduler.
    timer.startTimer(5);
    ASSERT_TRUE(pumpUntil([&] { return timer.calls >= 2; }));
    timer.stopTimer();
}

TEST(AsyncUpdater, TriggersFromThreeThreadsGiveOneUpdate) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    CountingUpdater updater;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] { updater.triggerAsyncUpdate(); });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(updater.isUpdatePending());
    EXPECT_EQ(loop.dispatchPending(), 1);
    EXPECT_EQ(updater.calls, 1);
    EXPECT_FALSE(updater.isUpdatePending());

    updater.triggerAsyncUpdate();  // idle again: a new trigger posts again
    loop.dispatchPending();
    EXPECT_EQ(updater.calls, 2);
}

TEST(AsyncUpdater, HandleNowCancelAndDestructionLeaveTheQueuedCallEmpty) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();

    CountingUpdater now;
    now.triggerAsyncUpdate();
    now.handleUpdateNowIfNeeded();
    EXPECT_EQ(now.calls, 1);
    now.handleUpdateNowIfNeeded();  // nothing pending any more
    EXPECT_EQ(now.calls, 1);

    CountingUpdater cancelled;
    cancelled.triggerAsyncUpdate();
    cancelled.cancelPendingUpdate();
    EXPECT_FALSE(cancelled.isUpdatePending());

    auto destroyed = std::make_unique<CountingUpdater>();
    destroyed->triggerAsyncUpdate();
    destroyed.reset();

    EXPECT_EQ(loop.dispatchPending(), 3);
    EXPECT_EQ(now.calls, 1);
    EXPECT_EQ(cancelled.calls, 0);
}

}  // namespace
