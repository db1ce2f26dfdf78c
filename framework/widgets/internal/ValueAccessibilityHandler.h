#pragma once
// An accessibility handler whose value text its widget gives (text editors, labels).
#include <functional>
#include <utility>

#include "framework/gui/AccessibilityHandler.h"

namespace morvel {

class ValueAccessibilityHandler final : public AccessibilityHandler {
public:
    ValueAccessibilityHandler(Component& component, std::int32_t role, std::function<String()> value)
        : AccessibilityHandler(component, role), value_(std::move(value)) {}
    String getValueText() const override { return value_(); }

private:
    std::function<String()> value_;
};

}  // namespace morvel
