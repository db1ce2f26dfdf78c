#pragma once
// The small borderless window of the interactive start: the brand card with the icon, the
// product name, the version line, the start-up steps with a dot each, a progress bar and a
// status line. It animates on its own 16 ms timer, fades out over 0.35 s once finished (never
// before 1.2 s on screen), hides, and then posts onFinished; its owner deletes it from there.
//
// Where see-through windows show what is behind them (a compositing manager runs) it is a
// transparent window; elsewhere an opaque one shaped to the card.
#include <functional>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/Component.h"
#include "framework/gui/NativeView.h"
#include "framework/system/Timer.h"

namespace ardel {

class SplashScreen : public morvel::Component, private morvel::Timer {
public:
    static constexpr int kWidth = 640, kHeight = 420;
    static constexpr int kTickMs = 16;
    static constexpr double kMinimumShownSeconds = 1.2;
    static constexpr double kFadeSeconds = 0.35;
    static constexpr double kPhaseSeconds = 1.6;

    enum class StepState { pending = 0, running = 1, ok = 2, warning = 3 };
    struct Step {
        morvel::String name;    // English; translated where shown
        morvel::String detail;  // already translated
        StepState state = StepState::pending;
    };

    // `clock` gives seconds on a steady clock (morvel::nowSeconds unless a test steps it).
    explicit SplashScreen(std::function<double()> clock = {});
    ~SplashScreen() override;

    // Centred on the primary display's usable area, always on top, visible, animating. With
    // nativeLess it gets no native window (the frames still paint).
    void show(bool nativeLess);
    void setStatus(const morvel::String& text);
    void setSteps(const std::vector<morvel::String>& names);
    // Out-of-range indexes do nothing.
    void beginStep(int index);
    void endStep(int index, bool ok, const morvel::String& detail);
    // 1 once the fade is planned, 0 without steps, else the mean of the steps' shares.
    float progress() const;
    // Plans the fade (not before kMinimumShownSeconds after show) and keeps the function for
    // the end of it.
    void finish(std::function<void()> onFinishedCallback);

    const std::vector<Step>& getSteps() const { return steps_; }
    const morvel::String& getStatus() const { return status_; }
    float getAlpha() const { return alpha_; }
    float getShownProgress() const { return shownProgress_; }
    double getFadeStart() const { return fadeAt_; }
    bool isFinished() const { return finished_; }
    const morvel::Image& getIcon() const { return icon_; }
    // The window's kind for the window manager.
    morvel::WindowKind getDesktopWindowKind() const override;

    void paint(morvel::Graphics& g) override;
    // One animation step (the timer's).
    void timerCallback() override;

private:
    void paintSteps(morvel::Graphics& g, float listWidth, float bottom) const;
    void paintProgress(morvel::Graphics& g, float listWidth, float barY) const;

    std::function<double()> clock_;
    morvel::Image icon_;
    morvel::String status_;
    double shownAt_ = 0.0;
    double fadeAt_ = -1.0;
    float alpha_ = 1.0f;
    float phase_ = 0.0f;
    float shownProgress_ = 0.0f;
    std::vector<Step> steps_;
    bool finished_ = false;
    std::function<void()> onFinished_;
};

// The card's outline in the splash's coordinates: the shape of its opaque window.
morvel::Rectangle<float> splashCardArea();

// The build credit of the version line: "Morvel", the language standard and the GPU API.
morvel::String buildCredit();

}  // namespace ardel
