#include "framework/system/MessageLoop.h"

#include "tests/framework/system/LoopPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using ardel::test::pumpUntil;
using morvel::MessageLoop;

namespace {

// Stops a run() that would otherwise never return, so that a fault fails instead of hanging.
class Watchdog {
public:
    Watchdog()
        : thread([this] {
              std::unique_lock lock(mutex);
              if (!condition.wait_for(lock, ardel::test::kPatience, [this] { return done; })) {
                  fired = true;
                  MessageLoop::getInstance().stop();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        condition.notify_one();
        thread.join();
    }
    bool hasFired() const { return fired; }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::atomic<bool> fired{false};
    std::thread thread;
};

TEST(MessageLoopOrder, PostsRunInTheOrderTheyEnteredTheQueue) {
    auto& loop = MessageLoop::getInstance();
    constexpr int kThreads = 8, kPerThread = 400, kTotal = kThreads * kPerThread;

    // Phase 1: a ticket taken together with the post fixes the order in which the posts
    // entered the queue; the drained order must be exactly that.
    std::mutex ticketMutex;
    int nextTicket = 0;
    std::vector<int> ran;  // message thread only
    // Phase 2: free-running producers; each one's posts must stay in its own order.
    std::vector<int> lastSeen(kThreads, -1);
    std::atomic<int> outOfOrder{0}, freeRan{0};

    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::lock_guard lock(ticketMutex);
                const int ticket = nextTicket++;
                loop.callAsync([&ran, ticket] { ran.push_back(ticket); });
            }
            for (int i = 0; i < kPerThread; ++i)
                loop.callAsync([&, t, i] {
                    if (lastSeen[t] >= i)
                        ++outOfOrder;
                    lastSeen[t] = i;
                    ++freeRan;
                });
        });
    // Drain while the producers are still posting, so that batches split their streams.
    ASSERT_TRUE(pumpUntil([&] { return int(ran.size()) == kTotal && freeRan == kTotal; }));
    for (auto& p : producers)
        p.join();

    for (int i = 0; i < kTotal; ++i)
        ASSERT_EQ(ran[i], i) << "at " << i;
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(loop.dispatchPending(), 0);
}

TEST(MessageLoopOrder, APostFromAPostedFunctionWaitsForTheNextDrain) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    std::vector<char> log;
    loop.callAsync([&] {
        log.push_back('A');
        loop.callAsync([&] { log.push_back('C'); });
    });
    loop.callAsync([&] { log.push_back('B'); });

    EXPECT_EQ(loop.dispatchPending(), 2);
    EXPECT_EQ(log, (std::vector<char>{'A', 'B'}));
    EXPECT_EQ(loop.dispatchPending(), 1);
    EXPECT_EQ(log, (std::vector<char>{'A', 'B', 'C'}));
    EXPECT_EQ(loop.dispatchPending(), 0);
}

// A posted function that waits in a nested pass (a blocking file panel) sees the rest of its
// batch run before what was posted after it.
TEST(MessageLoopOrder, ANestedDrainTakesTheRestOfTheBatchFirst) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    std::vector<char> log;
    loop.callAsync([&] {
        log.push_back('A');
        loop.callAsync([&] { log.push_back('C'); });
        EXPECT_EQ(loop.dispatchPending(), 2);
        log.push_back('a');
    });
    loop.callAsync([&] { log.push_back('B'); });

    loop.dispatchPending();
    EXPECT_EQ(log, (std::vector<char>{'A', 'B', 'C', 'a'}));
    EXPECT_EQ(loop.dispatchPending(), 0);
}

TEST(MessageLoopOrder, EmptyFunctionsAreCountedAndSkipped) {
    auto& loop = MessageLoop::getInstance();
    loop.dispatchPending();
    int calls = 0;
    loop.callAsync({});
    loop.callAsync([&] { ++calls; });
    EXPECT_EQ(loop.dispatchPending(), 2);
    EXPECT_EQ(calls, 1);
}

TEST(MessageLoopThread, MessageThreadIsTheMainThreadUntilAnotherIsSet) {
    auto& loop = MessageLoop::getInstance();
    auto fromOtherThread = [&] {
        bool answer = true;
        std::thread([&] { answer = loop.isThisTheMessageThread(); }).join();
        return answer;
    };
    EXPECT_TRUE(loop.isThisTheMessageThread());
    EXPECT_FALSE(fromOtherThread());

    // T stays alive during the checks: a finished thread's id may be given to a new one.
    std::atomic<int> step{0};
    bool onT = false;
    std::thread t([&] {
        loop.setCurrentThreadAsMessageThread();
        onT = loop.isThisTheMessageThread();
        step = 1;
        while (step != 2)
            std::this_thread::yield();
    });
    while (step != 1)
        std::this_thread::yield();
    EXPECT_TRUE(onT);
    EXPECT_FALSE(loop.isThisTheMessageThread());
    EXPECT_FALSE(fromOtherThread());
    step = 2;
    t.join();

    loop.setCurrentThreadAsMessageThread();
    EXPECT_TRUE(loop.isThisTheMessageThread());
}

TEST(MessageLoopRun, StopBeforeRunIsClearedByRun) {
    auto& loop = MessageLoop::getInstance();
    Watchdog watchdog;
    bool ran = false;
    loop.callAsync([&] {
        ran = true;
        loop.stop();
    });
    loop.stop();
    loop.run();  // clears the earlier request, drains (which stops again), returns
    EXPECT_TRUE(ran);
    EXPECT_FALSE(loop.isRunning());
    EXPECT_FALSE(watchdog.hasFired());
}

TEST(MessageLoopRun, APostFromAnotherThreadWakesTheLoop) {
    auto& loop = MessageLoop::getInstance();
    Watchdog watchdog;
    std::thread::id ranOn;
    bool runningInside = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        loop.callAsync([&] {
            ranOn = std::this_thread::get_id();
            runningInside = loop.isRunning();
            loop.stop();
        });
    });
    loop.run();
    poster.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(watchdog.hasFired());
}

TEST(MessageLoopRun, StopOverrideRunsOnTheMessageThread) {
    auto& loop = MessageLoop::getInstance();
    Watchdog watchdog;
    std::atomic<bool> stopped{false};
    std::thread::id stopRanOn, stopCalledFrom;
    loop.setRunLoopOverride(
        [&] {
            while (!stopped) {
                loop.dispatchPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        [&] {
            stopRanOn = std::this_thread::get_id();
            stopped = true;
        });
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stopCalledFrom = std::this_thread::get_id();
        loop.stop();
    });
    loop.run();
    stopper.join();
    loop.setRunLoopOverride({}, {});

    EXPECT_EQ(stopRanOn, std::this_thread::get_id());
    EXPECT_NE(stopRanOn, stopCalledFrom);
    EXPECT_FALSE(watchdog.hasFired());
}

TEST(MessageLoopRun, RunForAfterStopRefusesWithoutDraining) {
    auto& loop = MessageLoop::getInstance();
    loop.stop();
    bool ran = false;
    loop.callAsync([&] { ran = true; });
    EXPECT_FALSE(loop.runFor(20));
    EXPECT_FALSE(ran);
    EXPECT_EQ(loop.dispatchPending(), 1);
    EXPECT_TRUE(ran);
}

TEST(MessageLoopRun, RunForInsideRunServesPostsFromOtherThreads) {
    auto& loop = MessageLoop::getInstance();
    Watchdog watchdog;
    std::atomic<bool> lateRan{false};
    bool allTrue = true;
    std::thread poster;
    loop.callAsync([&] {
        poster = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            loop.callAsync([&] { lateRan = true; });
        });
        // A nested wait on the message thread, as a modal helper would run it.
        const auto deadline = std::chrono::steady_clock::now() + ardel::test::kPatience;
        while (!lateRan && std::chrono::steady_clock::now() < deadline)
            allTrue = loop.runFor(10) && allTrue;
        loop.stop();
    });
    loop.run();
    poster.join();
    EXPECT_TRUE(lateRan);
    EXPECT_TRUE(allTrue);
    EXPECT_FALSE(watchdog.hasFired());
}

TEST(MessageLoopSync, CallSyncWaitsForTheMessageThread) {
    auto& loop = MessageLoop::getInstance();
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        loop.callSync([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    caller.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    bool direct = false;
    loop.callSync([&] { direct = true; });  // on the message thread: at once
    EXPECT_TRUE(direct);
}

// One hand-over for every wait on the message thread: a call not begun when its caller stops
// waiting never runs, one begun finishes with its value dropped, and a failure reaches the caller.
TEST(MessageLoopHandOver, ACallerThatStoppedWaitingTakesNothing) {
    auto& loop = MessageLoop::getInstance();
    std::atomic<int> ran{0};
    std::optional<int> output = 1;
    // Not begun while the caller waited (nobody pumps): it never runs.
    std::thread([&] { output = loop.callAndWait<int>([&] { return ++ran; }, std::chrono::milliseconds(20)); }).join();
    EXPECT_FALSE(output);
    loop.dispatchPending();
    EXPECT_EQ(ran, 0);

    // Begun, then given up on while it runs: it finishes on the message thread, its value dropped.
    std::atomic<bool> started{false}, givenUp{false}, release{false}, returned{false};
    std::thread second([&] {
        output = loop.callAndWait<int>(
            [&] {
                started = true;
                while (!release)
                    std::this_thread::yield();
                return ++ran;
            },
            std::chrono::hours(1), [&] { return givenUp.load(); });
        returned = true;
    });
    std::thread giver([&] {
        while (!started)
            std::this_thread::yield();
        givenUp = true;
        loop.wakeWaits();
        while (!returned)
            std::this_thread::yield();
        release = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return ran.load() == 1; }));
    second.join();
    giver.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(output);

    // Given up on before it begins: it never runs, whatever the time left.
    givenUp = true;
    returned = false;
    std::thread third([&] {
        output = loop.callAndWait<int>([&] { return ++ran; }, std::chrono::hours(1), [&] { return givenUp.load(); });
        returned = true;
    });
    third.join();
    loop.dispatchPending();
    EXPECT_FALSE(output);
    EXPECT_EQ(ran, 1);
}

TEST(MessageLoopHandOver, ValuesAndFailuresReachTheCaller) {
    auto& loop = MessageLoop::getInstance();
    std::optional<int> output;
    std::string failure;
    std::atomic<bool> done{false};
    std::thread caller([&] {
        output = loop.callAndWait<int>([] { return 41; }, std::chrono::hours(1));
        try {
            loop.callAndWait<int>([]() -> int { throw std::runtime_error("refused"); }, std::chrono::hours(1));
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    caller.join();
    EXPECT_EQ(output, 41);
    EXPECT_EQ(failure, "refused");
    // On the message thread: at once.
    EXPECT_EQ(loop.callAndWait<int>([] { return 7; }, std::chrono::milliseconds(0)), 7);
}

TEST(MessageLoopHandOverDeathTest, AssertMessageThreadFailsLoudlyOnAnotherThread) {
    auto& loop = MessageLoop::getInstance();
    loop.assertMessageThread();  // the message thread passes
    EXPECT_DEATH(std::thread([&] { loop.assertMessageThread(); }).join(), "called off the message thread");
}

}  // namespace
