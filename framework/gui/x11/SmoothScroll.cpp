#include "framework/gui/x11/internal/SmoothScroll.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/x11/internal/PointerInput.h"

namespace morvel::x11 {

SmoothScroll::Device* SmoothScroll::find(int device) {
    for (Device& d : devices_)
        if (d.id == device)
            return &d;
    return nullptr;
}

const SmoothScroll::Device* SmoothScroll::find(int device) const {
    return const_cast<SmoothScroll*>(this)->find(device);
}

void SmoothScroll::setDevice(int device, const std::vector<ScrollValuator>& valuators) {
    forget(device);
    Device d{device, {}};
    for (const ScrollValuator& v : valuators)
        // An increment of zero (or not a number) would divide by it: such an axis is ignored.
        if (std::isfinite(v.increment) && v.increment != 0.0)
            d.axes.push_back({v, std::nullopt});
    devices_.push_back(std::move(d));
}

bool SmoothScroll::knows(int device) const {
    return find(device) != nullptr;
}

bool SmoothScroll::scrolls(int device) const {
    const Device* d = find(device);
    return d != nullptr && !d->axes.empty();
}

void SmoothScroll::forget(int device) {
    devices_.erase(
        std::remove_if(devices_.begin(), devices_.end(), [device](const Device& d) { return d.id == device; }),
        devices_.end());
}

void SmoothScroll::reset() {
    for (Device& d : devices_)
        for (Axis& a : d.axes)
            a.last.reset();
}

std::optional<std::pair<float, float>> SmoothScroll::motion(int device,
                                                            const std::vector<std::pair<int, double>>& values) {
    Device* d = find(device);
    if (d == nullptr)
        return std::nullopt;
    double dx = 0, dy = 0;
    bool moved = false;
    for (const auto& [number, value] : values) {
        if (!std::isfinite(value))
            continue;
        for (Axis& a : d->axes) {
            if (a.valuator.number != number)
                continue;
            if (a.last) {
                const double notches = (value - *a.last) / a.valuator.increment;
                (a.valuator.vertical ? dy : dx) -= notches * kWheelNotch;
                moved = moved || notches != 0.0;
            }
            a.last = value;
        }
    }
    if (!moved)
        return std::nullopt;
    return std::pair<float, float>{float(dx), float(dy)};
}

}  // namespace morvel::x11
