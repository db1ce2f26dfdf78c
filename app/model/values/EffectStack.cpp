#include "app/model/values/EffectStack.h"

#include <memory>

namespace ardel {

EffectStack::EffectStack(std::vector<Effect> effects) {
    if (!effects.empty()) {
        block = new Block;
        block->items = std::move(effects);
    }
}

EffectStack::EffectStack(const EffectStack& other) noexcept : block(other.block) {
    if (block != nullptr)
        block->owners.fetch_add(1, std::memory_order_relaxed);
}

EffectStack& EffectStack::operator=(const EffectStack& other) noexcept {
    if (other.block != nullptr)
        other.block->owners.fetch_add(1, std::memory_order_relaxed);
    release(std::exchange(block, other.block));
    return *this;
}

EffectStack& EffectStack::operator=(EffectStack&& other) noexcept {
    if (this != &other)
        release(std::exchange(block, std::exchange(other.block, nullptr)));
    return *this;
}

void EffectStack::release(Block* b) noexcept {
    // The last owner's release must see every other owner's reads and writes done.
    if (b != nullptr && b->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete b;
}

const std::vector<Effect>& EffectStack::items() const noexcept {
    static const std::vector<Effect> none;
    return block != nullptr ? block->items : none;
}

std::vector<Effect>& EffectStack::edit() {
    if (block == nullptr) {
        block = new Block;
    } else if (block->owners.load(std::memory_order_acquire) != 1) {
        // Acquire: another thread's copy may have just let go, and its reads must come before
        // the writes that follow here.
        auto own = std::make_unique<Block>();
        own->items = block->items;
        release(std::exchange(block, own.release()));
    }
    return block->items;
}

EffectStack::iterator EffectStack::insert(const_iterator at, Effect effect) {
    const auto offset = at - items().begin();
    std::vector<Effect>& list = edit();
    return list.insert(list.begin() + offset, std::move(effect));
}

EffectStack::iterator EffectStack::insert(const_iterator at, std::initializer_list<Effect> effects) {
    const auto offset = at - items().begin();
    std::vector<Effect>& list = edit();
    return list.insert(list.begin() + offset, effects);
}

EffectStack::iterator EffectStack::erase(const_iterator first, const_iterator last) {
    const auto from = first - items().begin();
    const auto to = last - items().begin();
    std::vector<Effect>& list = edit();
    return list.erase(list.begin() + from, list.begin() + to);
}

}  // namespace ardel
