#include "framework/system/Thread.h"
#include "framework/system/Time.h"
#include "framework/system/TimeSliceThread.h"
#include "framework/system/WaitableEvent.h"
#include "framework/system/linux/ThreadPolicy.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using morvel::Thread;
using morvel::ThreadRealtimeOptions;
using morvel::Time;
using morvel::TimeSliceClient;
using morvel::TimeSliceThread;
using morvel::WaitableEvent;
using std::chrono::milliseconds;

namespace {

constexpr double kPatienceMs = std::chrono::duration<double, std::milli>(ardel::test::kPatience).count();

// Waits (generously) until the condition holds.
template <typename Condition>
bool eventually(Condition condition) {
    const double end = Time::getMillisecondCounterHiRes() + kPatienceMs;
    while (!condition()) {
        if (Time::getMillisecondCounterHiRes() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// A body that runs until the test releases it, ignoring the stop request.
class StubbornThread : public Thread {
public:
    StubbornThread() : Thread("stubborn") {}
    ~StubbornThread() override {
        release.signal();
        stopThread(-1);
    }
    void run() override {
        ++runs;
        release.wait(-1);
    }
    WaitableEvent release{false};
    std::atomic<int> runs{0};
};

// A body that loops until asked to stop, sleeping on the wake event.
class PoliteThread : public Thread {
public:
    PoliteThread() : Thread("polite") {}
    ~PoliteThread() override { stopThread(-1); }
    void run() override {
        while (!threadShouldExit())
            wait(-1);
    }
};

TEST(Thread, StartRefusesWhileRunningAndRunsAgainAfterwards) {
    StubbornThread thread;
    EXPECT_TRUE(thread.startThread());
    EXPECT_FALSE(thread.start());
    ASSERT_TRUE(eventually([&] { return thread.runs == 1; }));
    thread.release.signal();
    EXPECT_TRUE(thread.waitForThreadToExit(-1));
    EXPECT_FALSE(thread.isThreadRunning());
    EXPECT_TRUE(thread.waitForThreadToExit(0));  // the exit event stays signalled

    EXPECT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return thread.runs == 2; }));
    thread.release.signal();
    EXPECT_TRUE(thread.stopThread(-1));
}

TEST(Thread, StopThreadTimesOutOnABodyThatIgnoresIt) {
    StubbornThread thread;
    thread.startThread();
    ASSERT_TRUE(eventually([&] { return thread.runs == 1; }));
    EXPECT_FALSE(thread.stopThread(0));
    EXPECT_TRUE(thread.isThreadRunning());
    EXPECT_TRUE(thread.threadShouldExit());
    EXPECT_FALSE(thread.waitForThreadToExit(10));

    std::thread releaser([&] {
        std::this_thread::sleep_for(milliseconds(30));
        thread.release.signal();
    });
    EXPECT_TRUE(thread.stopThread(-1));  // waits until the body returns
    EXPECT_FALSE(thread.isThreadRunning());
    releaser.join();
}

TEST(Thread, StopWakesABodyWaitingOnItsEvent) {
    PoliteThread thread;
    EXPECT_TRUE(thread.stopThread(0));  // never started
    thread.startThread(Thread::Priority::low);
    EXPECT_TRUE(thread.stopThread(-1));
    EXPECT_FALSE(thread.isThreadRunning());
    EXPECT_TRUE(thread.stopThread(0));  // already joined
}

TEST(Thread, ABodyMayStopItselfWithoutWaitingForItself) {
    std::atomic<bool> answer{false};
    std::atomic<bool> returned{false};
    struct SelfStopping : Thread {
        SelfStopping(std::atomic<bool>& a, std::atomic<bool>& r) : Thread("self"), answer(a), returned(r) {}
        void run() override {
            answer = stopThread(-1);
            returned = true;
        }
        std::atomic<bool>& answer;
        std::atomic<bool>& returned;
    };
    auto thread = std::make_unique<SelfStopping>(answer, returned);
    thread->startThread();
    ASSERT_TRUE(eventually([&] { return returned.load(); }));
    EXPECT_TRUE(answer);
    EXPECT_TRUE(thread->waitForThreadToExit(-1));
    thread.reset();  // detached: its last steps must not need the object
}

TEST(Thread, LaunchRunsTheFunctionAndItsDestructionWaits) {
    std::atomic<bool> finished{false};
    std::string name;
    auto thread = Thread::launch("launched", [&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        std::this_thread::sleep_for(milliseconds(20));
        finished = true;
    });
    thread.reset();
    EXPECT_TRUE(finished);
    EXPECT_EQ(name, "launched");
}

TEST(Thread, NamesAreCutToWhatTheKernelKeeps) {
    struct Case {
        const char* given;
        const char* kept;
    };
    const Case cases[] = {
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"a name of twenty bytes", "a name of twent"},
        {"fourteen bytes\xc3\xb6 more", "fourteen bytes"},  // never half of the ö
    };
    for (const auto& c : cases) {
        EXPECT_EQ(morvel::platform::kernelThreadName(c.given), c.kept) << c.given;
        std::string seen;
        std::thread([&] {
            Thread::setCurrentThreadName(c.given);
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen = buffer;
        }).join();
        EXPECT_EQ(seen, c.kept) << c.given;
    }
}

TEST(Thread, ThreadIdsAreTheKernels) {
    EXPECT_EQ(Thread::getCurrentThreadId(), std::uint64_t(getpid()));  // the main thread
    std::uint64_t other = 0;
    std::thread([&] { other = Thread::getCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, Thread::getCurrentThreadId());
}

struct Scheduling {
    int policy = -1;
    int nice = 0;
    bool answer = false;
};

Scheduling scheduledAs(const std::function<bool()>& apply) {
    Scheduling s;
    std::thread([&] {
        s.answer = apply();
        s.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        s.nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    }).join();
    return s;
}

TEST(ThreadPriority, LevelsMapOntoTheLinuxScheduler) {
    const int base = getpriority(PRIO_PROCESS, id_t(getpid()));
    const auto background = scheduledAs([] { return Thread::setCurrentThreadPriority(Thread::Priority::background); });
    EXPECT_TRUE(background.answer);
    EXPECT_EQ(background.policy, SCHED_IDLE);

    const auto low = scheduledAs([] { return Thread::setCurrentThreadPriority(Thread::Priority::low); });
    EXPECT_TRUE(low.answer);  // lowering is always allowed
    EXPECT_EQ(low.policy, SCHED_OTHER);
    EXPECT_EQ(low.nice, std::min(base + 10, 19));

    for (const auto& [priority, offset] :
         {std::pair{Thread::Priority::normal, 0}, std::pair{Thread::Priority::high, -5},
          std::pair{Thread::Priority::highest, -10}, std::pair{Thread::Priority(42), 0}}) {
        const auto s = scheduledAs([p = priority] { return Thread::setCurrentThreadPriority(p); });
        EXPECT_EQ(s.policy, SCHED_OTHER);
        // Raising needs a privilege; refused, the thread keeps what it had.
        EXPECT_EQ(s.nice, s.answer ? std::max(base + offset, -20) : base) << int(priority);
    }
}

TEST(ThreadPriority, RealtimeIsFifoWhenAllowedElseHighest) {
    const auto fifo = scheduledAs([] { return Thread::setCurrentThreadRealtime({10.0, 2.0}); });
    EXPECT_EQ(fifo.policy, fifo.answer ? SCHED_FIFO : SCHED_OTHER);

    for (const ThreadRealtimeOptions bad :
         {ThreadRealtimeOptions{10, 20}, ThreadRealtimeOptions{0, 0}, ThreadRealtimeOptions{-1, 0.5}})
        EXPECT_FALSE(scheduledAs([bad] { return Thread::setCurrentThreadRealtime(bad); }).answer);

    // A refused real-time start falls back to the highest priority.
    struct Probe : Thread {
        Probe() : Thread("probe") {}
        ~Probe() override { stopThread(-1); }
        void run() override {
            policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
            nice = getpriority(PRIO_PROCESS, id_t(gettid()));
        }
        int policy = -1, nice = 0;
    } probe;
    probe.startRealtimeThread({10, 20});
    probe.stopThread(-1);
    const auto highest = scheduledAs([] { return Thread::setCurrentThreadPriority(Thread::Priority::highest); });
    EXPECT_EQ(probe.policy, SCHED_OTHER);
    EXPECT_EQ(probe.nice, highest.nice);
}

TEST(WaitableEvent, AutomaticResetReleasesOneWaiterManualReleasesAll) {
    for (const bool manual : {false, true}) {
        WaitableEvent event(manual);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                if (event.wait(-1))
                    ++released;
            });
        std::this_thread::sleep_for(milliseconds(20));
        event.signal();
        ASSERT_TRUE(eventually([&] { return released >= 1; }));
        if (manual) {
            ASSERT_TRUE(eventually([&] { return released == 2; }));
            EXPECT_TRUE(event.wait(0));  // stays signalled
        } else {
            std::this_thread::sleep_for(milliseconds(50));
            EXPECT_EQ(released, 1);
            EXPECT_FALSE(event.wait(0));  // used up by the one waiter
            event.signal();
        }
        for (auto& w : waiters)
            w.join();
        EXPECT_EQ(released, 2);
    }
}

TEST(WaitableEvent, TimeOutsAndReset) {
    WaitableEvent event;
    const double start = Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(event.wait(20));
    EXPECT_GE(Time::getMillisecondCounterHiRes() - start, 20.0);
    event.signal();
    event.reset();
    EXPECT_FALSE(event.wait(0));
    event.signal();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));
}

// Records the start time of every call; answers a fixed wait.
class RecordingClient : public TimeSliceClient {
public:
    explicit RecordingClient(int answer) : answer(answer) {}
    int useTimeSlice() override {
        std::lock_guard lock(mutex);
        calls.push_back(Time::getMillisecondCounterHiRes());
        return answer;
    }
    std::vector<double> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
    size_t count() { return snapshot().size(); }

private:
    const int answer;
    std::mutex mutex;
    std::vector<double> calls;
};

TEST(TimeSliceThread, ClientsAreNeverCalledSoonerThanTheyAsk) {
    TimeSliceThread thread("slices");
    RecordingClient every10(10), negative(-1);
    thread.addTimeSliceClient(&every10);
    thread.addTimeSliceClient(&negative);
    thread.addTimeSliceClient(nullptr);
    EXPECT_EQ(thread.getNumClients(), 2);
    thread.startThread();
    ASSERT_TRUE(eventually([&] { return every10.count() >= 10 && negative.count() >= 2; }));
    thread.stopThread(-1);

    for (auto [client, gap] : {std::pair{&every10, 10.0}, std::pair{&negative, 500.0}}) {
        const auto calls = client->snapshot();
        for (size_t i = 1; i < calls.size(); ++i)
            EXPECT_GE(calls[i] - calls[i - 1], gap) << "call " << i;
    }
}

TEST(TimeSliceThread, MoveToFrontAndReAddingChangeOnlyTheDueTime) {
    TimeSliceThread thread("slices");
    RecordingClient sleepy(1'000'000);
    thread.addTimeSliceClient(&sleepy, 1'000'000);
    thread.addTimeSliceClient(&sleepy, 0);  // the same client: one entry, due now
    EXPECT_EQ(thread.getNumClients(), 1);
    EXPECT_EQ(thread.getClient(0), &sleepy);
    EXPECT_EQ(thread.getClient(1), nullptr);
    EXPECT_EQ(thread.getClient(-1), nullptr);
    thread.startThread();
    ASSERT_TRUE(eventually([&] { return sleepy.count() == 1; }));
    thread.moveToFrontOfQueue(&sleepy);  // would otherwise wait a thousand seconds
    ASSERT_TRUE(eventually([&] { return sleepy.count() == 2; }));
}

TEST(TimeSliceThread, RemovalWaitsForARunningSlice) {
    struct Blocking : TimeSliceClient {
        int useTimeSlice() override {
            ++calls;
            entered.signal();
            release.wait(-1);
            return 1;
        }
        WaitableEvent entered, release{true};  // manual: later calls before the removal pass straight through
        std::atomic<int> calls{0};
    } client;
    TimeSliceThread thread("slices");
    thread.addTimeSliceClient(&client);
    thread.startThread();
    ASSERT_TRUE(client.entered.wait(kPatienceMs));

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        thread.removeTimeSliceClient(&client);
        removed = true;
    });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(removed);  // still inside useTimeSlice
    client.release.signal();
    remover.join();
    EXPECT_EQ(thread.getNumClients(), 0);
    const int calls = client.calls;
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(client.calls, calls);
}

}  // namespace
