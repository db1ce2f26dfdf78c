/*
 * Builds, lays out and paints the effect inspector for the primary selected clip or, failing that,
 * the selected transition. rebuild creates the rows and records a structure key; later sequence
 * changes compare a fresh key with it and either refresh the existing rows or rebuild them.
 * Layout, painting and key positions all derive the column boundary from splitX, so the stripes,
 * the splitter and the lane agree. The panel remembers only a clip id and looks the clip up at
 * each use, so an edit cannot leave it with a stale pointer.
 */
#include "app/inspectors/EffectControlsPanel.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/analysis/Stabilization.h"
#include "app/base/Language.h"
#include "app/inspectors/internal/EffectControlRows.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "app/model/values/Timecode.h"
#include "app/ui/Theme.h"
#include "framework/graphics/fonts/TypefaceRegistry.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/sliders/ColourSelector.h"
#include "framework/widgets/windows/CallOutBox.h"

namespace ardel {

namespace {

constexpr int kStripHeight = 26;
// At 520 px the controls take the full width; at 521 the default ratio gives them 302 px and the
// lane 219.
constexpr int kNoLaneWidth = 520;
// The two minimums add up to 360, less than the 521 px at which a lane first appears, so splitX
// can always keep both.
constexpr int kMinControls = 240;
constexpr int kMinLane = 120;
constexpr float kDefaultRatio = 0.58f;

}  // namespace

// Paints the stripes behind the rows, up to the split only, so the lane keeps the plain
// background. The cast holds because addRow, the one place that fills rows_, accepts nothing but a
// Row.
class EffectControlsPanel::StripedContent : public morvel::Component {
public:
    explicit StripedContent(EffectControlsPanel& owner) : panel(owner) { setOpaque(true); }

    void paint(morvel::Graphics& g) override {
        g.fillAll(morvel::Colour(0xff1e1e1e));
        const int split = panel.splitX();
        for (const auto& child : panel.rows_) {
            const auto* row = static_cast<const Row*>(child.get());
            if (row->header())
                continue;
            g.setColour(morvel::Colour(row->alternate ? 0xff2b2b30 : 0xff1c1c1f));
            g.fillRect(
                morvel::Rectangle<int>{row->getX(), row->getY(), std::min(row->getWidth(), split), row->getHeight()});
        }
    }

    EffectControlsPanel& panel;
};

class EffectControlsPanel::Splitter : public morvel::Component {
public:
    explicit Splitter(EffectControlsPanel& owner) : panel(owner) {
        setMouseCursor(morvel::MouseCursor::leftRightResizeCursor);
        setAlwaysOnTop(true);
    }

    void paint(morvel::Graphics& g) override {
        const float w = float(getWidth());
        if (isMouseOver() || isMouseButtonDown()) {
            g.setColour(theme::accent.withAlpha(0.8f));
            g.fillRect(morvel::Rectangle<float>{float(getWidth() / 2) - 1.0f, 0.0f, 2.0f, float(getHeight())});
        } else {
            g.setColour(morvel::Colour(0xff0e0e10));
            g.fillRect(morvel::Rectangle<float>{w / 2.0f - 0.5f, 0.0f, 1.0f, float(getHeight())});
        }
    }
    void mouseEnter(const morvel::MouseEvent&) override { repaint(); }
    void mouseExit(const morvel::MouseEvent&) override { repaint(); }
    // Each drag event starts again from this ratio, so a value clamped by one event does not
    // become the base of the next.
    void mouseDown(const morvel::MouseEvent&) override { dragStartRatio = panel.splitRatio_; }
    void mouseDrag(const morvel::MouseEvent& e) override {
        const float moved = std::trunc(e.position.x - e.mouseDownPosition.x);
        // The movement counts as a share of the visible width: 50 px in a 1000 px view adds 0.05.
        panel.applyRatio(dragStartRatio + moved / float(std::max(panel.visibleWidth(), 1)));
    }
    void mouseDoubleClick(const morvel::MouseEvent&) override { panel.applyRatio(kDefaultRatio); }

    EffectControlsPanel& panel;
    float dragStartRatio = 0.0f;
};

EffectControlsPanel::EffectControlsPanel(Editor& ed)
    : editor(ed), content_(std::make_unique<StripedContent>(*this)), splitter_(std::make_unique<Splitter>(*this)) {
    setOpaque(true);
    // The title row lists the font families: scan for them while the window comes up.
    morvel::TypefaceRegistry::getInstance().preloadSystemFontsAsync();
    viewport_.setViewedComponent(content_.get(), false);
    viewport_.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport_);
    // Added without being shown; resized decides on its visibility, as a narrow panel has no lane
    // to resize.
    addChildComponent(*splitter_);
    editor.listeners.push_back(this);
    // Comes last because it lays out the viewport, the content and the splitter, which must all be
    // in place.
    rebuild();
}

EffectControlsPanel::~EffectControlsPanel() {
    // Leaves the listener list first, so no notification reaches the panel while its rows are
    // being taken down. The cast selects the base subobject whose address was registered.
    std::erase(editor.listeners, static_cast<Editor::Listener*>(this));
    removeChildComponent(splitter_.get());
    splitter_.reset();
    rows_.clear();
    // content_ belongs to its unique_ptr, and viewport_ is destroyed before it, so the viewport
    // lets go of it here.
    viewport_.setViewedComponent(nullptr, false);
}

// Header rows keep a pointer to their flag. Entries of a std::map do not move when others are
// inserted, so the pointers hold as long as no entry is erased.
std::map<std::string, bool>& EffectControlsPanel::collapsedEffects() {
    static std::map<std::string, bool> flags;
    return flags;
}

int EffectControlsPanel::visibleWidth() const {
    const int w = viewport_.getViewArea().width;
    // Before the viewport has an area, the panel's own width stands in.
    return w > 0 ? w : getWidth();
}

int EffectControlsPanel::splitX() const {
    const int w = visibleWidth();
    if (w <= kNoLaneWidth)
        return w;
    const int s = int(std::lround(double(splitRatio_) * w));
    // For 1000 visible pixels the result lies between 240 and 880, with 580 at the default ratio.
    return s < kMinControls ? kMinControls : std::min(s, w - kMinLane);
}

void EffectControlsPanel::applyRatio(float ratio) {
    const float n = float(std::max(visibleWidth(), 1));
    const float lo = float(kMinControls) / n, hi = 1.0f - float(kMinLane) / n;
    // Below 360 px the lower bound exceeds the upper one (at 300 px, 0.8 against 0.6), a case
    // std::clamp does not allow; this form still gives a defined value.
    splitRatio_ = ratio < lo ? lo : std::min(ratio, hi);
    resized();
    for (const auto& row : rows_) {
        // Moving the split leaves the bounds of a row unchanged, so each row is told directly to
        // place its controls at the new split.
        row->resized();
        row->repaint();
    }
    repaint();
}

void EffectControlsPanel::setSplitRatio(float ratio) {
    // A NaN fails every comparison and would pass through the bounds in applyRatio, so it is
    // replaced first; infinities are simply clamped there.
    applyRatio(std::isnan(ratio) ? kDefaultRatio : ratio);
}

const Clip* EffectControlsPanel::clip() const {
    return clipId_ != 0 ? editor.sequence.clip(clipId_) : nullptr;
}

std::int64_t EffectControlsPanel::relPlayhead() const {
    const Clip* c = clip();
    return c != nullptr ? editor.playhead - c->start : 0;
}

EffectControlsPanel::LaneMap EffectControlsPanel::laneMap() const {
    LaneMap map;
    map.split = splitX();
    map.lane = visibleWidth() - map.split;
    const Clip* c = clip();
    map.length = c != nullptr ? c->dur : 0;
    // 16 px are the two 8 px margins that keep the first and last frames off the lane's edges; a
    // lane no wider would leave nothing to divide by.
    map.mapped = c != nullptr && map.lane > 16;
    return map;
}

float EffectControlsPanel::LaneMap::keyX(std::int64_t frame) const {
    if (!mapped)
        return float(split);
    // With split 580, lane 420 and length 100, frame 50 lands at 580 + 8 + 50 / 100 * 404 = 790.
    // An empty clip counts as one frame long to avoid a division by zero.
    return float(split) + 8.0f + float(double(frame) / double(std::max<std::int64_t>(length, 1)) * (lane - 16));
}

std::int64_t EffectControlsPanel::LaneMap::relAtX(float x) const {
    if (!mapped)
        return 0;
    const double f = (double(x) - split - 8.0) / double(lane - 16) * double(length);
    // The clamp keeps the value within what llround can return as a 64-bit integer, and a
    // non-finite x yields frame 0.
    return std::isfinite(f) ? std::int64_t(std::llround(std::clamp(f, -9e15, 9e15))) : 0;
}

float EffectControlsPanel::keyX(std::int64_t frame) const {
    return laneMap().keyX(frame);
}

std::int64_t EffectControlsPanel::relAtX(float x) const {
    return laneMap().relAtX(x);
}

// Names what decides the set of rows: clip 7 of kind 1 with effect types 0 and 4 gives "7:1:0,4,".
// Parameter values are left out, so editing them keeps the rows. Collapse flags are left out as
// well, which is why a header asks for a rebuild itself after toggling one.
std::string EffectControlsPanel::makeStructureKey() const {
    if (const Clip* c = editor.primarySelectedClip(); c != nullptr) {
        std::string key = fmt::format("{}:{}:", c->id, int(c->kind));
        for (const Effect& e : c->effects)
            key += fmt::format("{},", int(e.type));
        return key;
    }
    if (editor.selectedTransition) {
        // Only the audio or video nature of the type enters the key, so swapping one video
        // transition for another just refreshes the row.
        if (const Transition* t = editor.transitionOf(*editor.selectedTransition); t != nullptr)
            return fmt::format("trans:{}:{}:{}", editor.selectedTransition->clip, int(editor.selectedTransition->edge),
                               isAudioTransition(t->type));
    }
    return "none";
}

void EffectControlsPanel::addRow(std::unique_ptr<Row> row, bool refreshFirst) {
    // The refresh may already read the shown clip, so clipId_ must be set before a row is added
    // this way.
    if (refreshFirst)
        row->refresh();
    content_->addAndMakeVisible(*row);
    // rows_ owns the row while content_ was handed only a reference; the order of insertion is the
    // order resized stacks them in.
    rows_.push_back(std::move(row));
}

void EffectControlsPanel::rebuild() {
    structureKey_ = makeStructureKey();
    // Children are detached before rows_ destroys them, so content_ never holds a deleted row.
    content_->removeAllChildren();
    rows_.clear();
    clipId_ = 0;
    if (const Clip* c = editor.primarySelectedClip(); c != nullptr) {
        clipId_ = c->id;
        buildClipRows(*c);
    } else if (editor.selectedTransition && editor.transitionOf(*editor.selectedTransition) != nullptr) {
        // A transition is shown through the clip it sits on, which gives the lane its start and
        // length.
        clipId_ = editor.selectedTransition->clip;
        addRow(std::make_unique<TransitionRow>(*this), true);
    }
    resized();
    repaint();
}

void EffectControlsPanel::buildClipRows(const Clip& c) {
    bool videoHeading = false, audioHeading = false;
    const bool maskable = effectAppliesTo(EffectType::mask, c);
    for (int i = 0; i < int(c.effects.size()); ++i) {
        const Effect& effect = c.effects[std::size_t(i)];
        const EffectDef& def = effectDef(effect.type);
        // The heading and the rows for the clip as a whole appear once, ahead of the first video
        // effect; a clip without video effects gets none of them.
        if (def.video && !videoHeading) {
            addRow(std::make_unique<SectionRow>(*this, "Video"), false);
            if (c.kind == ClipKind::text) {
                addRow(std::make_unique<SectionRow>(*this, "  Text"), false);
                addRow(std::make_unique<TextRow>(*this), true);
            } else if (c.kind == ClipKind::shape) {
                addRow(std::make_unique<SectionRow>(*this, "  Shape"), false);
                addRow(std::make_unique<ShapeRow>(*this), true);
            }
            addRow(std::make_unique<AnimationRow>(*this), false);
            if (c.kind == ClipKind::colour)
                addRow(std::make_unique<InfoRow>(*this, tr("  Color: click to pick"), [this] { pickMatteColour(); }),
                       false);
            videoHeading = true;
        }
        if (!def.video && !audioHeading) {
            addRow(std::make_unique<SectionRow>(*this, "Audio"), false);
            audioHeading = true;
        }
        // The flag is keyed by effect name, so two effects of one type, on this clip or another,
        // fold together. A name met for the first time starts open.
        bool& collapsed = collapsedEffects().try_emplace(fmt::format("{}", def.name), false).first->second;
        addRow(std::make_unique<EffectHeaderRow>(*this, i, &collapsed), false);
        // A collapsed effect keeps its header, the only way to open it again, and skips all its
        // other rows.
        if (collapsed)
            continue;
        switch (effect.type) {
            case EffectType::rgbCurves:
                addRow(std::make_unique<CurvesRow>(*this, i), false);
                break;
            case EffectType::colorWheels:
                addRow(std::make_unique<WheelsRow>(*this, i), false);
                break;
            case EffectType::lut:
                addRow(std::make_unique<LutRow>(*this, i), false);
                break;
            default:
                break;
        }
        // Opacity passes -1 instead of an effect index, so the new mask is not tied to one effect
        // in the list.
        if (effect.type == EffectType::opacity && maskable)
            addRow(std::make_unique<MaskToolsRow>(*this, -1), false);
        if (!def.intrinsic && def.video && !def.graphicsOnly && effect.type != EffectType::mask &&
            effect.type != EffectType::trackMatteKey && maskable)
            addRow(std::make_unique<MaskToolsRow>(*this, i), false);
        if (effect.type == EffectType::mask)
            addRow(std::make_unique<MaskTrackRow>(*this, i), true);
        if (effect.type == EffectType::warpStabilizer)
            addRow(std::make_unique<InfoRow>(*this, [this, i] { return stabiliserStatus(i); }), true);
        for (int j = 0; j < int(def.params.size()); ++j) {
            const ParamDef& p = def.params[std::size_t(j)];
            // Choices and colours share a row type; each remaining parameter gets a plain value
            // row.
            if (p.isChoice() || p.colour)
                addRow(std::make_unique<ChoiceParamRow>(*this, i, j), true);
            else
                addRow(std::make_unique<ParamRow>(*this, i, j), true);
        }
    }
    if (c.srcLen > 0.0)
        addRow(
            std::make_unique<InfoRow>(*this, trf("Speed: {:.0f}%   (Clip > Speed/Duration, Ctrl+R)", c.speed * 100.0)),
            false);
}

// Read at every refresh, so the note turns to "done" when the analysis lands in the project.
morvel::String EffectControlsPanel::stabiliserStatus(int effectIndex) const {
    const Clip* c = clip();
    // The index was captured when the row was built, so it is checked against the present effect
    // list.
    if (c == nullptr || effectIndex < 0 || effectIndex >= int(c->effects.size()))
        return {};
    // A negative progress means that no analysis is running; 0 already counts as running and shows
    // 0%.
    if (const float progress = editor.analysisProgress(c->id); progress >= 0.0f)
        return trf("Analyzing in background ({:.0f}%)", double(progress) * 100.0);
    return stabilizationReady(c->effects[std::size_t(effectIndex)]) ? tr("Stabilized (analysis done)")
                                                                    : tr("Not analyzed (Clip must be video)");
}

void EffectControlsPanel::pickMatteColour() {
    const Clip* c = clip();
    if (c == nullptr)
        return;
    auto selector = std::make_unique<morvel::ColourSelector>(10, 6, 6);
    selector->setSize(240, 240);
    selector->setCurrentColour(morvel::Colour(c->colour), morvel::noNotification);
    const std::int32_t id = c->id;
    // The call-out can outlive the panel, so the handler captures the editor and the clip id, not
    // this. The editor itself must outlive the call-out.
    Editor* ed = &editor;
    selector->onColourChange = [ed, id](morvel::Colour colour) {
        // The clip may have gone while the selector stayed open: then no step at all.
        if (ed->sequence.clip(id) == nullptr)
            return;
        ed->edit("Matte Colour", [id, colour](Sequence& s) {
            if (Clip* target = s.clip(id); target != nullptr)
                target->colour = colour.getARGB();
        });
    };
    morvel::CallOutBox::launchAsynchronously(std::move(selector), *this, {});
}

// For rows that need a rebuild from inside their own mouse handler: a direct call would destroy
// the row while its code still runs. The safe pointer turns the call into nothing if the panel
// goes first.
void EffectControlsPanel::rebuildAsync() {
    morvel::MessageLoop::getInstance().callAsync([self = SafePointer<EffectControlsPanel>(this)] {
        if (self != nullptr)
            self->rebuild();
    });
}

void EffectControlsPanel::refreshValues() {
    for (const auto& row : rows_)
        static_cast<Row*>(row.get())->refresh();
    repaint();
}

void EffectControlsPanel::sequenceChanged() {
    // Keeping the rows matters during a drag: each curve step changes the sequence, and a rebuild
    // would destroy the CurvesRow that holds the dragged point.
    if (makeStructureKey() == structureKey_)
        refreshValues();
    else
        rebuild();
}

void EffectControlsPanel::resized() {
    const int w = getWidth(), h = getHeight();
    const int strip = std::min(h, kStripHeight);
    // Must come before the view area is read, since the row width depends on it.
    viewport_.setBounds(0, strip, w, h - strip);
    const int rowWidth = viewport_.getViewArea().width > 0 ? viewport_.getViewArea().width : w;
    int y = 0;
    bool stripe = true;
    for (const auto& child : rows_) {
        auto* row = static_cast<Row*>(child.get());
        if (row->header()) {
            // Striping restarts after each header, so the first row below one always has the
            // lighter shade.
            stripe = true;
        } else {
            row->alternate = stripe;
            stripe = !stripe;
        }
        row->setBounds(0, y, rowWidth, row->rowHeight());
        y += row->rowHeight();
    }
    // At least as tall as the viewport, so the content's background also fills the space below a
    // short list.
    content_->setSize(rowWidth, std::max(y, h - strip));
    content_->repaint();
    const int split = splitX();
    // Without a lane splitX equals the row width, and the handle disappears.
    splitter_->setVisible(split < rowWidth);
    // Centred on the boundary: a split at 580 gives a handle from 577 to 583.
    splitter_->setBounds(split - 3, 0, 6, h);
}

void EffectControlsPanel::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
    g.setFont(theme::font(11, false));
    const Clip* c = clip();
    const int w = getWidth(), h = getHeight();
    if (c == nullptr) {
        g.setColour(theme::textDim);
        g.drawText(tr("(no clip selected)"), morvel::Rectangle<float>{0, 0, float(w), float(h)},
                   morvel::Justification::centred);
        return;
    }
    const int strip = std::min(h, kStripHeight);
    const int split = splitX();
    std::string name = c->name.toStdString();
    // For a transition the clip found by clip() is only its carrier, so the title shows the
    // transition's name instead.
    if (editor.primarySelectedClip() == nullptr && editor.selectedTransition) {
        if (const Transition* t = editor.transitionOf(*editor.selectedTransition); t != nullptr)
            name = std::string(transitionName(t->type));
    }
    g.setColour(morvel::Colour(0xffc8c8c8));
    g.drawText(fmt::format("{} * {}", editor.sequence.name.toStdString(), name),
               morvel::Rectangle<float>{10, 0, float(split - 10), float(strip)}, morvel::Justification::centredLeft);
    if (split < w) {
        g.setColour(morvel::Colour(0xff151515));
        g.fillRect(morvel::Rectangle<int>{split, 0, w - split, kStripHeight});
        g.setColour(theme::textDim);
        const double fps = editor.sequence.fps;
        g.drawText(timecode(c->start, fps).toStdString(), morvel::Rectangle<float>{float(split + 6), 0, 100, 26},
                   morvel::Justification::centredLeft);
        // The right-hand time is the frame just after the clip: start 100 and length 50 show frame
        // 150.
        g.drawText(timecode(c->start + c->dur, fps).toStdString(), morvel::Rectangle<float>{float(w - 110), 0, 100, 26},
                   morvel::Justification::centredRight);
        g.setColour(morvel::Colour(0xff2d8ceb));
        g.fillRect(morvel::Rectangle<float>{keyX(relPlayhead()), 0, 1.5f, float(h)});
    }
}

}  // namespace ardel
