#pragma once
// cos and sin of an angle that turns by a fixed step every sample: a rotation a sample in place
// of the sine calls. It is set from the exact angle every 512 samples of the stream, counted
// across blocks so that the output does not depend on the block size; its drift in between,
// about 1e-13, never reaches the float results it feeds.
#include <cmath>

namespace ravelo {

class Phasor {
public:
    static constexpr int kResyncSamples = 512;

    // True once every kResyncSamples calls, the first call included: then set() it.
    bool due() noexcept {
        if (left_ > 0) {
            --left_;
            return false;
        }
        left_ = kResyncSamples - 1;
        return true;
    }
    void set(double angle) noexcept {
        cos_ = std::cos(angle);
        sin_ = std::sin(angle);
    }
    // Turns by the angle whose cos and sin are given.
    void turn(double stepCos, double stepSin) noexcept {
        const double c = cos_ * stepCos - sin_ * stepSin;
        sin_ = sin_ * stepCos + cos_ * stepSin;
        cos_ = c;
    }
    // Turns by half a cycle.
    void negate() noexcept {
        cos_ = -cos_;
        sin_ = -sin_;
    }
    // The next due() is true.
    void restart() noexcept { left_ = 0; }

    double cos() const noexcept { return cos_; }
    double sin() const noexcept { return sin_; }

private:
    double cos_ = 1.0;
    double sin_ = 0.0;
    int left_ = 0;
};

}  // namespace ravelo
