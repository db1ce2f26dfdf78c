#pragma once
// A component's tooltip text: the tooltip window asks the component under the mouse for it.
#include "framework/core/String.h"

namespace morvel {

class TooltipClient {
public:
    virtual ~TooltipClient() = default;
    virtual String getTooltip() = 0;
};

// Holds the text; empty means no tooltip.
class SettableTooltipClient : public TooltipClient {
public:
    String getTooltip() override { return tooltip_; }
    virtual void setTooltip(const String& text) { tooltip_ = text; }

private:
    String tooltip_;
};

}  // namespace morvel
