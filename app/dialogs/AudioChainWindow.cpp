/*
 * Edits the effects of an audio track or bus, plus the track's sends or the bus's own settings, on
 * a working copy held in the window. The constructor copies the state and remembers what
 * identifies it; rebuild() turns the copy into rows, and collect() reads the rows back. Changes to
 * the chain run collect(), make the change, then run rebuild(), because rows address effects by
 * index and typed text lives only in the widgets until collected. apply() collects once more,
 * checks through currentIndex() that the target is still the one opened, and writes through the
 * Editor.
 */
#include "app/dialogs/AudioChainWindow.h"

#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/dialogs/internal/Form.h"
#include "app/editor/Editor.h"
#include "app/model/values/EffectDefs.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "app/ui/TypedNumber.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

namespace {

constexpr double kLevelMin = -60.0;
constexpr double kLevelMax = 12.0;

// Whole numbers lose their decimals and others get two: 3.0 gives "3" and -2.5 gives "-2.50". The
// tolerance lets a value like 5.9999999999 count as 6.
morvel::String formatValue(double x) {
    if (std::abs(x - std::round(x)) < 1e-9)
        return morvel::String(fmt::format("{}", std::int64_t(std::round(x))));
    return morvel::String(fmt::format("{:.2f}", x));
}

// A typed number with commas as points; none for text without one (and for "nan", "inf").
std::optional<double> typedNumber(const morvel::TextEditor& editor) {
    std::string text = editor.getTextBytes();
    std::replace(text.begin(), text.end(), ',', '.');
    return readTypedNumber(text);
}

// The parts are views into choices, so its storage must outlive them. "a|b" gives "a" and "b"; an
// empty text gives one empty part.
std::vector<std::string_view> splitChoices(std::string_view choices) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = choices.find('|', start);
        // For the last part bar is npos, and the oversized count is cut by substr to the rest of
        // the text.
        parts.push_back(choices.substr(start, bar - start));
        if (bar == std::string_view::npos)
            return parts;
        start = bar + 1;
    }
}

AudioChainWindow::Field rowAbout(int effectIndex, int paramIndex, int sendIndex, int busField) {
    AudioChainWindow::Field f;
    f.effectIndex = effectIndex;
    f.paramIndex = paramIndex;
    f.sendIndex = sendIndex;
    f.busField = busField;
    return f;
}

}  // namespace

void showAudioChain(Editor& editor, morvel::Component* parent, bool isBus, int index) {
    launch(std::make_unique<AudioChainWindow>(editor, isBus, index),
           tr(isBus ? "Audio Bus" : "Track Effects and Sends"), parent);
}

AudioChainWindow::AudioChainWindow(Editor& editor, bool bus, int at)
    : isBus(bus),
      index(at),
      applyButton(tr("Apply")),
      cancelButton(tr("Cancel")),
      deleteBusButton(tr("Delete Bus")),
      editor_(editor) {
    const Sequence& seq = editor.sequence;
    sequenceId_ = seq.id;
    // Taken before any edit, so currentIndex() compares the sequence with its state at opening and
    // not with a name typed here.
    for (const AudioBus& b : seq.buses)
        busNames_.push_back(b.name);
    if (isBus && index >= 0 && index < int(seq.buses.size())) {
        const AudioBus& b = seq.buses[std::size_t(index)];
        effects = b.effects;
        busName = b.name;
        returnLevel = b.volume;
        muted = b.muted;
    } else if (!isBus && index >= 0 && index < int(seq.audio.size())) {
        const Track& t = seq.audio[std::size_t(index)];
        trackId_ = t.id;
        effects = t.effects;
        sends = t.sends;
    }
    // One send per bus: buses the track has no entry for start off, and entries beyond the last
    // bus are dropped. With three buses and one stored send, two kSendOff values are appended.
    if (!isBus)
        sends.resize(seq.buses.size(), kSendOff);

    setOpaque(true);
    viewport.setScrollBarsShown(true, false);
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);

    addBox.setTextWhenNothingSelected(tr("Add Effect..."));
    for (const EffectDef& def : allEffectDefs())
        if (!def.video && !def.intrinsic) {
            // Pushed first, so the item's id is its place in addable_ plus one. The first entry
            // gets id 1, leaving 0 to mean no selection.
            addable_.push_back(def.type);
            addBox.addItem(tr(morvel::String(def.name)), int(addable_.size()));
        }
    addBox.onChange = [this] {
        const int picked = addBox.getSelectedId();
        // Back to the prompt, so the box works as a menu and the same effect can be picked twice
        // in a row.
        addBox.setSelectedId(0, morvel::noNotification);
        if (picked >= 1 && picked <= int(addable_.size()))
            addEffect(addable_[std::size_t(picked - 1)]);
    };
    addAndMakeVisible(addBox);

    applyButton.primary = true;
    applyButton.onClick = [this] {
        if (apply())
            closeDialog(this, 1);
        else
            closeAsChangedElsewhere(*this, tr(isBus ? "Audio Bus" : "Track Effects and Sends"));
    };
    cancelButton.onClick = [this] { closeDialog(this, 0); };
    deleteBusButton.onClick = [this] {
        const int now = currentIndex();
        if (now < 0) {
            closeAsChangedElsewhere(*this, tr("Audio Bus"));
            return;
        }
        editor_.removeBus(now);
        closeDialog(this, 1);
    };
    addAndMakeVisible(applyButton);
    addAndMakeVisible(cancelButton);
    if (isBus)
        addAndMakeVisible(deleteBusButton);
    setSize(480, 600);
    rebuild();
}

AudioChainWindow::~AudioChainWindow() {
    // content is declared after viewport and so is destroyed before it; detaching here keeps the
    // viewport from holding a pointer to a destroyed component.
    viewport.setViewedComponent(nullptr, false);
}

// Gives the position to write to now, or -1. The buses must match those at opening in number,
// order and name, for a track too, because sends are stored by bus position.
int AudioChainWindow::currentIndex() const {
    const Sequence& seq = editor_.sequence;
    if (seq.id != sequenceId_ || int(seq.buses.size()) != int(busNames_.size()))
        return -1;
    for (std::size_t i = 0; i < busNames_.size(); ++i)
        if (seq.buses[i].name != busNames_[i])
            return -1;
    if (isBus)
        return index >= 0 && index < int(seq.buses.size()) ? index : -1;
    // A track is found by id, so one that moved from position 0 to 2 yields 2. An id of 0 means
    // the constructor captured no track, and it matches nothing.
    for (std::size_t i = 0; i < seq.audio.size(); ++i)
        if (trackId_ != 0 && seq.audio[i].id == trackId_)
            return int(i);
    return -1;
}

// Puts the row's widgets into content and keeps the row, which owns them. The returned reference
// may dangle once fields grows again, while content's pointers stay good because the widgets
// themselves do not move.
AudioChainWindow::Field& AudioChainWindow::addField(Field field, int y) {
    for (morvel::Component* widget :
         {static_cast<morvel::Component*>(field.editor.get()), static_cast<morvel::Component*>(field.choice.get()),
          static_cast<morvel::Component*>(field.toggle.get())}) {
        if (widget == nullptr)
            continue;
        if (widget->getBounds().isEmpty())  // an effect's On toggle has its own place
            widget->setBounds(150, y + 1, 284, 24);
        content.addAndMakeVisible(*widget);
    }
    fields.push_back(std::move(field));
    return fields.back();
}

void AudioChainWindow::addTextRow(Field field, const morvel::String& label, const morvel::String& value, int& y) {
    content.labels.push_back({label, y, false});
    field.editor = std::make_unique<morvel::TextEditor>();
    field.editor->setFont(theme::font(12.5f));
    field.editor->setColour(morvel::ColourId::textEditorBackground, morvel::Colour(0xff151515));
    field.editor->setColour(morvel::ColourId::textEditorText, morvel::Colour(0xfff0f0f0));
    field.editor->setEscapeAndReturnKeysConsumed(false);  // Escape closes the window
    field.editor->setText(value, false);
    addField(std::move(field), y);
    y += 28;
}

void AudioChainWindow::rebuild() {
    // Widgets leave content before fields.clear() destroys them, so content keeps no pointer to a
    // dead child. Edits not yet collected are lost here, which is why collect() runs before a
    // rebuild of open rows.
    for (Field& f : fields)
        for (morvel::Component* widget :
             {static_cast<morvel::Component*>(f.editor.get()), static_cast<morvel::Component*>(f.choice.get()),
              static_cast<morvel::Component*>(f.toggle.get())})
            if (widget != nullptr)
                content.removeChildComponent(widget);
    fields.clear();
    content.labels.clear();
    // The click that asked for this rebuild may be running inside one of these buttons.
    auto old = std::make_shared<std::vector<std::unique_ptr<FlatButton>>>(std::move(removeButtons));
    removeButtons.clear();
    for (auto& button : *old)
        content.removeChildComponent(button.get());
    // The callback's copy of old keeps the buttons alive after this function returns; they are
    // destroyed when the message loop runs it, after the current click handler has finished.
    if (!old->empty())
        morvel::MessageLoop::getInstance().callAsync([old] { old->clear(); });

    // Top of the next row. A row takes 28 pixels and each effect adds 6 below itself, so an effect
    // with three parameters takes 28 + 3 * 28 + 6 = 118.
    int y = 0;
    if (isBus) {
        content.labels.push_back({tr("Bus"), y, true, Content::kWidth - 16.0f});
        y += 28;
        addTextRow(rowAbout(-1, -1, -1, 0), tr("Name"), busName, y);
        addTextRow(rowAbout(-1, -1, -1, 1), tr("Return Level (dB)"), formatValue(returnLevel), y);
        Field mute = rowAbout(-1, -1, -1, 2);
        mute.toggle = std::make_unique<morvel::ToggleButton>(tr("Mute"));
        mute.toggle->setToggleState(muted, morvel::noNotification);
        addField(std::move(mute), y);
        y += 36;
    }
    if (effects.empty()) {
        content.labels.push_back({tr("No effects. Add one with the list above."), y, false, Content::kWidth - 24.0f});
        y += 28;
    }
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const Effect& effect = effects[i];
        const EffectDef& def = effectDef(effect.type);
        // Up to the effect's On toggle.
        content.labels.push_back(
            {morvel::String(fmt::format("{}. {}", i + 1, tr(morvel::String(def.name)).toStdString())), y, true,
             284.0f - 16.0f});
        Field on = rowAbout(int(i), -1, -1, -1);
        on.toggle = std::make_unique<morvel::ToggleButton>(tr("On"));
        on.toggle->setToggleState(effect.on, morvel::noNotification);
        // The header text starts at 8 and is at most 268 wide, so it ends by 276, short of this
        // toggle at 284. The toggle ends at 344, and Remove runs from 350 to 430, within the
        // kWidth of 434.
        on.toggle->setBounds(284, y + 2, 60, 22);
        addField(std::move(on), y);
        auto& remove = removeButtons.emplace_back(std::make_unique<FlatButton>(tr("Remove")));
        remove->setBounds(350, y + 2, 80, 22);
        remove->onClick = [this, i] { removeEffect(int(i)); };
        content.addAndMakeVisible(*remove);
        y += 28;
        // Stops at the shorter list, so each row made here has both a value and a definition;
        // collect() relies on that when it looks up the ParamDef.
        for (std::size_t p = 0; p < effect.params.size() && p < def.params.size(); ++p) {
            const ParamDef& pd = def.params[p];
            const morvel::String name = tr(morvel::String(pd.name));
            if (pd.isChoice()) {
                content.labels.push_back({name, y, false});
                Field choice = rowAbout(int(i), int(p), -1, -1);
                choice.choice = std::make_unique<morvel::ComboBox>();
                int id = 1;
                for (const std::string_view c : splitChoices(pd.choices))
                    choice.choice->addItem(tr(morvel::String(c)), id++);
                // A stored choice counts from 0 and the box ids from 1, so a value of 2.0 selects
                // id 3. collect() takes the one off again and reads no selection as 0.0.
                choice.choice->setSelectedId(int(std::lround(effect.params[p].value)) + 1, morvel::noNotification);
                addField(std::move(choice), y);
                y += 28;
            } else {
                const morvel::String label =
                    pd.unit.empty() ? name : morvel::String(fmt::format("{} ({})", name.toStdString(), pd.unit));
                addTextRow(rowAbout(int(i), int(p), -1, -1), label, formatValue(effect.params[p].value), y);
            }
        }
        y += 6;
    }
    if (!isBus) {
        content.labels.push_back({tr("Sends (dB, after the fader; empty: off)"), y, true, Content::kWidth - 16.0f});
        y += 28;
        const auto& buses = editor_.sequence.buses;
        if (buses.empty()) {
            content.labels.push_back(
                {tr("No buses. Add one in Sequence > Audio Buses."), y, false, Content::kWidth - 24.0f});
            y += 28;
        }
        // A send at or below -59.95 is shown as an empty box, which collect() reads as off; -59.9
        // still appears as "-59.90".
        for (std::size_t j = 0; j < buses.size() && j < sends.size(); ++j)
            addTextRow(rowAbout(-1, -1, int(j), -1), buses[j].name,
                       sends[j] <= -59.95 ? morvel::String() : formatValue(sends[j]), y);
    }
    content.setSize(Content::kWidth, std::max(y, 10));
    repaint();
}

// Must run while the rows still match effects and sends by index, so before an effect is added or
// removed.
void AudioChainWindow::collect() {
    for (const Field& f : fields) {
        if (f.effectIndex >= 0 && f.effectIndex < int(effects.size())) {
            Effect& effect = effects[std::size_t(f.effectIndex)];
            if (f.paramIndex < 0) {
                if (f.toggle)
                    effect.on = f.toggle->getToggleState();
                continue;
            }
            if (f.paramIndex >= int(effect.params.size()))
                continue;
            const ParamDef& pd = effectDef(effect.type).params[std::size_t(f.paramIndex)];
            // Refers into the working copy. Text that is not a number leaves it as it was; a typed
            // number is clamped to the parameter's own range.
            double& value = effect.params[std::size_t(f.paramIndex)].value;
            if (f.choice)
                value = f.choice->getSelectedId() < 2 ? 0.0 : double(f.choice->getSelectedId() - 1);
            else if (f.editor)
                if (const auto typed = typedNumber(*f.editor))
                    value = std::clamp(*typed, pd.min, pd.max);
        } else if (f.sendIndex >= 0 && f.editor) {
            if (f.sendIndex >= int(sends.size()))
                continue;
            // Unlike the other number boxes, this one turns empty or unreadable text into off
            // instead of keeping the old value. "-", "OFF" and "abc" all give kSendOff, while
            // "-6,5" gives -6.5 and "20" is clamped to 12.
            const morvel::String text = f.editor->getText().trim();
            const auto typed = typedNumber(*f.editor);
            sends[std::size_t(f.sendIndex)] =
                text.isEmpty() || text == "-" || text.compareIgnoreCase("off") == 0 || !typed
                    ? kSendOff
                    : std::clamp(*typed, kLevelMin, kLevelMax);
        } else if (f.busField == 2 && f.toggle) {
            muted = f.toggle->getToggleState();
        } else if (f.busField == 1 && f.editor) {
            if (const auto typed = typedNumber(*f.editor))
                returnLevel = std::clamp(*typed, kLevelMin, kLevelMax);
        } else if (f.busField == 0 && f.editor && f.editor->getText().isNotEmpty()) {
            busName = f.editor->getText();
        }
    }
}

void AudioChainWindow::addEffect(EffectType type) {
    collect();
    Effect effect = Effect::make(type);
    // A bus effect starts fully wet.
    const bool wet = type == EffectType::reverb || type == EffectType::delay || type == EffectType::chorusFlanger ||
                     type == EffectType::phaser;
    if (isBus && wet) {
        const EffectDef& def = effectDef(type);
        // Definitions and values are matched by position, and the name compared is the
        // untranslated one. On a track the mix that Effect::make() set is kept.
        for (std::size_t p = 0; p < def.params.size() && p < effect.params.size(); ++p)
            if (def.params[p].name == "Mix")
                effect.params[p].value = 100.0;
    }
    effects.push_back(std::move(effect));
    rebuild();
}

void AudioChainWindow::removeEffect(int at) {
    collect();
    if (at >= 0 && at < int(effects.size()))
        effects.erase(effects.begin() + at);
    rebuild();
}

// Stores dB as given; the clamp comes when collect() next reads the rebuilt row, so 20 is shown as
// "20" and then becomes 12.
void AudioChainWindow::setSend(int at, double dB) {
    collect();
    if (at >= 0 && at < int(sends.size()))
        sends[std::size_t(at)] = dB;
    rebuild();
}

bool AudioChainWindow::apply() {
    collect();
    const int now = currentIndex();
    if (now < 0)
        return false;
    if (isBus) {
        // Starts from a copy of the current bus, so that whatever this window does not edit keeps
        // its present value.
        AudioBus bus = editor_.sequence.buses[std::size_t(now)];
        bus.name = busName;
        bus.effects = effects;
        bus.volume = returnLevel;
        bus.muted = muted;
        editor_.setBus(now, bus);
    } else {
        editor_.setTrackAudio(now, effects, sends);
    }
    return true;
}

void AudioChainWindow::resized() {
    const int w = getWidth();
    const int h = getHeight();
    addBox.setBounds(w - 196, 10, 180, 24);
    viewport.setBounds(16, 44, w - 32, h - 96);
    applyButton.setBounds(w - 116, h - 40, 100, 28);
    cancelButton.setBounds(w - 214, h - 40, 90, 28);
    deleteBusButton.setBounds(16, h - 40, 110, 28);
}

void AudioChainWindow::paint(morvel::Graphics& g) {
    g.fillAll(kDialogBackground);
    const Sequence& seq = editor_.sequence;
    // Stays empty when the index is out of range. busName is the working copy, so a newly typed
    // name appears here only after collect() has read it and the window is repainted.
    morvel::String title;
    if (isBus && index >= 0 && index < int(seq.buses.size()))
        title = trf("Bus: {}", busName.toStringView());
    else if (!isBus && index >= 0 && index < int(seq.audio.size())) {
        const Track& t = seq.audio[std::size_t(index)];
        title = trf("Track Effects: {}", t.name.isNotEmpty() ? t.name.toStdString() : fmt::format("A{}", index + 1));
    }
    g.setColour(morvel::Colour(0xfff0f0f0));
    g.setFont(theme::font(14.0f, true));
    g.drawText(title.toStringView(), morvel::Rectangle<float>(16.0f, 10.0f, float(getWidth() - 222), 24.0f),
               morvel::Justification::centredLeft, true);
}

void AudioChainWindow::Content::paint(morvel::Graphics& g) {
    const float w = float(getWidth());
    for (const Label& label : labels) {
        const float y = float(label.y);
        if (label.header) {
            g.setColour(morvel::Colour(0xff2a2c31));
            g.fillRect(morvel::Rectangle<float>(0.0f, y, w, 26.0f));
            g.setColour(morvel::Colour(0xfff0f0f0));
            g.setFont(theme::font(12.5f, true));
            g.drawText(label.text.toStringView(), {8.0f, y, std::min(label.width, w - 8.0f), 26.0f},
                       morvel::Justification::centredLeft, true);
        } else {
            // A plain label of the default width 130 starts at 16 and ends at 146, four pixels
            // before the widgets that addField() places at 150.
            g.setColour(morvel::Colour(0xffc8c8c8));
            g.setFont(theme::font(12.0f));
            g.drawText(label.text.toStringView(), {16.0f, y, std::min(label.width, w - 16.0f), 26.0f},
                       morvel::Justification::centredLeft, true);
        }
    }
}

}  // namespace ardel
