#pragma once
// The message thread's queue. Any thread posts a function with callAsync; the message thread
// runs the posted functions in posting order, driven by the platform's native loop.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace morvel {

class MessageLoop;

// The platform half of the loop: waits for posts (and, on a platform that offers it, other
// events) and calls dispatch when the queue has work.
class NativeLoop {
public:
    explicit NativeLoop(MessageLoop& owner) : owner_(owner) {}
    virtual ~NativeLoop() = default;
    NativeLoop(const NativeLoop&) = delete;
    NativeLoop& operator=(const NativeLoop&) = delete;

    // Makes the loop's wait return soon so that the queue is drained; callable from any thread.
    virtual void wake() = 0;
    // Waits and dispatches until the owner's stop is requested; returns at once if it already is.
    virtual void run() = 0;
    // Makes a running `run` return (the owner has already set stop requested).
    virtual void stop() = 0;
    // Waits and dispatches for at most the given time, or until stop is requested.
    virtual void runFor(int milliseconds) = 0;

    // The platform's implementation for a loop.
    static std::unique_ptr<NativeLoop> create(MessageLoop& owner);
    // Whether the caller is the process main thread.
    static bool isMainThread();
    // Drains the owner's queue once.
    void dispatch();

protected:
    MessageLoop& owner_;
};

class MessageLoop {
public:
    using Function = std::function<void()>;

    // The process-wide loop, made on first use (thread-safe) and never destroyed.
    static MessageLoop& getInstance();

    // Appends the function to the queue and wakes the loop; it runs at a later drain, never
    // inside this call. Callable from any thread.
    void callAsync(Function function);
    // Drains the queue once (functions posted meanwhile wait for the next drain); returns how
    // many entries it took, empty ones included.
    int dispatchPending();
    // Runs the function on the message thread and waits for it (at once when already there).
    void callSync(const Function& function);
    // Runs the function on the message thread and waits for it at most `timeout` (at once when
    // already there): its value, or nothing when the wait ended first, because the time ran out
    // or `givenUp` answered true. The one hand-over policy for every caller:
    // - a function that has not begun when the wait ends never runs;
    // - one that is running then finishes on the message thread, and its value is dropped;
    // - an exception it throws is thrown again here, to the caller that waited for it.
    // givenUp is asked under the hand-over's lock, before the function begins and whenever
    // wakeWaits is called: whoever changes what it reads calls wakeWaits afterwards.
    template <typename T>
    std::optional<T> callAndWait(std::function<T()> function, std::chrono::milliseconds timeout,
                                 std::function<bool()> givenUp = {});
    // Makes every callAndWait ask its givenUp again. Callable from any thread.
    void wakeWaits();
    // Ends the process with a message when the caller is not on the message thread, in every
    // build: a component touched from another thread would otherwise race in silence, and the
    // check is two atomic loads.
    void assertMessageThread() const {
        if (!isThisTheMessageThread())
            failOffMessageThread();
    }

    // Before setCurrentThreadAsMessageThread has run: whether this is the process main thread;
    // afterwards: whether this is the recorded thread.
    bool isThisTheMessageThread() const;
    void setCurrentThreadAsMessageThread();

    // Drains once, then runs the run override or the native loop until stop is requested.
    void run();
    // Requests the stop (posting the stop override, if any, to the message thread) and wakes
    // the native loop. Callable from any thread.
    void stop();
    // Runs the loop for at most the time given; false when stop is (or becomes) requested.
    bool runFor(int milliseconds);
    // Replaces both overrides; empty functions remove them.
    void setRunLoopOverride(Function runFunction, Function stopFunction);

    bool isStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    NativeLoop& getNativeLoop() { return *nativeLoop_; }

private:
    MessageLoop();
    // callAndWait without its value: true when the work ran to its end in time.
    bool handOver(Function work, std::chrono::milliseconds timeout, std::function<bool()> givenUp);
    [[noreturn]] static void failOffMessageThread();

    std::mutex queueMutex_;
    std::deque<Function> queue_;
    // The drain under way (message thread only).
    std::deque<Function> batch_;
    std::atomic<std::thread::id> messageThread_;
    std::atomic<bool> messageThreadSet_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::unique_ptr<NativeLoop> nativeLoop_;
    std::mutex overrideMutex_;
    Function runOverride_;
    Function stopOverride_;
    // The hand-overs of callAndWait and their waits.
    std::mutex handOverMutex_;
    std::condition_variable handOverChanged_;
};

template <typename T>
std::optional<T> MessageLoop::callAndWait(std::function<T()> function, std::chrono::milliseconds timeout,
                                          std::function<bool()> givenUp) {
    if (isThisTheMessageThread())
        return function();
    auto value = std::make_shared<std::optional<T>>();
    if (!handOver([value, function = std::move(function)] { *value = function(); }, timeout, std::move(givenUp)))
        return std::nullopt;
    return std::move(*value);
}

}  // namespace morvel
