#pragma once
// Two fixed children side by side or stacked, with a 4-pixel divider the user drags. Each
// child keeps its minimum size while there is room. Owns neither child.
#include "framework/gui/Component.h"

namespace ardel {

class SplitView : public morvel::Component {
public:
    static constexpr int kDivider = 4;
    static constexpr int kDefaultMinimum = 60;
    static constexpr float kMinRatio = 0.02f, kMaxRatio = 0.98f;

    // The ratio is taken as given; setRatio clamps.
    SplitView(bool vertical, morvel::Component& first, morvel::Component& second, float ratio);

    void setRatio(float ratio);
    float getRatio() const { return ratio_; }
    bool isVertical() const { return vertical_; }

    int minFirst = kDefaultMinimum;
    int minSecond = kDefaultMinimum;

    void mouseMove(const morvel::MouseEvent& e) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override;

private:
    bool vertical_;
    morvel::Component& first_;
    morvel::Component& second_;
    float ratio_;
    float dragStartRatio_ = 0.0f;
};

}  // namespace ardel
