/*
 * Builds an inspector panel whose rows depend on the audio role shared by the selected clips, and
 * turns clicks and drags on those rows into editor calls. rebuild() reads the selection, creates
 * the matching rows, and layoutRows() stacks them inside the scrolled content. The rows hold
 * callbacks instead of values, so a repaint is enough to show new numbers, while a change of role
 * or selection needs a rebuild. Editor notices arrive through sequenceChanged() and
 * selectionChanged(). Ducking choices and the status message live in the panel itself and so
 * outlast the rows that show them.
 */
#include "app/inspectors/EssentialSoundPanel.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/model/values/ModelNames.h"
#include "app/ui/Theme.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;

// The panel's rows: one protocol, distinct from the other inspectors' rows of the same names.
class EssentialSoundPanel::Row : public morvel::Component {
public:
    // The label is the untranslated key that rowByLabel() searches for; rows that draw it pass it
    // through tr() while painting.
    explicit Row(morvel::String label) : label(std::move(label)) {}
    // layoutRows() asks for this after the row has its width. A result of 0 hides the row without
    // removing it.
    virtual int rowHeight() const { return 26; }
    morvel::String label;
};

namespace {

// Left edge of the slider track. The slider's label box spans x 12 to 108, which leaves a gap of 4
// before the track.
constexpr float kTrackX = 112.0f;

class SectionRow : public EssentialSoundPanel::Row {
public:
    SectionRow(morvel::String title, morvel::String buttonLabel = {}, std::function<void()> onButton = {})
        : Row(std::move(title)), buttonLabel_(std::move(buttonLabel)), onButton_(std::move(onButton)) {}
    int rowHeight() const override { return 28; }
    void paint(morvel::Graphics& g) override {
        const float w = float(getWidth()), h = float(getHeight());
        g.setColour(Colour(0xff26282d));
        g.fillRect(Rectangle<float>{0, 1, w, h - 2});
        g.setColour(Colour(0xffc8c8c8));
        g.setFont(theme::font(12.0f, true));
        // The title box ends at w - 118, 6 pixels before the button's left edge at w - 112.
        g.drawText(tr(label), Rectangle<float>{12, 0, w - 130, h}, Justification::centredLeft, true);
        if (buttonLabel_.isEmpty())
            return;
        g.setColour(Colour(0xff34363c));
        g.fillRoundedRectangle(button(), 3.0f);
        g.setColour(Colour(0xff8a8a8a));
        g.setFont(theme::font(10.0f));
        g.drawText(tr(buttonLabel_), button(), Justification::centred, true);
    }
    // The callback is the last thing done here because it may rebuild the panel and take this row
    // out of the content.
    void mouseUp(const morvel::MouseEvent& e) override {
        if (!buttonLabel_.isEmpty() && onButton_ && button().contains(e.position))
            onButton_();
    }

private:
    Rectangle<float> button() const { return {float(getWidth()) - 112, 5, 104, 18}; }
    morvel::String buttonLabel_;
    std::function<void()> onButton_;
};

class InfoRow : public EssentialSoundPanel::Row {
public:
    explicit InfoRow(std::function<morvel::String()> text) : Row("info"), text_(std::move(text)) {}
    // The text is fetched on each call, so whoever changes it must run layoutRows() again for the
    // row to open or collapse.
    int rowHeight() const override { return text_().isEmpty() ? 0 : 34; }
    void paint(morvel::Graphics& g) override {
        g.setColour(Colour(0xff8a8a8a));
        g.setFont(theme::font(11.0f));
        g.drawText(text_(), Rectangle<float>{12, 4, float(getWidth()) - 24, float(getHeight()) - 8},
                   Justification::centredLeft, true);
    }

private:
    std::function<morvel::String()> text_;
};

// A grid of buttons.
class SoundButtonsRow : public EssentialSoundPanel::Row {
public:
    // One button. The label is the lookup key and is translated when drawn; text is for captions
    // that are already translated or contain numbers. An empty isOn means the button never lights
    // up.
    struct B {
        morvel::String label;
        std::function<void()> onClick;
        std::function<bool()> isOn;
        morvel::String text;  // shown unchanged when not empty
    };
    // At least one column is enforced because rowHeight() and bounds() divide by the count.
    SoundButtonsRow(morvel::String key, std::vector<B> buttons, int columns, bool large)
        : Row(std::move(key)), buttons(std::move(buttons)), columns_(std::max(columns, 1)), large_(large) {}
    int rowHeight() const override {
        // Rounds up to whole lines: 3 buttons in 2 columns give (3 + 1) / 2 = 2 lines, so a large
        // grid is 38 * 2 + 6 = 82 high.
        const int lines = (int(buttons.size()) + columns_ - 1) / columns_;
        return (large_ ? 38 : 26) * lines + 6;
    }
    Rectangle<float> bounds(int i) const {
        // Margins of 12 on both sides and gaps of 6 between columns come off first. With width 300
        // and 3 columns, each button is (300 - 24 - 12) / 3 = 88 wide, starting at x 12, 106 and
        // 200.
        const float bw = (float(getWidth()) - 24.0f - 6.0f * float(columns_ - 1)) / float(columns_);
        return {12.0f + float(i % columns_) * (bw + 6.0f), 4.0f + float(i / columns_) * (large_ ? 38.0f : 26.0f), bw,
                large_ ? 34.0f : 22.0f};
    }
    void paint(morvel::Graphics& g) override {
        g.setFont(theme::font(large_ ? 12.0f : 10.5f, large_));
        for (int i = 0; i < int(buttons.size()); ++i) {
            const B& b = buttons[std::size_t(i)];
            const bool on = b.isOn && b.isOn();
            g.setColour(Colour(on ? 0xff2f5f9e : i == pressed_ ? 0xff45474e : 0xff34363c));
            g.fillRoundedRectangle(bounds(i), 3.0f);
            g.setColour(Colour(on ? 0xffffffff : 0xffc8c8c8));
            g.drawText(b.text.isEmpty() ? tr(b.label) : b.text, bounds(i), Justification::centred, true);
        }
    }
    void mouseDown(const morvel::MouseEvent& e) override {
        pressed_ = indexAt(e.position);
        repaint();
    }
    void mouseUp(const morvel::MouseEvent& e) override {
        // The pressed index is cleared before the click runs, since onClick may rebuild the panel.
        // A click counts when press and release fall on the same button, so sliding off cancels
        // it.
        const int was = pressed_;
        pressed_ = -1;
        repaint();
        if (was >= 0 && bounds(was).contains(e.position) && buttons[std::size_t(was)].onClick)
            buttons[std::size_t(was)].onClick();
    }

    std::vector<B> buttons;

private:
    int indexAt(morvel::Point<float> p) const {
        for (int i = 0; i < int(buttons.size()); ++i)
            if (bounds(i).contains(p))
                return i;
        return -1;
    }
    int columns_;
    bool large_;
    // Index of the button held down, or -1 when there is none.
    int pressed_ = -1;
};

// A horizontal slider that keeps no value of its own: it reads through get and writes through set,
// so the model stays the single source. dragStart and dragEnd bracket a run of set calls, which
// lets the owner group them into one gesture.
class SliderRow : public EssentialSoundPanel::Row {
public:
    // max must be greater than min and step must not be zero, as both are used in divisors. The
    // drag callbacks and format may be empty; without format the value is printed with one
    // decimal.
    struct Spec {
        double min, max, def, step;
        std::function<double()> get;
        std::function<void(double)> set;
        std::function<void()> dragStart, dragEnd;
        std::function<morvel::String(double)> format;
    };
    SliderRow(morvel::String label, Spec spec) : Row(std::move(label)), s_(std::move(spec)) {}

    void paint(morvel::Graphics& g) override {
        const float w = float(getWidth()), h = float(getHeight());
        const double v = value();
        // The tolerance absorbs floating-point residue from snapping, so a value dragged back to
        // its default is drawn as unchanged.
        const bool changed = std::abs(v - s_.def) > 1e-9;
        g.setFont(theme::font(11.0f));
        g.setColour(Colour(changed ? 0xffc8c8c8 : 0xff8a8a8a));
        g.drawText(tr(label), Rectangle<float>{12, 0, 96, h}, Justification::centredLeft, true);
        g.setColour(Colour(0xff2a2c31));
        g.fillRoundedRectangle({kTrackX, h / 2 - 2.5f, track(), 5}, 2.5f);
        if (changed) {
            // The coloured bar runs from the default to the current value, in either direction. On
            // a -60 to 15 slider with default 0, a cut extends left of the zero point and a boost
            // extends right.
            const float a = xOf(s_.def), b = xOf(v);
            g.setColour(Colour(0xff4a90e2).withAlpha(0.9f));
            g.fillRect(Rectangle<float>{std::min(a, b), h / 2 - 2.5f, std::abs(b - a), 5});
        }
        const float x = xOf(v);
        // A dark disc one pixel larger in radius is drawn first and gives the knob its outline.
        g.setColour(Colour(0xff101012));
        g.fillEllipse({x - 6, h / 2 - 6, 12, 12});
        g.setColour(Colour(dragging_ ? 0xffffffff : 0xffe8e8ec));
        g.fillEllipse({x - 5, h / 2 - 5, 10, 10});
        g.setColour(Colour(changed ? 0xff7fb6ff : 0xff8a8a8a));
        g.drawText(s_.format ? s_.format(v) : morvel::String(fmt::format("{:.1f}", v)),
                   Rectangle<float>{w - 60, 0, 52, h}, Justification::centredRight, false);
    }
    void mouseDown(const morvel::MouseEvent& e) override {
        // Leaving dragging_ false here makes the following drag and release events do nothing;
        // mouseDoubleClick() does the reset.
        if (e.numberOfClicks > 1)
            return;  // the second press of a double click only resets
        startValue_ = value();
        dragging_ = true;
        // Must come before the first set, because setters such as setClipVolume() look at whether
        // a gesture is open to decide how to write.
        if (s_.dragStart)
            s_.dragStart();
        const float h = float(getHeight()), x = e.position.x, y = e.position.y;
        // A press within 8 pixels of the knob grabs it without moving the value. Farther away on
        // the track, inside a band 21 pixels high, the value jumps to the pointer and the drag
        // continues from there.
        if (x >= kTrackX && std::abs(x - xOf(startValue_)) > 8.0f && y >= h / 2 - 10.5f && y < h / 2 + 10.5f &&
            x < kTrackX + track()) {
            // With a track 200 wide and a range of 0 to 10, a press 50 pixels into the track gives
            // 50 / 200 * 10 = 2.5.
            startValue_ = snap(s_.min + double(x - kTrackX) / double(track()) * (s_.max - s_.min));
            s_.set(startValue_);
        }
        downX_ = e.position.x;
    }
    void mouseDrag(const morvel::MouseEvent& e) override {
        if (!dragging_)
            return;
        // The offset is measured from the press point, not from the previous event, so rounding to
        // steps does not add up over a long drag. Fractions of a pixel are dropped.
        const double dx = std::trunc(double(e.position.x - downX_));
        const double k = e.mods.isShiftDown() ? 0.1 : 1.0;
        // On a 200 pixel track with range 10, moving 40 pixels adds 2.0, or 0.2 with Shift held.
        s_.set(snap(startValue_ + dx * (s_.max - s_.min) / double(track()) * k));
        repaint();
    }
    void mouseUp(const morvel::MouseEvent&) override {
        if (!dragging_)
            return;
        dragging_ = false;
        if (s_.dragEnd)
            s_.dragEnd();
        repaint();
    }
    // Opens and closes its own gesture, since the second press returned before calling dragStart.
    // The default is written as given, without snapping.
    void mouseDoubleClick(const morvel::MouseEvent&) override {
        if (s_.dragStart)
            s_.dragStart();
        s_.set(s_.def);
        if (s_.dragEnd)
            s_.dragEnd();
    }

private:
    // A value that cannot be shown (NaN or infinite in the project) reads as the default.
    double value() const {
        const double v = s_.get();
        return std::isfinite(v) ? v : s_.def;
    }
    // The 176 is 112 on the left plus 64 on the right, where the value text starts 4 pixels after
    // the track. The minimum of 10 keeps divisions by the track width valid in a very narrow
    // panel.
    float track() const { return std::max(float(getWidth()) - 176.0f, 10.0f); }
    // Values outside the range are drawn at the nearest end, though the text still shows the real
    // number. For -60 to 15 and a track of 200, 0 lands at 112 + 60 / 75 * 200 = 272.
    float xOf(double v) const {
        return kTrackX + float((std::clamp(v, s_.min, s_.max) - s_.min) / (s_.max - s_.min)) * track();
    }
    // Steps are counted from zero, not from min: with step 0.05, 0.83 becomes 17 * 0.05 = 0.85.
    // Clamping comes last, so rounding cannot leave the range.
    double snap(double v) const { return std::clamp(std::round(v / s_.step) * s_.step, s_.min, s_.max); }

    Spec s_;
    // The value at the press, or the one it jumped to; each drag event computes from it.
    double startValue_ = 0.0;
    float downX_ = 0.0f;
    bool dragging_ = false;
};

// The clip-relative playhead frame of a clip.
std::int64_t relativeFrame(const Editor& editor, const Clip& clip) {
    // With the playhead at 250 and a clip starting at 200 this is 50. It is negative while the
    // playhead is before the clip.
    return editor.playhead - clip.start;
}

// Finds the first volume effect that has parameters, so a non-null result guarantees that
// params[0] exists. The pointer refers into clip.effects and is valid until that container
// changes.
Effect* volumeOf(Clip& clip) {
    for (Effect& e : clip.effects)
        if (e.type == EffectType::volume && !e.params.empty())
            return &e;
    return nullptr;
}

}  // namespace

EssentialSoundPanel::EssentialSoundPanel(Editor& editor) : editor_(editor) {
    viewport_.setViewedComponent(&content_, false);
    setOpaque(true);
    content_.setOpaque(true);
    viewport_.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport_);
    // The list holds a plain pointer, so the destructor has to take it out again.
    editor_.listeners.push_back(this);
    rebuild();
}

EssentialSoundPanel::~EssentialSoundPanel() {
    // Unregisters first so that no editor notice reaches a half-destroyed panel. The content then
    // drops its children before the rows that own them are deleted.
    std::erase(editor_.listeners, this);
    content_.removeAllChildren();
    rows_.clear();
    retired_.clear();
}

morvel::String EssentialSoundPanel::levelText(double db) {
    // The slider's bottom end, -60, therefore reads as silence. Other values carry a sign: 3 gives
    // "+3.0 dB".
    return db <= -59.9 ? morvel::String("-inf dB") : morvel::String(fmt::format("{:+.1f} dB", db));
}

morvel::String EssentialSoundPanel::fadeText(double seconds) {
    return fmt::format("{:.0f} ms", seconds * 1000.0);
}

morvel::String EssentialSoundPanel::reduceText(double db) {
    // The reduction is held as a positive amount, so the minus sign is part of the text: 18 gives
    // "-18.0 dB".
    return fmt::format("-{:.1f} dB", db);
}

EssentialSoundPanel::TypeState EssentialSoundPanel::readTypeState() const {
    // An absent role together with clips present is what rebuild() shows as mixed types.
    return {editor_.selectedAudioRole(), !editor_.selectedAudioClips().empty()};
}

// rows_ owns the row and content_ merely displays it. Call order is the order from top to bottom.
void EssentialSoundPanel::addRow(std::unique_ptr<morvel::Component> row) {
    content_.addAndMakeVisible(*row);
    rows_.push_back(std::move(row));
}

// Reports the first selected clip even when several are selected, and evaluates the parameter at
// the playhead, so a keyframed level changes as the playhead moves. Without a clip or a usable
// volume effect it returns 0 dB.
double EssentialSoundPanel::clipVolume() const {
    const auto ids = editor_.selectedAudioClips();
    if (ids.empty())
        return 0.0;
    const Clip* clip = editor_.sequence.clip(ids.front());
    if (!clip)
        return 0.0;
    for (const Effect& e : clip->effects)
        if (e.type == EffectType::volume && !e.params.empty())
            return e.params[0].at(relativeFrame(editor_, *clip));
    return 0.0;
}

// Writes one level to all selected clips that have a usable volume effect; the others stay as they
// are. Values that are not finite are ignored.
void EssentialSoundPanel::setClipVolume(double db) {
    if (!std::isfinite(db))
        return;
    const auto ids = editor_.selectedAudioClips();
    const Editor::Change change = [ids, db](Sequence& s) {
        for (const std::int32_t id : ids)
            if (Clip* clip = s.clip(id))
                if (Effect* volume = volumeOf(*clip)) {
                    // Existing keyframes are removed so that the clip has one constant level.
                    volume->params[0].keys.clear();
                    volume->params[0].value = db;
                }
    };
    // During a slider drag the change joins the open gesture; otherwise it becomes a separate
    // named edit.
    if (editor_.gestureActive)
        editor_.updateGesture(change);
    else
        editor_.edit("Clip Volume", change);
}

// Adds a repair or clarity slider from 0 to 10 in steps of 0.1, where 0 reads "Off". The setter
// runs between beginGesture() and endGesture(), and the end is skipped if the gesture has already
// been closed elsewhere.
void EssentialSoundPanel::addControlSlider(sound::Control control) {
    const morvel::String name = sound::controlName(control);
    SliderRow::Spec spec{0.0,
                         10.0,
                         0.0,
                         0.1,
                         [this, control] { return editor_.soundControl(control); },
                         [this, control](double v) { editor_.setSoundControl(control, v); },
                         [this, name] { editor_.beginGesture(trf("Zezedazad Odido: {}", name.toStdString())); },
                         [this] {
                             if (editor_.gestureActive)
                                 editor_.endGesture();
                         },
                         [](double v) { return v <= 0.0 ? tr(morvel::String("Off")) : fmt::format("{:.1f}", v); }};
    addRow(std::make_unique<SliderRow>(name, std::move(spec)));
}

void EssentialSoundPanel::rebuild() {
    // A type button or "Clear Audio Type" rebuilds from inside its own row's handler: the old
    // rows leave the content now and are deleted once that handler has returned.
    content_.removeAllChildren();
    // Moving the pointers keeps the components alive at the same addresses; clear() then removes
    // the emptied entries.
    for (auto& row : rows_)
        retired_.push_back(std::move(row));
    rows_.clear();
    // The panel may be destroyed before the message loop gets to this call, so it holds a
    // SafePointer and checks it.
    morvel::MessageLoop::getInstance().callAsync([safe = SafePointer<EssentialSoundPanel>(this)] {
        if (safe)
            safe->retired_.clear();
    });
    // sequenceChanged() compares against this record, so it has to be stored before any of the
    // early returns below.
    recorded_ = readTypeState();
    recordedAny_ = true;
    if (!recorded_.hasClips) {
        addRow(std::make_unique<InfoRow>(
            [] { return tr(morvel::String("Select an audio clip in the timeline to assign an audio type.")); }));
        layoutRows();
        return;
    }
    // A missing role means that the clips differ, while none means that they share the state of
    // having no type. Both offer the type buttons and differ in the heading.
    if (!recorded_.role || *recorded_.role == AudioRole::none) {
        addRow(std::make_unique<SectionRow>(recorded_.role ? "Assign a Type" : "Mixed Types"));
        std::vector<SoundButtonsRow::B> types;
        // Relies on the assignable roles having the values 1 to 4; none is not offered here.
        for (int r = 1; r <= 4; ++r) {
            const morvel::String name{std::string(audioRoleName(AudioRole(r)))};
            types.push_back({name, [this, r] { editor_.setAudioRole(AudioRole(r)); }, {}, {}});
        }
        addRow(std::make_unique<SoundButtonsRow>("types", std::move(types), 2, true));
        addRow(std::make_unique<InfoRow>([] {
            return tr(morvel::String("The type sets the repair and ducking controls and the loudness target."));
        }));
        layoutRows();
        return;
    }
    const AudioRole role = *recorded_.role;
    // Setting the role to none makes the next comparison in sequenceChanged() differ, which brings
    // the type buttons back.
    addRow(std::make_unique<SectionRow>(morvel::String(std::string(audioRoleName(role))), "Clear Audio Type",
                                        [this] { editor_.setAudioRole(AudioRole::none); }));
    addRow(std::make_unique<SectionRow>("Loudness"));
    const double target = sound::autoMatchTarget(role);
    addRow(std::make_unique<SoundButtonsRow>(
        "loudness",
        std::vector<SoundButtonsRow::B>{{fmt::format("Auto-Match ({:.0f} LUFS)", target),
                                         [this] { autoMatch(); },
                                         {},
                                         trf("Auto-Match ({:.0f} LUFS)", target)}},
        1, false));
    // Takes no height until autoMatch() or generateDucking() stores a message; both report through
    // this row.
    addRow(std::make_unique<InfoRow>([this] { return statusMessage_; }));
    if (role == AudioRole::music) {
        addRow(std::make_unique<SectionRow>("Ducking"));
        std::vector<SoundButtonsRow::B> against;
        for (const AudioRole r : {AudioRole::dialogue, AudioRole::sfx, AudioRole::ambience}) {
            const std::string name{audioRoleName(r)};
            against.push_back({morvel::String("Duck against " + name),
                               [this, r] {
                                   // Toggles the role: present is removed, absent is appended. The
                                   // list belongs to the panel, so no editor notice follows and
                                   // the repaint is requested here.
                                   const auto at = std::find(duckAgainst_.begin(), duckAgainst_.end(), r);
                                   if (at == duckAgainst_.end())
                                       duckAgainst_.push_back(r);
                                   else
                                       duckAgainst_.erase(at);
                                   repaint();
                                   content_.repaint();
                               },
                               [this, r] { return std::ranges::find(duckAgainst_, r) != duckAgainst_.end(); },
                               trf("Duck against {}", tr(morvel::String(name)).toStdString())});
        }
        addRow(std::make_unique<SoundButtonsRow>("against", std::move(against), 1, false));
        // Binds a slider to one field of duckOptions_ through a member pointer. These are panel
        // settings, not project data, so the gesture callbacks stay empty.
        const auto panelSlider = [this](const char* label, double min, double max, double def, double step,
                                        double sound::DuckOptions::*field,
                                        std::function<morvel::String(double)> format) {
            addRow(std::make_unique<SliderRow>(label, SliderRow::Spec{min,
                                                                      max,
                                                                      def,
                                                                      step,
                                                                      [this, field] { return duckOptions_.*field; },
                                                                      [this, field](double v) {
                                                                          duckOptions_.*field = v;
                                                                          content_.repaint();
                                                                      },
                                                                      {},
                                                                      {},
                                                                      std::move(format)}));
        };
        // The third number is the value a double click restores; the position shown at first comes
        // from duckOptions_.
        panelSlider("Sensitivity", 0, 10, 6, 0.1, &sound::DuckOptions::sensitivity,
                    [](double v) { return morvel::String(fmt::format("{:.1f}", v)); });
        panelSlider("Reduce By", 0, 40, 18, 0.5, &sound::DuckOptions::reduction, reduceText);
        panelSlider("Fades", 0, 3, 0.8, 0.05, &sound::DuckOptions::fade, fadeText);
        addRow(std::make_unique<SoundButtonsRow>(
            "generate", std::vector<SoundButtonsRow::B>{{"Generate Keyframes", [this] { generateDucking(); }, {}, {}}},
            1, true));
    }
    if (role == AudioRole::dialogue) {
        addRow(std::make_unique<SectionRow>("Repair"));
        addControlSlider(sound::Control::reduceNoise);
        addControlSlider(sound::Control::reduceRumble);
        std::vector<SoundButtonsRow::B> hum;
        // A frequency of 0 stands for off. Each button compares its own frequency with the
        // editor's, so at most one of the three is lit.
        for (const auto& [label, frequency] : {std::pair{"DeHum Off", 0}, {"50 Hz", 50}, {"60 Hz", 60}}) {
            const int hz = frequency;  // clang 14 captures no structured binding
            hum.push_back(
                {label, [this, hz] { editor_.setDeHum(hz); }, [this, hz] { return editor_.deHum() == hz; }, {}});
        }
        addRow(std::make_unique<SoundButtonsRow>("DeHum", std::move(hum), 3, false));
        addControlSlider(sound::Control::deEss);
        addRow(std::make_unique<SectionRow>("Clarity"));
        addControlSlider(sound::Control::dynamics);
        addControlSlider(sound::Control::enhanceSpeech);
    }
    addRow(std::make_unique<SectionRow>("Clip Volume"));
    // dragStart opens the gesture before the first set, so setClipVolume() takes its gesture
    // branch throughout a drag.
    addRow(std::make_unique<SliderRow>("Level", SliderRow::Spec{-60, 15, 0, 0.1, [this] { return clipVolume(); },
                                                                [this](double v) { setClipVolume(v); },
                                                                [this] { editor_.beginGesture("Clip Volume"); },
                                                                [this] {
                                                                    if (editor_.gestureActive)
                                                                        editor_.endGesture();
                                                                },
                                                                [](double v) { return levelText(v); }}));
    layoutRows();
}

// Finds a row by its own label or by the label of a button inside it, in which case the whole grid
// is returned. The first match from the top wins, so among the rows labelled "info" the upper one
// is found. The pointer stays owned by the panel and must not be kept across a rebuild.
morvel::Component* EssentialSoundPanel::rowByLabel(const morvel::String& label) const {
    for (const auto& row : rows_) {
        if (const auto* r = dynamic_cast<const Row*>(row.get()); r && r->label == label)
            return row.get();
        if (const auto* grid = dynamic_cast<const SoundButtonsRow*>(row.get()))
            for (const auto& b : grid->buttons)
                if (b.label == label)
                    return row.get();
    }
    return nullptr;
}

// Lists labels from top to bottom. A button grid contributes its own key, such as "types", not the
// labels of its buttons.
std::vector<morvel::String> EssentialSoundPanel::rowLabels() const {
    std::vector<morvel::String> labels;
    for (const auto& row : rows_)
        if (const auto* r = dynamic_cast<const Row*>(row.get()))
            labels.push_back(r->label);
    return labels;
}

void EssentialSoundPanel::layoutRows() {
    // Keeps the rows at least 160 wide however narrow the panel is, and otherwise leaves 12 pixels
    // free on the right.
    const int width = std::max(getWidth(), 172) - 12;
    int y = 0;
    for (const auto& row : rows_) {
        const auto* r = dynamic_cast<const Row*>(row.get());
        // The final width is set with a placeholder height first, so a rowHeight() that depends on
        // the width would measure correctly.
        row->setBounds(0, y, width, 1);
        const int h = r ? r->rowHeight() : 26;
        row->setBounds(0, y, width, h);
        y += h;
    }
    content_.setSize(width, y + 12);
    repaint();
}

void EssentialSoundPanel::autoMatch() {
    const int n = editor_.autoMatchLoudness();
    statusMessage_ = n < 1 ? tr(morvel::String("Auto-Match: no audio to measure."))
                           : trf("Auto-Match: {} clips set to the target loudness.", n);
    // The message changes the info row between height 0 and 34, so a repaint alone would not make
    // room for it.
    layoutRows();
}

void EssentialSoundPanel::generateDucking() {
    // Uses the roles and options collected by the ducking rows; the returned count decides which
    // message appears.
    const int n = editor_.generateDucking(duckAgainst_, duckOptions_);
    statusMessage_ = n < 1 ? tr(morvel::String("Ducking: no audio in the selected types (or no clips of type Music)."))
                           : trf("Ducking: keyframes written to {} music clips.", n);
    layoutRows();
}

void EssentialSoundPanel::resized() {
    // The header takes the top 30 pixels. Limiting it to the panel's height keeps the viewport's
    // height from going negative.
    const int t = std::min(getHeight(), 30);
    viewport_.setBounds(0, t, getWidth(), getHeight() - t);
    layoutRows();
}

void EssentialSoundPanel::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1e));
    const auto ids = editor_.selectedAudioClips();
    // The dash remains when nothing is selected or when the single selected id has no clip in the
    // sequence.
    morvel::String header("\u2014");
    if (ids.size() == 1) {
        if (const Clip* clip = editor_.sequence.clip(ids.front()))
            header = clip->name;
    } else if (ids.size() > 1) {
        header = trf("{} audio clips", ids.size());
    }
    g.setColour(Colour(0xffc8c8c8));
    g.setFont(theme::font(11.5f, true));
    g.drawText(header, Rectangle<float>{12, 0, float(getWidth()) - 24, 30}, Justification::centredLeft, true);
    g.setColour(Colour(0xff1a1b1f));
    g.fillRect(Rectangle<float>{0, 29, float(getWidth()), 1});
}

void EssentialSoundPanel::sequenceChanged() {
    // A rebuild here would remove the slider that is being dragged, so during a gesture the rows
    // are only redrawn with the current values.
    if (editor_.gestureActive) {
        content_.repaint();
        return;
    }
    const TypeState now = readTypeState();
    const bool hadRole = recorded_.role.has_value(), hasRole = now.role.has_value();
    // The roles are dereferenced only after both are known to be present: if one were missing, the
    // earlier comparison would already have decided. Changes that leave the role and the presence
    // of clips alone keep the existing rows.
    if (!recordedAny_ || hadRole != hasRole || (hasRole && *now.role != *recorded_.role) ||
        now.hasClips != recorded_.hasClips)
        rebuild();
    else
        content_.repaint();
    repaint();
}

void EssentialSoundPanel::selectionChanged() {
    // The message describes the previous clips, so it is cleared before the rebuild measures the
    // info row. The ducking choices are kept.
    statusMessage_ = {};
    rebuild();
    repaint();
}

}  // namespace ardel
