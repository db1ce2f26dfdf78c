#pragma once
// Whether a window's texts fit: every label's, button's, tick box's and combo box's text whole
// within the box its widget draws it in, in the widget's font, and every shown child inside its
// parent (a message box's inside its box; a viewport's content may be larger than the
// viewport) and the window on the screen.
// The boxes are measured here as each widget draws its text: a Label inside its border, a
// TextButton inside min(0.3 h, 8) at each side, a ToggleButton after its tick box (min(0.7 h,
// 16) + 10), a FlatButton inside half a pixel at each side, a ComboBox's text in its label.
// Each misfit is one line naming the widget and both widths.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/ui/FlatButton.h"
#include "app/ui/Theme.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/containers/Viewport.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/text/Label.h"
#include "framework/widgets/windows/AlertWindow.h"

namespace ardel::test {

// A text in a font and the width it may take; "" when it fits.
inline std::string textMisfit(const std::string& where, const morvel::Font& font, const morvel::String& text,
                              float room) {
    const float width = font.getStringWidth(text.toStdString());
    if (text.isEmpty() || width <= room + 0.01f)
        return {};
    return fmt::format("{} \"{}\": {:.1f} px of text in {:.1f}", where, text.toStdString(), width, room);
}

inline std::string widgetTextMisfit(morvel::Component& c) {
    const float w = float(c.getWidth()), h = float(c.getHeight());
    if (auto* toggle = dynamic_cast<morvel::ToggleButton*>(&c))
        return textMisfit("toggle", morvel::lookAndFeelOf(c).getDefaultFont(), toggle->getButtonText(),
                          w - (std::min(h * 0.7f, 16.0f) + 10.0f));
    if (auto* button = dynamic_cast<morvel::TextButton*>(&c))
        return textMisfit("button", morvel::lookAndFeelOf(c).getTextButtonFont(*button, button->getHeight()),
                          button->getButtonText(), w - 2.0f * std::min(h * 0.3f, 8.0f));
    if (auto* flat = dynamic_cast<FlatButton*>(&c))
        return textMisfit("button", theme::font(12.0f, flat->primary), flat->label, w - 1.0f);
    if (auto* label = dynamic_cast<morvel::Label*>(&c)) {
        const morvel::Label::Border& b = label->getBorderSize();
        const bool inCombo = dynamic_cast<morvel::ComboBox*>(c.getParentComponent()) != nullptr;
        return textMisfit(inCombo ? "combo box" : "label", label->getFont(), label->getText(),
                          w - float(b.left + b.right));
    }
    return {};
}

inline bool isViewportContent(const morvel::Component& c) {
    for (const morvel::Component* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<const morvel::Viewport*>(p) != nullptr)
            return p == c.getParentComponent() || p == c.getParentComponent()->getParentComponent();
    return false;
}

// Where a component's children must lie: a message box's inside the box it draws.
inline morvel::Rectangle<int> roomOf(const morvel::Component& c) {
    if (auto* alert = dynamic_cast<const morvel::AlertWindow*>(&c))
        return alert->getBoxBounds();
    return c.getLocalBounds();
}

// `namesOnly`: choosers of names of any length (sequences, models), which may be cut.
inline void collectMisfits(morvel::Component& c, const std::string& path, std::vector<std::string>& out,
                           const std::vector<const morvel::Component*>& namesOnly) {
    for (int i = 0; i < c.getNumChildComponents(); ++i) {
        morvel::Component& child = *c.getChildComponent(i);
        if (!child.isVisible())
            continue;
        const std::string name =
            path + "/" +
            (child.getName().isNotEmpty() ? child.getName().toStdString() : std::string(typeid(child).name()));
        if (!child.getBounds().isEmpty() && !isViewportContent(child) && !roomOf(c).contains(child.getBounds()))
            out.push_back(fmt::format("{}: {},{} {}x{} outside its parent's {},{} {}x{}", name, child.getX(),
                                      child.getY(), child.getWidth(), child.getHeight(), roomOf(c).x, roomOf(c).y,
                                      roomOf(c).width, roomOf(c).height));
        const bool names = std::find(namesOnly.begin(), namesOnly.end(), &c) != namesOnly.end();
        if (std::string misfit = names ? std::string() : widgetTextMisfit(child); !misfit.empty())
            out.push_back(name + ": " + misfit);
        collectMisfits(child, name, out, namesOnly);
    }
}

inline std::vector<std::string> misfits(morvel::Component& window, morvel::Rectangle<int> screen,
                                        const std::vector<const morvel::Component*>& namesOnly = {}) {
    std::vector<std::string> out;
    if (const morvel::Rectangle<int> on = window.getScreenBounds(); !screen.isEmpty() && !screen.contains(on))
        out.push_back(fmt::format("the window {},{} {}x{} is not on the screen {}x{}", on.x, on.y, on.width, on.height,
                                  screen.width, screen.height));
    collectMisfits(window, "", out, namesOnly);
    return out;
}

}  // namespace ardel::test
