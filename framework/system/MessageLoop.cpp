#include "framework/system/MessageLoop.h"

#include <condition_variable>

namespace morvel {

void NativeLoop::dispatch() {
    owner.dispatchPending();
}

MessageLoop& MessageLoop::getInstance() {
    // Deliberately leaked: functions may still be posted while the process ends.
    static MessageLoop* const instance = new MessageLoop();
    return *instance;
}

MessageLoop::MessageLoop() : messageThread(std::this_thread::get_id()) {
    nativeLoop = NativeLoop::create(*this);
}

void MessageLoop::callAsync(Function function) {
    {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(function));
    }
    nativeLoop->wake();
}

int MessageLoop::dispatchPending() {
    std::deque<Function> batch;
    {
        std::lock_guard lock(queueMutex);
        batch.swap(queue);
    }
    int count = 0;
    for (auto& function : batch) {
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

bool MessageLoop::isThisTheMessageThread() const {
    if (!messageThreadSet.load(std::memory_order_acquire))
        return NativeLoop::isMainThread();
    return messageThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void MessageLoop::setCurrentThreadAsMessageThread() {
    messageThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    messageThreadSet.store(true, std::memory_order_release);
}

void MessageLoop::run() {
    stopRequested.store(false, std::memory_order_release);
    running.store(true, std::memory_order_release);
    dispatchPending();
    Function runFunction;
    {
        std::lock_guard lock(overrideMutex);
        runFunction = runOverride;
    }
    if (runFunction)
        runFunction();
    else
        nativeLoop->run();
    running.store(false, std::memory_order_release);
}

void MessageLoop::stop() {
    stopRequested.store(true, std::memory_order_release);
    Function stopFunction;
    {
        std::lock_guard lock(overrideMutex);
        stopFunction = stopOverride;
    }
    if (stopFunction)
        callAsync(std::move(stopFunction));
    nativeLoop->stop();
}

bool MessageLoop::runFor(int milliseconds) {
    if (isStopRequested())
        return false;
    dispatchPending();
    nativeLoop->runFor(milliseconds);
    dispatchPending();
    return !isStopRequested();
}

void MessageLoop::setRunLoopOverride(Function runFunction, Function stopFunction) {
    std::lock_guard lock(overrideMutex);
    runOverride = std::move(runFunction);
    stopOverride = std::move(stopFunction);
}

}  // namespace morvel
