/*
 * Places two children around a divider at a ratio of the space left after it. The constructor,
 * setRatio and dragging all write ratio_, and resized turns it into pixels, so a minimum size
 * limits the layout without changing the stored ratio.
 */
#include "app/mainwindow/docking/SplitView.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

SplitView::SplitView(bool vertical, morvel::Component& first, morvel::Component& second, float ratio)
    : vertical_(vertical), first_(first), second_(second), ratio_(ratio) {
    setOpaque(true);
    addAndMakeVisible(first_);
    addAndMakeVisible(second_);
}

void SplitView::setRatio(float ratio) {
    // NaN is caught first, because std::clamp would hand it back unchanged.
    ratio_ = std::isnan(ratio) ? kMinRatio : std::clamp(ratio, kMinRatio, kMaxRatio);
    resized();
}

void SplitView::resized() {
    const int w = getWidth(), h = getHeight();
    const int s = vertical_ ? h : w;
    int p = int(std::lround(double(ratio_) * double(s - kDivider)));
    // The first child's minimum wins, but never takes over half. At size 404 and ratio 0.5, p is
    // 200 within 60..340; at size 100 both limits become 50, leaving the second child 46.
    const int lower = std::min(s / 2, minFirst);
    const int upper = std::max(lower, s - kDivider - minSecond);
    p = std::max(std::min(p, upper), lower);
    if (vertical_) {
        first_.setBounds(0, 0, w, p);
        second_.setBounds(0, p + kDivider, w, std::max(h - p - kDivider, 0));
    } else {
        first_.setBounds(0, 0, p, h);
        second_.setBounds(p + kDivider, 0, std::max(w - p - kDivider, 0), h);
    }
}

void SplitView::mouseMove(const morvel::MouseEvent&) {
    setMouseCursor(vertical_ ? morvel::MouseCursor::upDownResizeCursor : morvel::MouseCursor::leftRightResizeCursor);
}

void SplitView::mouseDown(const morvel::MouseEvent&) {
    dragStartRatio_ = ratio_;
}

void SplitView::mouseDrag(const morvel::MouseEvent& e) {
    const int size = vertical_ ? getHeight() : getWidth();
    const int offset = morvel::clampToInt(vertical_ ? double(e.position.y) - double(e.mouseDownPosition.y)
                                                    : double(e.position.x) - double(e.mouseDownPosition.x));
    // Measured from the ratio at mouse down, so moves don't accumulate; the 5 keeps the divisor at
    // least 1.
    ratio_ = std::clamp(dragStartRatio_ + float(offset) / float(std::max(size, 5) - kDivider), kMinRatio, kMaxRatio);
    resized();
}

void SplitView::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff0f0f0f));
}

}  // namespace ardel
