#include "framework/system/MessageLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace morvel {

void NativeLoop::dispatch() {
    owner_.dispatchPending();
}

MessageLoop& MessageLoop::getInstance() {
    // Deliberately leaked: functions may still be posted while the process ends.
    static MessageLoop* const instance = new MessageLoop();
    return *instance;
}

MessageLoop::MessageLoop() : messageThread_(std::this_thread::get_id()) {
    nativeLoop_ = NativeLoop::create(*this);
}

void MessageLoop::callAsync(Function function) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(function));
    }
    nativeLoop_->wake();
}

int MessageLoop::dispatchPending() {
    // A function that waits in a nested loop (a blocking panel) drains from inside this one:
    // it takes the rest of this batch first, so that the order of posting holds.
    {
        std::lock_guard lock(queueMutex_);
        if (batch_.empty()) {
            batch_.swap(queue_);
        } else {
            std::move(queue_.begin(), queue_.end(), std::back_inserter(batch_));
            queue_.clear();
        }
    }
    int count = 0;
    while (!batch_.empty()) {
        Function function = std::move(batch_.front());
        batch_.pop_front();
        ++count;
        if (function)
            function();
    }
    return count;
}

void MessageLoop::callSync(const Function& function) {
    if (isThisTheMessageThread()) {
        function();
        return;
    }
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    callAsync([&] {
        function();
        // Notified under the lock: the caller cannot return (and destroy these) before we unlock.
        std::lock_guard lock(mutex);
        done = true;
        condition.notify_one();
    });
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return done; });
}

bool MessageLoop::handOver(Function work, std::chrono::milliseconds timeout, std::function<bool()> givenUp) {
    enum class State { waiting, running, done, abandoned };
    struct HandOver {
        State state = State::waiting;
        std::exception_ptr error;
    };
    auto handOver = std::make_shared<HandOver>();
    callAsync([this, handOver, work = std::move(work), givenUp] {
        {
            // While the state is waiting the caller still waits, so givenUp may be asked.
            std::lock_guard lock(handOverMutex_);
            if (handOver->state == State::abandoned || (givenUp && givenUp())) {
                handOver->state = State::abandoned;
                return;
            }
            handOver->state = State::running;
        }
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            // Moved, not copied: the caller alone holds the exception from here, so it is
            // freed on the caller's thread (its count lives where ThreadSanitizer cannot see).
            std::lock_guard lock(handOverMutex_);
            handOver->error = std::move(error);
            handOver->state = State::done;
        }
        handOverChanged_.notify_all();
    });
    std::unique_lock lock(handOverMutex_);
    handOverChanged_.wait_for(lock, timeout, [&] { return handOver->state == State::done || (givenUp && givenUp()); });
    if (handOver->state != State::done) {
        handOver->state = State::abandoned;
        return false;
    }
    const std::exception_ptr error = std::move(handOver->error);
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return true;
}

void MessageLoop::wakeWaits() {
    {
        // Under the lock, so that a wait between asking givenUp and sleeping still hears it.
        std::lock_guard lock(handOverMutex_);
    }
    handOverChanged_.notify_all();
}

void MessageLoop::failOffMessageThread() {
    std::fputs("morvel: called off the message thread\n", stderr);
    std::abort();
}

bool MessageLoop::isThisTheMessageThread() const {
    if (!messageThreadSet_.load(std::memory_order_acquire))
        return NativeLoop::isMainThread();
    return messageThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void MessageLoop::setCurrentThreadAsMessageThread() {
    messageThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    messageThreadSet_.store(true, std::memory_order_release);
}

void MessageLoop::run() {
    stopRequested_.store(false, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    dispatchPending();
    Function runFunction;
    {
        std::lock_guard lock(overrideMutex_);
        runFunction = runOverride_;
    }
    if (runFunction)
        runFunction();
    else
        nativeLoop_->run();
    running_.store(false, std::memory_order_release);
}

void MessageLoop::stop() {
    stopRequested_.store(true, std::memory_order_release);
    Function stopFunction;
    {
        std::lock_guard lock(overrideMutex_);
        stopFunction = stopOverride_;
    }
    if (stopFunction)
        callAsync(std::move(stopFunction));
    nativeLoop_->stop();
}

bool MessageLoop::runFor(int milliseconds) {
    if (isStopRequested())
        return false;
    dispatchPending();
    nativeLoop_->runFor(milliseconds);
    dispatchPending();
    return !isStopRequested();
}

void MessageLoop::setRunLoopOverride(Function runFunction, Function stopFunction) {
    std::lock_guard lock(overrideMutex_);
    runOverride_ = std::move(runFunction);
    stopOverride_ = std::move(stopFunction);
}

}  // namespace morvel
