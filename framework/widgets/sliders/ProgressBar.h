#pragma once
// Shows a double that another object owns and updates: a bar with a percentage for a value from
// 0 to 1, moving stripes for any other (indeterminate). While the bar is visible a 30 ms timer
// polls the value: a changed value repaints once, indeterminate progress every tick; a hidden
// bar neither polls nor animates. A bar that shows its own value is told of every change, so
// its timer runs only to move the stripes.
#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"
#include "framework/system/Timer.h"

namespace morvel {

class ProgressBar : public Component, public SettableTooltipClient, private Timer {
public:
    static constexpr int kPollIntervalMs = 30;
    static constexpr float kPhaseStep = 0.02f;  // a stripe cycle in 50 ticks

    // The watched value must outlive the bar; null shows the bar's own value (0).
    explicit ProgressBar(const double* progress);
    ~ProgressBar() override;

    double getProgress() const { return source_ != nullptr ? *source_ : ownProgress_; }
    // Repaints when the value changes.
    void setOwnProgress(double progress);
    void setPercentageDisplay(bool show) { displayPercentage_ = show; }
    void setTextToDisplay(const String& text) { displayText_ = text; }
    // The text drawn over the bar: the set one, else the rounded percentage of a fraction.
    String getDisplayedText() const;
    float getAnimationPhase() const { return animationPhase_; }
    bool isPolling() const { return isTimerRunning(); }
    static bool isIndeterminate(double progress) { return !(progress >= 0.0 && progress <= 1.0); }

    // One poll (the timer's tick).
    void timerCallback() override;
    void paint(Graphics& g) override;
    void visibilityChanged() override;
    void colourChanged() override { repaint(); }

private:
    // Polls while visible and watching, or while visible and indeterminate.
    void updateTimer();

    const double* source_;
    double ownProgress_ = 0.0;
    double lastProgress_ = -1.0;
    bool displayPercentage_ = true;
    String displayText_;
    float animationPhase_ = 0.0f;
};

}  // namespace morvel
