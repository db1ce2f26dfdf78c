// The clip's own property rows: the form lines and their helpers, the transition, title text,
// shape and animation rows.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/inspectors/internal/EffectControlRows.h"
#include "app/model/values/ClipFactory.h"
#include "app/model/values/ModelNames.h"
#include "app/ui/Theme.h"
#include "framework/graphics/fonts/TypefaceRegistry.h"
#include "framework/widgets/lookandfeel/ColourIds.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Rectangle;

void plainText(morvel::Graphics& g, std::string_view text, Rectangle<float> r, Colour colour) {
    g.setColour(colour);
    g.setFont(theme::font(11, false));
    g.drawText(text, r, morvel::Justification::centredLeft, false);
}

}  // namespace

// -------------------------------------------------------------------------------- FormRow --

void EffectControlsPanel::FormRow::line(const char* label, std::vector<std::pair<morvel::Component*, int>> widgets) {
    // Calls to this set the layout, since a line's index decides its height in the row. The
    // widgets are kept as raw pointers and stay owned by the row's members or by owned, so they
    // must live as long as the lines do. An empty widget list is allowed and leaves the space for
    // text that a subclass paints.
    lines.push_back({label, std::move(widgets)});
}

void EffectControlsPanel::FormRow::resized() {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The label column drawn by paint() runs from 16 to 94, so the widgets begin just past it.
        int x = 96;
        for (const auto& [widget, width] : lines[k].widgets) {
            widget->setBounds(x, top + 3 + 26 * int(k), width, 22);
            x += width + 6;
        }
    }
}

// A label is 24 high and starts one pixel above its 22-high widgets, so both share the same
// vertical centre. The 26-pixel pitch here and in resized() has to change together. Labels are
// translated at each paint.
void EffectControlsPanel::FormRow::paint(morvel::Graphics& g) {
    for (std::size_t k = 0; k < lines.size(); ++k)
        plainText(g, tr(lines[k].label), Rectangle<float>{16, float(top + 2 + 26 * int(k)), 78, 24}, theme::textDim);
    paintTimelineBg(g);
}

// Makes one named edit on the clip shown at the moment of the call. The change carries the clip's
// id instead of a pointer and looks the clip up in the sequence it is given, so a clip that is no
// longer there means no change.
void EffectControlsPanel::FormRow::apply(const char* name, ClipChange change) {
    const std::int32_t id = panel.shownClip();
    panel.editor.edit(name, [id, change = std::move(change)](Sequence& s) {
        if (Clip* c = s.clip(id); c != nullptr)
            change(*c);
    });
}

// Makes a button that runs the change as an edit of its own on each click. The click does not
// touch the button's lit state: refresh() sets that from the clip. The change may flip a flag or
// set a fixed value, as the alignment buttons do.
IconButton& EffectControlsPanel::FormRow::toggle(theme::Icon icon, const char* name, ClipChange change) {
    auto button = std::make_unique<IconButton>(icon, tr(name), std::function<void()>{});
    // The name is captured as a bare pointer, so it must outlive the button. The callers here pass
    // string literals.
    button->onClick = [this, name, change = std::move(change)] { apply(name, change); };
    // The reference is taken before the pointer is moved into owned, because the local unique_ptr
    // is null afterwards. It stays valid for as long as the row keeps the button.
    IconButton& made = *button;
    addAndMakeVisible(made);
    owned.push_back(std::move(button));
    return made;
}

EffectControlsPanel::ColourButton& EffectControlsPanel::FormRow::colour(
    const char* name, std::function<void(Clip&, std::uint32_t)> change) {
    // Each colour the button reports goes through apply(), so it is an edit of its own and not
    // part of a gesture, unlike the changes of number().
    auto button = std::make_unique<ColourButton>();
    button->onChange = [this, name, change = std::move(change)](std::uint32_t c) {
        apply(name, [&change, c](Clip& clip) { change(clip, c); });
    };
    ColourButton& made = *button;
    addAndMakeVisible(made);
    owned.push_back(std::move(button));
    return made;
}

// Makes a numeric field whose drag or entry is one gesture: onBegin opens it under the name,
// onChange updates it with the latest value, and onEnd closes it. The three callbacks depend on
// that order. The field is not tied to a clip, so refresh() has to show the value.
ValueField& EffectControlsPanel::FormRow::number(double min, double max, double step, int decimals, const char* name,
                                                 std::function<void(Clip&, double)> change, const char* suffix) {
    auto field = std::make_unique<ValueField>();
    field->minimum = min;
    field->maximum = max;
    field->step = step;
    field->decimals = decimals;
    field->suffix = suffix;
    field->onBegin = [this, name] { panel.editor.beginGesture(name); };
    field->onChange = [this, change = std::move(change)](double v) {
        // The shown clip is asked for at every change, so the field holds no clip id that could go
        // stale between edits.
        const std::int32_t id = panel.shownClip();
        panel.editor.updateGesture([id, v, &change](Sequence& s) {
            if (Clip* c = s.clip(id); c != nullptr)
                change(*c, v);
        });
    };
    field->onEnd = [this] { panel.editor.endGesture(); };
    ValueField& made = *field;
    addAndMakeVisible(made);
    owned.push_back(std::move(field));
    return made;
}

// -------------------------------------------------------------------------- TransitionRow --

EffectControlsPanel::TransitionRow::TransitionRow(EffectControlsPanel& owner)
    : FormRow(owner), removeButton(tr("Remove Transition")) {
    // The kind of the selected transition when the row is built decides which types are offered:
    // audio types for an audio transition, the others for anything else, including no transition
    // at all. refresh() does not filter again.
    const auto& sel = panel.editor.selectedTransition;
    const Transition* t = sel ? panel.editor.transitionOf(*sel) : nullptr;
    const bool audio = t != nullptr && isAudioTransition(t->type);
    for (TransitionType type : allTransitionTypes())
        if (isAudioTransition(type) == audio) {
            // The type is pushed before its id is taken from the size, so ids start at 1 and
            // offered[0] has id 1. Id 0 stays free for "nothing selected".
            offered.push_back(type);
            typeBox.addItem(morvel::String(transitionName(type)), int(offered.size()));
        }
    // An id of 0 or one beyond the list is ignored, so offered is indexed only within its range.
    typeBox.onChange = [this] {
        const int d = typeBox.getSelectedId();
        if (panel.editor.selectedTransition && d >= 1 && d <= int(offered.size()))
            panel.editor.setTransitionType(*panel.editor.selectedTransition, offered[std::size_t(d - 1)]);
    };
    durationField.minimum = 1;
    durationField.maximum = 100000;
    durationField.step = 1;
    durationField.decimals = 0;
    durationField.suffix = " fr";
    // The whole change of length sits between beginGesture() and endGesture(), while the length
    // itself goes through setTransitionDuration() on the transition selected at that time.
    durationField.onBegin = [this] { panel.editor.beginGesture("Transition Duration"); };
    durationField.onChange = [this](double v) {
        // Transitions last whole frames, so the field's value is rounded: 12.6 becomes 13.
        if (panel.editor.selectedTransition)
            panel.editor.setTransitionDuration(*panel.editor.selectedTransition, std::llround(v));
    };
    durationField.onEnd = [this] { panel.editor.endGesture(); };
    removeButton.onClick = [this] {
        postEdit([](Editor& e) {
            // The selection is tested inside the callback, on the editor handed to it, so nothing
            // is deleted if no transition is selected when it runs.
            if (e.selectedTransition)
                e.deleteSelection(false);
        });
    };
    for (morvel::Component* c :
         {static_cast<morvel::Component*>(&typeBox), static_cast<morvel::Component*>(&durationField),
          static_cast<morvel::Component*>(&removeButton)})
        addAndMakeVisible(*c);
    // paint() places its own text by the order of these lines. Duration must stay at index 1 and
    // Alignment at index 2, or the text lands beside the wrong label.
    line("Type", {{&typeBox, 160}});
    line("Duration", {{&durationField, 90}});
    line("Alignment", {});
    line("", {{&removeButton, 150}});
}

// Shows the selected transition without writing to it. The type is set with noNotification so that
// onChange does not turn the display into an edit. A type that is not among those offered selects
// id 0, which leaves the box without a choice.
void EffectControlsPanel::TransitionRow::refresh() {
    const auto& sel = panel.editor.selectedTransition;
    const Transition* t = sel ? panel.editor.transitionOf(*sel) : nullptr;
    if (t == nullptr)
        return;
    const auto found = std::find(offered.begin(), offered.end(), t->type);
    typeBox.setSelectedId(found != offered.end() ? int(found - offered.begin()) + 1 : 0, morvel::noNotification);
    durationField.show(double(t->dur));
    repaint();
}

// Names where the selected transition sits, as an untranslated literal that paint() passes through
// tr(). An end transition gives "End at Cut" straight away; a start transition depends on whether
// another clip ends exactly where this one starts.
const char* EffectControlsPanel::TransitionRow::alignment() const {
    const auto& sel = panel.editor.selectedTransition;
    if (!sel)
        return "";
    if (sel->edge == edit::Edge::end)
        return "End at Cut";
    const Sequence& s = panel.editor.sequence;
    const Clip* c = s.clip(sel->clip);
    if (c == nullptr)
        return "Start at Cut";
    // Only neighbours on the same track count, so the scan first finds the track that holds the
    // clip.
    for (const auto* tracks : {&s.video, &s.audio})
        for (const Track& track : *tracks)
            for (const Clip& other : track.clips)
                if (other.id == c->id) {
                    // The test is for an exact frame: with the clip starting at 100, a neighbour
                    // whose end() is 100 gives "Center at Cut", while one ending at 99 gives
                    // "Start at Cut".
                    const bool touching = std::any_of(track.clips.begin(), track.clips.end(), [c](const Clip& o) {
                        return o.id != c->id && o.end() == c->start;
                    });
                    return touching ? "Center at Cut" : "Start at Cut";
                }
    return "Start at Cut";
}

void EffectControlsPanel::TransitionRow::paint(morvel::Graphics& g) {
    FormRow::paint(g);
    const auto& sel = panel.editor.selectedTransition;
    const Transition* t = sel ? panel.editor.transitionOf(*sel) : nullptr;
    const Colour body(0xffc8c8c8);
    // The length in seconds needs a frame rate above zero to divide by. At 25 fps, 25 frames read
    // "1.00 s". The text starts at x = 192, which is the field's 96 + 90 plus the gap of 6, and y
    // = 28 is 2 + 26 * 1.
    if (t != nullptr && panel.editor.sequence.fps > 0)
        plainText(g, fmt::format("{:.2f} s", double(t->dur) / panel.editor.sequence.fps),
                  Rectangle<float>{192, 28, 80, 24}, body);
    if (sel)
        plainText(g, tr(alignment()), Rectangle<float>{96, 54, 200, 24}, body);
}

// -------------------------------------------------------------------------------- TextRow --

EffectControlsPanel::TextRow::TextRow(EffectControlsPanel& owner) : FormRow(owner, 72) {
    // The form lines start at 72, the top passed to FormRow, which leaves room above them for the
    // text box that resized() places from 4 to 68.
    textBox.setMultiLine(true, true);
    textBox.setReturnKeyStartsNewLine(true);
    textBox.setFont(theme::font(13, false));
    textBox.setColour(morvel::ColourId::textEditorBackground, Colour(0xff151515));
    textBox.setColour(morvel::ColourId::textEditorText, Colour(0xfff0f0f0));
    // Text equal to the clip's own is ignored, so no edit is made when the box merely holds what
    // the clip already has.
    textBox.onTextChanged = [this] {
        const Clip* c = panel.clip();
        const morvel::String text = textBox.getText();
        if (c == nullptr || c->text.text == text)
            return;
        const std::string bytes = text.toStdString();
        // The clip takes the first line of its text as its name: "Hello" from "Hello", a line
        // break and "World". Without a line break find() gives npos, and substr() then keeps the
        // whole text. Empty text gives an empty name.
        const morvel::String name(bytes.substr(0, bytes.find('\n')));
        apply("Edit Text", [text, name](Clip& clip) {
            clip.text.text = text;
            clip.name = name;
        });
    };
    addAndMakeVisible(textBox);
    // Id 1 stands for the default font, which the clip stores as an empty name. Families follow
    // from id 2, so families[0] has id 2, and the handler and refresh() must use the same offset.
    fontBox.addItem(tr("(Default)"), 1);
    // The registry's list is sorted and without duplicates.
    families = morvel::TypefaceRegistry::getInstance().getFamilyNames();
    for (std::size_t i = 0; i < families.size(); ++i)
        fontBox.addItem(families[i], int(i) + 2);
    fontBox.onChange = [this] {
        const int d = fontBox.getSelectedId();
        const morvel::String family =
            d >= 2 && d - 2 < int(families.size()) ? families[std::size_t(d - 2)] : morvel::String();
        const Clip* c = panel.clip();
        // Picking the family the clip already has makes no edit. Ids below 2 have become an empty
        // name by now, which clears the clip's font.
        if (c != nullptr && c->text.font != family)
            apply("Font", [family](Clip& clip) { clip.text.font = family; });
    };
    addAndMakeVisible(fontBox);
    using I = theme::Icon;
    // The change flips the value found in the clip, not the button's lit state, so a button that
    // has not been refreshed yet cannot write a wrong value.
    bold = &toggle(I(8), "Bold", [](Clip& c) { c.text.bold = !c.text.bold; });
    italic = &toggle(I(6), "Italic", [](Clip& c) { c.text.italic = !c.text.italic; });
    size = &number(4, 1000, 1, 0, "Font Size", [](Clip& c, double v) { c.text.size = v; });
    leading = &number(
        0.5, 4, 0.01, 2, "Leading", [](Clip& c, double v) { c.text.leading = v; }, "x");
    // These three set a fixed value rather than flip one, so clicking the lit button leaves the
    // alignment as it is. refresh() compares with the same 0, 1 and 2.
    left = &toggle(I(42), "Align Left", [](Clip& c) { c.text.align = 0; });
    centre = &toggle(I(43), "Center", [](Clip& c) { c.text.align = 1; });
    right = &toggle(I(42), "Align Right", [](Clip& c) { c.text.align = 2; });
    fill = &colour("Fill Colour", [](Clip& c, std::uint32_t v) { c.text.colour = v; });
    stroke = &number(0, 200, 0.2, 1, "Stroke Width", [](Clip& c, double v) { c.text.stroke = v; });
    strokeColour = &colour("Stroke Colour", [](Clip& c, std::uint32_t v) { c.text.strokeColour = v; });
    shadow = &toggle(I(47), "Shadow", [](Clip& c) { c.text.shadow = !c.text.shadow; });
    shadowColour = &colour("Shadow Colour", [](Clip& c, std::uint32_t v) { c.text.shadowColour = v; });
    shadowDistance = &number(0, 200, 0.5, 0, "Shadow Distance", [](Clip& c, double v) { c.text.shadowDistance = v; });
    shadowAngle = &number(
        -360, 360, 1, 0, "Shadow Angle", [](Clip& c, double v) { c.text.shadowAngle = v; }, "°");
    shadowBlur = &number(0, 100, 0.5, 0, "Shadow Blur", [](Clip& c, double v) { c.text.shadowBlur = v; });
    background = &toggle(I(47), "Background", [](Clip& c) { c.text.bg = !c.text.bg; });
    backgroundColour = &colour("Background Colour", [](Clip& c, std::uint32_t v) { c.text.bgColour = v; });
    line("Font", {{&fontBox, 190}, {bold, 24}, {italic, 24}});
    line("Size / Leading", {{size, 64}, {leading, 64}});
    line("Align / Fill", {{left, 24}, {centre, 24}, {right, 24}, {fill, 40}});
    line("Stroke", {{stroke, 64}, {strokeColour, 40}});
    // This is the widest line: 96, plus 202 of widgets, plus four gaps of 6, ends at x = 322.
    line("Shadow", {{shadow, 24}, {shadowColour, 40}, {shadowDistance, 44}, {shadowAngle, 50}, {shadowBlur, 44}});
    line("Background", {{background, 24}, {backgroundColour, 40}});
}

// The base class places the form lines, and the text box is then fitted into the part left of the
// split with a margin of 12 on both sides. With the split at 340 it is 316 wide.
void EffectControlsPanel::TextRow::resized() {
    FormRow::resized();
    textBox.setBounds(12, 4, panel.splitX() - 24, 64);
}

void EffectControlsPanel::TextRow::refresh() {
    const Clip* c = panel.clip();
    if (c == nullptr)
        return;
    const TextStyle& t = c->text;
    // While the box has the keyboard focus its text is left alone, so a refresh caused by typing
    // does not replace what is being typed. Equal text is not set again either.
    if (!textBox.hasKeyboardFocus(true) && textBox.getText() != t.text)
        textBox.setText(t.text, false);
    const auto found = std::find(families.begin(), families.end(), t.font);
    // A font that is empty or not in the registry's list shows as "(Default)". Since no
    // notification is sent, the clip keeps the name of its missing font.
    fontBox.setSelectedId(!t.font.isEmpty() && found != families.end() ? int(found - families.begin()) + 2 : 1,
                          morvel::noNotification);
    size->show(t.size);
    leading->show(t.leading);
    stroke->show(t.stroke);
    shadowDistance->show(t.shadowDistance);
    shadowAngle->show(t.shadowAngle);
    shadowBlur->show(t.shadowBlur);
    bold->active = t.bold;
    italic->active = t.italic;
    left->active = t.align == 0;
    centre->active = t.align == 1;
    right->active = t.align == 2;
    shadow->active = t.shadow;
    background->active = t.bg;
    fill->colour = t.colour;
    strokeColour->colour = t.strokeColour;
    shadowColour->colour = t.shadowColour;
    backgroundColour->colour = t.bgColour;
    // The lit states and colours above are plain fields, and setting them draws nothing, so the
    // widgets need a repaint of their own.
    for (const auto& w : owned)
        w->repaint();
    repaint();
}

// ------------------------------------------------------------------------------- ShapeRow --

EffectControlsPanel::ShapeRow::ShapeRow(EffectControlsPanel& owner) : FormRow(owner) {
    typeBox.addItem(tr("Rectangle"), 1);
    typeBox.addItem(tr("Rounded Rectangle"), 2);
    typeBox.addItem(tr("Ellipse"), 3);
    // Ids are the shape type plus one. The type the clip already has and ids outside 1 to 3 are
    // dropped, so the cast back to ShapeType only sees 0 to 2.
    typeBox.onChange = [this] {
        const int d = typeBox.getSelectedId();
        const Clip* c = panel.clip();
        if ((c != nullptr && d == int(c->shape.type) + 1) || d < 1 || d > 3)
            return;
        apply("Shape Type", [d](Clip& clip) { clip.shape.type = ShapeType(d - 1); });
    };
    addAndMakeVisible(typeBox);
    width = &number(1, 20000, 1, 0, "Shape Width", [](Clip& c, double v) { c.shape.w = v; });
    height = &number(1, 20000, 1, 0, "Shape Height", [](Clip& c, double v) { c.shape.h = v; });
    corner = &number(0, 5000, 0.5, 0, "Corner Radius", [](Clip& c, double v) { c.shape.corner = v; });
    filled = &toggle(theme::Icon(47), "Fill", [](Clip& c) { c.shape.filled = !c.shape.filled; });
    fill = &colour("Fill Colour", [](Clip& c, std::uint32_t v) { c.shape.fill = v; });
    stroke = &number(0, 500, 0.5, 1, "Stroke Width", [](Clip& c, double v) { c.shape.stroke = v; });
    strokeColour = &colour("Stroke Colour", [](Clip& c, std::uint32_t v) { c.shape.strokeColour = v; });
    line("Shape", {{&typeBox, 170}});
    line("W / H / Corner", {{width, 60}, {height, 60}, {corner, 50}});
    line("Fill", {{filled, 24}, {fill, 40}});
    line("Stroke", {{stroke, 60}, {strokeColour, 40}});
}

// Copies the clip's shape into the widgets and writes nothing back. A stored type outside the
// three offered ones leaves the box with no selection.
void EffectControlsPanel::ShapeRow::refresh() {
    const Clip* c = panel.clip();
    if (c == nullptr)
        return;
    const ShapeStyle& s = c->shape;
    const int id = int(s.type) + 1;
    typeBox.setSelectedId(id >= 1 && id <= 3 ? id : 0, morvel::noNotification);
    width->show(s.w);
    height->show(s.h);
    corner->show(s.corner);
    stroke->show(s.stroke);
    filled->active = s.filled;
    fill->colour = s.fill;
    strokeColour->colour = s.strokeColour;
    for (const auto& w : owned)
        w->repaint();
    repaint();
}

// --------------------------------------------------------------------------- AnimationRow --

EffectControlsPanel::AnimationRow::AnimationRow(EffectControlsPanel& owner) : Row(owner) {
    presetBox.setTextWhenNothingSelected(tr("Apply animation..."));
    // Ids run from 1 to 5 for presets 0 to 4, and the handler takes the 1 off again. The loop's
    // limit and the handler's range check must agree.
    for (int p = 0; p < 5; ++p)
        presetBox.addItem(tr(morvel::String(graphicPresetName(GraphicPreset(p)))), p + 1);
    // The box works as a menu: it applies a preset to the shown clip and keeps no record of which
    // one was used.
    presetBox.onChange = [this] {
        const int d = presetBox.getSelectedId();
        if (d < 1 || d > 5)
            return;
        const std::int32_t id = panel.shownClip();
        const auto preset = GraphicPreset(d - 1);
        const double fps = panel.editor.sequence.fps;
        // The selection is cleared before the edit so that the prompt text returns and the same
        // preset can be picked again. noNotification keeps this from calling the handler a second
        // time.
        presetBox.setSelectedId(0, morvel::noNotification);
        panel.editor.edit(morvel::String(graphicPresetName(preset)), [id, preset, fps](Sequence& s) {
            if (Clip* c = s.clip(id); c != nullptr)
                applyGraphicPreset(*c, preset, fps);
        });
    };
    addAndMakeVisible(presetBox);
}

// This row is not a FormRow, so it draws its own label, in the same column from 16 to 94 that the
// form rows use.
void EffectControlsPanel::AnimationRow::paint(morvel::Graphics& g) {
    plainText(g, tr("Animation"), Rectangle<float>{16, 3, 78, 24}, theme::textDim);
    paintTimelineBg(g);
}

}  // namespace ardel
