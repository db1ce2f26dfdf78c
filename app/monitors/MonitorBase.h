#pragma once
// What the two monitors share: the chrome under the picture (buttons, timecode, zoom and
// quality choosers, duration, scrub ruler), the geometry of the video area and of the picture
// in it, the last CPU picture and its painting, and the routing of mouse gestures. What is
// shown, how long it is and where it stands are asked of the derived monitor.
#include <memory>
#include <vector>

#include "app/editor/Editor.h"
#include "app/ui/IconButton.h"
#include "app/ui/TimecodeField.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/Component.h"
#include "framework/widgets/menus/ComboBox.h"

namespace ardel {

class MonitorBase : public morvel::Component, public Editor::Listener {
public:
    explicit MonitorBase(Editor& editor);
    ~MonitorBase() override;

    virtual double aspect() = 0;
    virtual double durationFrames() = 0;
    virtual double positionFrames() = 0;
    virtual void scrubTo(double frame) = 0;
    virtual double inFrames() { return -1.0; }
    virtual double outFrames() { return -1.0; }
    virtual double fps() = 0;
    virtual void paintOverlay(morvel::Graphics&) {}
    virtual void paintOverlayInfo(morvel::Graphics&) {}
    virtual void requestFrame() = 0;
    virtual void videoMouseDown(const morvel::MouseEvent&) {}
    virtual void videoMouseDrag(const morvel::MouseEvent&) {}
    virtual void videoMouseUp(const morvel::MouseEvent&) {}

    IconButton* addButton(theme::Icon icon, const morvel::String& tooltip, std::function<void()> onClick);
    // A command's button (its tooltip the translated label with the command's key).
    IconButton* addButton(theme::Icon icon, const char* command, const morvel::String& label, CommandScope scope);
    // The window's command layer, for the command buttons.
    void useCommands(const Commands& commands);
    // The chosen zoom's factor (0 for "Fit").
    double zoomFactor() const;
    // 1, 0.5 or 0.25.
    double qualityFactor() const;
    // Where the picture is drawn.
    morvel::Rectangle<float> imageRect();

    void resized() override;
    void paint(morvel::Graphics& g) override;
    void paintRuler(morvel::Graphics& g);
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseUp(const morvel::MouseEvent& e) override;

    morvel::Rectangle<int> getVideoArea() const { return videoArea; }
    morvel::Rectangle<int> getRulerArea() const { return rulerArea; }

    Editor& editor;
    morvel::Image image;
    TimecodeField timecode{14.0f};
    morvel::ComboBox zoomBox;
    morvel::ComboBox qualityBox;
    std::vector<std::unique_ptr<IconButton>> buttons;

protected:
    IconButton* added(std::unique_ptr<IconButton> button);

    morvel::Rectangle<int> videoArea;
    morvel::Rectangle<int> rulerArea;
    bool scrubbing = false;
};

}  // namespace ardel
