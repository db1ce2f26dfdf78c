#include "framework/gui/Desktop.h"

#include <cmath>

#include "framework/gui/ComponentPeer.h"
#include "framework/gui/LookAndFeelBase.h"
#include "framework/gui/NativePlatform.h"

namespace morvel {

namespace {

int rounded(float v) {
    return int(std::lround(v));
}

// x, y, width and height each rounded on its own.
Rectangle<int> roundedArea(const Rectangle<float>& r) {
    return {rounded(r.x), rounded(r.y), rounded(r.width), rounded(r.height)};
}

std::int64_t overlap(const Rectangle<int>& a, const Rectangle<int>& b) {
    const Rectangle<int> i = a.getIntersection(b);
    return std::int64_t(i.width) * i.height;
}

}  // namespace

const Displays::Display* Displays::getPrimaryDisplay() const {
    for (const Display& d : displays)
        if (d.isMain)
            return &d;
    return displays.empty() ? nullptr : &displays.front();
}

const Displays::Display* Displays::getDisplayForPoint(Point<int> p) const {
    for (const Display& d : displays)
        if (d.totalArea.contains(p))
            return &d;
    return getPrimaryDisplay();
}

const Displays::Display* Displays::getDisplayForRect(const Rectangle<int>& r) const {
    const Display* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const Display& d : displays)
        if (const std::int64_t o = overlap(d.totalArea, r); o > bestOverlap) {
            bestOverlap = o;
            best = &d;
        }
    return best != nullptr ? best : getPrimaryDisplay();
}

Rectangle<int> Displays::getTotalBounds(bool userAreasOnly) const {
    Rectangle<int> total;
    for (const Display& d : displays)
        total = total.getUnion(userAreasOnly ? d.userArea : d.totalArea);
    return total;
}

Desktop& Desktop::getInstance() {
    static Desktop desktop;
    return desktop;
}

Displays Desktop::getDisplays() const {
    Displays result;
    for (const NativeDisplay& n : getNativeDisplays())
        result.displays.push_back({roundedArea(n.totalArea), roundedArea(n.userArea), n.scale, n.isMain});
    return result;
}

Point<int> Desktop::getMousePosition() const {
    const Point<float> p = getNativeMousePosition();
    return {int(std::floor(p.x)), int(std::floor(p.y))};
}

int Desktop::getNumComponents() const {
    return ComponentPeer::getNumPeers();
}

Component* Desktop::getComponent(int index) const {
    ComponentPeer* peer = ComponentPeer::getPeer(index);
    return peer != nullptr ? &peer->getComponent() : nullptr;
}

void Desktop::setApplicationIdentity(const String& name, const Image& icon) {
    icon_ = icon;
    setNativeApplicationIdentity(name, icon);
}

bool Desktop::supportsTransparentWindows() {
    return NativePlatform::get().supportsTransparentWindows();
}

void Desktop::setDefaultLookAndFeel(LookAndFeelBase* lookAndFeel) {
    LookAndFeelBase::setDefaultLookAndFeel(lookAndFeel);
}

LookAndFeelBase& Desktop::getDefaultLookAndFeel() {
    return LookAndFeelBase::getDefaultLookAndFeel();
}

}  // namespace morvel
