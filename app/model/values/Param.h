#pragma once
// Keyframed effect parameters. Frames here are clip-relative: frame 0 is the owning clip's first
// frame, and callers subtract the clip's start before asking.
#include <cstdint>
#include <vector>

namespace ardel {

struct Keyframe {
    std::int64_t frame = 0;  // clip-relative
    double value = 0.0;
    bool hold = false;     // the value stays constant until the next key
    bool easeIn = false;   // the curve arrives at this key slowly
    bool easeOut = false;  // the curve leaves this key slowly

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// A static value, or, while `keys` is not empty, a curve through the keys (sorted by frame).
struct Param {
    double value = 0.0;          // read only while there are no keys
    std::vector<Keyframe> keys;  // sorted by frame; the operations below keep frames unique

    bool isAnimated() const noexcept { return !keys.empty(); }

    // The value at a frame: `value` without keys, else the interpolated curve (held outside it).
    double at(std::int64_t frame) const noexcept;

    // Static: replaces `value` (the frame is ignored). Animated: replaces the value of the key at
    // that frame (its flags stay) or inserts a new key there in frame order.
    void set(std::int64_t frame, double newValue);

    // Turning on makes the single key {frame, value}; turning off keeps at(frame) as the static
    // value and drops the keys. Nothing happens when the state already matches.
    void setAnimated(bool on, std::int64_t frame);

    bool hasKeyAt(std::int64_t frame) const noexcept;

    // The first key at exactly that frame, or null; valid until the parameter changes.
    Keyframe* keyAt(std::int64_t frame) noexcept;
    const Keyframe* keyAt(std::int64_t frame) const noexcept;

    // Moves the first key at `from` to `to`, replacing whatever sat at `to`.
    void moveKey(std::int64_t from, std::int64_t to);

    // Removes the keys at that frame; removing the only key turns the parameter static at its value.
    void removeKeyAt(std::int64_t frame);

    friend bool operator==(const Param&, const Param&) = default;
};

namespace detail {
// Keys in frame order of which several may share a frame (scaled, or read from a file) made
// one per frame: of each run on one frame the last key's value and flags remain.
void keepLastKeyOfEachFrame(std::vector<Keyframe>& keys);

// The curve between two neighbouring keys at frame f (k0.frame <= f < k1.frame), exactly as
// Param::at computes it; graphic presets and time remapping share it.
double interpolate(const Keyframe& k0, const Keyframe& k1, std::int64_t f) noexcept;
}  // namespace detail

}  // namespace ardel
