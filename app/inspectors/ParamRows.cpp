// The parameter rows: a numeric parameter with its slider, value field, keyframe buttons and
// lane, and a choice or colour parameter; the colour swatch they share.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/inspectors/internal/EffectControlRows.h"
#include "app/model/values/EffectDefs.h"
#include "app/render/EffectParams.h"
#include "app/ui/Theme.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/sliders/ColourSelector.h"
#include "framework/widgets/windows/CallOutBox.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Rectangle;

bool isPopupClick(const morvel::ModifierKeys& m) {
    // The right button, or the left one with Control (Super here).
    return (m.flags & morvel::ModifierKeys::rightButtonModifier) != 0 ||
           ((m.flags & morvel::ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown());
}

void paintName(morvel::Graphics& g, std::string_view name, int column, int height) {
    g.setColour(Colour(0xffc8c8c8));
    g.setFont(theme::font(12, false));
    g.drawText(name, Rectangle<float>{38, 0, float(column - 40), float(height)}, morvel::Justification::centredLeft);
}

// Half the split, but at least 150 px: a split of 400 gives 200, one of 260 gives 150. Rows that
// place a value control here and rows that paint their name up to it share this result, so both
// stay in line.
int valueColumnOf(int split) {
    const int b = split / 2;
    return b <= 150 ? 150 : b;
}

// Looks the parameter up from its clip id and indices each time, so a deferred edit need not hold
// a pointer into the sequence. A missing clip or an index out of range gives null, and callers
// then leave the sequence as it is.
Param* paramIn(Sequence& s, std::int32_t clipId, int effect, int param) {
    Clip* c = s.clip(clipId);
    if (c == nullptr || effect < 0 || effect >= int(c->effects.size()))
        return nullptr;
    Effect& e = c->effects[std::size_t(effect)];
    return param >= 0 && param < int(e.params.size()) ? &e.params[std::size_t(param)] : nullptr;
}

// The index is checked against the definition's own list here, while paramIn checks the effect's
// list. The two are separate vectors, so a valid index in one proves nothing about the other.
const ParamDef* defOf(const Effect* e, int param) {
    if (e == nullptr)
        return nullptr;
    const EffectDef& def = effectDef(e->type);
    return param >= 0 && param < int(def.params.size()) ? &def.params[std::size_t(param)] : nullptr;
}

// Adds a keyframe mark to the path of its colour: a square for hold, half discs for eased sides,
// else the diamond of the keyframe icon (its fractions of a 12 px square). Every mark winds
// clockwise, so marks that overlap in one path fill as one.
void addKeyMark(morvel::Path& marks, const Keyframe& k, float x, float y) {
    // Hold is tested first, so a key that also has an ease flag set is still drawn as a square.
    if (k.hold) {
        marks.addRectangle(x - 4, y - 4, 8, 8);
        return;
    }
    if (!k.easeIn && !k.easeOut) {
        const float left = x - 6, top = y - 6;
        marks.startNewSubPath(left + 0.5f * 12, top + 0.18f * 12);
        marks.lineTo(left + 0.82f * 12, top + 0.5f * 12);
        marks.lineTo(left + 0.5f * 12, top + 0.82f * 12);
        marks.lineTo(left + 0.18f * 12, top + 0.5f * 12);
        marks.closeSubPath();
        return;
    }
    // The outline starts at the bottom point, goes up the left side to the top and comes down the
    // right side. Each side is an arc when eased and two straight edges when not, so a key with
    // ease in alone is round on the left and pointed on the right.
    constexpr float kPi = 3.14159265358979f;
    marks.startNewSubPath(x, y + 6);
    if (k.easeIn)
        marks.addCentredArc(x, y, 6, 6, 0, kPi, 2 * kPi, false);
    else {
        marks.lineTo(x - 6, y);
        marks.lineTo(x, y - 6);
    }
    if (k.easeOut)
        marks.addCentredArc(x, y, 6, 6, 0, 0, kPi, false);
    else {
        marks.lineTo(x + 6, y);
        marks.lineTo(x, y + 6);
    }
    marks.closeSubPath();
}

// The keys whose marks may reach into [left, right]: keyX grows with the frame, so a binary
// search finds the first; keys out of order (a project may hold them) are all looked at.
std::pair<std::size_t, std::size_t> keysInView(const std::vector<Keyframe>& keys,
                                               const EffectControlsPanel::LaneMap& lane, float left, float right) {
    // The binary searches below need the keys in frame order. With unsorted keys the whole range
    // is returned, so the caller still has to test the position of each key itself.
    const auto earlier = [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; };
    if (!std::is_sorted(keys.begin(), keys.end(), earlier))
        return {0, keys.size()};
    // The result is a half-open pair of indices. With keys at x 10, 50 and 90 and a view of 40 to
    // 60, the first search stops at index 1 and the second at index 2, so the loop visits just the
    // key at 50.
    const auto first =
        std::partition_point(keys.begin(), keys.end(), [&](const Keyframe& k) { return lane.keyX(k.frame) < left; });
    const auto last =
        std::partition_point(first, keys.end(), [&](const Keyframe& k) { return lane.keyX(k.frame) <= right; });
    return {std::size_t(first - keys.begin()), std::size_t(last - keys.begin())};
}

}  // namespace

// ------------------------------------------------------------------------------------ Row --

void EffectControlsPanel::Row::paintTimelineBg(morvel::Graphics& g) const {
    const int split = panel.splitX();
    if (split >= getWidth())
        return;
    g.setColour(Colour(header() ? 0xff191919 : alternate ? 0xff28282d : 0xff17171a));
    g.fillRect(Rectangle<int>{split, 0, getWidth() - split, getHeight()});
    g.setColour(theme::playhead.withAlpha(0.8f));
    g.fillRect(Rectangle<float>{panel.keyX(panel.relPlayhead()), 0, 1, float(getHeight())});
}

const Effect* EffectControlsPanel::Row::effectAt(int index) const {
    const Clip* c = panel.clip();
    if (c == nullptr || index < 0 || index >= int(c->effects.size()))
        return nullptr;
    return &c->effects[std::size_t(index)];
}

// The action runs later from the message loop, after the current mouse or widget callback has
// returned. It holds a guarded pointer to the panel rather than to this row, so it is dropped if
// the panel is gone and does not need the row to exist.
void EffectControlsPanel::Row::postEdit(std::function<void(Editor&)> action) const {
    morvel::MessageLoop::getInstance().callAsync(
        [panel = SafePointer<EffectControlsPanel>(&panel), action = std::move(action)] {
            if (panel != nullptr)
                action(panel->editor);
        });
}

void EffectControlsPanel::Row::onEffect(Sequence& s, std::int32_t clipId, int index,
                                        const std::function<void(Effect&)>& change) {
    Clip* c = s.clip(clipId);
    if (c != nullptr && index >= 0 && index < int(c->effects.size()))
        change(c->effects[std::size_t(index)]);
}

// --------------------------------------------------------------------------- ColourButton --

void EffectControlsPanel::ColourButton::paint(morvel::Graphics& g) {
    const Rectangle<float> r{2, 3, float(getWidth() - 4), float(getHeight() - 6)};
    // The checkerboard is clipped to the rounded shape and painted first, so it shows through a
    // colour with alpha below full. The clip is undone before the fill and the outline, which are
    // rounded by themselves.
    g.saveState();
    morvel::Path clip;
    clip.addRoundedRectangle(r.x, r.y, r.width, r.height, 3, 3);
    g.reduceClipRegion(clip);
    g.fillCheckerBoard(r, 4, 4, Colour(0xff9a9a9a), Colour(0xff5a5a5a));
    g.restoreState();
    g.setColour(Colour(colour));
    g.fillRoundedRectangle(r, 3);
    g.setColour(Colour(0xff777777));
    g.drawRoundedRectangle(r, 3, 1);
}

void EffectControlsPanel::ColourButton::mouseUp(const morvel::MouseEvent& e) {
    // A release outside the button cancels the click.
    if (e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight())
        return;
    auto selector = std::make_unique<morvel::ColourSelector>(14, 6, 6);
    selector->setSize(240, 260);
    // The starting colour is set before the callback is attached and without notification, so
    // opening the picker does not count as a change.
    selector->setCurrentColour(Colour(colour), morvel::noNotification);
    // The call-out box opens asynchronously and takes over the selector, so it may still report
    // colours after this button is deleted. The guarded pointer turns such a late report into
    // nothing.
    selector->onColourChange = [self = SafePointer<ColourButton>(this)](Colour c) {
        if (self == nullptr)
            return;
        self->colour = c.getARGB();
        self->repaint();
        if (self->onChange)
            self->onChange(self->colour);
    };
    morvel::CallOutBox::launchAsynchronously(std::move(selector), *this, {});
}

// ------------------------------------------------------------------------------- ParamRow --

EffectControlsPanel::ParamRow::ParamRow(EffectControlsPanel& owner, int effect, int index)
    : Row(owner),
      effectIndex(effect),
      paramIndex(index),
      stopwatchButton(theme::Icon::stopwatch, tr("Toggle animation"), {}),
      prevKeyButton(theme::Icon::previous, tr("Go to Previous Keyframe"), {}),
      keyButton(theme::Icon::keyframe, tr("Add/Remove Keyframe"), {}),
      nextKeyButton(theme::Icon::next, tr("Go to Next Keyframe"), {}),
      resetButton(theme::Icon::reset, tr("Reset Parameter"), {}) {
    for (IconButton* b : {&stopwatchButton, &prevKeyButton, &keyButton, &nextKeyButton, &resetButton}) {
        b->showBackground = false;
        addAndMakeVisible(*b);
    }
    addAndMakeVisible(valueField);
    const Effect* e = effectAt(effectIndex);
    // Without a definition, for instance when the index is out of range, the field keeps its own
    // defaults for limits, step and suffix.
    if (const ParamDef* d = defOf(e, paramIndex); d != nullptr) {
        valueField.minimum = d->min;
        valueField.maximum = d->max;
        valueField.step = d->step;
        // A step of 0.01 shows two decimals, a step of 0.1 or more shows one.
        valueField.decimals = d->step < 0.1 ? 2 : 1;
        // Percent and degree signs follow the number directly, as in "50%", while other units get
        // a space before them.
        if (!d->unit.empty())
            valueField.suffix = d->unit.starts_with("%") || d->unit.starts_with("°") ? std::string(d->unit)
                                                                                     : " " + std::string(d->unit);
        // The first two motion parameters are stored around zero, as sliderRange shows with its
        // span of half the size to either side. The field gets half the sequence size as an
        // offset, 960 for a width of 1920.
        if (e->type == EffectType::motion && paramIndex == 0)
            valueField.displayOffset = panel.editor.sequence.width / 2.0;
        if (e->type == EffectType::motion && paramIndex == 1)
            valueField.displayOffset = panel.editor.sequence.height / 2.0;
    }
    // The frame is fixed when the gesture begins, so every update of it writes to the same frame
    // even if the playhead moves meanwhile. The slider uses the same member, and both follow the
    // order begin, updates, end.
    valueField.onBegin = [this] {
        gestureFrame_ = panel.relPlayhead();
        const ParamDef* d = def();
        panel.editor.beginGesture(fmt::format("Change {}", d != nullptr ? d->name : std::string_view()));
    };
    valueField.onChange = [this](double v) {
        const std::int64_t frame = gestureFrame_;
        panel.editor.updateGesture(
            [this, frame, v](Sequence& s) { changeParam(s, [&](Param& p) { p.set(frame, v); }); });
    };
    valueField.onEnd = [this] {
        panel.editor.endGesture();
        refresh();
    };
    stopwatchButton.onClick = [this] {
        const std::int64_t f = panel.relPlayhead();
        editParam("Toggle Animation", [f](Param& p) { p.setAnimated(!p.isAnimated(), f); });
    };
    keyButton.onClick = [this] {
        const std::int64_t f = panel.relPlayhead();
        // Three cases: a parameter without animation becomes animated, a key at the playhead is
        // removed, and otherwise the value the curve already has at that frame is written back
        // there, which adds a key without changing the value at the playhead.
        editParam("Keyframe", [f](Param& p) {
            if (!p.isAnimated())
                p.setAnimated(true, f);
            else if (p.hasKeyAt(f))
                p.removeKeyAt(f);
            else
                p.set(f, p.at(f));
        });
    };
    resetButton.onClick = [this] {
        const ParamDef* d = def();
        if (d == nullptr)
            return;
        const std::int64_t f = panel.relPlayhead();
        const double value = d->defaultValue;
        editParam("Reset Parameter", [f, value](Param& p) { p.set(f, value); });
    };
    prevKeyButton.onClick = [this] { jump(-1); };
    nextKeyButton.onClick = [this] { jump(1); };
}

// Needs the stored value as well as its definition, so a non-null result also means that def() is
// non-null.
const Param* EffectControlsPanel::ParamRow::param() const {
    const Effect* e = effectAt(effectIndex);
    return e != nullptr && paramIndex >= 0 && paramIndex < int(e->params.size()) && def() != nullptr
               ? &e->params[std::size_t(paramIndex)]
               : nullptr;
}

const ParamDef* EffectControlsPanel::ParamRow::def() const {
    return defOf(effectAt(effectIndex), paramIndex);
}

// For use within gestures: it asks the panel for the shown clip at each call and does nothing when
// the parameter can't be found.
void EffectControlsPanel::ParamRow::changeParam(Sequence& s, const std::function<void(Param&)>& change) const {
    if (Param* p = paramIn(s, panel.shownClip(), effectIndex, paramIndex); p != nullptr)
        change(*p);
}

// Returns before calling the editor when there is no parameter, so no empty edit is made. The
// closure copies the clip id and indices instead of this row, and looks the parameter up again in
// the sequence it is handed.
void EffectControlsPanel::ParamRow::editParam(const char* name, std::function<void(Param&)> change) {
    if (param() == nullptr)
        return;
    const std::int32_t id = panel.shownClip();
    const int e = effectIndex, i = paramIndex;
    panel.editor.edit(name, [id, e, i, change = std::move(change)](Sequence& s) {
        if (Param* p = paramIn(s, id, e, i); p != nullptr)
            change(*p);
    });
}

int EffectControlsPanel::ParamRow::valueColumn() const {
    return valueColumnOf(panel.splitX());
}

float EffectControlsPanel::ParamRow::trackWidth() const {
    // The track starts at x 38 and ends 30 px before the split: a split of 400 gives 332 px. The
    // floor of 20 keeps the width positive in a narrow panel, since mouseDown divides by it.
    return float(std::max(panel.splitX() - 68, 20));
}

float EffectControlsPanel::ParamRow::sliderX(double v) const {
    const auto [lo, hi] = sliderRange();
    // With a range of -960 to 960 and a track of 332 px, a value of 480 gives t = 0.75 and x =
    // 287. Values beyond the range sit at an end of the track. The tiny minimum avoids a division
    // by zero, and a NaN, which passes through clamp, is placed at the start.
    const double t = std::clamp((v - lo) / std::max(hi - lo, 1e-9), 0.0, 1.0);
    return 38.0f + float(std::isfinite(t) ? t : 0.0) * trackWidth();
}

// The span the slider covers, which can be narrower than the limits in the definition. The value
// field still takes the full limits, so a value may lie outside this span; sliderX and mouseDrag
// both allow for that.
std::pair<double, double> EffectControlsPanel::ParamRow::sliderRange() const {
    const Effect* e = effectAt(effectIndex);
    const ParamDef* d = defOf(e, paramIndex);
    if (d == nullptr)
        return {0.0, 1.0};
    const double w = panel.editor.sequence.width, h = panel.editor.sequence.height;
    if (e->type == EffectType::motion) {
        if (paramIndex == 0 || paramIndex == 4)
            return {-w / 2, w / 2};
        if (paramIndex == 1 || paramIndex == 5)
            return {-h / 2, h / 2};
        if (paramIndex == 2)
            return {0.0, 200.0};
    }
    const double lo = d->min, hi = d->max;
    // A percentage that may go above 200 gets a slider up to 200. Taking at least lo + 1 keeps the
    // span from being empty when the minimum is itself 200 or more.
    if (d->unit == "%" && hi > 200)
        return {lo, std::max(200.0, lo + 1)};
    if (d->unit == "°" && hi - lo > 360)
        return {std::max(lo, -180.0), std::min(hi, 180.0)};
    // Very wide limits are cut by the sequence width. At a width of 1920, limits of 0 to 10000
    // become 0 to 3840, and -10000 to 10000 become -1920 to 1920.
    if (hi - lo > 4000)
        return lo >= 0 ? std::pair{lo, std::min(hi, 2 * w)} : std::pair{std::max(lo, -w), std::min(hi, w)};
    return {lo, hi};
}

void EffectControlsPanel::ParamRow::setFromSlider(double v) {
    const ParamDef* d = def();
    if (d == nullptr || !std::isfinite(v))
        return;
    // Rounding comes before the clamp because it can step over a limit: with a step of 4 and a
    // maximum of 10, the value 10 rounds to 12 and is then brought back to 10. The clamp uses the
    // definition's limits, not the slider's span.
    if (d->step > 0)
        v = std::round(v / d->step) * d->step;
    v = std::clamp(v, d->min, d->max);
    const std::int64_t frame = gestureFrame_;
    panel.editor.updateGesture([this, frame, v](Sequence& s) { changeParam(s, [&](Param& p) { p.set(frame, v); }); });
}

void EffectControlsPanel::ParamRow::jump(int direction) {
    const Param* p = param();
    const Clip* c = panel.clip();
    if (p == nullptr || c == nullptr || direction == 0)
        return;
    const std::int64_t r = panel.relPlayhead();
    std::optional<std::int64_t> target;
    // Looks at all keys, so their order does not matter, and the strict comparisons skip a key at
    // the playhead. With keys at 10, 30 and 50 and the playhead at 30, back goes to 10 and forward
    // to 50. Without a key on that side the playhead stays.
    for (const Keyframe& k : p->keys) {
        if (direction < 0 && k.frame < r && (!target || k.frame > *target))
            target = k.frame;
        if (direction > 0 && k.frame > r && (!target || k.frame < *target))
            target = k.frame;
    }
    // Key frames count from the start of the clip, while the playhead is set in sequence frames.
    if (target)
        panel.editor.setPlayhead(c->start + *target);
}

// Copies the parameter's state at the playhead into the widgets. The previous, add and next
// buttons show only while it is animated. The final repaint is for the name, slider and curve,
// which the row paints itself.
void EffectControlsPanel::ParamRow::refresh() {
    const Param* p = param();
    if (p == nullptr)
        return;
    const std::int64_t f = panel.relPlayhead();
    valueField.show(p->at(f));
    stopwatchButton.active = p->isAnimated();
    keyButton.active = p->hasKeyAt(f);
    for (IconButton* b : {&prevKeyButton, &keyButton, &nextKeyButton})
        b->setVisible(p->isAnimated());
    stopwatchButton.repaint();
    repaint();
}

void EffectControlsPanel::ParamRow::resized() {
    const int s = panel.splitX(), b = s / 2, c = valueColumn();
    stopwatchButton.setBounds(14, 3, 18, 18);
    // The field is 60 px wide until half the split passes 160, then grows with it. At a split of
    // 400 it runs from 200 to 300, clear of the first keyframe button at 328.
    valueField.setBounds(c, 2, b <= 160 ? 60 : b - 100, 20);
    prevKeyButton.setBounds(s - 72, 5, 14, 14);
    keyButton.setBounds(s - 58, 5, 14, 14);
    nextKeyButton.setBounds(s - 44, 5, 14, 14);
    resetButton.setBounds(s - 24, 3, 18, 18);
}

void EffectControlsPanel::ParamRow::paint(morvel::Graphics& g) {
    const Param* p = param();
    const ParamDef* d = def();
    if (p == nullptr || d == nullptr)
        return;
    const int h = getHeight(), s = panel.splitX();
    paintName(g, d->name, valueColumn(), 24);
    const double v = p->at(panel.relPlayhead());
    const float w = trackWidth();
    g.setColour(Colour(0xff3a3a40));
    g.fillRoundedRectangle(Rectangle<float>{38, 26, w, 4}, 2);
    // The blue bar runs between the default and the current value, in either direction, so its
    // length shows how far the parameter is from its default. The thin tick marks the default.
    const float a = sliderX(d->defaultValue), e = sliderX(v);
    g.setColour(theme::valueBlue.withAlpha(0.75f));
    g.fillRect(Rectangle<float>{std::min(a, e), 26, std::abs(e - a), 4});
    g.setColour(Colour(0x60ffffff));
    g.fillRect(Rectangle<float>{a - 0.5f, 24, 1, 8});
    g.setColour(Colour(0xff101012));
    g.fillEllipse(Rectangle<float>{e - 5.5f, 22.5f, 11, 11});
    g.setColour(Colour(sliderDragging_ ? 0xffffffff : 0xffd8d8de));
    g.fillEllipse(Rectangle<float>{e - 4.5f, 23.5f, 9, 9});
    // Painted after the name and slider, so the lane covers whatever reaches past the split, and
    // before the curve and marks that lie on it.
    paintTimelineBg(g);
    if (!p->isAnimated() || h <= 12 || s >= getWidth())
        return;
    // Only what the paint can reach: the curve and the marks near the clip bounds, with room
    // for the joins of the points left out.
    const Rectangle<int> bounds = g.getClipBounds();
    const int from = std::max(s, bounds.x - 16), to = std::min(getWidth(), bounds.x + bounds.width + 16);
    const auto points = curvePoints(from, to);
    morvel::Path curve;
    curve.preallocateSpace(points.size() + 1);
    bool started = false;
    for (const auto& point : points) {
        // A value far outside the range would make an unbounded path: keep it just off the row.
        const float shown = std::isfinite(point.y) ? std::clamp(point.y, -float(h), 2.0f * float(h)) : float(h);
        if (started)
            curve.lineTo(point.x, shown);
        else
            curve.startNewSubPath(point.x, shown);
        started = true;
    }
    g.setColour(theme::valueBlue.withAlpha(0.35f));
    g.strokePath(curve, morvel::PathStroke(1.0f));
    // One path per colour for all marks in view; the one at the playhead goes on top.
    const LaneMap lane = panel.laneMap();
    // A mark reaches 6 px from its centre, so keys just outside the painted span are included.
    const auto [first, last] = keysInView(p->keys, lane, float(from) - 6, float(to) + 6);
    const std::int64_t playhead = panel.relPlayhead();
    const float left = float(s) - 6, right = float(getWidth()) + 6, y = float(h / 2);
    morvel::Path marks, current;
    marks.preallocateSpace(12 * (last - first));
    for (std::size_t i = first; i < last; ++i) {
        const Keyframe& k = p->keys[i];
        const float x = lane.keyX(k.frame);
        // Tested again because keysInView returns every key when they are out of order.
        if (x >= left && x <= right)
            addKeyMark(k.frame == playhead ? current : marks, k, x, y);
    }
    g.setColour(Colour(0xffd8d8d8));
    g.fillPath(marks);
    g.setColour(Colour(0xff2d8ceb));
    g.fillPath(current);
}

std::vector<morvel::Point<float>> EffectControlsPanel::ParamRow::curvePoints(int fromX, int toX) const {
    const Param* p = param();
    const ParamDef* d = def();
    std::vector<morvel::Point<float>> points;
    if (p == nullptr || d == nullptr)
        return points;
    const int h = getHeight(), end = std::min(getWidth(), toX);
    // The curve is scaled to the definition's limits with 3 px free above and below: in a row 36
    // px high the minimum lies at y 33 and the maximum at 3. The floor on the range guards the
    // division when both limits are equal.
    const double range = std::max(d->max - d->min, 1e-9);
    const LaneMap lane = panel.laneMap();
    // The samples stay on the split's 2 px grid whatever span is asked for.
    int x = lane.split;
    // With the split at 400 and a request from 407, sampling starts at 406. A partial repaint thus
    // uses the same sample positions as a full one, and the curve does not shift between them.
    if (fromX > x)
        x += (fromX - x) / 2 * 2;
    points.reserve(std::size_t(std::max(0, end - x) / 2 + 1));
    for (; x < end; x += 2) {
        const double value = p->at(lane.relAtX(float(x)));
        points.push_back({float(x), float((h - 3) - (value - d->min) / range * (h - 6))});
    }
    return points;
}

void EffectControlsPanel::ParamRow::mouseDown(const morvel::MouseEvent& e) {
    const float x = e.position.x, y = e.position.y;
    const int s = panel.splitX();
    const bool primary = !isPopupClick(e.mods);
    if (x < float(s)) {
        const float w = trackWidth();
        const ParamDef* d = def();
        // The grab area reaches 6 px past both ends of the track and a few pixels above and below
        // it, so the knob can be caught at its limits. Other presses left of the split do nothing.
        if (!(x >= 32 && x < w + 44 && y >= 20 && y < 36 && primary && param() != nullptr && d != nullptr))
            return;
        sliderDragging_ = true;
        gestureFrame_ = panel.relPlayhead();
        panel.editor.beginGesture(fmt::format("Change {}", d->name));
        sliderStartValue_ = param()->at(gestureFrame_);
        // A press within 6 px of the knob's centre grabs it without changing the value. Farther
        // off, the value jumps to the pressed point, which also becomes the base for the drag that
        // follows.
        if (std::abs(x - sliderX(sliderStartValue_)) > 6) {
            const auto [lo, hi] = sliderRange();
            const double v = lo + std::clamp(double(x - 38) / w, 0.0, 1.0) * (hi - lo);
            sliderStartValue_ = v;
            setFromSlider(v);
        }
        repaint();
        return;
    }
    const Clip* c = panel.clip();
    if (c == nullptr)
        return;
    keyDragging_ = false;
    const Param* p = param();
    const Keyframe* hit = nullptr;
    if (p != nullptr)
        for (const Keyframe& k : p->keys)
            if (std::abs(panel.keyX(k.frame) - x) < 6) {
                // Where marks overlap, the first one in the key list is taken.
                hit = &k;
                break;
            }
    // A 0-frame clip has only frame 0.
    const std::int64_t last = std::max<std::int64_t>(0, c->dur - 1);
    if (hit == nullptr) {
        // A click on empty lane moves the playhead, kept inside the clip: for a duration of 100
        // the frames run from 0 to 99.
        panel.editor.setPlayhead(c->start + std::clamp(panel.relAtX(x), std::int64_t(0), last));
    } else if (primary) {
        // The frame and clip start are copied before the editor is called, so neither pointer into
        // the sequence is used after that.
        const std::int64_t k = hit->frame;
        const std::int64_t start = c->start;
        keyDragFrom_ = keyDragTo_ = k;
        keyDragging_ = true;
        panel.editor.beginGesture("Move Keyframe");
        panel.editor.setPlayhead(start + k);
    } else {
        showKeyMenu(hit->frame);
    }
}

void EffectControlsPanel::ParamRow::mouseDrag(const morvel::MouseEvent& e) {
    if (sliderDragging_) {
        const auto [lo, hi] = sliderRange();
        // The value is worked out from the press position and start value each time, so step
        // rounding does not add up over the drag. With a span of 200 and a track of 400 px, 40 px
        // adds 20, or 2 with Shift held.
        const double d = std::trunc(e.position.x - e.mouseDownPosition.x);
        double v = sliderStartValue_ +
                   d * (e.mods.isShiftDown() ? 0.1 : 1.0) * (hi - lo) / std::max(double(trackWidth()), 10.0);
        // The limits are widened to take in the start value. A typed 350 on a slider of 0 to 200
        // can therefore be dragged between 0 and 350, instead of snapping to 200 at the first
        // movement.
        v = std::clamp(v, std::min(lo, sliderStartValue_), std::max(hi, sliderStartValue_));
        setFromSlider(v);
        return;
    }
    const Clip* c = panel.clip();
    if (!keyDragging_ || c == nullptr)
        return;
    const std::int64_t f =
        std::clamp(panel.relAtX(e.position.x), std::int64_t(0), std::max<std::int64_t>(0, c->dur - 1));
    // Mouse moves within one frame cause no further update.
    if (f == keyDragTo_)
        return;
    keyDragTo_ = f;
    // Each update names the frame the key had at the press, not the one it was last dragged to.
    // This relies on the gesture applying each update to the sequence as it was when the gesture
    // began.
    const std::int64_t from = keyDragFrom_;
    const std::int64_t start = c->start;
    panel.editor.updateGesture([this, from, f](Sequence& s) { changeParam(s, [&](Param& p) { p.moveKey(from, f); }); });
    panel.editor.setPlayhead(start + f);
}

// Ends a gesture only if mouseDown began one; a click that just moved the playhead or opened the
// menu sets neither flag.
void EffectControlsPanel::ParamRow::mouseUp(const morvel::MouseEvent&) {
    if (sliderDragging_) {
        sliderDragging_ = false;
        panel.editor.endGesture();
        repaint();
    } else if (keyDragging_) {
        panel.editor.endGesture();
        keyDragging_ = false;
    }
}

void EffectControlsPanel::ParamRow::showKeyMenu(std::int64_t k) {
    if (morvel::PopupMenu menu = keyMenu(k); !menu.getItems().empty())
        menu.showMenuAsync(morvel::PopupMenu::Options().withMousePosition(), {});
}

// The menu is shown asynchronously, so its actions capture the editor pointer, the ids and the
// frame by value, and not this row or the key. The editor has to outlive the open menu. An empty
// menu means there is no key at that frame.
morvel::PopupMenu EffectControlsPanel::ParamRow::keyMenu(std::int64_t k) const {
    const Param* p = param();
    const Keyframe* key = p != nullptr ? p->keyAt(k) : nullptr;
    if (key == nullptr)
        return {};
    Editor* ed = &panel.editor;
    const std::int32_t id = panel.shownClip();
    const int e = effectIndex, i = paramIndex;
    // A key gone since the menu opened (undo, another edit) takes no step.
    const auto keyStays = [ed, id, e, i, k] {
        const Param* target = paramIn(ed->sequence, id, e, i);
        return target != nullptr && target->keyAt(k) != nullptr;
    };
    // Builds the action for one menu item. All three flags are written together, so choosing Hold
    // also clears both ease flags, and choosing an ease clears hold.
    auto interpolation = [ed, id, e, i, k, keyStays](bool hold, bool in, bool out) {
        return [=] {
            if (!keyStays())
                return;
            ed->edit("Keyframe Interpolation", [=](Sequence& s) {
                if (Param* target = paramIn(s, id, e, i); target != nullptr)
                    if (Keyframe* found = target->keyAt(k); found != nullptr) {
                        found->hold = hold;
                        found->easeIn = in;
                        found->easeOut = out;
                    }
            });
        };
    };
    morvel::PopupMenu menu;
    menu.addSectionHeader(tr("Temporal Interpolation"));
    // Exactly one item is ticked: Hold whenever that flag is set, otherwise the one matching the
    // pair of ease flags.
    const bool h = key->hold, in = key->easeIn, out = key->easeOut;
    menu.addItem(tr("Linear"), true, !h && !in && !out, interpolation(false, false, false));
    menu.addItem(tr("Ease In"), true, in && !out && !h, interpolation(false, true, false));
    menu.addItem(tr("Ease Out"), true, out && !in && !h, interpolation(false, false, true));
    menu.addItem(tr("Ease In && Out (Auto Bezier)"), true, in && out && !h, interpolation(false, true, true));
    menu.addItem(tr("Hold"), true, h, interpolation(true, false, false));
    menu.addSeparator();
    menu.addItem(tr("Delete Keyframe"), [ed, id, e, i, k, keyStays] {
        if (!keyStays())
            return;
        ed->edit("Delete Keyframe", [=](Sequence& s) {
            if (Param* target = paramIn(s, id, e, i); target != nullptr)
                target->removeKeyAt(k);
        });
    });
    return menu;
}

// ------------------------------------------------------------------------- ChoiceParamRow --

EffectControlsPanel::ChoiceParamRow::ChoiceParamRow(EffectControlsPanel& owner, int effect, int index)
    : Row(owner), effectIndex(effect), paramIndex(index) {
    const ParamDef* d = defOf(effectAt(effectIndex), paramIndex);
    choices_ = d != nullptr && d->isChoice();
    if (choices_) {
        // The choices are one string split at the bars: "A|B|C" gives the ids 1, 2 and 3. Ids
        // start at 1 because 0 stands for no selection, and the stored value is the id less one.
        std::string_view rest = d->choices;
        int id = 1;
        while (true) {
            const std::size_t bar = rest.find('|');
            choiceBox.addItem(morvel::String(rest.substr(0, bar)), id++);
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
        choiceCount_ = id - 1;
        choiceBox.onChange = [this] {
            if (const int selected = choiceBox.getSelectedId(); selected >= 1)
                set(selected - 1);
        };
        addAndMakeVisible(choiceBox);
    } else {
        // A 32-bit colour fits a double exactly, so it can be kept as an ordinary parameter value.
        colourButton.onChange = [this](std::uint32_t colour) { set(double(colour)); };
        addAndMakeVisible(colourButton);
    }
}

void EffectControlsPanel::ChoiceParamRow::refresh() {
    const Effect* e = effectAt(effectIndex);
    if (e == nullptr || paramIndex < 0 || paramIndex >= int(e->params.size()))
        return;
    // Reads the plain value rather than the one at the playhead, since set() removes the keys.
    const double value = e->params[std::size_t(paramIndex)].value;
    if (choices_) {
        // A value from a project that names no item selects nothing.
        const double id = std::round(value) + 1;
        // The range is checked while the id is still a double, because converting a huge or
        // non-finite number to int is undefined. A stored 2 selects id 3. Leaving out the
        // notification keeps a refresh from calling set() and making an edit.
        choiceBox.setSelectedId(std::isfinite(id) && id >= 1 && id <= choiceCount_ ? int(id) : 0,
                                morvel::noNotification);
    } else {
        colourButton.colour = colourFromParam(value);
        colourButton.repaint();
    }
}

void EffectControlsPanel::ChoiceParamRow::set(double x) {
    const Effect* e = effectAt(effectIndex);
    const ParamDef* d = defOf(e, paramIndex);
    // Choosing the value already stored makes no edit. The check for a negative index is done by
    // defOf, whose result is null in that case.
    if (d == nullptr || paramIndex >= int(e->params.size()) || e->params[std::size_t(paramIndex)].value == x)
        return;
    const std::int32_t id = panel.shownClip();
    const int ei = effectIndex, pi = paramIndex;
    panel.editor.edit(fmt::format("Change {}", d->name), [id, ei, pi, x](Sequence& s) {
        if (Param* p = paramIn(s, id, ei, pi); p != nullptr) {
            p->keys.clear();
            p->value = x;
        }
    });
}

void EffectControlsPanel::ChoiceParamRow::paint(morvel::Graphics& g) {
    const ParamDef* d = defOf(effectAt(effectIndex), paramIndex);
    if (d == nullptr)
        return;
    paintName(g, d->name, valueColumnOf(panel.splitX()), getHeight());
    paintTimelineBg(g);
}

void EffectControlsPanel::ChoiceParamRow::resized() {
    const int s = panel.splitX(), c = valueColumnOf(s);
    // The box ends 10 px before the split but is at least 80 px wide: a split of 400 gives 190 px.
    // Both controls get bounds, though the constructor adds just one of them to the row.
    choiceBox.setBounds(c, 2, s - c <= 90 ? 80 : s - c - 10, 20);
    colourButton.setBounds(c, 0, 44, 24);
}

}  // namespace ardel
