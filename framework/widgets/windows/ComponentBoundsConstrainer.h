#pragma once
// Size limits and a fixed aspect ratio that a resize is held to.
#include "framework/graphics/geometry/Rectangle.h"

namespace morvel {

class ComponentBoundsConstrainer {
public:
    static constexpr int kNoMaximum = 0x3fffffff;

    virtual ~ComponentBoundsConstrainer() = default;

    // Negative limits count as 0; a maximum below its minimum is taken as the two swapped.
    void setSizeLimits(int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);
    // Width ÷ height; 0, negative or not a number means none.
    void setFixedAspectRatio(double widthOverHeight);
    int getMinimumWidth() const { return minWidth_; }
    int getMinimumHeight() const { return minHeight_; }
    int getMaximumWidth() const { return maxWidth_; }
    int getMaximumHeight() const { return maxHeight_; }
    double getFixedAspectRatio() const { return aspectRatio_; }

    // Holds the bounds to the limits, then to the ratio (the height rules when the top or
    // bottom edge moves, or neither side edge), keeping the edge opposite a dragged one.
    virtual void checkBounds(Rectangle<int>& bounds, const Rectangle<int>& previousBounds, bool isStretchingTop,
                             bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight);

private:
    int minWidth_ = 0, minHeight_ = 0;
    int maxWidth_ = kNoMaximum, maxHeight_ = kNoMaximum;
    double aspectRatio_ = 0.0;
};

}  // namespace morvel
