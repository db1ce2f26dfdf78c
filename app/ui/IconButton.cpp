/*
 * Serves two kinds of button, told apart by whether command_ is empty: a plain one runs onClick, a
 * command's button goes through the bound layer. That layer is held by pointer, so it must outlive
 * the button's use of it.
 */
#include "app/ui/IconButton.h"

#include <algorithm>

#include "app/ui/internal/ReleasedInside.h"

namespace ardel {

IconButton::IconButton(theme::Icon iconToShow, const morvel::String& tooltip, std::function<void()> onClickFunction)
    : onClick(std::move(onClickFunction)), icon(iconToShow) {
    setTooltip(tooltip);
}

IconButton::IconButton(std::string command, theme::Icon iconToShow, const morvel::String& label, CommandScope scope)
    : icon(iconToShow), command_(std::move(command)), label_(label), scope_(scope) {}

void IconButton::click() {
    if (!command_.empty())
        commands_->perform(command_, scope_);
    else if (onClick)
        onClick();
}

morvel::String IconButton::getTooltip() {
    if (command_.empty())
        return SettableTooltipClient::getTooltip();
    // Built at each call, so a key the user has changed appears without the button being told.
    return describe ? describe(*commands_) : commands_->withKey(label_, command_);
}

void IconButton::mouseUp(const morvel::MouseEvent& e) {
    // Asked for before the click, so the button is not touched here once the action has run.
    repaint();
    if (detail::releasedInside(*this, e))
        click();
}

void IconButton::paint(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight());
    const bool over = isMouseOver(), down = isMouseButtonDown();
    if (showBackground)
        theme::drawFlatButton(g, {1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f)}, over, down);
    const morvel::Colour ink = active ? activeColour : over ? theme::textBright : colour;
    // The icon takes 62% of the shorter side: in 30 x 24 it is 14.88 square, placed at 7.56, 4.56.
    const float s = 0.62f * std::min(w, h);
    theme::drawIcon(g, icon, {(w - s) / 2.0f, (h - s) / 2.0f, s, s}, ink);
}

}  // namespace ardel
