#pragma once
// The cancel flag of the tool call running on this thread. The HTTP endpoint raises it when
// it stops, so that a background tool (which runs on a connection thread, outside the message
// loop) can end early instead of holding the stop: such tools poll callCancelled() between
// steps and hand currentCallCancel() to their transfers (HttpRequest::cancel).
#include <atomic>

namespace ardel::mcp {

// The flag of the call on this thread; null when none was set (the call cannot be cancelled).
const std::atomic<bool>* currentCallCancel() noexcept;
bool callCancelled() noexcept;

// Sets this thread's flag for its lifetime, then restores the previous one.
class CallCancelScope {
public:
    explicit CallCancelScope(const std::atomic<bool>* flag) noexcept;
    ~CallCancelScope();
    CallCancelScope(const CallCancelScope&) = delete;
    CallCancelScope& operator=(const CallCancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

}  // namespace ardel::mcp
