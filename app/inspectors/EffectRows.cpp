// The effect header and the rows of the effects that plain parameter rows do not edit: curves,
// colour wheels, LUT file, mask tools and mask tracking; the text and heading rows.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/analysis/EffectMasks.h"
#include "app/base/Language.h"
#include "app/inspectors/internal/EffectControlRows.h"
#include "app/model/values/EffectDefs.h"
#include "app/render/colour/ColorGrading.h"
#include "app/render/colour/CubeLut.h"
#include "app/ui/Theme.h"
#include "framework/gui/Application.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Rectangle;

constexpr double kPi = 3.14159265358979323846;

bool isPopupClick(const morvel::ModifierKeys& m) {
    return (m.flags & morvel::ModifierKeys::rightButtonModifier) != 0 ||
           ((m.flags & morvel::ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown());
}

void dimText(morvel::Graphics& g, std::string_view text, Rectangle<float> r, bool ellipsis = true) {
    g.setColour(theme::textDim);
    g.setFont(theme::font(11, false));
    g.drawText(text, r, morvel::Justification::centredLeft, ellipsis);
}

constexpr std::uint32_t kChannelColours[4] = {0xffe0e0e0, 0xffe05050, 0xff50c050, 0xff5080f0};

}  // namespace

// ------------------------------------------------------------------- InfoRow, SectionRow --

void EffectControlsPanel::InfoRow::refresh() {
    if (source) {
        text = source();
        repaint();
    }
}

void EffectControlsPanel::InfoRow::paint(morvel::Graphics& g) {
    dimText(g, text, Rectangle<float>{14, 0, float(panel.splitX() - 14), float(getHeight())});
    paintTimelineBg(g);
}

void EffectControlsPanel::SectionRow::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff262626));
    g.setColour(theme::textDim);
    g.setFont(theme::font(11, true));
    g.drawText(tr(label), Rectangle<float>{8, 0, float(getWidth() - 8), float(getHeight())},
               morvel::Justification::centredLeft);
}

// ------------------------------------------------------------------------ EffectHeaderRow --

EffectControlsPanel::EffectHeaderRow::EffectHeaderRow(EffectControlsPanel& owner, int effect, bool* flag)
    : Row(owner), effectIndex(effect), collapsed(flag), resetButton(theme::Icon::reset, tr("Reset Effect"), {}) {
    resetButton.showBackground = false;
    resetButton.onClick = [this] {
        if (effectAt(effectIndex) == nullptr)
            return;
        const std::int32_t id = panel.shownClip();
        const int index = effectIndex;
        panel.editor.edit("Reset Effect", [id, index](Sequence& s) {
            onEffect(s, id, index, [](Effect& e) {
                const bool on = e.on;
                e = Effect::make(e.type);
                e.on = on;
            });
        });
    };
    addAndMakeVisible(resetButton);
}

void EffectControlsPanel::EffectHeaderRow::resized() {
    resetButton.setBounds(panel.splitX() - 26, 3, 20, 18);
}

void EffectControlsPanel::EffectHeaderRow::paint(morvel::Graphics& g) {
    const Effect* e = effectAt(effectIndex);
    const Clip* c = panel.clip();
    if (e == nullptr || c == nullptr)
        return;
    const int split = panel.splitX();
    g.fillAll(Colour(0xff202020));
    theme::drawIcon(g, *collapsed ? theme::Icon::disclosureClosed : theme::Icon::disclosureOpen,
                    Rectangle<float>{6, 6, 12, 12}, theme::textDim);
    const Colour box(e->on ? 0xffe0e0e0 : 0xff555555);
    g.setColour(box);
    g.drawRoundedRectangle(Rectangle<float>{22, 5, 18, 14}, 2, 1);
    g.setFont(morvel::Font(9.0f, morvel::Font::bold | morvel::Font::italic));
    g.drawText("fx", Rectangle<float>{22, 5, 18, 14}, morvel::Justification::centred, false);
    std::string name(effectDef(e->type).name);
    if (isEffectMask(*e)) {
        if (const int limited = maskedEffectIndex(*c, effectIndex); limited >= 0)
            name = trf("Mask ({})", effectDef(c->effects[std::size_t(limited)].type).name).toStdString();
    }
    g.setColour(Colour(e->on ? 0xfff0f0f0 : 0xff8a8a8a));
    g.setFont(theme::font(12, true));
    g.drawText(name, Rectangle<float>{48, 0, float(split - 80), float(getHeight())},
               morvel::Justification::centredLeft);
    if (e->type == EffectType::mask && panel.editor.activeMask(c->id) == effectIndex) {
        g.setColour(Colour(0xffffc83d));
        g.drawRect(Rectangle<float>{float(split - 46), 7, 12, 10}, 1.5f);
    }
    paintTimelineBg(g);
}

void EffectControlsPanel::EffectHeaderRow::mouseDown(const morvel::MouseEvent& e) {
    const Effect* effect = effectAt(effectIndex);
    const Clip* c = panel.clip();
    if (effect == nullptr || c == nullptr)
        return;
    const std::int32_t id = c->id;
    const int index = effectIndex;
    if (isPopupClick(e.mods)) {
        if (!effectDef(effect->type).intrinsic)
            menu().showMenuAsync(morvel::PopupMenu::Options().withMousePosition(), {});
        return;
    }
    const float x = e.position.x;
    if (x >= 22 && x < 40) {
        panel.editor.edit("Toggle Effect",
                          [id, index](Sequence& s) { onEffect(s, id, index, [](Effect& fx) { fx.on = !fx.on; }); });
    } else if (effect->type == EffectType::mask && panel.editor.activeMask(id) != index) {
        // The choice rebuilds the rows: after the click, not inside this row's handler.
        postEdit([id, index](Editor& editor) { editor.setActiveMask(id, index); });
    } else if (x < float(panel.splitX() - 30)) {
        *collapsed = !*collapsed;
        panel.rebuildAsync();
    }
}

morvel::PopupMenu EffectControlsPanel::EffectHeaderRow::menu() const {
    const Clip* c = panel.clip();
    morvel::PopupMenu menu;
    if (c == nullptr || effectIndex < 0 || effectIndex >= int(c->effects.size()) ||
        effectDef(c->effects[std::size_t(effectIndex)].type).intrinsic)
        return menu;
    Editor* ed = &panel.editor;
    const std::int32_t id = c->id;
    const int index = effectIndex, count = int(c->effects.size());
    auto swapWith = [ed, id, index](int other) {
        return [=] {
            ed->edit("Move Effect", [=](Sequence& s) {
                Clip* target = s.clip(id);
                if (target != nullptr && index < int(target->effects.size()) && other >= 0 &&
                    other < int(target->effects.size()))
                    std::swap(target->effects[std::size_t(index)], target->effects[std::size_t(other)]);
            });
        };
    };
    menu.addItem(tr("Clear (Remove Effect)"), [ed, id, index] { ed->removeEffect(id, index); });
    const bool upAllowed = index >= 1 && !effectDef(c->effects[std::size_t(index - 1)].type).intrinsic;
    menu.addItem(tr("Move Up"), upAllowed, false, swapWith(index - 1));
    menu.addItem(tr("Move Down"), index + 1 < count, false, swapWith(index + 1));
    return menu;
}

// ------------------------------------------------------------------------------ CurvesRow --

float EffectControlsPanel::CurvesRow::graphSide() const {
    return std::clamp(float(std::min(getWidth(), panel.splitX()) - 60), 40.0f, 200.0f);
}

CurveSet EffectControlsPanel::CurvesRow::curves() const {
    const Effect* e = effectAt(effectIndex);
    return e != nullptr ? CurveSet::fromData(e->data) : CurveSet::identity();
}

std::vector<CurvePoint>& EffectControlsPanel::CurvesRow::shown(CurveSet& set) const {
    switch (channel) {
        case 1:
            return set.red;
        case 2:
            return set.green;
        case 3:
            return set.blue;
        default:
            return set.master;
    }
}

int EffectControlsPanel::CurvesRow::pointNear(morvel::Point<float> p) const {
    CurveSet set = curves();
    const auto& points = shown(set);
    const float a = graphSide();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float px = 40 + points[i].x * a, py = 26 + (1 - points[i].y) * a;
        if (std::hypot(px - p.x, py - p.y) < 7)
            return int(i);
    }
    return -1;
}

void EffectControlsPanel::CurvesRow::store(const CurveSet& set) {
    const std::int32_t id = panel.shownClip();
    const int index = effectIndex;
    const std::vector<float> data = set.toData();
    panel.editor.updateGesture(
        [id, index, data](Sequence& s) { onEffect(s, id, index, [&](Effect& e) { e.data = data; }); });
    repaint();
}

void EffectControlsPanel::CurvesRow::paint(morvel::Graphics& g) {
    const float a = graphSide();
    const char* tabs[4] = {"Master", "Red", "Green", "Blue"};
    for (int t = 0; t < 4; ++t) {
        const Rectangle<float> r{40.0f + 50.0f * float(t), 3, 46, 18};
        g.setColour(Colour(t == channel ? 0xff3a3a3a : 0xff262626));
        g.fillRoundedRectangle(r, 3);
        g.setColour(Colour(kChannelColours[t]));
        g.setFont(theme::font(11, t == channel));
        g.drawText(tr(tabs[t]), r, morvel::Justification::centred, false);
    }
    g.setColour(Colour(0xff141414));
    g.fillRect(Rectangle<float>{40, 26, a, a});
    g.setColour(Colour(0xff2c2c2c));
    for (float q : {0.25f, 0.5f, 0.75f}) {
        g.drawLine(40 + q * a, 26, 40 + q * a, 26 + a);
        g.drawLine(40, 26 + q * a, 40 + a, 26 + q * a);
    }
    g.drawLine(40, 26 + a, 40 + a, 26);
    CurveSet set = curves();
    const std::vector<CurvePoint>* channels[4] = {&set.master, &set.red, &set.green, &set.blue};
    const int samples = int(a);
    for (int pass = 0; pass < 2; ++pass)
        for (int ch = 0; ch < 4; ++ch) {
            const bool current = ch == channel;
            if (current != (pass == 1))
                continue;
            morvel::Path path;
            for (int i = 0; i <= samples; ++i) {
                const float x = float(i) / a;
                const float y = evalCurve(*channels[ch], std::min(x, 1.0f));
                const float px = 40 + x * a, py = 26 + (1 - y) * a;
                if (i == 0)
                    path.startNewSubPath(px, py);
                else
                    path.lineTo(px, py);
            }
            g.setColour(Colour(kChannelColours[ch]).withAlpha(current ? 1.0f : 0.25f));
            g.strokePath(path, morvel::PathStroke(current ? 1.6f : 1.0f));
        }
    g.setColour(Colour(kChannelColours[channel]));
    for (const CurvePoint& p : *channels[channel])
        g.fillEllipse(Rectangle<float>{40 + p.x * a - 4, 26 + (1 - p.y) * a - 4, 8, 8});
    g.setColour(theme::textDim);
    g.setFont(theme::font(10, false));
    g.drawText(tr("click: add  drag: move  double-click: delete"), Rectangle<float>{a + 48, 26, 120, 14},
               morvel::Justification::topLeft, true);
    paintTimelineBg(g);
}

void EffectControlsPanel::CurvesRow::mouseDown(const morvel::MouseEvent& e) {
    const float x = e.position.x, y = e.position.y, a = graphSide();
    if (y >= 3 && y < 21) {
        for (int t = 0; t < 4; ++t)
            if (x >= 40.0f + 50.0f * float(t) && x < 86.0f + 50.0f * float(t)) {
                channel = t;
                repaint();
                return;
            }
    }
    if (effectAt(effectIndex) == nullptr || !(x >= 34 && x < a + 46 && y >= 20 && y < a + 32))
        return;
    panel.editor.beginGesture("Edit Curve");
    dragged_ = pointNear(e.position);
    if (dragged_ >= 0)
        return;
    CurveSet set = curves();
    auto& points = shown(set);
    const CurvePoint added{std::clamp((x - 40) / a, 0.0f, 1.0f), std::clamp(1 - (y - 26) / a, 0.0f, 1.0f)};
    // A point within 0.01 of another in x would leave the curve a span of (almost) no width.
    for (const CurvePoint& p : points)
        if (std::abs(p.x - added.x) < 0.01f)
            return;
    points.push_back(added);
    std::sort(points.begin(), points.end());
    dragged_ = int(std::find(points.begin(), points.end(), added) - points.begin());
    store(set);
}

void EffectControlsPanel::CurvesRow::mouseDrag(const morvel::MouseEvent& e) {
    if (dragged_ < 0)
        return;
    CurveSet set = curves();
    auto& points = shown(set);
    if (dragged_ >= int(points.size())) {
        dragged_ = -1;
        return;
    }
    const float x = e.position.x, y = e.position.y, a = graphSide();
    const std::size_t i = std::size_t(dragged_);
    const bool inner = i > 0 && i + 1 < points.size();
    if (inner && !(x >= 20 && x < a + 60 && y >= 6 && y < a + 46)) {
        points.erase(points.begin() + std::ptrdiff_t(i));
        dragged_ = -1;
        store(set);
        return;
    }
    points[i].y = std::clamp(1 - (y - 26) / a, 0.0f, 1.0f);
    if (inner) {
        const float lo = points[i - 1].x + 0.01f, hi = points[i + 1].x - 0.01f;
        // Neighbours closer than 0.02 (from a project) leave no room: the point keeps its x.
        if (lo <= hi)
            points[i].x = std::clamp(std::clamp((x - 40) / a, 0.0f, 1.0f), lo, hi);
    }
    store(set);
}

void EffectControlsPanel::CurvesRow::mouseUp(const morvel::MouseEvent&) {
    if (panel.editor.gestureActive)
        panel.editor.endGesture();
    dragged_ = -1;
}

void EffectControlsPanel::CurvesRow::mouseDoubleClick(const morvel::MouseEvent& e) {
    const int near = pointNear(e.position);
    CurveSet set = curves();
    auto& points = shown(set);
    if (near <= 0 || near + 1 >= int(points.size()) || effectAt(effectIndex) == nullptr)
        return;
    points.erase(points.begin() + near);
    const std::int32_t id = panel.shownClip();
    const int index = effectIndex;
    const std::vector<float> data = set.toData();
    panel.editor.edit("Delete Curve Point",
                      [id, index, data](Sequence& s) { onEffect(s, id, index, [&](Effect& fx) { fx.data = data; }); });
}

// ------------------------------------------------------------------------------ WheelsRow --

float EffectControlsPanel::WheelsRow::wheelSide() const {
    return std::min(float((panel.splitX() - 30) / 3 - 14), 96.0f);
}

morvel::Point<float> EffectControlsPanel::WheelsRow::centre(int wheel) const {
    const float d = wheelSide();
    return {14 + float(wheel) * (d + 14) + d / 2, 22 + d / 2};
}

int EffectControlsPanel::WheelsRow::wheelAt(morvel::Point<float> p) const {
    const float d = wheelSide();
    for (int w = 0; w < 3; ++w) {
        const float x = 14 + float(w) * (d + 14);
        if (p.x >= x && p.x < x + d && p.y >= 22 && p.y < 22 + d)
            return w;
    }
    return -1;
}

void EffectControlsPanel::WheelsRow::setFrom(morvel::Point<float> p, bool reset) {
    if (dragged_ < 0)
        return;
    const morvel::Point<float> c = centre(dragged_);
    const double dx = p.x - c.x, dy = p.y - c.y;
    double hue = std::atan2(dx, -dy) * 180.0 / kPi;
    if (hue < 0)
        hue += 360.0;
    const double rim = wheelSide() / 2.0 - 6.0;
    const double amount = reset ? 0.0 : std::clamp(std::hypot(dx, dy) / rim, 0.0, 1.0) * 100.0;
    const std::int32_t id = panel.shownClip();
    const int index = effectIndex, w = dragged_;
    const std::int64_t frame = dragFrame_;
    panel.editor.updateGesture([=](Sequence& s) {
        onEffect(s, id, index, [&](Effect& e) {
            const std::size_t h = std::size_t(3 * w);
            if (h + 1 >= e.params.size())
                return;
            if (!reset)
                e.params[h].set(frame, hue);
            e.params[h + 1].set(frame, amount);
        });
    });
    repaint();
}

void EffectControlsPanel::WheelsRow::paint(morvel::Graphics& g) {
    const Effect* e = effectAt(effectIndex);
    if (e == nullptr)
        return;
    const float d = wheelSide(), r = d / 2;
    const char* titles[3] = {"Shadows", "Midtones", "Highlights"};
    const std::int64_t f = panel.relPlayhead();
    for (int w = 0; w < 3; ++w) {
        const float x = 14 + float(w) * (d + 14);
        g.setColour(theme::textDim);
        g.setFont(theme::font(11, false));
        g.drawText(tr(titles[w]), Rectangle<float>{x, 3, d, 16}, morvel::Justification::centred, false);
        if (d <= 0)
            continue;
        const morvel::Point<float> c = centre(w);
        for (int h = 0; h < 360; h += 5) {
            const auto rgb = hueDirection(h);
            g.setColour(Colour::fromFloatRGBA(std::clamp(0.5f + 0.7f * rgb[0], 0.0f, 1.0f),
                                              std::clamp(0.5f + 0.7f * rgb[1], 0.0f, 1.0f),
                                              std::clamp(0.5f + 0.7f * rgb[2], 0.0f, 1.0f), 1.0f));
            morvel::Path arc;
            const float from = float(h * kPi / 180.0);
            arc.addCentredArc(c.x, c.y, r, r, 0, from, from + 0.09f, true);
            g.strokePath(arc, morvel::PathStroke(5.0f));
        }
        g.setColour(Colour(0xff1c1c1c));
        const float disc = std::max(d - 8, 0.0f);
        g.fillEllipse(Rectangle<float>{c.x - disc / 2, c.y - disc / 2, disc, disc});
        if (!usable())
            continue;
        g.setColour(Colour(0xff3a3a3a));
        g.drawLine(c.x - (r - 6), c.y, c.x + (r - 6), c.y);
        g.drawLine(c.x, c.y - (r - 6), c.x, c.y + (r - 6));
        const std::size_t hp = std::size_t(3 * w);
        if (hp + 1 >= e->params.size())
            continue;
        const double hue = e->params[hp].at(f) * kPi / 180.0;
        const double amount = std::clamp(e->params[hp + 1].at(f), 0.0, 100.0);
        if (!std::isfinite(hue) || !std::isfinite(amount))
            continue;
        const float px = c.x + float((r - 6) * amount / 100 * std::sin(hue));
        const float py = c.y - float((r - 6) * amount / 100 * std::cos(hue));
        g.setColour(Colour(0xffffffff));
        g.drawEllipse(Rectangle<float>{px - 5, py - 5, 10, 10}, 1.5f);
    }
    paintTimelineBg(g);
}

void EffectControlsPanel::WheelsRow::mouseDown(const morvel::MouseEvent& e) {
    dragged_ = -1;
    const int w = wheelAt(e.position);
    const Clip* c = panel.clip();
    if (w < 0 || !usable() || c == nullptr || effectAt(effectIndex) == nullptr)
        return;
    dragged_ = w;
    dragFrame_ = panel.editor.playhead - c->start;
    panel.editor.beginGesture("Color Wheel");
    setFrom(e.position, false);
}

void EffectControlsPanel::WheelsRow::mouseDrag(const morvel::MouseEvent& e) {
    setFrom(e.position, false);
}

void EffectControlsPanel::WheelsRow::mouseUp(const morvel::MouseEvent&) {
    if (dragged_ >= 0 && panel.editor.gestureActive)
        panel.editor.endGesture();
    dragged_ = -1;
}

void EffectControlsPanel::WheelsRow::mouseDoubleClick(const morvel::MouseEvent& e) {
    const int w = wheelAt(e.position);
    const Clip* c = panel.clip();
    if (w < 0 || !usable() || c == nullptr || effectAt(effectIndex) == nullptr)
        return;
    dragged_ = w;
    dragFrame_ = panel.editor.playhead - c->start;
    panel.editor.beginGesture("Reset Color Wheel");
    setFrom(e.position, true);
    panel.editor.endGesture();
    dragged_ = -1;
}

// -------------------------------------------------------------------------------- LutRow --

EffectControlsPanel::LutRow::LutRow(EffectControlsPanel& owner, int effect)
    : Row(owner), effectIndex(effect), browseButton(tr("Browse...")), noneButton(tr("None")) {
    browseButton.onClick = [this] { browse(); };
    noneButton.onClick = [this] { none(); };
    addAndMakeVisible(browseButton);
    addAndMakeVisible(noneButton);
}

void EffectControlsPanel::LutRow::resized() {
    const int s = panel.splitX();
    browseButton.setBounds(s - 150, 4, 80, 22);
    noneButton.setBounds(s - 64, 4, 54, 22);
}

std::pair<morvel::String, bool> EffectControlsPanel::LutRow::statusText() const {
    const Effect* e = effectAt(effectIndex);
    if (e == nullptr || e->text.isEmpty())
        return {tr("LUT: (none)"), false};
    const std::string path = e->text.toStdString();
    morvel::String error;
    const auto lut = loadCubeLut(path, &error);
    const std::string name = std::filesystem::path(path).filename().string();
    if (lut != nullptr)
        return {fmt::format("LUT: {}  ({}^3)", name, lut->size), false};
    return {fmt::format("LUT: {}  - {}", name, error.toStdString()), true};
}

void EffectControlsPanel::LutRow::paint(morvel::Graphics& g) {
    const Effect* e = effectAt(effectIndex);
    const auto [text, failed] = statusText();
    g.setColour(Colour(e == nullptr || e->text.isEmpty() ? 0xff8a8a8a : failed ? 0xffe06050 : 0xffc8c8c8));
    g.setFont(theme::font(11, false));
    g.drawText(text, Rectangle<float>{38, 0, float(panel.splitX() - 196), float(getHeight())},
               morvel::Justification::centredLeft);
    paintTimelineBg(g);
}

void EffectControlsPanel::LutRow::setPath(const morvel::String& path) {
    if (effectAt(effectIndex) == nullptr)
        return;
    const std::int32_t id = panel.shownClip();
    const int index = effectIndex;
    panel.editor.edit(path.isEmpty() ? "Remove LUT" : "Set LUT",
                      [id, index, path](Sequence& s) { onEffect(s, id, index, [&](Effect& e) { e.text = path; }); });
}

void EffectControlsPanel::LutRow::browse() {
    const auto chosen =
        morvel::openFileDialog(tr("Choose LUT"), {{tr("Cube LUT"), {"cube"}}}, panel.editor.projectFolder().getPath());
    if (chosen)
        setPath(chosen->string());
}

// ------------------------------------------------------------------ MaskToolsRow, MaskTrackRow --

EffectControlsPanel::MaskToolsRow::MaskToolsRow(EffectControlsPanel& owner, int targetIndex)
    : Row(owner),
      target(targetIndex),
      ellipseButton(theme::Icon::ellipse, tr("Create Ellipse Mask"), {}),
      polygonButton(theme::Icon::rectangle, tr("Create 4-Point Polygon Mask"), {}),
      penButton(theme::Icon::pen, tr("Free Draw Bezier (Pen Tool, G)"), {}) {
    ellipseButton.onClick = [this] {
        postEdit([id = panel.shownClip(), t = target](Editor& e) { e.addMask(id, 0, {}, t); });
    };
    polygonButton.onClick = [this] {
        postEdit([id = panel.shownClip(), t = target](Editor& e) { e.addMask(id, 1, {}, t); });
    };
    penButton.onClick = [this] {
        panel.editor.penMaskAfter = target;
        panel.editor.setTool(Tool::pen);
    };
    for (IconButton* b : {&ellipseButton, &polygonButton, &penButton})
        addAndMakeVisible(*b);
}

void EffectControlsPanel::MaskToolsRow::resized() {
    ellipseButton.setBounds(104, 2, 22, 20);
    polygonButton.setBounds(130, 2, 22, 20);
    penButton.setBounds(156, 2, 22, 20);
}

void EffectControlsPanel::MaskToolsRow::paint(morvel::Graphics& g) {
    dimText(g, tr("Mask"), Rectangle<float>{30, 0, 70, float(getHeight())}, false);
    paintTimelineBg(g);
}

EffectControlsPanel::MaskTrackRow::MaskTrackRow(EffectControlsPanel& owner, int effect)
    : Row(owner),
      effectIndex(effect),
      backwardButton(theme::Icon::previous, tr("Track Selected Mask Backward"), {}),
      forwardButton(theme::Icon::next, tr("Track Selected Mask Forward"), {}),
      stopButton(tr("Stop")) {
    backwardButton.onClick = [this] { panel.editor.trackMask(panel.shownClip(), effectIndex, false); };
    forwardButton.onClick = [this] { panel.editor.trackMask(panel.shownClip(), effectIndex, true); };
    stopButton.onClick = [this] { panel.editor.cancelMaskTrack(panel.shownClip()); };
    addAndMakeVisible(backwardButton);
    addAndMakeVisible(forwardButton);
    addChildComponent(stopButton);
}

void EffectControlsPanel::MaskTrackRow::refresh() {
    const Clip* c = panel.clip();
    const bool tracking = c != nullptr && panel.editor.maskTrackProgress(c->id) >= 0.0f;
    const bool video = c != nullptr && c->kind == ClipKind::video;
    backwardButton.setEnabled(video && !tracking);
    forwardButton.setEnabled(video && !tracking);
    stopButton.setVisible(tracking);
    repaint();
}

void EffectControlsPanel::MaskTrackRow::resized() {
    const int s = panel.splitX();
    backwardButton.setBounds(104, 2, 22, 20);
    forwardButton.setBounds(130, 2, 22, 20);
    stopButton.setBounds(s < 221 ? 160 : s - 60, 2, 50, 20);
}

void EffectControlsPanel::MaskTrackRow::paint(morvel::Graphics& g) {
    const Clip* c = panel.clip();
    const int s = panel.splitX(), h = getHeight();
    dimText(g, tr("Track"), Rectangle<float>{30, 0, 70, float(h)}, false);
    const float progress = c != nullptr ? panel.editor.maskTrackProgress(c->id) : -1.0f;
    morvel::String status;
    if (progress >= 0.0f)
        status = fmt::format("{:.0f}%", double(progress) * 100.0);
    else if (c == nullptr || c->kind != ClipKind::video)
        status = tr("video only");
    else
        status = panel.editor.maskTrackMessage;
    dimText(g, status, Rectangle<float>{158, 0, float(s - 158 - (progress >= 0.0f ? 62 : 4)), float(h)});
    paintTimelineBg(g);
}

}  // namespace ardel
