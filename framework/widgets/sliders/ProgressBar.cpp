/*
 * Shows progress either polled from a double that is owned elsewhere or set through
 * setOwnProgress. A timer runs while the bar is visible and has something to poll or animate, and
 * its callback decides whether to repaint. Drawing itself is left to the look-and-feel.
 */
#include "framework/widgets/sliders/ProgressBar.h"

#include <cmath>

#include "framework/widgets/lookandfeel/LookAndFeel.h"

namespace morvel {

ProgressBar::ProgressBar(const double* progress) : source_(progress) {
    useWidgetsLookAndFeel();
    setInterceptsMouseClicks(false, false);
}

ProgressBar::~ProgressBar() {
    stopTimer();
}

void ProgressBar::visibilityChanged() {
    updateTimer();
}

void ProgressBar::updateTimer() {
    // A fixed own value needs no timer, since setOwnProgress repaints when it changes.
    if (isVisible() && (source_ != nullptr || isIndeterminate(ownProgress_))) {
        if (!isTimerRunning())
            startTimer(kPollIntervalMs);
    } else {
        stopTimer();
    }
}

void ProgressBar::setOwnProgress(double progress) {
    // NaN (one of the indeterminate values) after NaN is no change.
    const bool same = progress == ownProgress_ || (std::isnan(progress) && std::isnan(ownProgress_));
    ownProgress_ = progress;
    updateTimer();
    if (!same)
        repaint();
}

void ProgressBar::timerCallback() {
    const double v = getProgress();
    if (isIndeterminate(v)) {
        animationPhase_ = animationPhase_ + kPhaseStep;
        // Keeps the fraction, so the phase wraps from 1.02 to 0.02 and never grows.
        animationPhase_ -= std::floor(animationPhase_);
        repaint();
        return;
    }
    if (v != lastProgress_) {
        lastProgress_ = v;
        repaint();
    }
}

String ProgressBar::getDisplayedText() const {
    const double v = getProgress();
    // A text that has been set wins over the percentage; otherwise 0.426 reads "43%".
    if (!displayText_.isEmpty() || !displayPercentage_ || isIndeterminate(v))
        return displayText_;
    return String(std::to_string(std::lround(v * 100.0)) + "%");
}

void ProgressBar::paint(Graphics& g) {
    lookAndFeelOf(*this).drawProgressBar(g, *this, getWidth(), getHeight(), getProgress(), getDisplayedText());
}

}  // namespace morvel
