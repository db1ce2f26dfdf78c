#pragma once
// The column of timeline tools beside the timeline: one icon button per tool, the Editor's
// current tool lit. A click runs the tool's command (which sets the Editor's tool); the
// Editor's toolChanged lights the button.
#include <array>
#include <memory>
#include <vector>

#include "app/editor/Editor.h"
#include "app/ui/IconButton.h"
#include "framework/gui/Component.h"

namespace ardel {

class ToolsPanel : public morvel::Component, public Editor::Listener {
public:
    struct ToolButton {
        theme::Icon icon;
        Tool tool;
        const char* command;
        const char* label;  // English, translated when the button is made
    };
    static const std::array<ToolButton, 13> kTools;

    explicit ToolsPanel(Editor& editor);
    ~ToolsPanel() override;
    ToolsPanel(const ToolsPanel&) = delete;
    ToolsPanel& operator=(const ToolsPanel&) = delete;

    // In the order of kTools.
    const std::vector<std::unique_ptr<IconButton>>& buttons() const { return buttons_; }
    // The window's command layer, which the buttons run and whose keys their tooltips name.
    void useCommands(const Commands& commands);

    void toolChanged() override;
    void resized() override;
    void paint(morvel::Graphics& g) override;

private:
    Editor& editor_;
    std::vector<std::unique_ptr<IconButton>> buttons_;
};

}  // namespace ardel
