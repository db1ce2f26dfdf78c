/*
 * Builds and drives a scrolling list of colour controls for one target clip: the primary selected
 * clip unless it is audio, otherwise an enabled clip under the playhead. Edits find the target's
 * id first and hand the editor a change that looks the clip up again and, where allowed, creates
 * the effect it needs. The listener callbacks at the end repaint the rows, or rebuild them when
 * the target differs from shownClipId_. Automatic correction solves a grade from frames of a
 * changed copy of the sequence, and keeps the result so that its strength can be scaled later.
 * Replaced rows wait in retired_ until a later message, since a rebuild can start inside one of
 * them.
 */
#include "app/inspectors/VovaravPanel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/inspectors/internal/VovaravRows.h"
#include "app/model/values/EffectDefs.h"
#include "app/render/AnyCompositor.h"
#include "app/render/colour/CubeLut.h"
#include "app/ui/Theme.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;

namespace {

// The values are matched by position with kLookParams, so the two arrays must keep the same length
// and order.
struct LookPreset {
    const char* name;
    std::array<double, 7> values;  // parameters 6, 7, 10, 11, 12, 13, 14
};
// Index 6 is also the Saturation slider of the basic section, so applying a look overwrites it.
// Warm, for example, sets 6 to 100, 7 to 15, 11 to 30, 12 to 12, 13 to 40 and 14 to 28.
constexpr std::array<int, 7> kLookParams{6, 7, 10, 11, 12, 13, 14};
constexpr LookPreset kLooks[8] = {
    {"None", {100, 0, 0, 210, 0, 40, 0}},        {"Warm", {100, 15, 0, 30, 12, 40, 28}},
    {"Cool", {100, 10, 0, 205, 28, 190, 12}},    {"Teal & Orange", {105, 15, 0, 190, 45, 30, 40}},
    {"Vintage", {80, -10, 45, 200, 10, 45, 28}}, {"Bleach", {45, -20, 0, 210, 0, 40, 0}},
    {"Black & White", {0, 0, 0, 210, 0, 40, 0}}, {"Vivid", {115, 45, 0, 210, 0, 40, 0}},
};

// A LUT effect carries its role as a number in data[0]. Other effects, and LUTs without data, give
// 0.
int roleOf(const Effect& e) {
    return e.type == EffectType::lut && !e.data.empty() ? int(e.data[0]) : 0;
}

// Decides what bypassing covers. A LUT counts only when it has one of the panel's two roles, so
// LUTs with any other role are neither switched nor counted.
bool isGrading(const Effect& e) {
    switch (e.type) {
        case EffectType::dadaduzOzare:
        case EffectType::vignette:
        case EffectType::rgbCurves:
        case EffectType::colorWheels:
            return true;
        case EffectType::lut:
            return roleOf(e) == VovaravPanel::Input || roleOf(e) == VovaravPanel::Look;
        default:
            return false;
    }
}

// With several effects of one type the first in the list is used, the same one that paramValue()
// and curvesData() read. The pointer is valid only until the clip's effect list changes.
Effect* firstOfType(Clip& clip, EffectType type) {
    for (Effect& e : clip.effects)
        if (e.type == type)
            return &e;
    return nullptr;
}

// The clip's effect of the type, created and placed when missing; the look LUT for the LUT
// type, never created (its intensity is edited only while it exists).
Effect* ensureEffect(Clip& clip, EffectType type) {
    // This is the one case that can return null; for the other types the function always gives an
    // effect.
    if (type == EffectType::lut)
        return VovaravPanel::panelLut(clip, VovaravPanel::Look);
    if (Effect* e = firstOfType(clip, type))
        return e;
    Effect made = Effect::make(type);
    // Parameter 0 is the vignette's Amount. Starting it at zero means that creating the effect by
    // moving only Midpoint does not darken the picture.
    if (type == EffectType::vignette && !made.params.empty())
        made.params[0].value = 0.0;
    auto at = clip.effects.end();
    // The grade goes directly before an existing look LUT, so the look is applied to the graded
    // picture. setLut() keeps the same order from the other side by placing a new look right after
    // the grade.
    if (type == EffectType::dadaduzOzare)
        if (const Effect* look = VovaravPanel::panelLut(clip, VovaravPanel::Look))
            at = clip.effects.begin() + (look - clip.effects.data());
    return &*clip.effects.insert(at, std::move(made));
}

// Halves away from zero.
double r0(double x) {
    return std::round(x);
}

}  // namespace

// --- built-in LUT folder -------------------------------------------------------------------

void locateBuiltinLuts(const morvel::File& executable) {
    // A folder that is already set wins, so calling this again for each new panel does no harm.
    if (!builtinLutDir().empty())
        return;
    // Goes two levels up from the executable: /opt/ardel/bin/ardel gives
    // /opt/ardel/share/ardel/luts. If that is not a directory, the setting stays empty.
    const morvel::File candidate =
        executable.getParentDirectory().getParentDirectory().getChildFile("share/ardel/luts");
    if (candidate.isDirectory())
        setBuiltinLutDir(std::filesystem::path(candidate.getFullPathName().toStdString()));
}

// --- construction ----------------------------------------------------------------------------

VovaravPanel::VovaravPanel(Editor& editor) : editor_(editor) {
    locateBuiltinLuts();
    setOpaque(true);
    content_.setOpaque(true);
    viewport_.setViewedComponent(&content_, false);
    viewport_.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport_);
    // From here on the editor holds a pointer to the panel, which the destructor has to take out
    // again.
    editor_.listeners.push_back(this);
    rebuild();
}

VovaravPanel::~VovaravPanel() {
    // The panel leaves the listener list first, so the editor cannot call back into it while its
    // rows are being deleted. The rows are then detached from content_ before they are destroyed.
    std::erase(editor_.listeners, static_cast<Editor::Listener*>(this));
    content_.removeAllChildren();
    while (!rows_.empty())
        rows_.pop_back();
    retired_.clear();
}

// The state is static, so all panels share it and it survives rebuilds. A title not seen before is
// inserted as false, which means open; only the two listed sections start closed.
bool& VovaravPanel::collapsed(const morvel::String& title) {
    static std::map<morvel::String, bool> state{{"HSL Secondary", true}, {"Vignette", true}};
    return state[title];
}

const std::vector<morvel::String>& VovaravPanel::lookNames() {
    static const std::vector<morvel::String> names = [] {
        std::vector<morvel::String> out;
        for (const LookPreset& l : kLooks)
            out.emplace_back(l.name);
        return out;
    }();
    return names;
}

// --- queries -----------------------------------------------------------------------------------

std::int32_t VovaravPanel::targetClip() const {
    // A selected clip is used even when the playhead is elsewhere. A selected audio clip is passed
    // over in favour of the search below.
    if (const Clip* c = editor_.primarySelectedClip(); c && c->kind != ClipKind::audio)
        return c->id;
    // Tracks are searched from the last to the first, skipping muted ones. A disabled clip at the
    // playhead does not end the search, which goes on to the next track. The result 0 means that
    // there is no target.
    for (auto t = editor_.sequence.video.rbegin(); t != editor_.sequence.video.rend(); ++t) {
        if (t->muted)
            continue;
        if (const Clip* c = t->clipAt(editor_.playhead); c && c->enabled)
            return c->id;
    }
    return 0;
}

// Finds the first LUT with the role. Empty data is ruled out before data[0] is read, so an
// untagged LUT never matches.
const Effect* VovaravPanel::panelLut(const Clip& clip, LutRole role) {
    for (const Effect& e : clip.effects)
        if (e.type == EffectType::lut && !e.data.empty() && int(e.data[0]) == role)
            return &e;
    return nullptr;
}

Effect* VovaravPanel::panelLut(Clip& clip, LutRole role) {
    // Found on the clip's list as it is, which may be shared; the writer gets its place in a
    // list of the clip's own.
    const Effect* found = panelLut(std::as_const(clip), role);
    // The position is worked out on the const list and then used on the writable one, because
    // writable access may move the list to new storage and leave the found pointer behind.
    return found != nullptr ? &clip.effects[std::size_t(found - std::as_const(clip.effects).data())] : nullptr;
}

// Gives the value at the playhead, which is what a slider should show for an animated parameter.
// The fallback covers a missing clip or effect, an index out of range and a value that is not
// finite.
double VovaravPanel::paramValue(EffectType type, int index, double fallback) const {
    const Clip* clip = editor_.sequence.clip(targetClip());
    if (!clip)
        return fallback;
    const Effect* effect = nullptr;
    if (type == EffectType::lut) {
        // For the LUT type this means the look LUT, matching ensureEffect(), so reading and
        // writing concern the same effect.
        effect = panelLut(*clip, Look);
    } else {
        for (const Effect& e : clip->effects)
            if (e.type == type) {
                effect = &e;
                break;
            }
    }
    if (!effect || index < 0 || index >= int(effect->params.size()))
        return fallback;
    // Keys are timed from the start of the clip: with the playhead at 120 and the clip starting at
    // 100, the value is taken at 20.
    const double v = effect->params[std::size_t(index)].at(editor_.playhead - clip->start);
    return std::isfinite(v) ? v : fallback;
}

morvel::String VovaravPanel::lutPath(LutRole role) const {
    const Clip* clip = editor_.sequence.clip(targetClip());
    const Effect* lut = clip ? panelLut(*clip, role) : nullptr;
    return lut ? lut->text : morvel::String();
}

// The result is always usable curve data: an absent clip, an absent effect and an effect with
// empty data all give the identity curves. Only the first curves effect is looked at.
std::vector<float> VovaravPanel::curvesData() const {
    if (const Clip* clip = editor_.sequence.clip(targetClip()))
        for (const Effect& e : clip->effects)
            if (e.type == EffectType::rgbCurves) {
                if (!e.data.empty())
                    return e.data;
                break;
            }
    return CurveSet::identity().toData();
}

// True only when the clip has at least one grading effect and all of them are off. One that is
// still on makes it false, and so does a clip without any grading.
bool VovaravPanel::isBypassed() const {
    const Clip* clip = editor_.sequence.clip(targetClip());
    if (!clip)
        return false;
    bool any = false;
    for (const Effect& e : clip->effects)
        if (isGrading(e)) {
            if (e.on)
                return false;
            any = true;
        }
    return any;
}

// The stored result belongs to one clip, so it does not count while another clip is the target,
// and it counts again when that clip returns. An id of 0 means that no result is held.
bool VovaravPanel::hasAutoResult() const {
    return autoClipId_ != 0 && autoClipId_ == targetClip() && autoResult_.has_value();
}

// Labels serve as the rows' identifiers: sequenceChanged() looks for "Look" and "Look Intensity",
// so renaming those rows in rebuild() means changing it as well.
morvel::Component* VovaravPanel::rowByLabel(const morvel::String& label) const {
    for (const auto& row : rows_)
        if (const auto* r = dynamic_cast<const Row*>(row.get()); r && r->label == label)
            return row.get();
    return nullptr;
}

std::vector<morvel::String> VovaravPanel::rowLabels() const {
    std::vector<morvel::String> out;
    for (const auto& row : rows_)
        if (const auto* r = dynamic_cast<const Row*>(row.get()))
            out.push_back(r->label);
    return out;
}

// --- edits -------------------------------------------------------------------------------------

void VovaravPanel::phased(const morvel::String& stepName, Phase phase, const Editor::Change& change) {
    // Begin and End only open and close the gesture and do not apply the change, so the final
    // value must have come with an Update. Once is a complete edit.
    switch (phase) {
        case Begin:
            editor_.beginGesture(stepName);
            break;
        case Update:
            // An Update without an open gesture still takes effect, as an edit of its own.
            if (editor_.gestureActive)
                editor_.updateGesture(change);
            else
                editor_.edit(stepName, change);
            break;
        case End:
            if (editor_.gestureActive)
                editor_.endGesture();
            break;
        case Once:
            editor_.edit(stepName, change);
            break;
    }
}

void VovaravPanel::setParam(EffectType type, int index, double value, Phase phase, const morvel::String& label) {
    setParam(type, Pairs{{index, value}}, phase, label);
}

namespace {
Editor::Change paramChange(std::int32_t id, EffectType type, VovaravPanel::Pairs pairs, std::int64_t playhead) {
    // The id and the playhead are fixed when the change is made, while the clip and its effect are
    // looked up when it runs. For a look LUT that does not exist, nothing happens.
    return [id, type, pairs = std::move(pairs), playhead](Sequence& s) {
        Clip* clip = s.clip(id);
        Effect* effect = clip ? ensureEffect(*clip, type) : nullptr;
        if (!effect)
            return;
        for (const auto& [index, value] : pairs) {
            // A pair with an unknown index or a value that is not finite is skipped, and the other
            // pairs still apply.
            if (index < 0 || index >= int(effect->params.size()) || !std::isfinite(value))
                continue;
            Param& p = effect->params[std::size_t(index)];
            // A parameter without keys changes as a whole. One with keys gets the value at the
            // playhead, in clip time: playhead 120 and clip start 100 set it at 20.
            if (p.keys.empty())
                p.value = value;
            else
                p.set(playhead - clip->start, value);
        }
    };
}
}  // namespace

void VovaravPanel::setParam(EffectType type, const Pairs& pairs, Phase phase, const morvel::String& label) {
    const std::int32_t t = targetClip();
    if (t == 0)
        return;
    // All pairs travel in one change, so setting several parameters makes a single step.
    phased("Vovarav: " + label, phase, paramChange(t, type, pairs, editor_.playhead));
}

void VovaravPanel::setParams(EffectType type, const Pairs& pairs, const morvel::String& label) {
    setParam(type, pairs, Once, label);
}

void VovaravPanel::setCurves(const std::vector<float>& data, Phase phase) {
    const std::int32_t t = targetClip();
    if (t == 0)
        return;
    phased("Vovarav: Curves", phase, [t, data](Sequence& s) {
        // The result can be used without a null check because ensureEffect() returns null only for
        // the LUT type.
        if (Clip* clip = s.clip(t))
            ensureEffect(*clip, EffectType::rgbCurves)->data = data;
    });
}

void VovaravPanel::setBypassed(bool bypass) {
    const std::int32_t t = targetClip();
    if (t == 0)
        return;
    // Sets each grading effect to the same state, so effects that were off one by one before a
    // bypass are on after enabling again.
    editor_.edit(bypass ? "Vovarav: Bypass" : "Vovarav: Enable", [t, bypass](Sequence& s) {
        if (Clip* clip = s.clip(t))
            for (Effect& e : clip->effects)
                if (isGrading(e))
                    e.on = !bypass;
    });
}

void VovaravPanel::setLut(LutRole role, const morvel::String& reference) {
    const std::int32_t t = targetClip();
    if (t == 0)
        return;
    // The name of the step shows "None" for an empty reference, which is the request to remove the
    // LUT.
    const morvel::String shown =
        reference.isEmpty() ? morvel::String("None") : morvel::String(lutDisplayName(reference.toStdString()));
    const morvel::String step =
        fmt::format("Vovarav: {}: {}", role == Input ? "Input LUT" : "Look LUT", shown.toStdString());
    editor_.edit(step, [t, role, reference](Sequence& s) {
        Clip* clip = s.clip(t);
        if (!clip)
            return;
        auto& fx = clip->effects;
        Effect* existing = panelLut(*clip, role);
        // There are four cases: an existing LUT with an empty reference is removed, an existing
        // one is pointed at the new file, a missing one is created, and a missing one with an
        // empty reference changes nothing.
        if (existing && reference.isEmpty()) {
            fx.erase(fx.begin() + (existing - fx.data()));
        } else if (existing) {
            existing->text = reference;
            // Picking a file also switches the LUT back on, so the choice shows even after a
            // bypass.
            existing->on = true;
        } else if (!reference.isEmpty()) {
            Effect lut = Effect::make(EffectType::lut);
            lut.data = {float(role)};
            lut.text = reference;
            auto at = fx.end();
            if (role == Input) {
                // The input LUT goes ahead of the first effect that is not intrinsic, and so
                // before the grade and the look. If there is none, find_if() returns the end and
                // the LUT is appended.
                at = std::find_if(fx.begin(), fx.end(), [](const Effect& e) { return !effectDef(e.type).intrinsic; });
            } else if (auto grade = std::find_if(fx.begin(), fx.end(),
                                                 [](const Effect& e) { return e.type == EffectType::dadaduzOzare; });
                       grade != fx.end()) {
                // The look goes right behind the grade: with the grade at index 1 and a vignette
                // at 2, it becomes index 2 and the vignette moves to 3.
                at = grade + 1;
            } else {
                // Without a grade, the look still has to come before a vignette, curves or wheels
                // effect, or else it goes to the end.
                at = std::find_if(fx.begin(), fx.end(), [](const Effect& e) {
                    return e.type == EffectType::vignette || e.type == EffectType::rgbCurves ||
                           e.type == EffectType::colorWheels;
                });
            }
            fx.insert(at, std::move(lut));
        }
    });
}

// Writes all seven parameters, including the zeros, so nothing of the previous look stays behind.
// Index 0, "None", therefore puts these parameters back to neutral.
void VovaravPanel::applyLook(int index) {
    if (index < 0 || index >= 8)
        return;
    Pairs pairs;
    for (std::size_t i = 0; i < kLookParams.size(); ++i)
        pairs.emplace_back(kLookParams[i], kLooks[index].values[i]);
    setParams(EffectType::dadaduzOzare, pairs, fmt::format("Look {}", kLooks[index].name));
}

// Picks frames at 10, 30, 50, 70 and 90 percent of the clip, plus the playhead when it lies
// inside. For start 100 and length 101 these are 110, 130, 150, 170 and 190.
std::vector<std::int64_t> VovaravPanel::sampleFrames(std::int64_t start, std::int64_t length, std::int64_t playhead) {
    std::vector<std::int64_t> frames;
    for (const double k : {0.1, 0.3, 0.5, 0.7, 0.9})
        frames.push_back(start + std::int64_t(std::round(double(std::max<std::int64_t>(length, 1) - 1) * k)));
    if (playhead >= start && playhead < start + length)
        frames.push_back(playhead);
    std::sort(frames.begin(), frames.end());
    // unique() only removes equal neighbours, so the sort must come first. A clip of one frame
    // gives the same frame five times and ends up with one.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

void VovaravPanel::autoCorrect(AutoMode mode) {
    const std::int32_t t = targetClip();
    const Clip* target = editor_.sequence.clip(t);
    if (t == 0 || !target)
        return;
    // Everything below is switched on and off in a copy, so the user's sequence is untouched until
    // applyAuto() makes its edit.
    Sequence copy = editor_.sequence;
    for (Track& track : copy.video)
        for (Clip& c : track.clips) {
            // The other video clips are disabled so that their pixels do not enter the samples.
            if (c.id != t) {
                c.enabled = false;
                continue;
            }
            // The grade, curves and wheels are switched off so that the solver sees the picture
            // without them, and running it twice does not correct its own result. LUTs and other
            // effects stay as they are.
            for (Effect& e : c.effects)
                if (e.type == EffectType::dadaduzOzare || e.type == EffectType::rgbCurves ||
                    e.type == EffectType::colorWheels)
                    e.on = false;
        }
    AnyCompositor compositor(editor_.mediaPool, false);
    compositor.setLibrary(editor_.library());
    // The samples are rendered 240 wide in the sequence's proportions: 1920 by 1080 gives a height
    // of 135. The inner limit avoids dividing by zero, and the outer one keeps at least 2 rows.
    const int height = std::max(240 * copy.height / std::max(copy.width, 1), 2);
    std::vector<RgbSample> samples;
    for (const std::int64_t frame : sampleFrames(target->start, target->dur, editor_.playhead)) {
        const morvel::Image image = compositor.render(copy, frame, 240, height, Compositor::Options(257));
        const auto bits = image.getBitmapDataForReading();
        for (int y = 0; y < bits.height; ++y)
            for (int x = 0; x < bits.width; ++x) {
                const std::uint8_t* p = bits.getPixelPointer(x, y);  // B, G, R, A
                // Pixels that are more than half transparent are dropped, so empty areas around
                // the clip do not pull the result towards black. The channels are reordered from
                // B, G, R to R, G, B.
                if (p[3] >= 128)
                    samples.push_back({p[2], p[1], p[0]});
            }
    }
    // The two flags ask for tone and for white balance. Tone mode gives true and false,
    // WhiteBalance false and true, and Both gives two times true.
    const AutoGrade result = solveAutoGrade(samples, {mode != WhiteBalance, mode != Tone});
    if (!result.valid)
        return;
    // applyAuto() checks hasAutoResult() and reads the mode, so these members must be set before
    // it is called. The rebuild afterwards adds the Intensity row.
    autoResult_ = result;
    autoClipId_ = t;
    autoMode_ = mode;
    autoAmount_ = 100;
    applyAuto(100, Once);
    rebuild();
}

// Scales the stored result, not the clip's current values, so moving the amount back and forth
// does not add up. Each call writes absolute values.
void VovaravPanel::applyAuto(double amount, Phase phase) {
    if (!hasAutoResult() || !std::isfinite(amount))
        return;
    autoAmount_ = std::clamp(amount, 0.0, 100.0);
    const double f = autoAmount_ / 100;
    const AutoGrade& a = *autoResult_;
    Pairs pairs;
    // Tone values scale from zero, and exposure keeps two decimals: 0.7 at half strength is
    // written as 0.35. Saturation is neutral at 100, so only its distance from there is scaled:
    // 120 at half strength gives 110.
    if (autoMode_ != WhiteBalance)
        pairs = {{0, r0(f * a.exposure * 100) / 100},
                 {1, r0(f * a.contrast)},
                 {2, r0(f * a.highlights)},
                 {3, r0(f * a.shadows)},
                 {8, r0(f * a.whites)},
                 {9, r0(f * a.blacks)},
                 {6, r0(100 + (a.saturation - 100) * f)}};
    if (autoMode_ != Tone) {
        pairs.emplace_back(4, r0(f * a.temperature));
        pairs.emplace_back(5, r0(f * a.tint));
    }
    setParam(EffectType::dadaduzOzare, pairs, phase,
             autoMode_ == Both   ? "Auto"
             : autoMode_ == Tone ? "Auto Tone"
                                 : "Auto White Balance");
}

// --- rows --------------------------------------------------------------------------------------

void VovaravPanel::addRow(std::unique_ptr<morvel::Component> row) {
    content_.addAndMakeVisible(*row);
    rows_.push_back(std::move(row));
}

void VovaravPanel::addSlider(const char* label, EffectType type, int index, double min, double max, double def,
                             int decimals, int track) {
    addRow(std::make_unique<SliderRow>(*this, label, SliderRow::Spec{type, index, min, max, def, decimals, track}));
}

void VovaravPanel::rebuild() {
    // A rebuild often runs inside a row's own handler (a section toggle, a LUT pick): the old
    // rows leave the content now and are deleted once that handler has returned.
    content_.removeAllChildren();
    for (auto& row : rows_)
        retired_.push_back(std::move(row));
    rows_.clear();
    // The safe pointer covers a panel that is destroyed before the message runs.
    morvel::MessageLoop::getInstance().callAsync([safe = SafePointer<VovaravPanel>(this)] {
        if (safe)
            safe->retired_.clear();
    });
    const std::int32_t t = targetClip();
    // The listener callbacks compare the target with this id, so it is set before the early return
    // too. With no target it is 0, and no rebuild follows until a target appears.
    shownClipId_ = t;
    if (t == 0) {
        addRow(std::make_unique<InfoRow>(*this, "info", [] {
            return tr(morvel::String("Select a video clip in the timeline to color correct it."));
        }));
        layoutRows();
        return;
    }
    using ST = SliderRow::Track;
    const EffectType grade = EffectType::dadaduzOzare;
    const auto toggle = [this] { rebuild(); };
    // The header is added even for a closed section, so that it can be opened again; the result
    // tells the caller whether to add the section's rows.
    const auto section = [&](const char* title, std::function<void()> reset) {
        addRow(std::make_unique<SectionRow>(*this, title, std::move(reset), toggle));
        return !collapsed(title);
    };
    const auto subhead = [&](const char* title) { addRow(std::make_unique<SubheadRow>(*this, title)); };
    // The correction is posted instead of run in the click, because it renders several frames and
    // then rebuilds the rows, the clicked button included.
    const auto post = [this](AutoMode mode) {
        return [this, mode] {
            morvel::MessageLoop::getInstance().callAsync([safe = SafePointer<VovaravPanel>(this), mode] {
                if (safe)
                    safe->autoCorrect(mode);
            });
        };
    };

    if (section("Basic Correction", [this, grade] {
            // Saturation goes back to 100, its neutral value, and the rest to 0. Clearing the clip
            // id drops the automatic result, so applyAuto() no longer writes it.
            setParams(grade, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 100}, {8, 0}, {9, 0}}, "Reset Basic");
            autoClipId_ = 0;
        })) {
        addRow(std::make_unique<ButtonsRow>(
            *this, "basic buttons",
            std::vector<ButtonsRow::B>{
                {"Auto", post(Both), {}},
                {"Bypass", [this] { setBypassed(!isBypassed()); }, [this] { return isBypassed(); }},
                {"Auto Tone", post(Tone), {}},
                {"Auto WB", post(WhiteBalance), {}}},
            2));
        if (hasAutoResult())
            addRow(std::make_unique<IntensityRow>(*this, "Intensity"));
        addRow(std::make_unique<LutRow>(*this, "Input LUT", Input));
        subhead("White Balance");
        addSlider("Temperature", grade, 4, -100, 100, 0, 1, ST::temperature);
        addSlider("Tint", grade, 5, -100, 100, 0, 1, ST::tint);
        subhead("Tone");
        addSlider("Exposure", grade, 0, -5, 5, 0, 2, ST::plain);
        addSlider("Contrast", grade, 1, -100, 100, 0, 1, ST::plain);
        addSlider("Highlights", grade, 2, -100, 100, 0, 1, ST::plain);
        addSlider("Shadows", grade, 3, -100, 100, 0, 1, ST::plain);
        addSlider("Whites", grade, 8, -100, 100, 0, 1, ST::plain);
        addSlider("Blacks", grade, 9, -100, 100, 0, 1, ST::plain);
        addSlider("Saturation", grade, 6, 0, 200, 100, 1, ST::saturation);
    }
    if (section("Creative", [this, grade] {
            // Index 6 is left out because its slider belongs to the basic section. The two hues
            // return to 210 and 40, the defaults their sliders are given below.
            setParams(grade, {{7, 0}, {10, 0}, {12, 0}, {14, 0}, {11, 210}, {13, 40}}, "Reset Creative");
        })) {
        addRow(std::make_unique<LutRow>(*this, "Look", Look));
        // The slider is shown only while a look LUT is set, since there is no effect to edit
        // otherwise. sequenceChanged() watches the same condition.
        if (!lutPath(Look).isEmpty())
            addSlider("Look Intensity", EffectType::lut, 0, 0, 100, 100, 1, ST::plain);
        subhead("Presets");
        std::vector<ButtonsRow::B> looks;
        for (int i = 0; i < 8; ++i)
            looks.push_back({kLooks[i].name, [this, i] { applyLook(i); }, {}});
        addRow(std::make_unique<ButtonsRow>(*this, "looks", std::move(looks), 2));
        subhead("Adjustments");
        addSlider("Faded Film", grade, 10, 0, 100, 0, 1, ST::plain);
        addSlider("Vibrance", grade, 7, -100, 100, 0, 1, ST::plain);
        addSlider("Shadow Tint", grade, 12, 0, 100, 0, 1, ST::plain);
        addSlider("Shadow Hue", grade, 11, 0, 360, 210, 0, ST::hue);
        addSlider("Highlight Tint", grade, 14, 0, 100, 0, 1, ST::plain);
        addSlider("Highlight Hue", grade, 13, 0, 360, 40, 0, ST::hue);
    }
    if (section("Curves", [this] { setCurves(CurveSet::identity().toData(), Once); }))
        addRow(std::make_unique<CurvesRow>(*this, "curves"));
    if (section("Color Wheels", [this] {
            setParams(EffectType::colorWheels, {{1, 0}, {2, 0}, {4, 0}, {5, 0}, {7, 0}, {8, 0}}, "Reset Wheels");
        }))
        addRow(std::make_unique<WheelsRow>(*this, "wheels"));
    if (section("HSL Secondary", [this, grade] {
            // The range and the corrections go to zero, while the key's Hue and Softness, 15 and
            // 17, keep their values.
            setParams(grade, {{16, 0}, {18, 0}, {19, 0}, {20, 0}}, "Reset HSL");
        })) {
        subhead("Key");
        addSlider("Hue", grade, 15, 0, 360, 30, 0, ST::hue);
        addSlider("Range", grade, 16, 0, 180, 0, 0, ST::plain);
        addSlider("Softness", grade, 17, 0, 90, 20, 0, ST::plain);
        subhead("Correction");
        addSlider("Hue Shift", grade, 18, -180, 180, 0, 0, ST::plain);
        addSlider("HSL Saturation", grade, 19, -100, 100, 0, 1, ST::plain);
        addSlider("Luminance", grade, 20, -100, 100, 0, 1, ST::plain);
    }
    if (section("Vignette", [this] { setParams(EffectType::vignette, {{0, 0}, {1, 50}}, "Reset Vignette"); })) {
        addSlider("Amount", EffectType::vignette, 0, 0, 100, 0, 1, ST::plain);
        addSlider("Midpoint", EffectType::vignette, 1, 0, 100, 50, 1, ST::plain);
    }
    layoutRows();
}

void VovaravPanel::layoutRows() {
    // The width never falls below 160, and the 12 pixels taken off leave room for the scroll bar:
    // a panel 300 wide gives rows of 288.
    const int width = std::max(getWidth(), 172) - 12;
    int y = 0;
    for (const auto& row : rows_) {
        // The row gets its width with a height of 1 before rowHeight() is asked, so a height that
        // depends on the width comes out right. The second call sets the real height.
        row->setBounds(0, y, width, 1);
        const auto* r = dynamic_cast<const Row*>(row.get());
        const int h = r ? r->rowHeight() : 24;
        row->setBounds(0, y, width, h);
        y += h;
    }
    content_.setSize(width, y + 12);
    repaint();
}

void VovaravPanel::resized() {
    // The header gives way in a very low panel, so the viewport's height never becomes negative.
    const int header = std::min(getHeight(), 30);
    viewport_.setBounds(0, header, getWidth(), getHeight() - header);
    layoutRows();
}

void VovaravPanel::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1e));
    const Rectangle<float> box{12, 0, float(getWidth()) - 24, 30};
    const std::int32_t t = targetClip();
    const Clip* clip = editor_.sequence.clip(t);
    g.setColour(Colour(0xffc8c8c8));
    g.setFont(theme::font(11.5f, true));
    g.drawText(clip ? clip->name : morvel::String("\u2014"), box, Justification::centredLeft, true);
    if (clip) {
        const auto selected = editor_.selectedWithLinks();
        // The mark appears when the target is not part of the selection, which tells the user that
        // the clip was found through the playhead.
        if (std::find(selected.begin(), selected.end(), t) == selected.end()) {
            g.setFont(theme::font(10.0f));
            g.setColour(Colour(0xff8a8a8a));
            g.drawText(tr(morvel::String("playhead")), box, Justification::centredRight, false);
        }
    }
    g.setColour(Colour(0xff1a1b1f));
    g.fillRect(Rectangle<float>{0, 29, float(getWidth()), 1});
}

// --- the Editor's callbacks ---------------------------------------------------------------

void VovaravPanel::repaintRows() {
    for (const auto& row : rows_)
        row->repaint();
}

void VovaravPanel::selectionChanged() {
    // Moving to another selection with the same target keeps the rows and only repaints the
    // header.
    if (targetClip() != shownClipId_)
        rebuild();
    repaint();
}

void VovaravPanel::playheadMoved() {
    // During a gesture the rows stay as they are, so a slider being dragged is not replaced under
    // the mouse.
    if (editor_.gestureActive)
        return;
    if (targetClip() != shownClipId_)
        rebuild();
    else
        repaintRows();
}

void VovaravPanel::sequenceChanged() {
    if (targetClip() != shownClipId_) {
        rebuild();
        return;
    }
    // The rows depend on whether the look's slider belongs there. If its presence no longer
    // matches, after an undo for example, the list is rebuilt.
    const bool wanted = !lutPath(Look).isEmpty() && !collapsed("Creative");
    if (wanted != (rowByLabel("Look Intensity") != nullptr)) {
        rebuild();
        return;
    }
    for (const auto& row : rows_)
        if (auto* lut = dynamic_cast<LutRow*>(row.get()))
            if (lut->shownReference() != lutPath(lut == rowByLabel("Look") ? Look : Input))
                lut->fill();
    repaintRows();
    repaint();
}

}  // namespace ardel
