#pragma once
// The shortcut editor: a searchable list of every command with its key drawn as caps; a click
// records a new key, a key another command holds asks first, Delete unbinds, and apply hands
// the edited overrides to the live map and the shortcuts file. The panel works on a copy, so
// nothing reaches the live map before apply. Message thread only.
#include <memory>
#include <optional>
#include <vector>

#include "app/ui/FlatButton.h"
#include "app/ui/ShortcutMap.h"
#include "framework/gui/Component.h"
#include "framework/widgets/containers/Viewport.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class ShortcutsPanel;

// The scrolled rows: category headings, command rows and the conflict question.
class ShortcutsList : public morvel::Component {
public:
    struct Row {
        enum Kind : std::int32_t { headingRow = 0, commandRow = 1, conflictRow = 2 };
        std::int32_t kind = headingRow;  // a heading with no text is the "no match" placeholder
        morvel::String text;             // a heading's category
        int command = -1;                // index into shortcutCommands
        int y = 0;
        int height = 0;
    };

    explicit ShortcutsList(ShortcutsPanel& panel);

    void build();
    const std::vector<Row>& rows() const { return rows_; }
    // The caps right-aligned in the box.
    static void paintCaps(morvel::Graphics& g, const std::vector<morvel::String>& caps, bool highlighted,
                          morvel::Rectangle<float> box);

    void mouseMove(const morvel::MouseEvent& e) override;
    void mouseExit(const morvel::MouseEvent& e) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    bool keyPressed(const morvel::KeyPress& key) override;

private:
    int rowAt(int y) const;
    void paintCommand(morvel::Graphics& g, const Row& row, bool hovered);
    void paintConflict(morvel::Graphics& g, const Row& row);

    ShortcutsPanel& panel_;
    std::vector<Row> rows_;
    int hover_ = -1;
};

class ShortcutsPanel : public morvel::Component {
public:
    struct Conflict {
        morvel::String command;  // being assigned
        morvel::String holder;   // already holds the key
        morvel::KeyPress key;    // normalised
    };

    explicit ShortcutsPanel(ShortcutMap& live);
    ~ShortcutsPanel() override;

    // The edits into the live map, then the live map into ShortcutMap::file; true when written.
    // Without an edit nothing is written: the file stays as the user has it (true).
    bool apply();
    void refresh();
    void startRecording(const morvel::String& commandId);
    // False when the panel does not take the key.
    bool handleKey(const morvel::KeyPress& key);
    void setFilter(const morvel::String& text);
    void setCustomisedOnly(bool on);
    int visibleCommandCount() const;

    // "cmd + shift + K" as caps the way Linux keyboards name them: Ctrl, Shift, K.
    static std::vector<morvel::String> keyCaps(const morvel::String& keyText);
    // The same caps with the symbols of the stored names (⌘, ⇧, K), which searches also find.
    static std::vector<morvel::String> keySymbols(const morvel::String& keyText);

    void paint(morvel::Graphics& g) override;
    void resized() override;

    ShortcutMap map;  // the edited overrides
    morvel::String filter;
    bool customisedOnly = false;
    morvel::String recording;  // the command waiting for its key; empty when none
    std::optional<Conflict> conflict;
    morvel::String message;

    morvel::TextEditor search;
    FlatButton changedOnlyButton;
    FlatButton resetAllButton;
    morvel::Viewport viewport;
    ShortcutsList list;

private:
    friend class ShortcutsList;
    void stopEditing();

    ShortcutMap& live_;
};

}  // namespace ardel
