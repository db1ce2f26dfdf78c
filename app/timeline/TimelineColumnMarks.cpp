/*
 * Merges marks that arrive left to right into whole-pixel columns and paints each run of touching
 * columns with one look as two rectangles, a strip above a body. add only extends or starts the
 * pending run, and flush does the painting, so the last run needs a flush after the final add.
 */
#include <algorithm>
#include <cmath>

#include "app/timeline/internal/ColumnMarks.h"

namespace ardel::timeline {

ColumnMarks::ColumnMarks(morvel::Graphics& g, float top, float height, float stripHeight)
    : g_(g), top_(top), height_(std::max(height, 0.0f)), strip_(std::clamp(stripHeight, 0.0f, height_)) {}

int ColumnMarks::add(float x0, float x1, const Look& look) {
    const int first = std::max(int(std::floor(x0)), marked_);
    // Even a sliver takes one column: 3.2 to 3.4 marks column 3, and a following 3.5 to 5.1 gets 4
    // and 5.
    const int end = std::max(int(std::ceil(x1)), int(std::floor(x0)) + 1);
    if (end <= first)
        return marked_ - 1;
    if (runEnd_ > runFirst_ && (first != runEnd_ || !(look == look_)))
        flush();
    if (runEnd_ == runFirst_) {
        runFirst_ = first;
        look_ = look;
    }
    runEnd_ = end;
    marked_ = end;
    return end - 1;
}

void ColumnMarks::flush() {
    if (runEnd_ <= runFirst_)
        return;
    const float x = float(runFirst_), w = float(runEnd_ - runFirst_);
    g_.setColour(look_.strip);
    g_.fillRect(morvel::Rectangle<float>(x, top_, w, strip_));
    g_.setColour(look_.body);
    g_.fillRect(morvel::Rectangle<float>(x, top_ + strip_, w, height_ - strip_));
    runFirst_ = runEnd_ = 0;
}

}  // namespace ardel::timeline
