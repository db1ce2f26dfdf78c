#pragma once
// Running a step of a generation tool on the message thread from a connection or worker
// thread, and handing its output back under a lock. A caller that stops waiting takes
// nothing: a step that had not begun never runs, one that was running finishes and its output
// is dropped, so the caller never reads what the late step may still be writing.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "framework/system/MessageLoop.h"

namespace ardel::gen::detail {

inline constexpr std::chrono::milliseconds kMessageThreadWait{60'000};

template <typename Output>
std::optional<Output> runOnMessageThread(std::function<Output()> work,
                                         std::chrono::milliseconds wait = kMessageThreadWait) {
    auto& loop = morvel::MessageLoop::getInstance();
    if (loop.isThisTheMessageThread())
        return work();
    enum class State { waiting, running, done, abandoned };
    struct Handover {
        std::mutex lock;
        std::condition_variable finished;
        State state = State::waiting;
        std::optional<Output> output;
    };
    auto handover = std::make_shared<Handover>();
    loop.callAsync([handover, work = std::move(work)] {
        {
            std::lock_guard lock(handover->lock);
            if (handover->state == State::abandoned)
                return;
            handover->state = State::running;
        }
        std::optional<Output> output;
        try {
            output = work();
        } catch (...) {
            // A failed step hands back nothing, as a step that never ran.
        }
        {
            std::lock_guard lock(handover->lock);
            if (handover->state == State::running)
                handover->output = std::move(output);
            handover->state = State::done;
        }
        handover->finished.notify_all();
    });
    std::unique_lock lock(handover->lock);
    if (!handover->finished.wait_for(lock, wait, [&] { return handover->state == State::done; })) {
        handover->state = State::abandoned;
        return std::nullopt;
    }
    return std::move(handover->output);
}

}  // namespace ardel::gen::detail
