#pragma once
// What McpService shares with the jobs it posts and with its standard-input reader, which may
// outlive it: the flags they read and the one lock and condition its waits sleep on.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "app/mcp/McpService.h"

namespace ardel {

struct McpService::Shared {
    // True until the service's destruction begins; work arriving later does nothing.
    std::atomic<bool> alive{true};
    // Raised while the listener stops: HTTP waits give up, background calls see it cancelled.
    std::atomic<bool> httpStopping{false};
    std::mutex lock;
    std::condition_variable wake;
    int waiting = 0;  // calls waiting for the message thread now, under the lock

    // Sets the flag and wakes every wait, none of which can miss it.
    void raise(std::atomic<bool>& flag) {
        {
            std::lock_guard guard(lock);
            flag.store(true, std::memory_order_release);
        }
        wake.notify_all();
    }
};

namespace mcp::detail {

// McpService::onMessageThread on the shared part alone, so that the standard-input reader can
// wait without the service.
morvel::Var runOnMessageThread(const std::shared_ptr<McpService::Shared>& shared, std::function<morvel::Var()> function,
                               int timeoutMs, bool& busy, const std::atomic<bool>* abandon);

}  // namespace mcp::detail

}  // namespace ardel
