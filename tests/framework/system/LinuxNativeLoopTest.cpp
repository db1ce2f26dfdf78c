/*
 * Checks the descriptor watches of the Linux loop with real descriptors and the real message loop.
 * A test adds a watch, runs the loop on its own thread, and lets the watch's callback or a chain
 * of posted calls stop it. The callbacks record what they saw in the test's locals by reference,
 * so each watch has to be gone before its test returns. The loops are shared by all the tests, and
 * a guard thread bounds each run.
 */
#include "framework/system/linux/LinuxNativeLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using morvel::MessageLoop;
using morvel::platform::LinuxNativeLoop;

namespace {

// Ends a run() that a fault would leave hanging.
class RunGuard {
public:
    RunGuard()
        : thread([this] {
              const auto deadline = std::chrono::steady_clock::now() + ardel::test::kPatience;
              while (!done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              // The wait ends for one of two reasons, and only a passed deadline may stop the
              // loop; a run that ended by itself needs no further stop.
              if (!done)
                  MessageLoop::getInstance().stop();
          }) {}
    ~RunGuard() {
        // Set before the join, or the join would last until the deadline and the thread would then
        // stop the loop.
        done = true;
        thread.join();
    }

private:
    // Declared before the thread, which reads it as soon as it starts: members are initialized in
    // this order.
    std::atomic<bool> done{false};
    std::thread thread;
};

// Runs the loop for a few passes, then stops it.
void runSomePasses() {
    auto& loop = MessageLoop::getInstance();
    RunGuard guard;
    int passes = 0;
    // Calls 1 to 4 each post the next one and the fifth stops the loop, so watches get several
    // passes in which to report.
    std::function<void()> again = [&] {
        if (++passes < 5)
            loop.callAsync(again);
        else
            loop.stop();
    };
    loop.callAsync(again);
    while (passes < 5)  // a callback may stop the loop before the chain has ended
        loop.run();
}

TEST(LinuxNativeLoop, WatchedDescriptorCallsBackOnTheMessageThread) {
    auto& loop = MessageLoop::getInstance();
    auto& native = LinuxNativeLoop::getInstance();
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);

    std::thread::id calledOn;
    short seen = 0;
    std::string received;
    int hookCalls = 0;
    native.setBeforeWaitHook([&] { ++hookCalls; });
    // Declared ahead of the watch because the callback reads it to remove itself; it holds the
    // real id before the loop runs.
    LinuxNativeLoop::WatchId id = 0;
    int calls = 0;
    id = native.addWatch(fds[0], POLLIN, [&](short events) {
        ++calls;
        calledOn = std::this_thread::get_id();
        seen = events;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, size_t(n));
        native.removeWatch(id);  // also from inside its own callback
        loop.stop();
    });
    EXPECT_GT(id, 0);

    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(write(fds[1], "ping", 4), 4);
    });
    {
        RunGuard guard;
        loop.run();
    }
    writer.join();
    // The hook refers to a local counter, so it must not outlive this test.
    native.setBeforeWaitHook({});

    EXPECT_EQ(calledOn, std::this_thread::get_id());
    EXPECT_TRUE(seen & POLLIN);
    EXPECT_EQ(received, "ping");
    EXPECT_GE(hookCalls, 1);

    // The watch is gone: unread data calls nobody.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    runSomePasses();
    EXPECT_EQ(calls, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(LinuxNativeLoop, AWatchAddedWhileTheLoopWaitsTakesEffect) {
    auto& loop = MessageLoop::getInstance();
    auto& native = LinuxNativeLoop::getInstance();
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);  // ready before anyone watches

    int calls = 0;
    std::thread adder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the loop is in poll by now
        native.addWatch(fds[0], POLLIN, [&](short events) {
            ++calls;
            // The later POLLNVAL call skips this branch: it only counts, and leaves the stop to
            // the posted chain.
            if (events & POLLIN) {
                char c;
                (void)read(fds[0], &c, 1);
                loop.stop();
            }
        });
    });
    {
        RunGuard guard;
        loop.run();
    }
    adder.join();
    EXPECT_EQ(calls, 1);
    close(fds[0]);  // the watch now reports POLLNVAL once and is dropped
    runSomePasses();
    EXPECT_EQ(calls, 2);
    close(fds[1]);
}

TEST(LinuxNativeLoop, InvalidDescriptorIsReportedOnceAndDropped) {
    auto& native = LinuxNativeLoop::getInstance();
    // A high number nobody else uses, closed at once.
    const int fd = fcntl(0, F_DUPFD_CLOEXEC, 700);
    // The duplicate gets the lowest free number from 700 up; a failed call gives -1 and ends the
    // test here.
    ASSERT_GE(fd, 700);
    close(fd);

    int calls = 0;
    short seen = 0;
    native.addWatch(fd, POLLIN, [&](short events) {
        ++calls;
        seen = events;
    });
    runSomePasses();

    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen & POLLNVAL);
}

}  // namespace
