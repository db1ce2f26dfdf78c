#pragma once
// Inputs that every run of a case would otherwise make again (a 2160p picture, a packed corpus)
// are made once a process for each key and kept until it ends.
#include <map>
#include <type_traits>

namespace benchpeer {

// The value `make()` gave for this key the first time; each call site keeps its own values,
// since each passes a lambda of its own type.
template <typename Key, typename Make>
const std::invoke_result_t<Make>& madeOnce(const Key& key, Make&& make) {
    static std::map<Key, std::invoke_result_t<Make>> made;
    auto it = made.find(key);
    if (it == made.end())
        it = made.emplace(key, make()).first;
    return it->second;
}

}  // namespace benchpeer
