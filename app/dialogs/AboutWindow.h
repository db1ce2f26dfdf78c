#pragma once
// The About card: a borderless floating window with the product's name, version and build, and
// a short system report in titled sections (system, picture, audio, software, project). "Copy
// Info" (or Ctrl+C) puts the report on the clipboard, "Log Folder" shows the log in the file
// manager, "Close", Escape or Return close it, and dragging the card moves it. One at most in
// the process; opening it again gathers anew and raises it. Message thread.
//
// Where see-through windows show what is behind them it is a transparent window; elsewhere an
// opaque one shaped to the card, drawn opaque.
#include <memory>
#include <utility>
#include <vector>

#include "app/ui/FlatButton.h"
#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/Component.h"
#include "framework/gui/Desktop.h"

namespace ardel {

class Editor;

class AboutWindow : public morvel::Component {
public:
    static constexpr int kWidth = 780, kHeight = 560;
    static constexpr int kCopiedMs = 1500;

    struct Section {
        morvel::String title;
        std::vector<std::pair<morvel::String, morvel::String>> rows;
    };

    // Opens the window centred on the parent (when given and showing), else on the primary
    // display's usable area; an open one is gathered anew and raised. Headless: no native window.
    static void open(Editor& editor, morvel::Component* parent, bool headless);
    static void close();
    static AboutWindow* current();

    explicit AboutWindow(Editor& editor);
    ~AboutWindow() override;

    void gather();
    morvel::String infoText() const;
    void copyInfo();

    const std::vector<Section>& getSections() const { return sections; }
    // In place of what `gather` found, for pictures that hold on every machine.
    void setSectionsForTests(std::vector<Section> fixed) {
        sections = std::move(fixed);
        repaint();
    }
    const morvel::String& getStatus() const { return status; }

    // "16.0 GB" from 1024 MB up, else "512 MB".
    static morvel::String memoryText(std::int64_t megabytes);
    // Every display in pixels, the main one marked, joined with ", ".
    static morvel::String displaysText(const morvel::Displays& displays);
    // PRETTY_NAME of an os-release text, else NAME and VERSION; empty when neither is there.
    static morvel::String osReleaseName(std::string_view osRelease);

    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override;
    bool keyPressed(const morvel::KeyPress& key) override;

    FlatButton copyButton, logButton, closeButton;

private:
    void paintSection(morvel::Graphics& g, const Section& section, float x, float& y, float width) const;

    Editor& editor;
    morvel::Image icon;
    std::vector<Section> sections;
    morvel::String status;
    morvel::Point<float> dragMouse, dragWindow;
    bool opaqueBackdrop = false;  // an opaque window shaped to the card (no compositor)
};

}  // namespace ardel
