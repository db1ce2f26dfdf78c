#pragma once
// The track mixer: one strip per audio track of the active sequence and a master strip, each
// with its name, fader, readout and stereo meter; track strips add a pan knob and mute and
// solo buttons. Every change goes through the Editor as a named step (drags as gestures); the
// panel repaints on sequenceChanged and when a cached meter moves by more than 0.001. The meters'
// timer runs while the engine plays and until every meter is back at 0; playback, a moved
// playhead or source playback start it again.
#include <array>
#include <utility>

#include "app/editor/Editor.h"
#include "app/panels/MeterPeaks.h"
#include "framework/gui/Component.h"
#include "framework/system/Timer.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace ardel {

namespace mixer {
inline constexpr int kTickMilliseconds = 33;
inline constexpr float kStripX = 6.0f, kStripPitch = 90.0f, kStripWidth = 86.0f;
inline constexpr float kMinDb = -60.0f, kMaxDb = 6.0f;
// Shift drags the fader at a fifth of the speed.
inline constexpr double kFineDrag = 0.2;
// A meter entry changes when a channel moves by more than this.
inline constexpr float kMeterStep = 0.001f;
}  // namespace mixer

class MixerPanel : public morvel::Component, public Editor::Listener, public morvel::Timer {
public:
    // Reads the Editor's engine unless `peaks` (not owned) stands in for it.
    explicit MixerPanel(Editor& editor, const MeterPeaks* peaks = nullptr);
    ~MixerPanel() override;
    MixerPanel(const MixerPanel&) = delete;
    MixerPanel& operator=(const MixerPanel&) = delete;

    // The fader law: 0 dB at 0.75, linear to +6 dB at 1, -60 x (1 - p / 0.75)^2 below.
    static double dbForPos(double position);
    // Its inverse over [-60, 6] dB.
    static double posForDb(double db);
    // "-inf" at -59.9 dB and below, else "{:+.1f} dB".
    static morvel::String volumeText(double db);
    // "C" within half a unit of the centre, else "L38" or "R12".
    static morvel::String panText(double pan);
    // Where a track strip shows its pan text: right of the pan knob, inside the strip.
    static morvel::Rectangle<float> panTextArea(int strip);

    // The track's volume (dB), or the master volume for an index at or past the last track.
    double volumeOf(int index) const;
    // The track's pan, 0 past the last track.
    double panOf(int index) const;
    // Applies the value through the running gesture: a pan clamped to [-100, 100]; a track
    // volume moves each of its group's audio tracks by the same amount, each clamped to
    // [-60, 6]; the master volume clamped; a pan on the master does nothing.
    void setValue(int index, bool isPan, double value);

    // The strip's menu: its track's chain window, the buses' windows, a new reverb or delay
    // bus with its window.
    morvel::PopupMenu stripMenu(int strip);

    // The cached meter of a strip (left, right); entries past 32 read as the last one.
    std::pair<float, float> meterOf(int strip) const;

    void sequenceChanged() override { repaint(); }
    void playStateChanged() override { follow(); }
    void playheadMoved() override { follow(); }
    void sourceChanged() override { follow(); }
    // Takes the engine's peaks into the cache; stops once the engine's peaks and the cache
    // are all 0 and nothing plays.
    void timerCallback() override;
    void paint(morvel::Graphics& g) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;

private:
    enum class Drag { none, volume, pan };

    int trackCount() const { return int(editor_.sequence.audio.size()); }
    // Starts the meters' timer unless it runs.
    void follow();
    float travel() const { return float(getHeight()) - 132.0f; }
    // The strip under x (the master is trackCount()), or -1.
    int stripAt(float x) const;
    bool onFader(int strip, morvel::Point<float> p) const;
    bool onPan(int strip, morvel::Point<float> p) const;
    void paintStrip(morvel::Graphics& g, int strip) const;

    Editor& editor_;
    EnginePeaks enginePeaks_;
    const MeterPeaks& peaks_;
    Drag drag_ = Drag::none;
    int dragStrip_ = -1;
    double dragStartValue_ = 0.0;  // dB for volume, -100..100 for pan
    float dragStartY_ = 0.0f;
    // Tracks 0 to 31, then the master's entry after the last track.
    std::array<std::pair<float, float>, playback::kMeteredTracks + 1> meters_{};
};

}  // namespace ardel
