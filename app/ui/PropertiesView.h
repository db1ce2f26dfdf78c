#pragma once
// The "Properties" window's content: one report as a scrolling list of cards, one per
// section, with Copy (the report as plain text on the clipboard), Show in Folder (the file in
// the file manager) and OK. The view owns its copy of the report; it does not follow the model.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/FlatButton.h"
#include "app/ui/PropertySections.h"
#include "framework/gui/Component.h"
#include "framework/widgets/containers/Viewport.h"

namespace ardel {

class Editor;

// The title line, then per section an empty line and "[title]", then "label: value" lines,
// each ended by a line feed. Valid UTF-8 whatever the pieces hold; a control character in a
// piece becomes U+FFFD, so every row stays one line.
morvel::String propertiesText(const morvel::String& title, const std::vector<PropertySection>& sections);

class PropertiesView : public morvel::Component {
public:
    // How long "Copied" shows.
    static constexpr int kCopiedNoteMs = 1500;

    // An empty path shows no Show in Folder button.
    PropertiesView(morvel::String title, std::vector<PropertySection> sections, morvel::String path);
    ~PropertiesView() override;

    // Puts the report on the clipboard and shows "Copied" for a while.
    void copyAll();

    void paint(morvel::Graphics& g) override;
    void resized() override;

    const morvel::String title;
    const morvel::String path;
    morvel::String status;  // "Copied" after a copy, else empty
    const std::vector<PropertySection> sections;
    // Schedules the note's end; tests hold it back to run it themselves.
    std::function<void(int milliseconds, std::function<void()>)> callAfterDelay;

    morvel::Viewport viewport;
    FlatButton copyButton;
    FlatButton showInFolderButton;
    FlatButton okButton;

private:
    class Body;
    std::unique_ptr<Body> body_;
    int contentHeight_ = 0;
};

// The window of a media item (id 0 and up) or of the sequence -id; nothing for an id that
// names nothing.
void showMediaProperties(Editor& editor, std::int32_t id, morvel::Component* parent);
// The window of a clip of the active sequence; nothing for an id it does not hold.
void showClipProperties(Editor& editor, std::int32_t clipId, morvel::Component* parent);

}  // namespace ardel
