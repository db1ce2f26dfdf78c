/*
 * Draws two level bars with peak-hold lines and animates them from a timer. Each tick reads the
 * current peaks, works out a new level and hold per channel and repaints on a change; paint()
 * draws from those two arrays. Editor notifications go to follow(), which starts the timer, and
 * the tick stops it once nothing plays and atRest() holds. resized() and paint() both build their
 * Geometry from the current size, so the gradient and the bars share one scale.
 */
#include "app/panels/AudioMeters.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/ui/Theme.h"
#include "framework/graphics/colour/ColourGradient.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Rectangle;

struct Geometry {
    float x0, top, h, bottom, m, barWidth;

    // Leaves 8 pixels above the scale and 22 below it: a height of 230 gives h = 200, top 8,
    // bottom 208. A width of 56 gives m = 28, so the bars are 13 wide and start at 4 and 19. Sizes
    // too small for the scale give an h or barWidth of 0, not a negative one.
    Geometry(int width, int height) {
        const float w = float(width), hh = float(height);
        x0 = std::min(w, 8.0f) / 2.0f;
        top = std::min(hh, 16.0f) / 2.0f;
        h = std::max(hh, 30.0f) - 30.0f;
        bottom = top + h;
        m = std::min(std::max(w, 8.0f), 56.0f) - 28.0f;
        barWidth = std::max(m / 2.0f - 1.0f, 0.0f);
    }
    float barX(int channel) const { return channel == 0 ? x0 : x0 + m / 2.0f + 1.0f; }
    // -60 dB at the bottom, +6 dB at the top.
    float yOfDb(float db) const {
        const float t = std::clamp((db - meters::kBottomDb) / (meters::kTopDb - meters::kBottomDb), 0.0f, 1.0f);
        return bottom - h * t;
    }
    // Zero has no finite logarithm, so tiny values go straight to the bottom. With h = 200, a
    // value of 1.0 is 0 dB, t = 60/66, about 182 pixels up.
    float yOf(float value) const { return value > 0.000001f ? yOfDb(20.0f * std::log10(value)) : bottom; }
};

}  // namespace

namespace {

// Below the foot of the scale a level draws as silence: it is silence.
float floored(float value) {
    // Decay by a factor would take very long to reach the exact 0 that atRest() compares with.
    return value < playback::kMeterFloor ? 0.0f : value;
}

}  // namespace

AudioMeters::AudioMeters(Editor& editor, const MeterPeaks* peaks)
    : editor_(editor),
      enginePeaks_(editor.engine),
      peaks_(peaks != nullptr ? *peaks : enginePeaks_),
      labelFont_(theme::font(9.0f)) {
    setOpaque(true);
    for (std::size_t i = 0; i < labels_.size(); ++i)
        labels_[i] = morvel::String(std::to_string(-6 * int(i)));
    editor_.listeners.push_back(this);
    // Playback may already be running, its start notification missed.
    if (editor_.engine.isPlaying() || !atRest())
        follow();
}

AudioMeters::~AudioMeters() {
    stopTimer();
    std::erase(editor_.listeners, this);
}

void AudioMeters::follow() {
    if (!isTimerRunning())
        startTimer(meters::kTickMilliseconds);
}

bool AudioMeters::atRest() const {
    for (int c = 0; c < 2; ++c)
        if (level[c] != 0.0f || hold[c] != 0.0f || peaks_.masterPeak(c) != 0.0f)
            return false;
    return true;
}

void AudioMeters::timerCallback() {
    bool moved = false;
    for (int c = 0; c < 2; ++c) {
        const float p = peaks_.masterPeak(c);
        // A louder peak shows at once; after it a level of 1.0 falls to 0.8, then 0.64.
        const float newLevel = floored(std::max(level[c] * meters::kLevelRelease, p));
        float newHold = hold[c];
        // Equality counts too, so a hold resting at 0 keeps its counter full. The 45th quieter
        // tick in a row brings the counter to 0 and is the first to lower the line.
        if (p >= hold[c]) {
            newHold = p;
            holdTicks[c] = meters::kHoldTicks;
        } else if (--holdTicks[c] <= 0) {
            newHold = floored(newHold * meters::kHoldRelease);
        }
        moved = moved || newLevel != level[c] || newHold != hold[c];
        level[c] = newLevel;
        hold[c] = newHold;
    }
    // Repainting comes before the stop, so the final drop to 0 is still drawn.
    if (moved)
        repaint();
    if (!editor_.engine.isPlaying() && atRest())
        stopTimer();
}

void AudioMeters::resized() {
    // The gradient spans the whole meter height, so a bar's top colour shows its level.
    const Geometry geo(getWidth(), getHeight());
    morvel::ColourGradient gradient(Colour(0xff28b14c), {0.0f, geo.bottom}, Colour(0xffe03a2f), {0.0f, geo.top}, false);
    // Three quarters up the scale is -60 + 0.75 * 66 = -10.5 dB.
    gradient.addColour(0.75f, Colour(0xffe0d22f));
    barFill_.kind = morvel::FillType::gradient;
    barFill_.gradientFill = std::make_shared<const morvel::ColourGradient>(std::move(gradient));
}

void AudioMeters::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1e));
    const Geometry geo(getWidth(), getHeight());

    g.setFont(labelFont_);
    g.setColour(theme::textDim);
    for (std::size_t i = 0; i < labels_.size(); ++i)
        g.drawText(labels_[i], {geo.x0 + geo.m + 2.0f, geo.yOfDb(-6.0f * float(i)) - 6.0f, 24.0f, 12.0f},
                   morvel::Justification::centredLeft, false);

    for (int c = 0; c < 2; ++c) {
        const float x = geo.barX(c);
        g.setColour(Colour(0xff121212));
        g.fillRect(Rectangle<float>{x, geo.top, geo.barWidth, geo.h});
        const float levelY = geo.yOf(level[c]);
        if (levelY < geo.bottom) {
            g.setFillType(barFill_);
            g.fillRect(Rectangle<float>{x, levelY, geo.barWidth, geo.bottom - levelY});
        }
        if (geo.h > 0.0f) {
            g.setColour(Colour(hold[c] >= 1.0f ? 0xffff3030 : 0xffd8d8d8));
            // The minimum keeps the line's full 1.5 pixels inside the scale, so a silent channel
            // shows it resting at the foot.
            g.fillRect(Rectangle<float>{x, std::min(geo.yOf(hold[c]), geo.bottom - 1.5f), geo.barWidth, 1.5f});
        }
    }
    g.setColour(theme::textDim);
    g.drawText(channels_, {geo.x0, geo.bottom + 2.0f, geo.m, 12.0f}, morvel::Justification::centred, false);
}

}  // namespace ardel
