#pragma once
// One sheet with every default drawing of the widgets, at fixed places: buttons in three
// states with edge flags 0, 3 and 4, toggles, ticks, radios and a drawable button; a focused
// text editor with a selection, a label and a combo box; a popup menu with every kind of item;
// scroll bars, progress at 0, 0.5, 1 and stripes at two phases; a tooltip, the alert with each
// icon, the corner resizer, a table header and a group outline. The headless goldens and the
// X server's picture both paint it.
#include <memory>
#include <vector>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/buttons/DrawableButton.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/containers/GroupComponent.h"
#include "framework/widgets/containers/TableHeaderComponent.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/sliders/ProgressBar.h"
#include "framework/widgets/sliders/ScrollBar.h"
#include "framework/widgets/text/Label.h"
#include "framework/widgets/text/TextEditor.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace widgettest {

using namespace morvel;

// A square and a disc, the picture of the drawable button.
struct Glyph : morvel::Drawable {
    Rectangle<float> getDrawableBounds() const override { return {0, 0, 20, 20}; }
    std::unique_ptr<morvel::Drawable> createCopy() const override { return std::make_unique<Glyph>(); }
    void paintContent(Graphics& g) const override {
        g.setColour(Colour(0xffe8e9ed));
        g.fillRect(Rectangle<float>{0, 0, 10, 10});
        g.setColour(Colour(0xff4f8cff));
        g.fillEllipse({8, 8, 12, 12});
    }
};

// What has no widget of its own yet: drawn by calling the look-and-feel with a size.
struct Calls : Component {
    std::function<void(Graphics&, LookAndFeel&)> draw;
    void paint(Graphics& g) override { draw(g, lookAndFeelOf(*this)); }
};

class DrawingSheet : public Component {
public:
    static constexpr int kWidth = 720, kHeight = 760;
    static constexpr Colour kBackground{0xff1b1d22};

    // Where the pixel probes look.
    static constexpr Rectangle<int> kButtons{10, 10, 70, 26};      // first of the grid, 76 × 32 apart
    static constexpr Rectangle<int> kProgress{300, 240, 150, 14};  // 0, 0.5, 1, then stripes, 22 apart
    static constexpr Rectangle<int> kTableHeader{10, 400, 260, 24};
    static constexpr Rectangle<int> kMenu{10, 200, 220, 190};

    DrawingSheet() {
        useWidgetsLookAndFeel();
        setBounds(0, 0, kWidth, kHeight);
        const int flags[] = {0, 3, 4};
        const Button::ButtonState states[] = {Button::buttonNormal, Button::buttonOver, Button::buttonDown};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                auto& b = add(std::make_unique<TextButton>("Button"), kButtons.translated(col * 76, row * 32));
                b.setConnectedEdges(flags[row]);
                b.setState(states[col]);
            }
        auto& on = add(std::make_unique<TextButton>("On"), {10, 106, 70, 26});
        on.setClickingTogglesState(true);
        on.setToggleState(true, noNotification);

        const struct {
            const char* text;
            bool on;
            int group;
        } toggles[] = {{"Tick off", false, 0}, {"Tick on", true, 0}, {"Radio off", false, 1}, {"Radio on", true, 1}};
        int y = 10;
        for (const auto& t : toggles) {
            auto& b = add(std::make_unique<ToggleButton>(t.text), {250, y, 120, 22});
            b.setRadioGroupId(t.group);
            b.setToggleState(t.on, noNotification);
            y += 26;
        }
        auto& disabled = add(std::make_unique<ToggleButton>("Disabled"), {250, y, 120, 22});
        disabled.setToggleState(true, noNotification);
        disabled.setEnabled(false);

        auto& picture =
            add(std::make_unique<DrawableButton>("Picture", DrawableButton::captionBelow), {390, 10, 70, 60});
        picture.setImages(&glyph_);
        auto& face = add(std::make_unique<DrawableButton>("Face", DrawableButton::onButtonFace), {470, 10, 60, 30});
        face.setImages(&glyph_);

        auto& editor = add(std::make_unique<TextEditor>("editor"), {10, 150, 170, 28});
        editor.setText("Selected text here", false);
        editor.setHighlightedRegion(0, 8);
        editor_ = &editor;
        auto& label = add(std::make_unique<Label>("label", "A label"), {190, 152, 100, 24});
        label.setColour(ColourId::labelOutline, Colour(0xff5b606b));
        auto& box = add(std::make_unique<ComboBox>("box"), {300, 150, 150, 26});
        box.addItem("Combo choice", 1);
        box.setSelectedId(1, noNotification);

        auto& menu = add(std::make_unique<Calls>(), kMenu);
        menu.draw = [](Graphics& g, LookAndFeel& lf) {
            lf.drawPopupMenuBackground(g, kMenu.width, kMenu.height);
            lf.drawPopupMenuUpDownArrow(g, kMenu.width, 14, true);
            int top = 14;
            const auto item = [&](bool separator, bool active, bool highlighted, bool ticked, bool sub,
                                  const char* text, const char* shortcut) {
                const int h = separator ? 9 : 24;
                lf.drawPopupMenuItem(g, {0, top, kMenu.width, h}, separator, active, highlighted, ticked, sub, text,
                                     shortcut, Colour());
                top += h;
            };
            lf.drawPopupMenuSectionHeader(g, {0, top, kMenu.width, 22}, "Header");
            top += 22;
            item(false, true, false, true, false, "Ticked", "");
            item(false, true, true, false, false, "Highlighted", "Ctrl+H");
            item(false, false, true, false, false, "Inactive", "");
            item(true, true, false, false, false, "", "");
            item(false, true, false, false, true, "Sub-menu", "");
            item(false, true, false, false, false, "Shortcut", "Ctrl+Shift+K");
            g.saveState();
            g.setOrigin({0.0f, float(kMenu.height - 14)});
            lf.drawPopupMenuUpDownArrow(g, kMenu.width, 14, false);
            g.restoreState();
        };

        auto& vertical = add(std::make_unique<ScrollBar>(true), {250, 200, 10, 150});
        vertical.setRangeLimits(0, 100, noNotification);
        vertical.setCurrentRange(20, 30, noNotification);
        auto& horizontal = add(std::make_unique<ScrollBar>(false), {270, 200, 180, 10});
        horizontal.setRangeLimits(0, 100, noNotification);
        horizontal.setCurrentRange(50, 40, noNotification);

        const double amounts[] = {0.0, 0.5, 1.0};
        for (int i = 0; i < 3; ++i) {
            progress_[i] = amounts[i];
            add(std::make_unique<ProgressBar>(&progress_[i]), kProgress.translated(0, 22 * i));
        }
        // The stripes at two phases, drawn for bars that are never shown (a shown one moves
        // them on its own timer); the second a tenth of the cycle on.
        for (int step = 0; step < 5; ++step)
            stepped_.timerCallback();
        for (ProgressBar* bar : {&still_, &stepped_}) {
            auto& stripes = add(std::make_unique<Calls>(), kProgress.translated(0, bar == &still_ ? 66 : 88));
            stripes.draw = [bar](Graphics& g, LookAndFeel& lf) {
                lf.drawProgressBar(g, *bar, kProgress.width, kProgress.height, -1.0, {});
            };
        }

        auto& tip = add(std::make_unique<Calls>(), {470, 60, 200, 44});
        tip.draw = [](Graphics& g, LookAndFeel& lf) { lf.drawTooltip(g, "A tooltip\nover two lines", 200, 44); };
        auto& corner = add(std::make_unique<Calls>(), {470, 120, 20, 20});
        corner.draw = [](Graphics& g, LookAndFeel& lf) { lf.drawCornerResizer(g, 20, 20, false, false); };
        auto& cornerLit = add(std::make_unique<Calls>(), {500, 120, 20, 20});
        cornerLit.draw = [](Graphics& g, LookAndFeel& lf) { lf.drawCornerResizer(g, 20, 20, true, true); };

        auto& header = add(std::make_unique<TableHeaderComponent>(), kTableHeader);
        auto& columns = add(std::make_unique<Calls>(), kTableHeader);
        columns.draw = [&header](Graphics& g, LookAndFeel& lf) {
            lf.drawTableHeaderBackground(g, header);
            const int w = kTableHeader.width / 3, h = kTableHeader.height;
            const struct {
                const char* name;
                bool highlighted, dragging;
                int sort;
            } cols[] = {{"Name", false, false, 1}, {"Size", true, false, -1}, {"Kind", false, true, 0}};
            for (int i = 0; i < 3; ++i) {
                g.saveState();
                g.setOrigin({float(i * w), 0.0f});
                lf.drawTableHeaderColumn(g, header, cols[i].name, i + 1, w, h, cols[i].highlighted, cols[i].dragging,
                                         cols[i].sort);
                g.restoreState();
            }
        };
        auto& group = add(std::make_unique<GroupComponent>(), {290, 360, 160, 70});
        auto& outline = add(std::make_unique<Calls>(), {290, 360, 160, 70});
        outline.draw = [&group](Graphics& g, LookAndFeel& lf) {
            lf.drawGroupComponentOutline(g, 160, 70, "Group", Justification::left, group);
        };
        auto& tree = add(std::make_unique<Calls>(), {470, 150, 60, 20});
        tree.draw = [](Graphics& g, LookAndFeel& lf) {
            lf.drawTreeviewPlusMinusBox(g, {0, 0, 20, 20}, kBackground, true, false);
            lf.drawTreeviewPlusMinusBox(g, {24, 0, 20, 20}, kBackground, false, true);
        };

        const AlertWindow::MessageBoxIconType icons[] = {AlertWindow::NoIcon, AlertWindow::QuestionIcon,
                                                         AlertWindow::WarningIcon, AlertWindow::InfoIcon};
        for (int i = 0; i < 4; ++i) {
            auto alert = std::make_unique<AlertWindow>("Title", "The message of the alert.", icons[i]);
            alert->addButton("OK", 1);
            add(std::move(alert), {10 + (i % 2) * 350, 440 + (i / 2) * 160, 340, 155});
        }
    }

    // The editor takes the focus once the sheet is on the desktop.
    void focusEditor() { editor_->grabKeyboardFocus(); }

private:
    template <class Kind>
    Kind& add(std::unique_ptr<Kind> c, Rectangle<int> bounds) {
        Kind& ref = *c;
        c->setBounds(bounds);
        addAndMakeVisible(*c);
        owned_.push_back(std::move(c));
        return ref;
    }
    void paint(Graphics& g) override { g.fillAll(kBackground); }

    Glyph glyph_;
    TextEditor* editor_ = nullptr;
    double progress_[3] = {};
    double indeterminate_ = -1.0;
    ProgressBar still_{&indeterminate_}, stepped_{&indeterminate_};
    std::vector<std::unique_ptr<Component>> owned_;
};

}  // namespace widgettest
