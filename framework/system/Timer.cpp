#include "framework/system/Timer.h"

#include "framework/system/MessageLoop.h"
#include "framework/system/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace morvel {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The longest the scheduler sleeps when no timer is due sooner.
constexpr std::int64_t kMaxSleepNanoseconds = 3600LL * 1'000'000'000;

}  // namespace

struct Timer::State {
    std::mutex mutex;
    Timer* owner = nullptr;
    int interval = 0;
    bool running = false;
    std::uint64_t generation = 0;
    std::int64_t due = 0;  // steady clock, nanoseconds
    std::atomic<bool> pending{false};
    bool listed = false;  // in the scheduler's list; guarded by the scheduler's mutex
};

namespace {

// Lock order: the scheduler's mutex, then a timer state's mutex, then the message queue's.
class Scheduler {
public:
    static Scheduler& get() {
        static Scheduler* const instance = new Scheduler();  // its thread never ends
        return *instance;
    }

    void add(const std::shared_ptr<Timer::State>& state) {
        {
            std::lock_guard lock(mutex_);
            if (!state->listed) {
                state->listed = true;
                states_.push_back(state);
            }
            ensureThread();
        }
        wakeUp_.notify_one();
    }

    int countRunning() {
        std::lock_guard lock(mutex_);
        int running = 0;
        for (const auto& state : states_) {
            std::lock_guard stateLock(state->mutex);
            running += state->running ? 1 : 0;
        }
        return running;
    }

    void removeIfStopped(Timer::State* state) {
        std::lock_guard lock(mutex_);
        if (!state->listed)
            return;
        // A start from another thread may have come in between: it keeps its place then.
        std::lock_guard stateLock(state->mutex);
        if (state->running)
            return;
        state->listed = false;
        std::erase_if(states_, [state](const auto& s) { return s.get() == state; });
    }

private:
    void ensureThread() {
        if (threadStarted_)
            return;
        threadStarted_ = true;
        std::thread([this] {
            Thread::setCurrentThreadName("morvel timers");
            loop();
        }).detach();
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const std::int64_t now = nowNanoseconds();
            std::int64_t nextWake = now + kMaxSleepNanoseconds;
            for (const auto& state : states_) {
                std::lock_guard stateLock(state->mutex);
                if (!state->running)
                    continue;
                if (now >= state->due) {
                    if (!state->pending.exchange(true))
                        post(state);
                    const std::int64_t step = std::int64_t(state->interval) * 1'000'000;
                    state->due += step;
                    if (now >= state->due)
                        state->due = now + step;  // drop the missed ticks
                }
                nextWake = std::min(nextWake, state->due);
            }
            if (nowNanoseconds() >= nextWake)
                continue;
            wakeUp_.wait_until(lock, Clock::time_point(std::chrono::nanoseconds(nextWake)));
        }
    }

    static void post(const std::shared_ptr<Timer::State>& state) {
        MessageLoop::getInstance().callAsync(
            [weak = std::weak_ptr<Timer::State>(state), generation = state->generation] {
                const auto strong = weak.lock();
                if (!strong)
                    return;
                Timer* owner = nullptr;
                {
                    std::lock_guard lock(strong->mutex);
                    strong->pending = false;
                    if (strong->running && strong->generation == generation)
                        owner = strong->owner;
                }
                if (owner)
                    owner->timerCallback();
            });
    }

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::vector<std::shared_ptr<Timer::State>> states_;  // running timers, in starting order
    bool threadStarted_ = false;
};

// The timer behind callAfterDelay: calls its function once, then frees itself.
class OneShot final : public Timer {
public:
    explicit OneShot(std::function<void()> f) : function_(std::move(f)) {}

    void timerCallback() override {
        stopTimer();
        auto f = std::move(function_);
        delete this;
        if (f)
            f();
    }

private:
    std::function<void()> function_;
};

}  // namespace

Timer::Timer() : state_(std::make_shared<State>()) {
    state_->owner = this;
}

Timer::~Timer() {
    stopTimer();
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
}

void Timer::startTimer(int intervalMilliseconds) {
    if (intervalMilliseconds < 1) {
        stopTimer();
        return;
    }
    // From here on only the local reference is used: a OneShot may be gone once it is listed.
    const auto s = state_;
    {
        std::lock_guard lock(s->mutex);
        s->interval = intervalMilliseconds;
        s->running = true;
        ++s->generation;
        s->due = nowNanoseconds() + std::int64_t(intervalMilliseconds) * 1'000'000;
    }
    Scheduler::get().add(s);
}

void Timer::stopTimer() {
    bool wasRunning;
    {
        std::lock_guard lock(state_->mutex);
        wasRunning = state_->running;
        state_->running = false;
        ++state_->generation;
    }
    if (wasRunning)
        Scheduler::get().removeIfStopped(state_.get());
}

bool Timer::isTimerRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

int Timer::getTimerInterval() const {
    std::lock_guard lock(state_->mutex);
    return state_->running ? state_->interval : 0;
}

int Timer::countRunning() {
    return Scheduler::get().countRunning();
}

void Timer::callAfterDelay(int milliseconds, std::function<void()> function) {
    if (milliseconds <= 0) {
        MessageLoop::getInstance().callAsync(std::move(function));
        return;
    }
    (new OneShot(std::move(function)))->startTimer(milliseconds);
}

}  // namespace morvel
