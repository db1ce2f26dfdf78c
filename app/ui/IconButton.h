#pragma once
// A square button showing one icon of the theme, with a tooltip; the flat backdrop shows on
// hover and press, and an "active" state (the chosen tool, a mode that is on) takes its own
// colour. A release inside the button clicks. A command's button runs the command through the
// layer the window binds, and its tooltip names the key the user gave the command.
#include <functional>
#include <string>

#include "app/ui/Commands.h"
#include "app/ui/Theme.h"
#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"

namespace ardel {

class IconButton : public morvel::Component, public morvel::SettableTooltipClient {
public:
    IconButton(theme::Icon icon, const morvel::String& tooltip, std::function<void()> onClick);
    // A command's button: a click performs the command in `scope`, and the tooltip is the
    // translated `label` with the command's key. Until a window binds its layer (useCommands)
    // it performs nothing and names the default key.
    IconButton(std::string command, theme::Icon icon, const morvel::String& label,
               CommandScope scope = CommandScope::sequence);

    void useCommands(const Commands& commands) { commands_ = &commands; }
    const std::string& command() const { return command_; }
    // What a release inside the button does.
    void click();
    morvel::String getTooltip() override;

    std::function<void()> onClick;  // a plain button's action
    // A command button's own wording of its tooltip; empty: the label with the key.
    std::function<morvel::String(const Commands&)> describe;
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

private:
    std::string command_;
    morvel::String label_;
    CommandScope scope_ = CommandScope::sequence;
    const Commands* commands_ = &Commands::unbound();
};

}  // namespace ardel
