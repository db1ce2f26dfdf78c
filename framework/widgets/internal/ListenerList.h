#pragma once
// The widgets' listener lists: registration without duplicates, and a notification over a copy
// in registration order that skips a listener removed meanwhile and stops as soon as a callback
// has destroyed the widget.
#include <algorithm>
#include <vector>

#include "framework/gui/Component.h"

namespace morvel {

template <class Listener>
class ListenerList {
public:
    // Null and already registered listeners are ignored.
    void add(Listener* listener) {
        if (listener != nullptr && !contains(listener))
            listeners_.push_back(listener);
    }
    void remove(Listener* listener) { std::erase(listeners_, listener); }
    bool contains(const Listener* listener) const {
        return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
    }

    // False when the widget (a safe pointer to it) was destroyed by one of the calls.
    template <class Safe, class Call>
    bool call(const Safe& widget, Call call) const {
        const std::vector<Listener*> copy = listeners_;
        for (Listener* listener : copy) {
            if (widget == nullptr)
                return false;
            if (contains(listener))
                call(*listener);
        }
        return widget != nullptr;
    }

private:
    std::vector<Listener*> listeners_;
};

}  // namespace morvel
