#include "app/model/values/Param.h"

#include <algorithm>
#include <cmath>

namespace ardel {

namespace detail {

double interpolate(const Keyframe& k0, const Keyframe& k1, std::int64_t f) noexcept {
    if (k0.hold)
        return k0.value;
    std::int64_t span = k1.frame - k0.frame;
    if (span < 2)
        span = 1;
    const double t = double(f - k0.frame) / double(span);
    double s = t;
    if (k0.easeOut && k1.easeIn)
        s = t * t * (3.0 - 2.0 * t);
    else if (k1.easeIn)
        s = 1.0 - (1.0 - t) * (1.0 - t);
    else if (k0.easeOut)
        s = t * t;
    return std::fma(k1.value - k0.value, s, k0.value);
}

void keepLastKeyOfEachFrame(std::vector<Keyframe>& keys) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (kept > 0 && keys[kept - 1].frame == keys[i].frame)
            keys[kept - 1] = keys[i];
        else
            keys[kept++] = keys[i];
    }
    keys.resize(kept);
}
}  // namespace detail

double Param::at(std::int64_t frame) const noexcept {
    if (keys.empty())
        return value;
    if (frame <= keys.front().frame)
        return keys.front().value;
    if (frame >= keys.back().frame)
        return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](std::int64_t f, const Keyframe& k) { return f < k.frame; });
    return detail::interpolate(*(next - 1), *next, frame);
}

void Param::set(std::int64_t frame, double newValue) {
    if (keys.empty()) {
        value = newValue;
        return;
    }
    if (Keyframe* key = keyAt(frame)) {
        key->value = newValue;
        return;
    }
    auto later = std::find_if(keys.begin(), keys.end(), [frame](const Keyframe& k) { return k.frame > frame; });
    keys.insert(later, Keyframe{frame, newValue});
}

void Param::setAnimated(bool on, std::int64_t frame) {
    if (on == isAnimated())
        return;
    if (on) {
        keys.assign(1, Keyframe{frame, value});
    } else {
        value = at(frame);
        keys.clear();
    }
}

bool Param::hasKeyAt(std::int64_t frame) const noexcept {
    return keyAt(frame) != nullptr;
}

Keyframe* Param::keyAt(std::int64_t frame) noexcept {
    auto it = std::find_if(keys.begin(), keys.end(), [frame](const Keyframe& k) { return k.frame == frame; });
    return it != keys.end() ? &*it : nullptr;
}

const Keyframe* Param::keyAt(std::int64_t frame) const noexcept {
    return const_cast<Param*>(this)->keyAt(frame);
}

void Param::moveKey(std::int64_t from, std::int64_t to) {
    const Keyframe* source = keyAt(from);
    if (source == nullptr || from == to)
        return;
    Keyframe moved = *source;
    moved.frame = to;
    std::erase_if(keys, [&](const Keyframe& k) { return k.frame == from || k.frame == to; });
    auto at = std::find_if(keys.begin(), keys.end(), [to](const Keyframe& k) { return k.frame >= to; });
    keys.insert(at, moved);
}

void Param::removeKeyAt(std::int64_t frame) {
    if (keys.size() == 1 && keys.front().frame == frame) {
        value = keys.front().value;
        keys.clear();
        return;
    }
    std::erase_if(keys, [frame](const Keyframe& k) { return k.frame == frame; });
}

}  // namespace ardel
