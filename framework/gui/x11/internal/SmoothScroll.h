#pragma once
// XInput 2 smooth scrolling, the pure half: a device's scroll valuators and the precise wheel
// deltas their motion gives. A valuator's value grows as the content scrolls down (or right)
// and one increment is one wheel notch; deltas here are in wheel units, up and left positive.
#include <optional>
#include <utility>
#include <vector>

namespace morvel::x11 {

struct ScrollValuator {
    int number = 0;
    bool vertical = true;
    double increment = 1.0;
};

class SmoothScroll {
public:
    // The scroll valuators of a device (none: it has no smooth scrolling).
    void setDevice(int device, const std::vector<ScrollValuator>& valuators);
    bool knows(int device) const;
    bool scrolls(int device) const;
    // Forgets a device (its classes changed).
    void forget(int device);
    // The values of a motion (valuator number and value): the delta (dx, dy) it scrolled, or
    // nothing. The first value of a valuator, and the first after reset, only sets where it is.
    std::optional<std::pair<float, float>> motion(int device, const std::vector<std::pair<int, double>>& values);
    // The pointer left or entered: positions are unknown until the next value.
    void reset();

private:
    struct Axis {
        ScrollValuator valuator;
        std::optional<double> last;
    };
    struct Device {
        int id = 0;
        std::vector<Axis> axes;
    };
    Device* find(int device);
    const Device* find(int device) const;

    std::vector<Device> devices_;
};

}  // namespace morvel::x11
