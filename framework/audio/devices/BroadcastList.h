#pragma once
// The listeners (not owned) a broadcaster calls, in order. A listener added during a call is
// called by it too; a listener removed during a call is not called by it, and the others are
// neither skipped nor repeated. One thread at a time. (The widgets keep their own list, which
// works on a copy and stops once a callback has destroyed the widget.)
#include <algorithm>
#include <cstddef>
#include <vector>

namespace morvel {

template <typename Listener>
class BroadcastList {
public:
    // Null and listeners already present are ignored.
    void add(Listener* listener) {
        if (listener != nullptr && !contains(listener))
            listeners_.push_back(listener);
    }

    void remove(Listener* listener) {
        const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
        if (found == listeners_.end())
            return;
        const auto position = std::size_t(found - listeners_.begin());
        listeners_.erase(found);
        // Calls under way that have passed the removed entry step back with the rest.
        for (std::size_t* index : running_)
            if (position < *index)
                --*index;
    }

    bool contains(const Listener* listener) const {
        return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
    }
    std::size_t size() const noexcept { return listeners_.size(); }

    template <typename Function>
    void call(Function&& function) {
        std::size_t index = 0;
        running_.push_back(&index);
        struct Unregister {
            std::vector<std::size_t*>& running;
            std::size_t* index;
            ~Unregister() { running.erase(std::find(running.begin(), running.end(), index)); }
        } unregister{running_, &index};
        while (index < listeners_.size()) {
            Listener* listener = listeners_[index];
            ++index;
            function(*listener);
        }
    }

private:
    std::vector<Listener*> listeners_;
    std::vector<std::size_t*> running_;
};

}  // namespace morvel
