/*
 * Keeps a small state machine for the start-up window and paints it from timer ticks. Callers
 * change the steps and the status text, and each change asks for a repaint. The timer turns the
 * clock into a looping phase, an eased progress value and, once a fade is planned, the window's
 * opacity, which paint only reads. Call show before finish, because the minimum display time
 * counts from the moment show records. The fade ends once: it stops the timer, hides the window
 * and posts the stored function.
 */
#include "app/ui/SplashScreen.h"

#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Theme.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/MouseEvent.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::ColourGradient;
using morvel::Justification;
using morvel::Rectangle;

// The track width in paint, w - 92, is the window less two of these margins, and the shimmer
// offset in paintProgress also depends on it.
constexpr float kMargin = 46.0f;
constexpr float kRowHeight = 19.0f;
// The bytes are the UTF-8 form of a middle dot, spelled as escapes so the result does not depend
// on the source file's encoding.
constexpr const char* kSeparator = "  \xc2\xb7  ";
constexpr Colour kBarStart{0xff35a8ea}, kBarEnd{0xffc456d0};

const char* languageStandard() {
    // The test is "greater than" because compilers report differing values above 202002L while
    // their C++23 mode is on; all of them give "C++23" here.
    if constexpr (__cplusplus > 202002L)
        return "C++23";
    else if constexpr (__cplusplus >= 202002L)
        return "C++20";
    else
        return "C++17";
}

void text(morvel::Graphics& g, const morvel::String& s, Rectangle<float> box, Colour colour, const morvel::Font& font,
          bool ellipsis = false, Justification justification = Justification::centredLeft) {
    g.setColour(colour);
    g.setFont(font);
    g.drawText(s.toStringView(), box, justification, ellipsis);
}

morvel::Path roundedBar(float x, float y, float width) {
    morvel::Path bar;
    // The radius is half the 5 px height, so the ends are half circles.
    bar.addRoundedRectangle(x, y, width, 5.0f, 2.5f, 2.5f);
    return bar;
}

Colour dotColour(SplashScreen::StepState state, float phase) {
    switch (state) {
        case SplashScreen::StepState::ok:
            return Colour(0xff3ccf86);
        case SplashScreen::StepState::warning:
            return Colour(0xffe8b43a);
        case SplashScreen::StepState::running:
            // The sine runs twice per phase cycle of 1.6 s, so a running dot pulses every 0.8 s,
            // with its alpha between 0.45 and 1.0.
            return Colour(0xff35a8ea).withAlpha(0.45f + 0.55f * (0.5f + 0.5f * std::sin(phase * 6.2832f * 2.0f)));
        case SplashScreen::StepState::pending:
            break;
    }
    return Colour(0xff3a4058);
}

}  // namespace

morvel::Rectangle<float> splashCardArea() {
    // 640 x 420 less 12 px on each side gives a 616 x 396 card. paint works out the same rectangle
    // from the window's size, so change both together or the shaped window will cut the card.
    return {12.0f, 12.0f, float(SplashScreen::kWidth - 24), float(SplashScreen::kHeight - 24)};
}

morvel::String buildCredit() {
    return morvel::String("Morvel") + kSeparator + languageStandard() + kSeparator + GpuCompositor::apiName();
}

SplashScreen::SplashScreen(std::function<double()> clock)
    : clock_(clock ? std::move(clock) : std::function<double()>(morvel::nowSeconds)),
      icon_(loadAppIcon(320)),
      status_("Starting\xe2\x80\xa6") {
    setName("Ardel");
    setSize(kWidth, kHeight);
}

SplashScreen::~SplashScreen() {
    // The timer stops first so that no tick can arrive while the object is being taken apart.
    stopTimer();
    if (isOnDesktop())
        removeFromDesktop();
}

morvel::WindowKind SplashScreen::getDesktopWindowKind() const {
    return morvel::WindowKind::splash;
}

void SplashScreen::show(bool nativeLess) {
    const morvel::Displays displays = morvel::Desktop::getInstance().getDisplays();
    const morvel::Displays::Display* primary = displays.getPrimaryDisplay();
    const Rectangle<int> area = primary != nullptr ? primary->userArea : Rectangle<int>{};
    // Centres by halves: a 1920 x 1080 area at the origin gives x = 960 - 320 = 640 and y = 540 -
    // 210 = 330.
    const int x = area.x + area.width / 2 - kWidth / 2, y = area.y + area.height / 2 - kHeight / 2;
    const bool seeThrough = morvel::Desktop::supportsTransparentWindows();
    int style = morvel::ComponentPeer::windowHasNoNativeView;
    if (!nativeLess)
        style = seeThrough ? morvel::ComponentPeer::windowIsSemiTransparent : 0;
    addToDesktop(style);
    // The peer is asked for only after addToDesktop, which takes the chosen style; position and
    // shape are skipped when there is none.
    if (morvel::ComponentPeer* peer = getPeer()) {
        peer->setScreenPosition({float(x), float(y)});
        if (!nativeLess && !seeThrough) {
            // No compositor to blend the corners and the shadow: the window is the card alone.
            morvel::Path card;
            const Rectangle<float> r = splashCardArea();
            card.addRoundedRectangle(r.x, r.y, r.width, r.height, 22.0f, 22.0f);
            peer->setWindowShape(card);
        }
    }
    setAlwaysOnTop(true, false);
    setVisible(true);
    // Time zero for both the animation phase and the minimum display time, so it is taken after
    // the window has been made visible.
    shownAt_ = clock_();
    startTimer(kTickMs);
}

void SplashScreen::setStatus(const morvel::String& text) {
    status_ = text;
    repaint();
}

void SplashScreen::setSteps(const std::vector<morvel::String>& names) {
    // The indexes given to beginStep and endStep are positions in this new list. The shown
    // progress is not reset; it eases towards the new target.
    steps_.clear();
    for (const morvel::String& name : names)
        steps_.push_back({name, {}, StepState::pending});
    repaint();
}

void SplashScreen::beginStep(int index) {
    if (index < 0 || index >= int(steps_.size()))
        return;
    // Earlier steps are left as they are: a running step keeps pulsing until endStep is called for
    // it.
    steps_[std::size_t(index)].state = StepState::running;
    status_ = tr(steps_[std::size_t(index)].name) + "\xe2\x80\xa6";
    repaint();
}

void SplashScreen::endStep(int index, bool ok, const morvel::String& detail) {
    if (index < 0 || index >= int(steps_.size()))
        return;
    Step& step = steps_[std::size_t(index)];
    // A failed step counts as a warning, not a stop. The step need not have been begun, and the
    // status line keeps its text.
    step.state = ok ? StepState::ok : StepState::warning;
    step.detail = detail;
    repaint();
}

float SplashScreen::progress() const {
    if (fadeAt_ >= 0.0)
        return 1.0f;
    if (steps_.empty())
        return 0.0f;
    float sum = 0.0f;
    // A running step counts 0.35 and a warning counts as done: ok, warning, running and pending
    // give (1 + 1 + 0.35 + 0) / 4 = 0.5875.
    for (const Step& step : steps_)
        sum += step.state == StepState::pending ? 0.0f : step.state == StepState::running ? 0.35f : 1.0f;
    return sum / float(steps_.size());
}

void SplashScreen::finish(std::function<void()> onFinishedCallback) {
    onFinished_ = std::move(onFinishedCallback);
    const auto warnings =
        std::count_if(steps_.begin(), steps_.end(), [](const Step& step) { return step.state == StepState::warning; });
    status_ = warnings != 0 ? trf("Ready \xc2\xb7 {} warnings (details in Help > About and the log)", warnings)
                            : morvel::String(tr("Ready"));
    // Shown at 10.0 s and finished at 10.5 s, the fade starts at 11.2 s; finished at 13.0 s, it
    // starts at once. A value of zero or more also switches progress to 1.
    fadeAt_ = std::max(clock_(), shownAt_ + kMinimumShownSeconds);
    if (!isTimerRunning())
        startTimer(kTickMs);
}

void SplashScreen::timerCallback() {
    const double now = clock_();
    // Position within the 1.6 s loop, from 0 up to 1: 2.0 s after show it is 0.4 / 1.6 = 0.25.
    phase_ = float(std::fmod(now - shownAt_, kPhaseSeconds) / kPhaseSeconds);
    // Closes 22 % of the remaining gap per tick, so a jump from 0 to 1 shows 0.22, then about
    // 0.39, and about 0.92 after ten ticks. The pace follows ticks, not elapsed time.
    shownProgress_ += (progress() - shownProgress_) * 0.22f;
    if (fadeAt_ >= 0.0 && now >= fadeAt_) {
        // Falls linearly over 0.35 s: 0.175 s into the fade the alpha is 0.5.
        alpha_ = std::clamp(float(1.0 - (now - fadeAt_) / kFadeSeconds), 0.0f, 1.0f);
        if (alpha_ <= 0.0f && !finished_) {
            finished_ = true;
            stopTimer();
            setVisible(false);
            // Posted rather than called, since the function may delete this object while
            // timerCallback is still running.
            if (onFinished_)
                morvel::MessageLoop::getInstance().callAsync(onFinished_);
            return;
        }
    }
    repaint();
}

void SplashScreen::paint(morvel::Graphics& g) {
    if (alpha_ <= 0.0f)
        return;
    const bool layered = alpha_ < 1.0f;
    // One layer fades the finished picture as a whole; fading each shape alone would let the card
    // show through the icon and text.
    if (layered)
        g.beginTransparencyLayer(alpha_);
    const float w = float(getWidth()), h = float(getHeight());
    paintBrandCard(g, {12.0f, 12.0f, w - 24.0f, h - 24.0f}, 22.0f);
    paintAppIcon(g, icon_, {kMargin, kMargin, 156.0f, 156.0f});
    text(g, "Ardel", {228.0f, 58.0f, w - 260.0f, 66.0f}, Colour(0xfff2f4fa), theme::font(54.0f, true));
    text(g, tr("Video editor"), {230.0f, 126.0f, 320.0f, 24.0f}, Colour(0xffa9b1c8), theme::font(17.0f));
    text(g, trf("Version {}", log::version()) + kSeparator + buildCredit(), {230.0f, 154.0f, 360.0f, 20.0f},
         Colour(0xff6f7892), theme::font(13.0f));

    const float listWidth = w - 92.0f, bottom = h - 12.0f, barY = bottom - 58.0f;
    if (!steps_.empty())
        paintSteps(g, listWidth, bottom);
    paintProgress(g, listWidth, barY);
    if (!steps_.empty()) {
        // Shows the eased value, so the number moves in step with the bar and not in jumps.
        const float f = std::clamp(shownProgress_, 0.0f, 1.0f);
        text(g, morvel::String(std::to_string(std::lround(f * 100.0f)) + "%"),
             {kMargin + listWidth - 60.0f, barY + 15.0f, 60.0f, 18.0f}, Colour(0xff8b93ab), theme::font(12.0f, true),
             false, Justification::centredRight);
    }
    text(g, tr(status_), {kMargin, barY + 15.0f, listWidth - 70.0f, 18.0f}, Colour(0xff8b93ab), theme::font(12.0f),
         true);
    if (layered)
        g.endTransparencyLayer();
}

void SplashScreen::paintSteps(morvel::Graphics& g, float listWidth, float bottom) const {
    // Rounds up to fill three columns: 7 steps need (7 + 2) / 3 = 3 rows.
    const int rows = (int(steps_.size()) + 2) / 3;
    // The block grows upwards from a fixed lower edge, 72 px above the card's bottom and so 14 px
    // above the bar.
    const float column = listWidth / 3.0f, top = bottom - 72.0f - kRowHeight * float(rows);
    const morvel::Font nameFont = theme::font(12.0f), detailFont = theme::font(11.0f);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const Step& step = steps_[i];
        // Fills column by column: with 3 rows, step 4 lands in column 1, row 1.
        const float x = kMargin + float(int(i) / rows) * column, y = top + float(int(i) % rows) * kRowHeight;
        g.setColour(dotColour(step.state, phase_));
        g.fillEllipse({x, y + 6.0f, 7.0f, 7.0f});
        const morvel::String name = tr(step.name);
        // The detail starts where the measured name ends, plus a 6 px gap, and takes what is left
        // of the column.
        const float nameWidth = nameFont.getStringWidth(name.toStringView()) + 6.0f;
        const bool pending = step.state == StepState::pending;
        text(g, name, {x + 13.0f, y, nameWidth, kRowHeight}, Colour(pending ? 0xff5d6680 : 0xffc9cfdd), nameFont);
        if (step.detail.isNotEmpty())
            text(g, step.detail, {x + 13.0f + nameWidth, y, column - 20.0f - nameWidth, kRowHeight},
                 Colour(step.state == StepState::warning ? 0xffe8b43a : 0xff6f7892), detailFont, true);
    }
}

void SplashScreen::paintProgress(morvel::Graphics& g, float listWidth, float barY) const {
    g.setColour(Colour(0xff20253a));
    g.fillPath(roundedBar(kMargin, barY, listWidth));
    if (steps_.empty() && fadeAt_ < 0.0) {
        // With no steps to measure, a segment sweeps the track. It starts wholly left of it (46 -
        // 191.8) and ends wholly right (46 + 548), so the clip hides the jump when the phase
        // wraps.
        const float segment = 0.35f * listWidth, x = (listWidth + segment) * phase_ + kMargin - segment;
        g.saveState();
        g.reduceClipRegion(roundedBar(kMargin, barY, listWidth));
        g.setGradientFill(ColourGradient(kBarStart, {x, barY}, kBarEnd, {x + segment, barY}, false));
        g.fillPath(roundedBar(x, barY, segment));
        g.restoreState();
        return;
    }
    const float f = std::clamp(shownProgress_, 0.0f, 1.0f);
    if (!(f > 0.0f))
        return;
    // At least as wide as the bar is high, so the round ends keep their shape: 0.5 % of 548 px
    // would be only 2.74 px.
    const float filled = std::max(listWidth * f, 5.0f);
    // The gradient spans the whole track, not the filled part, so growth uncovers colours instead
    // of stretching them.
    g.setGradientFill(ColourGradient(kBarStart, {kMargin, barY}, kBarEnd, {kMargin + listWidth, barY}, false));
    g.fillPath(roundedBar(kMargin, barY, filled));
    if (f < 1.0f) {
        // The 60 px highlight starts just left of the bar (46 - 60 = -14) and ends just right of
        // its filled part, so it enters and leaves unseen. The 14 depends on kMargin.
        const float s = (filled + 60.0f) * phase_ - 14.0f;
        ColourGradient shimmer(Colour(0x00ffffff), {s, barY}, Colour(0x00ffffff), {s + 60.0f, barY}, false);
        shimmer.addColour(0.5f, Colour(0x70ffffff));
        morvel::Path clip;
        clip.addRectangle(kMargin, barY, filled, 5.0f);
        g.saveState();
        g.reduceClipRegion(clip);
        g.setGradientFill(shimmer);
        g.fillRect(Rectangle<float>{s, barY, 60.0f, 5.0f});
        g.restoreState();
    }
}

}  // namespace ardel
