#pragma once
// The effects of a clip, track or bus, in order of application, with a vector's face. Copies
// share one list until one of them is written: the history's states and the render thread's
// snapshot copy a sequence without copying every clip's effects. Any access that could write
// (the non-const members) first gives this copy a list of its own; a reference or iterator
// taken that way is good until the next such access, and until this stack is next copied.
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/model/values/Effect.h"

namespace ardel {

class EffectStack {
public:
    using value_type = Effect;
    using size_type = std::size_t;
    using reference = Effect&;
    using const_reference = const Effect&;
    using iterator = std::vector<Effect>::iterator;
    using const_iterator = std::vector<Effect>::const_iterator;

    EffectStack() noexcept = default;
    EffectStack(std::vector<Effect> effects);  // NOLINT(google-explicit-constructor): a vector reads as one
    EffectStack(std::initializer_list<Effect> effects) : EffectStack(std::vector<Effect>(effects)) {}
    EffectStack(const EffectStack& other) noexcept;
    EffectStack(EffectStack&& other) noexcept : block(std::exchange(other.block, nullptr)) {}
    EffectStack& operator=(const EffectStack& other) noexcept;
    EffectStack& operator=(EffectStack&& other) noexcept;
    ~EffectStack() { release(block); }

    // ---- Reading, shared ----
    const std::vector<Effect>& items() const noexcept;
    operator const std::vector<Effect>&() const noexcept { return items(); }  // NOLINT
    std::size_t size() const noexcept { return items().size(); }
    bool empty() const noexcept { return items().empty(); }
    const_iterator begin() const noexcept { return items().begin(); }
    const_iterator end() const noexcept { return items().end(); }
    const_iterator cbegin() const noexcept { return items().begin(); }
    const_iterator cend() const noexcept { return items().end(); }
    const Effect& operator[](std::size_t i) const noexcept { return items()[i]; }
    const Effect& at(std::size_t i) const { return items().at(i); }
    const Effect& front() const noexcept { return items().front(); }
    const Effect& back() const noexcept { return items().back(); }
    const Effect* data() const noexcept { return items().data(); }

    // ---- Writing, on a list of this copy's own ----
    std::vector<Effect>& edit();
    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    Effect& operator[](std::size_t i) { return edit()[i]; }
    Effect& at(std::size_t i) { return edit().at(i); }
    Effect& front() { return edit().front(); }
    Effect& back() { return edit().back(); }
    Effect* data() { return edit().data(); }
    void push_back(Effect effect) { edit().push_back(std::move(effect)); }
    template <typename... Args>
    Effect& emplace_back(Args&&... args) {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { edit().pop_back(); }
    void clear() noexcept { *this = EffectStack(); }
    void resize(std::size_t count) { edit().resize(count); }
    void reserve(std::size_t count) { edit().reserve(count); }
    // Positions may come from either face: they are taken as offsets before the list is owned.
    iterator insert(const_iterator at, Effect effect);
    iterator insert(const_iterator at, std::initializer_list<Effect> effects);
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last);

    // Whether the two share one list (a copy not written since).
    bool sharesWith(const EffectStack& other) const noexcept { return block != nullptr && block == other.block; }

    friend bool operator==(const EffectStack& a, const EffectStack& b) noexcept {
        return a.block == b.block || a.items() == b.items();
    }

private:
    struct Block {
        std::atomic<int> owners{1};
        std::vector<Effect> items;
    };
    static void release(Block* b) noexcept;

    Block* block = nullptr;  // null = no effects
};

}  // namespace ardel
