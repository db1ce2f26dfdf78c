/*
 * Shows a column of icon buttons, one for each entry of a fixed table, and lights the one that
 * matches the editor's current tool. The buttons are created in table order and kept that way, so
 * one index serves both lists when highlighting. The panel adds itself to the editor's listeners
 * when built and removes itself when destroyed, so the editor must outlive it.
 */
#include "app/panels/ToolsPanel.h"

#include <algorithm>

#include "app/base/Language.h"

namespace ardel {

using theme::Icon;

// The order here is the order on screen, top to bottom. A new entry also needs the array size
// raised.
const std::array<ToolsPanel::ToolButton, 13> ToolsPanel::kTools{{
    {Icon::selection, Tool::selection, "toolSelect", "Selection Tool"},
    {Icon::trackSelectForward, Tool::trackSelectForward, "toolTrackFwd", "Track Select Forward Tool"},
    {Icon::rippleEdit, Tool::ripple, "toolRipple", "Ripple Edit Tool"},
    {Icon::rollingEdit, Tool::rolling, "toolRolling", "Rolling Edit Tool"},
    {Icon::rateStretch, Tool::rateStretch, "toolRate", "Rate Stretch Tool"},
    {Icon::razor, Tool::razor, "toolRazor", "Razor Tool"},
    {Icon::slip, Tool::slip, "toolSlip", "Slip Tool"},
    {Icon::slide, Tool::slide, "toolSlide", "Slide Tool"},
    {Icon::hand, Tool::hand, "toolHand", "Hand Tool"},
    {Icon::type, Tool::type, "toolText", "Type Tool"},
    {Icon::rectangle, Tool::rectangle, "toolRectangle", "Rectangle Tool"},
    {Icon::ellipse, Tool::ellipse, "toolEllipse", "Ellipse Tool"},
    {Icon::pen, Tool::pen, "toolPen", "Pen Tool: mask"},
}};

namespace {

// The forward tool's button stands for both track select tools: Shift+click picks one track,
// the backward tool has only its key.
morvel::String trackSelectTooltip(const Commands& commands) {
    const morvel::String forward = commands.withKey(tr("Track Select Forward Tool"), "toolTrackFwd");
    const morvel::String backward = commands.keyText("toolTrackBack");
    // With no key assigned to the backward tool, the tooltip leaves that part out instead of
    // showing an empty key.
    if (backward.isEmpty())
        return trf("{} \xc2\xb7 Shift+click: single track", forward.toStdString());
    return trf("{} \xc2\xb7 Shift+click: single track \xc2\xb7 {}: backward", forward.toStdString(),
               backward.toStdString());
}

}  // namespace

ToolsPanel::ToolsPanel(Editor& editor) : editor_(editor) {
    setOpaque(true);
    for (const ToolButton& row : kTools) {
        auto button = std::make_unique<IconButton>(row.command, row.icon, tr(morvel::String(row.label)));
        if (row.tool == Tool::trackSelectForward)
            button->describe = trackSelectTooltip;
        // Has to come before the move, which leaves button empty.
        addAndMakeVisible(button.get());
        buttons_.push_back(std::move(button));
    }
    editor_.listeners.push_back(this);
    // Lights the current tool at once, without waiting for the first change.
    toolChanged();
}

void ToolsPanel::useCommands(const Commands& commands) {
    for (const auto& button : buttons_)
        button->useCommands(commands);
}

ToolsPanel::~ToolsPanel() {
    std::erase(editor_.listeners, this);
}

// Repaints each button, so the previously lit one goes dark too. A tool missing from the table
// lights none.
void ToolsPanel::toolChanged() {
    // Track select backward has no button: it lights the forward one.
    const Tool current = editor_.tool == Tool::trackSelectBackward ? Tool::trackSelectForward : editor_.tool;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->active = kTools[i].tool == current;
        buttons_[i]->repaint();
    }
}

void ToolsPanel::resized() {
    // Buttons of 30 px sit 32 px apart, centred across the width: the third starts at 6 + 64 = 70.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setBounds((getWidth() - 30) / 2, 6 + 32 * int(i), 30, 30);
}

void ToolsPanel::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
}

}  // namespace ardel
