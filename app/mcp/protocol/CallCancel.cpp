/*
 * Keeps one cancel flag pointer per thread; scopes nest, each putting back the pointer it found,
 * so a flag must outlive the scope that set it.
 */
#include "app/mcp/protocol/CallCancel.h"

namespace ardel::mcp {

namespace {
thread_local const std::atomic<bool>* currentFlag = nullptr;
}  // namespace

const std::atomic<bool>* currentCallCancel() noexcept {
    return currentFlag;
}

bool callCancelled() noexcept {
    return currentFlag != nullptr && currentFlag->load(std::memory_order_acquire);
}

CallCancelScope::CallCancelScope(const std::atomic<bool>* flag) noexcept : previous_(currentFlag) {
    currentFlag = flag;
}

CallCancelScope::~CallCancelScope() {
    currentFlag = previous_;
}

}  // namespace ardel::mcp
