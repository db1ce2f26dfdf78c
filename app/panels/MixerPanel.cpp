/*
 * Draws one strip per audio track and a last one for the master, whose index is trackCount(), and
 * turns mouse input on them into Editor edits. A drag is one gesture: mouseDown begins it and
 * records the start, mouseDrag computes each value from that start and sends it through setValue,
 * and mouseUp ends it. Meters take another path: a timer polls the peaks into meters_, repaints on
 * a visible change and stops itself at rest, until follow() starts it again. Faders and meters
 * share one scale, dbForPos and its inverse posForDb.
 */
#include "app/panels/MixerPanel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/dialogs/AudioChainWindow.h"
#include "app/ui/Theme.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Rectangle;

constexpr double kPi = 3.14159265358979323846;
// Top of the fader's travel, used both to draw it and to turn a click into a position; both need
// the same value for the knob to land under the pointer.
constexpr float kFaderTop = 94.0f;

float stripX(int strip) {
    return mixer::kStripX + mixer::kStripPitch * float(strip);
}

bool isPopupClick(const morvel::ModifierKeys& m) {
    // The right button, or the left one with Control (Super here).
    return (m.flags & morvel::ModifierKeys::rightButtonModifier) != 0 ||
           ((m.flags & morvel::ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown());
}

// Null for an index outside the audio tracks, including the master's; callers rely on that to tell
// the master from a track.
Track* audioTrack(Sequence& s, int index) {
    return index >= 0 && index < int(s.audio.size()) ? &s.audio[std::size_t(index)] : nullptr;
}

// A tall opaque rounded rectangle as two rounded ends and a plain middle: the same pixels, with
// most of the area filled as a rectangle rather than rasterised as a path.
void fillTallRoundedRect(morvel::Graphics& g, Rectangle<float> r, float corner) {
    // Two ends of 2 * corner each need this height; with corner 4, anything up to 16 is drawn in
    // one piece.
    if (r.height <= 4.0f * corner) {
        g.fillRoundedRectangle(r, corner);
        return;
    }
    g.fillRoundedRectangle({r.x, r.y, r.width, 2.0f * corner}, corner);
    g.fillRoundedRectangle({r.x, r.y + r.height - 2.0f * corner, r.width, 2.0f * corner}, corner);
    // Overlaps the inner half of both ends to cover their inward rounded corners. Overlap leaves
    // no trace only because the colour is opaque.
    g.fillRect(Rectangle<float>{r.x, r.y + corner, r.width, r.height - 2.0f * corner});
}

}  // namespace

// Without a source, peaks_ refers to the panel's own enginePeaks_. A source passed in is not
// copied, so it must outlive the panel.
MixerPanel::MixerPanel(Editor& editor, const MeterPeaks* peaks)
    : editor_(editor), enginePeaks_(editor.engine), peaks_(peaks != nullptr ? *peaks : enginePeaks_) {
    setOpaque(true);
    editor_.listeners.push_back(this);
    follow();  // the first tick finds out whether anything moves
}

// The timer stops first so that no tick can reach a panel being taken apart.
MixerPanel::~MixerPanel() {
    stopTimer();
    std::erase(editor_.listeners, this);
}

// The top quarter of the travel is linear from 0 to +6 dB; below it a square law falls to -60 dB,
// which gives fine control near 0. Position 0.875 gives +3 dB, 0.375 gives -60 * 0.5 * 0.5 = -15
// dB.
double MixerPanel::dbForPos(double position) {
    const double p = std::clamp(position, 0.0, 1.0);
    if (p >= 0.75)
        return (p - 0.75) * 4.0 * 6.0;
    const double below = 1.0 - p / 0.75;
    return -60.0 * below * below;
}

// Inverse of dbForPos: -15 dB gives (1 - sqrt(0.25)) * 0.75 = 0.375. A change to one curve needs
// the same change in the other, or the knob jumps when a drag starts.
double MixerPanel::posForDb(double db) {
    const double d = std::clamp(db, double(mixer::kMinDb), double(mixer::kMaxDb));
    if (d >= 0.0)
        return 0.75 + d / 6.0 * 0.25;
    return (1.0 - std::sqrt(d / -60.0)) * 0.75;
}

// The bottom of the scale reads as silence instead of a number; other values carry a sign, as in
// "+3.0 dB".
morvel::String MixerPanel::volumeText(double db) {
    if (db <= -59.9)
        return "-inf";
    return morvel::String(fmt::format("{:+.1f} dB", db));
}

Rectangle<float> MixerPanel::panTextArea(int strip) {
    // From the knob's right edge (x 57) to 2 pixels inside the strip's.
    const float x0 = stripX(strip);
    return {x0 + 58.0f, 38.0f, mixer::kStripWidth - 60.0f, 12.0f};
}

morvel::String MixerPanel::panText(double pan) {
    // Close to the centre the side would mean nothing: -0.3 reads "C", while -30.4 reads "L30".
    if (std::abs(pan) < 0.5)
        return "C";
    return morvel::String(fmt::format("{}{:.0f}", pan < 0.0 ? "L" : "R", std::abs(pan)));
}

// An index outside the tracks yields the master volume, so the master strip needs no case of its
// own.
double MixerPanel::volumeOf(int index) const {
    const auto& audio = editor_.sequence.audio;
    return index >= 0 && index < int(audio.size()) ? audio[std::size_t(index)].volume : editor_.sequence.master;
}

double MixerPanel::panOf(int index) const {
    const auto& audio = editor_.sequence.audio;
    return index >= 0 && index < int(audio.size()) ? audio[std::size_t(index)].pan : 0.0;
}

void MixerPanel::setValue(int index, bool isPan, double value) {
    // std::clamp lets NaN through, so it must be stopped here. A negative index would find no
    // track below and so change the master.
    if (!std::isfinite(value) || index < 0)
        return;
    editor_.updateGesture([index, isPan, value](Sequence& s) {
        Track* track = audioTrack(s, index);
        // No track at this index means the master, which has a volume but no pan.
        if (track == nullptr) {
            if (!isPan)
                s.master = std::clamp(value, double(mixer::kMinDb), double(mixer::kMaxDb));
            return;
        }
        if (isPan) {
            track->pan = std::clamp(value, -100.0, 100.0);
            return;
        }
        // Grouped faders move by the same amount, each held in range.
        const double delta = std::clamp(value, double(mixer::kMinDb), double(mixer::kMaxDb)) - track->volume;
        // The track itself is written only as one of the groupMates, with no separate assignment.
        // delta is fixed before the loop, so changing that track on the way does not alter the
        // step for the rest: from -6 to -3 dB, a mate at -10 goes to -7. Video mates are skipped
        // because their index counts another list.
        for (const TrackRef mate : s.groupMates({TrackType::audio, index}))
            if (Track* t = mate.isVideo() ? nullptr : audioTrack(s, mate.index); t != nullptr)
                t->volume = std::clamp(t->volume + delta, double(mixer::kMinDb), double(mixer::kMaxDb));
    });
}

// The clamp keeps the index within the slots that timerCallback fills, 0 to kMeteredTracks.
std::pair<float, float> MixerPanel::meterOf(int strip) const {
    return meters_[std::size_t(std::clamp(strip, 0, playback::kMeteredTracks))];
}

void MixerPanel::follow() {
    // A running timer is left alone, so repeated calls do not restart its interval.
    if (!isTimerRunning())
        startTimer(mixer::kTickMilliseconds);
}

void MixerPanel::timerCallback() {
    const int n = trackCount();
    bool changed = false;
    bool silent = true;
    // Runs one past the last track to reach the master at i == n, but never past slot
    // kMeteredTracks.
    for (int i = 0; i <= std::min(n, playback::kMeteredTracks); ++i) {
        std::pair<float, float> now{0.0f, 0.0f};
        if (i < n && i < playback::kMeteredTracks)
            now = {peaks_.trackPeak(i, 0), peaks_.trackPeak(i, 1)};
        else if (i == n)
            now = {peaks_.masterPeak(0), peaks_.masterPeak(1)};
        // Holds the last accepted reading, not the previous tick's, so a slow drift adds up until
        // it exceeds kMeterStep and is drawn.
        auto& cached = meters_[std::size_t(i)];
        const bool zero = now.first == 0.0f && now.second == 0.0f;
        // Silence always lands, so that a meter at rest is exactly 0.
        if (std::abs(now.first - cached.first) > mixer::kMeterStep ||
            std::abs(now.second - cached.second) > mixer::kMeterStep || (zero && now != cached)) {
            cached = now;
            changed = true;
        }
        // Judged on the fresh readings, so a small level that was not worth a repaint still keeps
        // the timer alive.
        silent = silent && zero;
    }
    if (changed)
        repaint();
    // During playback a silent passage must not stop the timer, as sound may follow.
    if (silent && !editor_.engine.isPlaying())
        stopTimer();
}

// Covers the master strip too; the gaps between strips and the space beyond them give -1.
int MixerPanel::stripAt(float x) const {
    for (int i = 0; i <= trackCount(); ++i)
        if (x >= stripX(i) && x < stripX(i) + mixer::kStripWidth)
            return i;
    return -1;
}

bool MixerPanel::onFader(int strip, morvel::Point<float> p) const {
    const float x0 = stripX(strip);
    // The travel check also guards mouseDown and mouseDrag, which divide by travel(). The area
    // starts 8 pixels above the travel, so the whole knob can be grabbed at its top position.
    return travel() > 0.0f && p.x >= x0 + 4.0f && p.x < x0 + 40.0f && p.y >= 86.0f && p.y < float(getHeight()) - 30.0f;
}

bool MixerPanel::onPan(int strip, morvel::Point<float> p) const {
    const float x0 = stripX(strip);
    // The drawn knob, 28 pixels wide from (29, 30), with a margin of 4 on each side. The master
    // has none.
    return strip < trackCount() && p.x >= x0 + 25.0f && p.x < x0 + 61.0f && p.y >= 26.0f && p.y < 62.0f;
}

morvel::PopupMenu MixerPanel::stripMenu(int strip) {
    morvel::PopupMenu menu;
    // Captured by value in the items below, since they run after this function has returned and
    // its locals are gone.
    auto open = [this](bool isBus, int index) { showAudioChain(editor_, this, isBus, index); };
    if (strip >= 0 && strip < trackCount())
        menu.addItem(tr("Track Effects and Sends..."), [open, strip] { open(false, strip); });
    for (std::size_t b = 0; b < editor_.sequence.buses.size(); ++b)
        menu.addItem(trf("Bus: {}...", editor_.sequence.buses[b].name.toStdString()),
                     [open, b] { open(true, int(b)); });
    // addBus returns the index of the new bus, which opens at once.
    menu.addItem(tr("Add Reverb Bus"), [this, open] { open(true, editor_.addBus(EffectType::reverb)); });
    menu.addItem(tr("Add Delay Bus"), [this, open] { open(true, editor_.addBus(EffectType::delay)); });
    return menu;
}

void MixerPanel::mouseDown(const morvel::MouseEvent& e) {
    // Cleared before the early returns, so a press that hits nothing cannot continue an old drag.
    drag_ = Drag::none;
    const morvel::Point<float> p = e.position;
    if (p.y < 6.0f || p.y >= float(getHeight()) - 6.0f)
        return;
    const int strip = stripAt(p.x);
    if (strip < 0)
        return;
    if (isPopupClick(e.mods)) {
        stripMenu(strip).showMenuAsync(morvel::PopupMenu::Options{}.withMousePosition(), [](int) {});
        return;
    }
    const float x0 = stripX(strip);
    const bool isTrack = strip < trackCount();
    // These bounds repeat the M and S rectangles in paintStrip. The buttons are tested before the
    // click count, so quick repeated presses each toggle.
    const bool buttonRow = p.y >= 64.0f && p.y < 82.0f;
    if (isTrack && buttonRow && p.x >= x0 + 10.0f && p.x < x0 + 40.0f) {
        editor_.toggleTrackFlag({TrackType::audio, strip}, "Mute Track", &Track::muted, false);
    } else if (isTrack && buttonRow && p.x >= x0 + 46.0f && p.x < x0 + 76.0f) {
        editor_.toggleTrackFlag({TrackType::audio, strip}, "Solo Track", &Track::solo, true);
    } else if (e.numberOfClicks > 1) {
        // The second press of a double click only resets (mouseDoubleClick): no drag step.
    } else if (onPan(strip, p)) {
        // No value is set yet: a press without movement leaves the pan as it was.
        editor_.beginGesture("Track Pan");
        drag_ = Drag::pan;
        dragStartValue_ = panOf(strip);
    } else if (onFader(strip, p)) {
        editor_.beginGesture(isTrack ? "Track Volume" : "Master Volume");
        drag_ = Drag::volume;
        // With travel 200, y = 144 gives (200 + 94 - 144) / 200 = 0.75, which is 0 dB. The clamp
        // is needed because the clickable area reaches past both ends of the travel.
        const double pos = std::clamp((travel() + kFaderTop - p.y) / travel(), 0.0f, 1.0f);
        dragStartValue_ = dbForPos(pos);
        setValue(strip, false, dragStartValue_);  // the knob jumps to the click
    }
    if (drag_ != Drag::none) {
        dragStrip_ = strip;
        dragStartY_ = p.y;
    }
}

void MixerPanel::mouseDrag(const morvel::MouseEvent& e) {
    // Measured from the press, not from the last event, so rounding does not build up. Upward is
    // positive, and pan changes by 1 per pixel: from 10, 25 pixels up give 35.
    const double moved = double(dragStartY_ - e.position.y);
    if (drag_ == Drag::pan) {
        setValue(dragStrip_, true, dragStartValue_ + moved);
    } else if (drag_ == Drag::volume) {
        const double speed = e.mods.isShiftDown() ? mixer::kFineDrag : 1.0;
        // The drag adds up in fader positions, not dB, so the knob keeps pace with the pointer.
        // With travel 200, 50 pixels down from 0 dB go from 0.75 to 0.5, about -6.7 dB.
        const double start = posForDb(std::clamp(dragStartValue_, double(mixer::kMinDb), double(mixer::kMaxDb)));
        setValue(dragStrip_, false, dbForPos(std::clamp(start + moved / double(travel()) * speed, 0.0, 1.0)));
    } else {
        return;
    }
    repaint();
}

void MixerPanel::mouseUp(const morvel::MouseEvent&) {
    // Only a press that began a gesture may end one, and only if the Editor still has it open.
    if (drag_ != Drag::none && editor_.gestureActive)
        editor_.endGesture();
    drag_ = Drag::none;
    dragStrip_ = -1;
}

void MixerPanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    const int strip = stripAt(e.position.x);
    if (strip < 0 || e.position.y < 6.0f || e.position.y >= float(getHeight()) - 6.0f)
        return;
    if (onPan(strip, e.position)) {
        // Runs as an edit of its own, outside the drag gesture, since the second press started
        // none.
        editor_.edit("Reset Pan", [strip](Sequence& s) {
            if (Track* t = audioTrack(s, strip))
                t->pan = 0.0;
        });
    } else if (onFader(strip, e.position)) {
        editor_.edit("Reset Volume", [strip](Sequence& s) {
            if (Track* t = audioTrack(s, strip))
                t->volume = 0.0;
            else
                s.master = 0.0;
        });
    }
}

void MixerPanel::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1e));
    for (int i = 0; i <= trackCount(); ++i)
        paintStrip(g, i);
}

void MixerPanel::paintStrip(morvel::Graphics& g, int strip) const {
    const float x0 = stripX(strip), h = float(getHeight());
    const bool isTrack = strip < trackCount();
    const Track* track = isTrack ? &editor_.sequence.audio[std::size_t(strip)] : nullptr;

    g.setColour(Colour(isTrack ? 0xff222222 : 0xff26232c));
    fillTallRoundedRect(g, {x0, 6.0f, mixer::kStripWidth, h - 12.0f}, 4.0f);
    g.setColour(Colour(0xffc8c8c8));
    g.setFont(theme::font(11.0f, true));
    g.drawText(isTrack ? track->name : tr(morvel::String("Master")),
               Rectangle<float>{x0, 9.0f, mixer::kStripWidth, 16.0f}, morvel::Justification::centred, true);

    if (isTrack) {
        g.setColour(Colour(0xff3a3a3a));
        g.fillEllipse({x0 + 29.0f, 30.0f, 28.0f, 28.0f});
        // Clockwise from straight up: +-100 sits at +-135 degrees.
        const double angle = track->pan / 100.0 * 0.75 * kPi;
        // Screen y grows downwards, so the cosine is subtracted: pan 0 points to y = 32, straight
        // up from the centre at 44.
        const float cx = x0 + 43.0f, cy = 44.0f;
        g.setColour(theme::accent);
        g.drawLine(cx, cy, cx + 12.0f * float(std::sin(angle)), cy - 12.0f * float(std::cos(angle)), 2.0f);
        g.setColour(theme::textDim);
        g.setFont(theme::font(9.5f));
        g.drawText(panText(track->pan), panTextArea(strip), morvel::Justification::centredLeft, false);
        g.setFont(theme::font(10.5f, true));
        const std::pair<bool, Colour> buttons[] = {{track->muted, Colour(0xffd4a72c)},
                                                   {track->solo, Colour(0xff3fae5c)}};
        for (int b = 0; b < 2; ++b) {
            const Rectangle<float> r{x0 + (b == 0 ? 10.0f : 46.0f), 64.0f, 30.0f, 18.0f};
            g.setColour(buttons[b].first ? buttons[b].second : Colour(0xff383838));
            g.fillRoundedRectangle(r, 3.0f);
            g.setColour(Colour(buttons[b].first ? 0xff111111 : 0xffc8c8c8));
            g.drawText(b == 0 ? "M" : "S", r, morvel::Justification::centred, false);
        }
    }

    const float travelPx = travel();
    // On a panel too short for any travel the fader and meters are left out; the volume text below
    // is still drawn.
    if (travelPx > 0.0f) {
        const float bottom = kFaderTop + travelPx;
        g.setColour(Colour(0xff111111));
        fillTallRoundedRect(g, {x0 + 18.0f, kFaderTop, 8.0f, travelPx}, 3.0f);
        g.setColour(Colour(0xff555555));
        // Marks 0 dB, which the fader law puts at 0.75 of the travel.
        g.fillRect(Rectangle<float>{x0 + 14.0f, bottom - 0.75f * travelPx, 16.0f, 1.0f});
        const double value = std::clamp(volumeOf(strip), double(mixer::kMinDb), double(mixer::kMaxDb));
        const float k = bottom - float(posForDb(value)) * travelPx;
        g.setColour(Colour(0xffd8d8d8));
        g.fillRoundedRectangle({x0 + 9.0f, k - 6.0f, 26.0f, 12.0f}, 2.0f);
        g.setColour(Colour(0xff222222));
        g.fillRect(Rectangle<float>{x0 + 11.0f, k - 0.5f, 22.0f, 1.0f});

        const std::pair<float, float> meter = meterOf(strip);
        for (int c = 0; c < 2; ++c) {
            const float mx = x0 + (c == 0 ? 56.0f : 65.0f);
            g.setColour(Colour(0xff111111));
            g.fillRect(Rectangle<float>{mx, kFaderTop, 7.0f, travelPx});
            const float level = c == 0 ? meter.first : meter.second;
            // log10(0) is minus infinity, so tiny levels get -100 dB, which the next check skips.
            const double db = level > 1e-5f ? 20.0 * std::log10(double(level)) : -100.0;
            if (db <= -60.0)
                continue;
            // The meters follow the fader law.
            const float bar = travelPx * float(posForDb(db));
            g.setColour(Colour(db > -0.1 ? 0xffe04040 : db > -6.0 ? 0xffe0c040 : 0xff3fbf5f));
            g.fillRect(Rectangle<float>{mx, bottom - bar, 7.0f, bar});
        }
    }

    g.setColour(Colour(0xff3aa0ff));
    g.setFont(theme::monoFont(10.5f));
    g.drawText(volumeText(volumeOf(strip)), Rectangle<float>{x0, h - 28.0f, mixer::kStripWidth, 16.0f},
               morvel::Justification::centred, false);
}

}  // namespace ardel
