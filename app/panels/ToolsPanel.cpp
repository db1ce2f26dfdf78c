#include "app/panels/ToolsPanel.h"

#include <algorithm>

#include "app/base/Language.h"

namespace ardel {

using theme::Icon;

const std::array<ToolsPanel::ToolButton, 13> ToolsPanel::kTools{{
    {Icon::selection, Tool::selection, "Selection Tool (V)"},
    {Icon::trackSelectForward, Tool::trackSelectForward,
     "Track Select Forward Tool (A) \xc2\xb7 Shift+click: single track \xc2\xb7 Shift+A: backward"},
    {Icon::rippleEdit, Tool::ripple, "Ripple Edit Tool (B)"},
    {Icon::rollingEdit, Tool::rolling, "Rolling Edit Tool (N)"},
    {Icon::rateStretch, Tool::rateStretch, "Rate Stretch Tool (R)"},
    {Icon::razor, Tool::razor, "Razor Tool (C)"},
    {Icon::slip, Tool::slip, "Slip Tool (Y)"},
    {Icon::slide, Tool::slide, "Slide Tool (U)"},
    {Icon::hand, Tool::hand, "Hand Tool (H)"},
    {Icon::type, Tool::type, "Type Tool (T)"},
    {Icon::rectangle, Tool::rectangle, "Rectangle Tool (P)"},
    {Icon::ellipse, Tool::ellipse, "Ellipse Tool (Shift+P)"},
    {Icon::pen, Tool::pen, "Pen Tool: mask (G)"},
}};

ToolsPanel::ToolsPanel(Editor& editor) : editor_(editor) {
    setOpaque(true);
    for (const ToolButton& row : kTools) {
        const Tool tool = row.tool;
        auto button = std::make_unique<IconButton>(row.icon, tr(morvel::String(row.tooltip)),
                                                   [this, tool] { editor_.setTool(tool); });
        addAndMakeVisible(button.get());
        buttons_.push_back(std::move(button));
    }
    editor_.listeners.push_back(this);
    toolChanged();
}

ToolsPanel::~ToolsPanel() {
    std::erase(editor_.listeners, this);
}

void ToolsPanel::toolChanged() {
    // Track select backward has no button: it lights the forward one.
    const Tool current = editor_.tool == Tool::trackSelectBackward ? Tool::trackSelectForward : editor_.tool;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->active = kTools[i].tool == current;
        buttons_[i]->repaint();
    }
}

void ToolsPanel::resized() {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setBounds((getWidth() - 30) / 2, 6 + 32 * int(i), 30, 30);
}

void ToolsPanel::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
}

}  // namespace ardel
