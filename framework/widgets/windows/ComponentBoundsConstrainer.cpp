#include "framework/widgets/windows/ComponentBoundsConstrainer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/Saturating.h"

namespace morvel {

void ComponentBoundsConstrainer::setSizeLimits(int minimumWidth, int minimumHeight, int maximumWidth,
                                               int maximumHeight) {
    minWidth_ = std::max(minimumWidth, 0);
    minHeight_ = std::max(minimumHeight, 0);
    maxWidth_ = std::max(maximumWidth, 0);
    maxHeight_ = std::max(maximumHeight, 0);
    if (maxWidth_ < minWidth_)
        std::swap(minWidth_, maxWidth_);
    if (maxHeight_ < minHeight_)
        std::swap(minHeight_, maxHeight_);
}

void ComponentBoundsConstrainer::setFixedAspectRatio(double widthOverHeight) {
    aspectRatio_ = std::isfinite(widthOverHeight) && widthOverHeight > 0.0 ? widthOverHeight : 0.0;
}

void ComponentBoundsConstrainer::checkBounds(Rectangle<int>& bounds, const Rectangle<int>& previous,
                                             bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom,
                                             bool isStretchingRight) {
    int w = std::clamp(bounds.width, minWidth_, std::max(minWidth_, maxWidth_));
    int h = std::clamp(bounds.height, minHeight_, std::max(minHeight_, maxHeight_));
    if (aspectRatio_ > 0.0) {
        if (isStretchingTop || isStretchingBottom || !(isStretchingLeft || isStretchingRight))
            w = clampToInt(double(h) * aspectRatio_ + 0.5);
        else
            h = clampToInt(double(w) / aspectRatio_ + 0.5);
    }
    if (isStretchingLeft)
        bounds.x = previous.x + previous.width - w;
    if (isStretchingTop)
        bounds.y = previous.y + previous.height - h;
    bounds.width = w;
    bounds.height = h;
}

}  // namespace morvel
