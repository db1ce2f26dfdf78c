#pragma once
// The stereo master meters beside the timeline: a dB scale from -60 to +6, a level bar with an
// instant rise and a fall of 20 % per 33 ms tick, and a peak-hold line per channel that stays
// 44 ticks and then falls by 5 % a tick. The timer runs while the engine plays and until the
// meters have fallen to rest after it (the engine's held peaks decay on their own); playback,
// a moved playhead or source playback start it again.
#include <array>

#include "app/editor/Editor.h"
#include "app/panels/MeterPeaks.h"
#include "framework/core/String.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/raster/FillType.h"
#include "framework/gui/Component.h"
#include "framework/system/Timer.h"

namespace ardel {

namespace meters {
inline constexpr int kTickMilliseconds = 33;
inline constexpr float kLevelRelease = 0.8f;
inline constexpr int kHoldTicks = 45;
inline constexpr float kHoldRelease = 0.95f;
// The top of the scale, +6 dB: a level of 2.0 reaches it.
inline constexpr float kTopDb = 6.0f, kBottomDb = -60.0f;
}  // namespace meters

class AudioMeters : public morvel::Component, public morvel::Timer, public Editor::Listener {
public:
    // Reads the Editor's engine unless `peaks` (not owned) stands in for it.
    explicit AudioMeters(Editor& editor, const MeterPeaks* peaks = nullptr);
    ~AudioMeters() override;
    AudioMeters(const AudioMeters&) = delete;
    AudioMeters& operator=(const AudioMeters&) = delete;

    // One tick of the ballistics; repaints when a level or a hold moved. A level or hold below
    // the foot of the scale is 0, and once everything is 0 and nothing plays the timer stops.
    void timerCallback() override;
    void playStateChanged() override { follow(); }
    void playheadMoved() override { follow(); }
    void sourceChanged() override { follow(); }
    // Every level, hold and peak read is 0.
    bool atRest() const;
    void paint(morvel::Graphics& g) override;
    void resized() override;

    // Linear amplitudes (left, right), and the ticks left before each hold starts to fall.
    std::array<float, 2> level{}, hold{};
    std::array<int, 2> holdTicks{};

private:
    // Starts the timer unless it runs.
    void follow();

    Editor& editor_;
    EnginePeaks enginePeaks_;
    const MeterPeaks& peaks_;
    // Made once, so that painting allocates nothing.
    morvel::Font labelFont_;
    std::array<morvel::String, 10> labels_;
    morvel::String channels_{"L R"};
    morvel::FillType barFill_;
};

}  // namespace ardel
