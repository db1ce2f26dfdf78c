/*
 * Paints the grading panel's rows and turns mouse input on them into edits. Grade values stay in
 * the panel: rows read them when painting or starting a gesture, and send changes back through
 * setParam, setCurves, setLut and applyAuto. A drag opens with Begin, sends Update as the pointer
 * moves and finishes with End, while resets use Once. The start value and the grabbed item are
 * kept in the row between press and release. Hit tests repeat the numbers used for painting, so a
 * layout change has to be made in both places.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/inspectors/internal/VovaravRows.h"
#include "app/render/colour/CubeLut.h"
#include "app/ui/Theme.h"
#include "framework/graphics/paths/Path.h"
#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/Application.h"

namespace ardel {

using morvel::Colour;
using morvel::Justification;
using morvel::Point;
using morvel::Rectangle;

namespace {

constexpr std::uint32_t kFill = 0xff4a90e2;
// Tolerance for calling a value different from its default, so that floating-point residue does
// not light up the label or draw a fill.
constexpr double kChanged = 1e-9;

// Halves away from zero, as std::round does.
double roundTo(double v, int decimals) {
    // The step of the last decimal kept. With decimals 2 it is 0.01, so 0.237 becomes 23.7, rounds
    // to 24 and returns as 0.24.
    const double s = std::pow(10.0, -decimals);
    return s * std::round(v / s);
}

// x and cy are the centre. The dark disc is one pixel larger all round than the light one, which
// leaves an outline that keeps the thumb visible on bright tracks.
void paintThumb(morvel::Graphics& g, float x, float cy, bool dragging) {
    g.setColour(Colour(0xff101012));
    g.fillEllipse({x - 6, cy - 6, 12, 12});
    g.setColour(Colour(dragging ? 0xffffffff : 0xffe8e8ec));
    g.fillEllipse({x - 5, cy - 5, 10, 10});
}

// Callers pass the untranslated label, and translation happens at paint time. The text column ends
// at x = 100, just before the LUT chooser at 104.
void paintLabel(morvel::Graphics& g, const morvel::String& text, float h, bool bright) {
    g.setFont(theme::font(11.0f));
    g.setColour(Colour(bright ? 0xffc8c8c8 : 0xff8a8a8a));
    g.drawText(tr(text), Rectangle<float>{12, 0, 88, h}, Justification::centredLeft, true);
}

// Indexed by curve channel: 0 master, 1 red, 2 green, 3 blue. CurvesRow::points and the curve
// table in CurvesRow::paint use the same order.
const Colour kChannelColours[4] = {Colour(0xffe8e8e8), Colour(0xffff5a52), Colour(0xff58e868), Colour(0xff5c8cff)};

}  // namespace

// --- information, sections, sub-headings, buttons -----------------------------------------

void VovaravPanel::InfoRow::paint(morvel::Graphics& g) {
    g.setColour(Colour(0xff8a8a8a));
    g.setFont(theme::font(11.0f));
    // The text comes from a callback run at each paint, so a repaint is enough to show a new
    // message.
    g.drawText(text_(), Rectangle<float>{12, 4, float(getWidth()) - 24, float(getHeight()) - 8},
               Justification::centredLeft, true);
}

void VovaravPanel::SectionRow::paint(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight()), m = h / 2;
    g.setColour(Colour(0xff26282d));
    g.fillRect(Rectangle<float>{0, 1, w, h - 2});
    morvel::Path triangle;
    // Points right while the section is collapsed and down while it is open.
    if (collapsed(label))
        triangle.addTriangle({10, m - 4}, {15, m}, {10, m + 4});
    else
        triangle.addTriangle({8, m - 2}, {16, m - 2}, {12, m + 3});
    g.setColour(Colour(0xff8a8a8a));
    g.fillPath(triangle);
    g.setColour(Colour(0xffc8c8c8));
    g.setFont(theme::font(12.0f, true));
    g.drawText(tr(label), Rectangle<float>{22, 0, w - 80, h}, Justification::centredLeft, true);
    if (!reset_)
        return;
    // The reset pill spans w - 52 to w - 8 across and 5 to 23 down. mouseUp tests these same
    // limits, so move both together.
    const Rectangle<float> pill{w - 52, 5, 44, 18};
    g.setColour(Colour(0xff34363c));
    g.fillRoundedRectangle(pill, 3.0f);
    g.setColour(Colour(0xff8a8a8a));
    g.setFont(theme::font(10.0f));
    g.drawText(tr(morvel::String("Reset")), pill, Justification::centred, false);
}

void VovaravPanel::SectionRow::mouseUp(const morvel::MouseEvent& e) {
    const float w = float(getWidth());
    // The pill is tested first and returns, so a click on it does not also fold the section.
    // Without a reset callback that area toggles like the rest of the header.
    if (reset_ && e.position.x >= w - 52 && e.position.x < w - 8 && e.position.y >= 5 && e.position.y < 23) {
        reset_();
        return;
    }
    // A reference to the process-wide flag for this title, so the state outlives the row. It is
    // flipped before toggle_ because the rebuild has to see the new value.
    bool& flag = collapsed(label);
    flag = !flag;
    if (toggle_)
        toggle_();  // rebuilds the panel, deleting this row: nothing may follow
}

void VovaravPanel::SubheadRow::paint(morvel::Graphics& g) {
    const morvel::String text = tr(label);
    const morvel::Font font = theme::font(10.5f, true);
    g.setFont(font);
    g.setColour(Colour(0xff8a8a8a));
    g.drawText(text, Rectangle<float>{12, 2, float(getWidth()) - 24, 18}, Justification::centredLeft, false);
    g.setColour(Colour(0x18ffffff));
    // The text starts at 12, so adding 20 to its width leaves an 8-pixel gap before the rule. The
    // next line stops the rule's width from going negative when the panel is narrow.
    const float from = font.getStringWidth(text.toStdString()) + 20;
    g.fillRect(Rectangle<float>{from, 11, std::max(float(getWidth()) - from, 0.0f), 1});
}

int VovaravPanel::ButtonsRow::rowHeight() const {
    // Division rounded up, so a partly filled last line still counts: 7 buttons in 3 columns give
    // (7 + 2) / 3 = 3 lines and a height of 84. columns_ must not be zero.
    const int lines = (int(buttons.size()) + columns_ - 1) / columns_;
    return lines * 26 + 6;
}

Rectangle<float> VovaravPanel::ButtonsRow::buttonBounds(int i) const {
    const float b = (float(getWidth()) - 24 - 6 * float(columns_ - 1)) / float(columns_);
    return {12 + float(i % columns_) * (b + 6), 4 + float(i / columns_) * 26, b, 22};
}

int VovaravPanel::ButtonsRow::indexAt(Point<float> p) const {
    for (int i = 0; i < int(buttons.size()); ++i)
        if (buttonBounds(i).contains(p))
            return i;
    // The point is in a margin, in a gap between buttons or in an unfilled cell; mouseUp treats -1
    // as no button.
    return -1;
}

void VovaravPanel::ButtonsRow::mouseDown(const morvel::MouseEvent& e) {
    // Only remembers the button. The action waits for the release, so the user can cancel by
    // sliding off it.
    pressed_ = indexAt(e.position);
    repaint();
}

void VovaravPanel::ButtonsRow::mouseUp(const morvel::MouseEvent& e) {
    // The index is copied and the row's own state settled before the action runs, so nothing here
    // touches the row once the action returns.
    const int was = pressed_;
    pressed_ = -1;
    repaint();
    if (was >= 0 && buttonBounds(was).contains(e.position) && buttons[std::size_t(was)].action)
        buttons[std::size_t(was)].action();
}

void VovaravPanel::ButtonsRow::paint(morvel::Graphics& g) {
    g.setFont(theme::font(10.5f));
    for (int i = 0; i < int(buttons.size()); ++i) {
        const B& b = buttons[std::size_t(i)];
        // The active callback is optional. An active button keeps its blue fill even while
        // pressed.
        const bool active = b.active && b.active();
        g.setColour(Colour(active ? 0xff2f5f9e : i == pressed_ ? 0xff45474e : 0xff34363c));
        g.fillRoundedRectangle(buttonBounds(i), 3.0f);
        g.setColour(Colour(active ? 0xffffffff : 0xffc8c8c8));
        g.drawText(tr(b.label), buttonBounds(i), Justification::centred, true);
    }
}

// --- the automatic result's intensity ---------------------------------------------------

void VovaravPanel::IntensityRow::paint(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight());
    paintLabel(g, label, h, true);
    const float t = SliderGeometry::track(w), x = SliderGeometry::xOf(panel.autoAmount(), 0, 100, w);
    g.setColour(Colour(0xff2a2c31));
    g.fillRoundedRectangle({SliderGeometry::kTrackX, h / 2 - 2.5f, t, 5}, 2.5f);
    g.setColour(Colour(kFill).withAlpha(0.9f));
    g.fillRoundedRectangle({SliderGeometry::kTrackX, h / 2 - 2.5f, x - SliderGeometry::kTrackX, 5}, 2.5f);
    paintThumb(g, x, h / 2, dragging_);
    g.setColour(Colour(0xff7fb6ff));
    g.drawText(fmt::format("{:.0f}%", panel.autoAmount()), Rectangle<float>{w - 54, 0, 46, h},
               Justification::centredRight, false);
}

void VovaravPanel::IntensityRow::mouseDown(const morvel::MouseEvent& e) {
    // The second press of a double click opens no gesture, because mouseDoubleClick sets the value
    // itself.
    if (e.numberOfClicks > 1)
        return;
    const float w = float(getWidth()), h = float(getHeight());
    dragging_ = true;
    startValue_ = panel.autoAmount();
    downX_ = e.position.x;
    // Begin carries the current amount, so opening the gesture does not alter the value.
    panel.applyAuto(startValue_, Begin);
    if (SliderGeometry::jumps(e.position, SliderGeometry::xOf(startValue_, 0, 100, w), w, h)) {
        // The press moves the amount to the pointer, and the drag then counts from there: a press
        // a quarter of the way along the track gives 25.
        startValue_ = std::clamp(
            double(e.position.x - SliderGeometry::kTrackX) / double(SliderGeometry::track(w)) * 100, 0.0, 100.0);
        panel.applyAuto(std::round(startValue_), Update);
    }
}

void VovaravPanel::IntensityRow::mouseDrag(const morvel::MouseEvent& e) {
    if (!dragging_)
        return;
    const double k = e.mods.isShiftDown() ? 0.1 : 1.0;
    // Whole pixels since the press, not since the last event, so rounding does not build up over a
    // long drag. On a 200-pixel track, 30 pixels add 15 percent, or 1.5 with Shift held.
    const double dx = std::trunc(double(e.position.x - downX_));
    const double a = startValue_ + dx * k * 100 / double(SliderGeometry::track(float(getWidth())));
    panel.applyAuto(std::round(std::clamp(a, 0.0, 100.0)), Update);
    repaint();
}

void VovaravPanel::IntensityRow::mouseUp(const morvel::MouseEvent&) {
    // A release that follows an ignored second press has no open gesture, so it must not send End.
    if (!dragging_)
        return;
    dragging_ = false;
    panel.applyAuto(panel.autoAmount(), End);
    repaint();
}

void VovaravPanel::IntensityRow::mouseDoubleClick(const morvel::MouseEvent&) {
    panel.applyAuto(100, Once);
}

// --- LUT chooser --------------------------------------------------------------------------

VovaravPanel::LutRow::LutRow(VovaravPanel& p, morvel::String label, LutRole role)
    : Row(p, std::move(label)), role_(role) {
    addAndMakeVisible(chooser);
    // Connected before fill(), which is harmless because fill() changes the chooser with
    // noNotification and so does not reach picked().
    chooser.onChange = [this] { picked(chooser.getSelectedId()); };
    fill();
}

void VovaravPanel::LutRow::paint(morvel::Graphics& g) {
    paintLabel(g, label, float(getHeight()), !shown_.isEmpty());
}

void VovaravPanel::LutRow::resized() {
    chooser.setBounds(104, 3, std::max(getWidth() - 116, 40), getHeight() - 6);
}

// Rebuilds the menu from the panel's current LUT. Item ids: 1 is None, 2 a current LUT that is not
// among the built-in ones, 3 Browse, and 100 upwards the built-in LUTs by their position in
// references_.
void VovaravPanel::LutRow::fill() {
    shown_ = panel.lutPath(role_);
    chooser.clear(morvel::noNotification);
    references_.clear();
    chooser.addItem(tr(morvel::String("None")), 1);
    const std::vector<BuiltinLut> luts = builtinLuts();
    const char* groups[2] = {"Camera", "Creative"};
    // Both roles offer both groups; the look row just lists the creative ones first.
    if (role_ == Look)
        std::swap(groups[0], groups[1]);
    // 0 means that a LUT is set but has not yet been matched to an item.
    int selected = shown_.isEmpty() ? 1 : 0;
    for (const char* group : groups) {
        bool headed = false;
        for (const BuiltinLut& lut : luts) {
            if (lut.group != group)
                continue;
            // The heading is added with the first LUT of its group, so an empty group leaves no
            // bare heading.
            if (!headed)
                chooser.addSectionHeading(
                    tr(morvel::String(lut.group == "Camera" ? "Camera (Log to Rec.709)" : "Creative Looks")));
            headed = true;
            // Taken before the push, so that id - 100 is the index of the new entry. The third
            // built-in LUT gets 102, and picked() reads references_[2] for it.
            const int id = 100 + int(references_.size());
            references_.push_back(morvel::String(lut.ref));
            chooser.addItem(morvel::String(lut.name), id);
            if (!shown_.isEmpty() && references_.back() == shown_)
                selected = id;
        }
    }
    chooser.addSeparator();
    // The current LUT matched no built-in reference, so it gets an entry of its own; otherwise the
    // chooser could not show what is in use.
    if (selected == 0) {
        chooser.addItem(morvel::String(lutDisplayName(shown_.toStdString())), 2);
        selected = 2;
    }
    chooser.addItem(tr(morvel::String("Browse...")), 3);
    // Without noNotification this selection would come back through picked() and set the LUT
    // again.
    chooser.setSelectedId(selected, morvel::noNotification);
    repaint();
}

// Id 2 has no branch because it stands for the LUT already in use.
void VovaravPanel::LutRow::picked(int id) {
    if (id == 1) {
        panel.setLut(role_, {});
    } else if (id == 3) {
        const auto chosen = morvel::openFileDialog(tr("Choose LUT"), {{tr("Cube LUT"), {"cube"}}},
                                                   panel.editor_.projectFolder().getPath());
        // After a cancelled dialog the chooser still shows Browse, so refilling it brings back the
        // entry for the current LUT.
        if (!chosen)
            fill();
        else
            panel.setLut(role_, morvel::String(chosen->string()));
    } else if (id >= 100 && std::size_t(id - 100) < references_.size()) {
        panel.setLut(role_, references_[std::size_t(id - 100)]);
    }
}

// --- parameter slider ---------------------------------------------------------------------

double VovaravPanel::SliderRow::value() const {
    // Read from the panel each time rather than cached. The default is the fallback, so a clip
    // without this effect shows the row as unchanged.
    return panel.paramValue(s_.type, s_.index, s_.def);
}

void VovaravPanel::SliderRow::paint(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight()), t = SliderGeometry::track(w), top = h / 2 - 2.5f;
    const double v = value();
    const bool changed = std::abs(v - s_.def) > kChanged;
    paintLabel(g, label, h, changed);
    // A stored value may lie outside the slider's range. Clamping keeps the thumb on the track,
    // while the number at the right still shows the real value.
    const auto xOf = [&](double x) { return SliderGeometry::xOf(std::clamp(x, s_.min, s_.max), s_.min, s_.max, w); };
    if (s_.track == plain) {
        g.setColour(Colour(0xff2a2c31));
        g.fillRoundedRectangle({SliderGeometry::kTrackX, top, t, 5}, 2.5f);
        if (changed) {
            // The fill runs between the default and the value, so it extends to the left for
            // values below the default. Hence the min and the abs.
            const float a = xOf(s_.def), b = xOf(v);
            g.setColour(Colour(kFill).withAlpha(0.9f));
            g.fillRect(Rectangle<float>{std::min(a, b), top, std::abs(b - a), 5});
        }
    } else {
        for (int j = 0; j < 48; ++j) {
            // Each of the 48 cells takes the colour at its centre. The cells are drawn half a
            // pixel too wide to hide the seams between them.
            const float f = (float(j) + 0.5f) / 48;
            Colour c = s_.track == temperature  ? Colour(0xff3d7bd8).interpolatedWith(Colour(0xffe8b33a), f)
                       : s_.track == tint       ? Colour(0xff4cc35a).interpolatedWith(Colour(0xffd04ec4), f)
                       : s_.track == saturation ? Colour(0xff808080).interpolatedWith(Colour(0xffe04040), f)
                                                : Colour::fromHSV(f, 0.75f, 0.9f, 1.0f);
            g.setColour(c.withAlpha(0.85f));
            g.fillRect(Rectangle<float>{SliderGeometry::kTrackX + t * float(j) / 48, top, t / 48 + 0.5f, 5});
        }
    }
    g.setColour(Colour(0x50ffffff));
    // Marks the default position. It is drawn before the thumb, which covers it when the value is
    // at its default.
    g.fillRect(Rectangle<float>{xOf(s_.def) - 0.5f, top - 3, 1, 11});
    paintThumb(g, xOf(v), h / 2, dragging_);
    g.setColour(Colour(changed ? 0xff7fb6ff : 0xff8a8a8a));
    g.drawText(fmt::format("{:.{}f}", v, s_.decimals), Rectangle<float>{w - 54, 0, 46, h}, Justification::centredRight,
               false);
}

void VovaravPanel::SliderRow::mouseDown(const morvel::MouseEvent& e) {
    if (e.numberOfClicks > 1)
        return;  // the second press of a double click only resets
    const float w = float(getWidth()), h = float(getHeight());
    startValue_ = value();
    dragging_ = true;
    downX_ = e.position.x;
    // Opens the gesture with the value already in effect. The label doubles as the step's name, so
    // it is passed untranslated.
    panel.setParam(s_.type, s_.index, startValue_, Begin, label);
    const float thumb = SliderGeometry::xOf(std::clamp(startValue_, s_.min, s_.max), s_.min, s_.max, w);
    if (SliderGeometry::jumps(e.position, thumb, w, h)) {
        // Maps the pointer's fraction of the track onto the range: with -100 to 100, a press a
        // quarter of the way along gives -100 + 0.25 * 200 = -50.
        startValue_ = std::clamp(s_.min + double(e.position.x - SliderGeometry::kTrackX) /
                                              double(SliderGeometry::track(w)) * (s_.max - s_.min),
                                 s_.min, s_.max);
        panel.setParam(s_.type, s_.index, startValue_, Update, label);
    }
}

void VovaravPanel::SliderRow::mouseDrag(const morvel::MouseEvent& e) {
    if (!dragging_)
        return;
    const double k = e.mods.isShiftDown() ? 0.1 : 1.0;
    const double dx = std::trunc(double(e.position.x - downX_));
    // The full track covers the full range, so on a 200-pixel track with a range of 200 one pixel
    // is one unit, or a tenth with Shift. The result is then clamped and rounded to the decimals
    // the row displays.
    const double u = startValue_ + dx * k * (s_.max - s_.min) / double(SliderGeometry::track(float(getWidth())));
    panel.setParam(s_.type, s_.index, roundTo(std::clamp(u, s_.min, s_.max), s_.decimals), Update, label);
}

void VovaravPanel::SliderRow::mouseUp(const morvel::MouseEvent&) {
    if (!dragging_)
        return;
    dragging_ = false;
    // Ends with the value the panel already holds, so the release adds no movement of its own.
    panel.setParam(s_.type, s_.index, value(), End, label);
    repaint();
}

void VovaravPanel::SliderRow::mouseDoubleClick(const morvel::MouseEvent&) {
    panel.setParam(s_.type, s_.index, s_.def, Once, label);
}

// --- curves -------------------------------------------------------------------------------

float VovaravPanel::CurvesRow::side() const {
    // The plot is a square 40 pixels smaller than the row's clamped width, so between 150 and 260.
    // rowHeight() uses the same clamp: at width 300 the plot runs from 32 to 292 in a row 300
    // high.
    return std::min(std::max(float(getWidth()), 190.0f), 300.0f) - 40;
}

int VovaravPanel::CurvesRow::rowHeight() const {
    return int(std::min(std::max(float(getWidth()), 190.0f), 300.0f));
}

// Returns a reference into the caller's set. Edits through it change only that copy until it is
// passed to setCurves.
std::vector<CurvePoint>& VovaravPanel::CurvesRow::points(CurveSet& set) const {
    return channel_ == 1 ? set.red : channel_ == 2 ? set.green : channel_ == 3 ? set.blue : set.master;
}

float VovaravPanel::CurvesRow::innerX(float wanted, float previous, float next, float current) {
    const float lo = previous + 0.01f, hi = next - 0.01f;
    if (!(lo <= hi) || std::isnan(wanted))
        return current;
    return std::clamp(std::clamp(wanted, 0.0f, 1.0f), lo, hi);
}

bool VovaravPanel::CurvesRow::tooClose(const std::vector<CurvePoint>& points, float x) {
    return std::ranges::any_of(points, [x](const CurvePoint& p) { return std::abs(p.x - x) < 0.01f; });
}

int VovaravPanel::CurvesRow::pointAt(Point<float> p) const {
    const CurveSet set = CurveSet::fromData(panel.curvesData());
    const auto& pts = const_cast<CurvesRow*>(this)->points(const_cast<CurveSet&>(set));
    const float f = side(), x0 = left();
    for (int i = 0; i < int(pts.size()); ++i) {
        // Curve values grow upwards and pixels downwards, so y is subtracted from the bottom edge.
        // With a 260-pixel plot, a value of 0.25 lies at 32 + 260 - 65 = 227.
        const Point<float> at{x0 + pts[std::size_t(i)].x * f, 32 + f - pts[std::size_t(i)].y * f};
        if (at.getDistanceFrom(p) < 8.0f)
            return i;
    }
    return -1;
}

void VovaravPanel::CurvesRow::paint(morvel::Graphics& g) {
    const float f = side(), x0 = left();
    for (int c = 0; c < 4; ++c) {
        // Tabs are 26 wide and 30 apart; mouseDown repeats these numbers to find the clicked
        // channel.
        const Rectangle<float> tab{12.0f + 30.0f * float(c), 6, 26, 20};
        g.setColour(Colour(c == channel_ ? 0xff45474e : 0xff2c2e33));
        g.fillRoundedRectangle(tab, 3.0f);
        g.setColour(kChannelColours[c]);
        if (c == 0) {
            g.fillEllipse({20, 11, 10, 10});
        } else {
            g.setFont(theme::font(11.0f, true));
            g.drawText(c == 1 ? "R" : c == 2 ? "G" : "B", tab, Justification::centred, false);
        }
    }
    g.setColour(Colour(0xff121316));
    g.fillRect(Rectangle<float>{x0, 32, f, f});
    g.setColour(Colour(0x1effffff));
    for (int q = 1; q < 4; ++q) {
        g.fillRect(Rectangle<float>{x0 + f * float(q) / 4, 32, 1, f});
        g.fillRect(Rectangle<float>{x0, 32 + f * float(q) / 4, f, 1});
    }
    g.setColour(Colour(0x30ffffff));
    g.drawLine(x0, 32 + f, x0 + f, 32, 1.0f);

    CurveSet set = CurveSet::fromData(panel.curvesData());
    const std::vector<CurvePoint>* curves[4] = {&set.master, &set.red, &set.green, &set.blue};
    const auto stroke = [&](int c, float thickness, float alpha) {
        morvel::Path path;
        for (int k = 0; k <= 64; ++k) {
            // The curve is sampled at 65 positions and clamped, so an overshoot between points
            // does not draw outside the plot.
            const float x = float(k) / 64, y = std::clamp(evalCurve(*curves[c], x), 0.0f, 1.0f);
            const Point<float> p{x0 + x * f, 32 + f - y * f};
            if (k == 0)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
        }
        g.setColour(kChannelColours[c].withAlpha(alpha));
        g.strokePath(path, morvel::PathStroke(thickness));
    };
    const std::vector<CurvePoint> identity{{0, 0}, {1, 1}};
    // The other channels are drawn first and faintly, and only where they differ from the straight
    // line, so the edited curve stays on top.
    for (int c = 0; c < 4; ++c)
        if (c != channel_ && *curves[c] != identity)
            stroke(c, 1.0f, 0.35f);
    stroke(channel_, 1.6f, 1.0f);
    for (const CurvePoint& p : *curves[channel_]) {
        const Point<float> at{x0 + p.x * f, 32 + f - p.y * f};
        g.setColour(Colour(0xff121316));
        g.fillEllipse({at.x - 4.5f, at.y - 4.5f, 9, 9});
        g.setColour(kChannelColours[channel_]);
        g.drawEllipse({at.x - 4, at.y - 4, 8, 8}, 1.4f);
    }
    g.setColour(Colour(0xff2b2d33));
    g.drawRect(Rectangle<float>{x0, 32, f, f}, 1.0f);
}

void VovaravPanel::CurvesRow::mouseDown(const morvel::MouseEvent& e) {
    const Point<float> p = e.position;
    // No point is held until the press finds or creates one; mouseDrag does nothing while this is
    // -1.
    dragged_ = -1;
    if (p.y >= 6 && p.y < 26)
        for (int c = 0; c < 4; ++c)
            if (p.x >= 12.0f + 30.0f * float(c) && p.x < 38.0f + 30.0f * float(c)) {
                channel_ = c;
                repaint();
                return;
            }
    const float f = side(), x0 = left();
    // The accepted area reaches 6 pixels beyond the plot, so end points on its border can be
    // grabbed from either side.
    if (e.numberOfClicks > 1 || !Rectangle<float>{x0 - 6, 26, f + 12, f + 12}.contains(p))
        return;
    CurveSet set = CurveSet::fromData(panel.curvesData());
    dragged_ = pointAt(p);
    panel.setCurves(set.toData(), Begin);
    if (dragged_ >= 0)
        return;
    auto& pts = points(set);
    const float x = std::clamp((p.x - x0) / f, 0.0f, 1.0f);
    // No new point within 0.01 in x of another: the drag rule could not keep them apart.
    if (tooClose(pts, x))
        return;
    // The new point takes the height the curve already has at x, not the pointer's height, so it
    // starts out on the curve.
    pts.push_back({x, std::clamp(evalCurve(pts, x), 0.0f, 1.0f)});
    // Sorting can move the new point, so its index is looked up again by x. The tooClose test has
    // ruled out another point with the same x.
    std::sort(pts.begin(), pts.end());
    for (int i = 0; i < int(pts.size()); ++i)
        if (pts[std::size_t(i)].x == x)
            dragged_ = i;
    panel.setCurves(set.toData(), Update);
}

void VovaravPanel::CurvesRow::mouseDrag(const morvel::MouseEvent& e) {
    if (dragged_ < 0)
        return;
    CurveSet set = CurveSet::fromData(panel.curvesData());
    auto& pts = points(set);
    // The curve is read afresh on each event and may have fewer points than at the press, so the
    // held index is checked again.
    if (dragged_ >= int(pts.size()))
        return;
    const float f = side(), x0 = left();
    const std::size_t i = std::size_t(dragged_);
    const float y = std::clamp((32 + f - e.position.y) / f, 0.0f, 1.0f);
    // The first and last points stay at x = 0 and x = 1 and move only vertically. Inner points are
    // held between their neighbours, which keeps the order, and so dragged_, valid during the
    // drag.
    float x = i == 0 ? 0.0f : 1.0f;
    if (i != 0 && i + 1 != pts.size())
        x = innerX((e.position.x - x0) / f, pts[i - 1].x, pts[i + 1].x, pts[i].x);
    pts[i] = {x, y};
    panel.setCurves(set.toData(), Update);
}

void VovaravPanel::CurvesRow::mouseUp(const morvel::MouseEvent&) {
    if (dragged_ >= 0)
        panel.setCurves(panel.curvesData(), End);
    dragged_ = -1;
}

void VovaravPanel::CurvesRow::mouseDoubleClick(const morvel::MouseEvent& e) {
    const int p = pointAt(e.position);
    CurveSet set = CurveSet::fromData(panel.curvesData());
    auto& pts = points(set);
    const float f = side(), x0 = left();
    // Only inner points can be removed; a double click on an end point does nothing. Away from the
    // points, a double click in the plot resets the selected channel to the straight line.
    if (p > 0 && p + 1 < int(pts.size())) {
        pts.erase(pts.begin() + p);
        panel.setCurves(set.toData(), Once);
    } else if (p < 0 && Rectangle<float>{x0, 32, f, f}.contains(e.position)) {
        pts = {{0, 0}, {1, 1}};
        panel.setCurves(set.toData(), Once);
    }
}

// --- colour wheels ------------------------------------------------------------------------

int VovaravPanel::WheelsRow::rowHeight() const {
    // Allows for the 22 pixels above the disc and the level strip and number below it, which end
    // at diameter + 56.
    return int(diameter()) + 58;
}

// dy counts upwards, so angles run anticlockwise from the right. For radius 40, (0, 30) gives 90
// degrees and 75 percent, and (0, -20) gives 270 and 50. Distances past the rim stay at 100.
std::pair<double, double> VovaravPanel::WheelsRow::hueAndAmount(float dx, float dy, float radius) {
    double angle = std::atan2(double(dy), double(dx)) * 180.0 / std::numbers::pi;
    if (angle < 0)
        angle += 360.0;
    const double amount = std::min(std::hypot(double(dx), double(dy)) / double(radius), 1.0) * 100.0;
    return {angle, amount};
}

void VovaravPanel::WheelsRow::setWheel(int wheel, Phase phase, Point<float> p) {
    const float r = diameter() / 2;
    const auto [angle, amount] = hueAndAmount(p.x - (wheelLeft(wheel) + r), (r + 22) - p.y, r);
    // Begin opens the gesture and then falls through to the update, so the press itself already
    // brings the puck to the pointer.
    if (phase == Begin)
        panel.setParam(EffectType::colorWheels, 3 * wheel, angle, Begin, "Color Wheel");
    // Each wheel owns three parameters in a row: hue, amount and level. Hue and amount go in one
    // call so they change together, with hue rounded to whole degrees and amount to halves: 37.3
    // becomes 37.5.
    panel.setParam(EffectType::colorWheels,
                   {{3 * wheel, std::round(angle)}, {3 * wheel + 1, std::round(amount * 2) / 2}}, Update,
                   "Color Wheel");
}

void VovaravPanel::WheelsRow::paintDisc(morvel::Graphics& g, Point<float> c, float radius) {
    const float d = 2 * radius;
    // The disc takes 720 filled triangles, so it is kept as an image and redrawn only when the
    // diameter changes. The three wheels share it because they have the same size.
    if (discDiameter_ != d) {
        const int side = int(std::ceil(d)) + 2;
        disc_ = morvel::Image(morvel::Image::ARGB, side, side, true);
        morvel::Graphics dg(disc_);
        const float cx = float(side) / 2, cy = float(side) / 2;
        // Drawn from the largest ring inwards. Each pass fills whole wedges from the centre, so
        // the reverse order would bury the paler inner rings under the outer one.
        for (int n = 10; n >= 1; --n) {
            const float rn = radius * float(n) / 10;
            for (int j = 1; j <= 72; ++j) {
                const double a0 = double(j - 1) / 72 * 2 * std::numbers::pi, a1 = double(j) / 72 * 2 * std::numbers::pi;
                morvel::Path t;
                // Subtracting the sine makes hue run anticlockwise, which matches the angles from
                // hueAndAmount.
                t.addTriangle({cx, cy}, {cx + rn * float(std::cos(a0)), cy - rn * float(std::sin(a0))},
                              {cx + rn * float(std::cos(a1)), cy - rn * float(std::sin(a1))});
                dg.setColour(Colour::fromHSV((float(j) - 0.5f) / 72, 0.075f * float(n), 0.62f, 1.0f));
                dg.fillPath(t);
            }
        }
        discDiameter_ = d;
    }
    g.drawImageAt(disc_, int(std::lround(c.x - float(disc_.getWidth()) / 2)),
                  int(std::lround(c.y - float(disc_.getHeight()) / 2)));
}

void VovaravPanel::WheelsRow::paint(morvel::Graphics& g) {
    static const char* names[3] = {"Shadows", "Midtones", "Highlights"};
    // Fallback hues for paramValue. With an amount of 0 the puck sits at the centre whatever the
    // hue.
    static const double hues[3] = {220, 30, 40};
    const float d = diameter(), r = d / 2, wl = d - 8;
    for (int i = 0; i < 3; ++i) {
        const float lx = wheelLeft(i);
        const Point<float> c = centre(i);
        g.setFont(theme::font(10.5f));
        g.setColour(Colour(0xff8a8a8a));
        g.drawText(tr(morvel::String(names[i])), Rectangle<float>{lx - 10, 2, d + 20, 16}, Justification::centred,
                   false);
        paintDisc(g, c, r);
        g.setColour(Colour(0x40000000));
        g.drawEllipse({lx, 22, d, d}, 1.0f);
        g.setColour(Colour(0x30ffffff));
        g.drawLine(c.x - r, c.y, c.x + r, c.y, 0.5f);
        g.drawLine(c.x, c.y - r, c.x, c.y + r, 0.5f);
        const double theta = panel.paramValue(EffectType::colorWheels, 3 * i, hues[i]) * std::numbers::pi / 180;
        const double amount = std::clamp(panel.paramValue(EffectType::colorWheels, 3 * i + 1, 0), 0.0, 100.0);
        // The inverse of setWheel: with r = 40, an amount of 50 at 90 degrees puts the puck 20
        // pixels straight above the centre.
        const Point<float> puck{c.x + float(r * amount / 100 * std::cos(theta)),
                                c.y - float(r * amount / 100 * std::sin(theta))};
        g.setColour(Colour(0xff101012));
        g.fillEllipse({puck.x - 5.5f, puck.y - 5.5f, 11, 11});
        g.setColour(Colour(0xffffffff));
        g.drawEllipse({puck.x - 4.5f, puck.y - 4.5f, 9, 9}, 1.5f);
        for (int j = 0; j < 24; ++j) {
            const float k = (float(j) + 0.5f) / 24;
            g.setColour(Colour::fromFloatRGBA(k, k, k, 0.8f));
            g.fillRect(Rectangle<float>{lx + 4 + wl * float(j) / 24, d + 34, wl / 24 + 0.5f, 4});
        }
        const double level = std::clamp(panel.paramValue(EffectType::colorWheels, 3 * i + 2, 0), -100.0, 100.0);
        // Maps -100 to 100 onto the strip, with 0 in the middle; a level of 50 lies three quarters
        // of the way along.
        const float tx = lx + 4 + float((level + 100) / 200) * wl;
        g.setColour(Colour(0xff101012));
        g.fillEllipse({tx - 5.5f, d + 36 - 5.5f, 11, 11});
        g.setColour(Colour(0xffe8e8ec));
        g.fillEllipse({tx - 4.5f, d + 36 - 4.5f, 9, 9});
        g.setFont(theme::font(10.0f));
        g.setColour(Colour(std::abs(level) > kChanged ? 0xff7fb6ff : 0xff8a8a8a));
        g.drawText(fmt::format("{:+.0f}", level), Rectangle<float>{lx + 4, d + 42, wl, 14}, Justification::centred,
                   false);
    }
}

void VovaravPanel::WheelsRow::mouseDown(const morvel::MouseEvent& e) {
    wheel_ = level_ = -1;
    if (e.numberOfClicks > 1)
        return;
    const Point<float> p = e.position;
    // A press up to 4 pixels outside the disc still takes the wheel.
    const float d = diameter(), reach = d / 2 + 4;
    downX_ = p.x;
    int taken = -1;
    // In the band around the level strips a press can mean either control. The wheel is tested
    // first, and the loop stops at the first hit, so at most one of them is taken.
    if (p.y >= d + 26 && p.y < d + 46) {
        for (int i = 0; i < 3 && taken < 0 && level_ < 0; ++i) {
            if (centre(i).getDistanceFrom(p) <= reach) {
                taken = i;
            } else if (levelHit(i).contains(p)) {
                level_ = i;
                levelStart_ = std::clamp(panel.paramValue(EffectType::colorWheels, 3 * i + 2, 0), -100.0, 100.0);
                panel.setParam(EffectType::colorWheels, 3 * i + 2, levelStart_, Begin, "Wheel Level");
            }
        }
    } else {
        for (int i = 0; i < 3 && taken < 0; ++i)
            if (centre(i).getDistanceFrom(p) <= reach)
                taken = i;
    }
    if (taken >= 0) {
        wheel_ = taken;
        setWheel(taken, Begin, p);
    }
}

void VovaravPanel::WheelsRow::mouseDrag(const morvel::MouseEvent& e) {
    if (wheel_ >= 0) {
        setWheel(wheel_, Update, e.position);
    } else if (level_ >= 0) {
        const double dx = std::trunc(double(e.position.x - downX_));
        // The strip is diameter - 8 wide and covers 200 units: at diameter 108, ten pixels change
        // the level by 20. The lower bound of 10 prevents division by zero on tiny wheels. Unlike
        // the wheel, which jumps to the pointer, the level moves relative to where it started.
        const double l = levelStart_ + dx * 200 / double(std::max(diameter() - 8, 10.0f));
        panel.setParam(EffectType::colorWheels, 3 * level_ + 2, std::round(std::clamp(l, -100.0, 100.0)), Update,
                       "Wheel Level");
    }
}

void VovaravPanel::WheelsRow::mouseUp(const morvel::MouseEvent&) {
    if (wheel_ >= 0 || level_ >= 0)
        panel.setParam(EffectType::colorWheels, 0, 0, End, wheel_ >= 0 ? "Color Wheel" : "Wheel Level");
    wheel_ = level_ = -1;
}

void VovaravPanel::WheelsRow::mouseDoubleClick(const morvel::MouseEvent& e) {
    const float reach = diameter() / 2 + 4;
    for (int i = 0; i < 3; ++i) {
        // Sends only an amount of 0, which centres the puck without sending a new hue. The level
        // has its own reset below.
        if (centre(i).getDistanceFrom(e.position) <= reach)
            panel.setParam(EffectType::colorWheels, 3 * i + 1, 0, Once, "Reset Wheel");
        if (levelHit(i).contains(e.position))
            panel.setParam(EffectType::colorWheels, 3 * i + 2, 0, Once, "Reset Wheel Level");
    }
}

}  // namespace ardel
