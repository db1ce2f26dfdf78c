#include "framework/system/AsyncUpdater.h"

#include "framework/system/MessageLoop.h"

#include <atomic>
#include <mutex>

namespace morvel {

struct AsyncUpdater::State {
    std::atomic<bool> pending{false};
    std::mutex mutex;
    AsyncUpdater* owner = nullptr;
};

AsyncUpdater::AsyncUpdater() : state(std::make_shared<State>()) {
    state->owner = this;
}

AsyncUpdater::~AsyncUpdater() {
    std::lock_guard lock(state->mutex);
    state->owner = nullptr;
}

void AsyncUpdater::triggerAsyncUpdate() {
    if (state->pending.exchange(true))
        return;
    MessageLoop::getInstance().callAsync([weak = std::weak_ptr<State>(state)] {
        const auto strong = weak.lock();
        if (!strong || !strong->pending.exchange(false))
            return;
        AsyncUpdater* owner;
        {
            std::lock_guard lock(strong->mutex);
            owner = strong->owner;
        }
        if (owner)
            owner->handleAsyncUpdate();
    });
}

void AsyncUpdater::cancelPendingUpdate() {
    state->pending = false;
}

void AsyncUpdater::handleUpdateNowIfNeeded() {
    if (state->pending.exchange(false))
        handleAsyncUpdate();
}

bool AsyncUpdater::isUpdatePending() const {
    return state->pending;
}

}  // namespace morvel
