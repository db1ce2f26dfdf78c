#pragma once
// What McpService shares with the jobs it posts and with its standard-input reader, which may
// outlive it: the flags that end their waits for the message thread.
#include <atomic>
#include <functional>
#include <memory>

#include "app/mcp/McpService.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

struct McpService::Shared {
    // True until the service's destruction begins; work arriving later does nothing.
    std::atomic<bool> alive{true};
    // Raised while the listener stops: HTTP waits give up, background calls see it cancelled.
    std::atomic<bool> httpStopping{false};
    std::atomic<int> waiting{0};  // calls waiting for the message thread now

    // Sets the flag (false for alive, true for the others) and wakes every wait.
    static void raise(std::atomic<bool>& flag, bool value = true) {
        flag.store(value, std::memory_order_release);
        morvel::MessageLoop::getInstance().wakeWaits();
    }
};

namespace mcp::detail {

// McpService::onMessageThread on the shared part alone, so that the standard-input reader can
// wait without the service: MessageLoop::callAndWait, given up once the service is being
// destroyed or `abandon` reads true.
morvel::Var runOnMessageThread(const std::shared_ptr<McpService::Shared>& shared, std::function<morvel::Var()> function,
                               int timeoutMs, bool& busy, const std::atomic<bool>* abandon);

}  // namespace mcp::detail
}  // namespace ardel
