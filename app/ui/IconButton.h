#pragma once
// A square button showing one icon of the theme, with a tooltip; the flat backdrop shows on
// hover and press, and an "active" state (the chosen tool, a mode that is on) takes its own
// colour. A release inside the button clicks.
#include <functional>

#include "app/ui/Theme.h"
#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"

namespace ardel {

class IconButton : public morvel::Component, public morvel::SettableTooltipClient {
public:
    IconButton(theme::Icon icon, const morvel::String& tooltip, std::function<void()> onClick);

    std::function<void()> onClick;
    theme::Icon icon;
    bool active = false;  // the owner sets it and repaints
    bool showBackground = true;
    morvel::Colour colour{0xffc8c8c8};
    morvel::Colour activeColour{0xff2d8ceb};

    void mouseEnter(const morvel::MouseEvent&) override { repaint(); }
    void mouseExit(const morvel::MouseEvent&) override { repaint(); }
    void mouseDown(const morvel::MouseEvent&) override { repaint(); }
    void mouseUp(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
};

}  // namespace ardel
