#pragma once
// Four small list panels over the Editor: the active sequence's markers and captions, the
// undo history and the export queue. Each paint reads the Editor; each change is an Editor
// operation; the listener callbacks only repaint.
#include <array>
#include <memory>

#include "app/editor/Editor.h"
#include "app/ui/IconButton.h"
#include "framework/gui/Component.h"

namespace ardel {

// Registers with the Editor for its life; the callbacks it handles repaint.
class EditorListPanel : public morvel::Component, public Editor::Listener {
public:
    explicit EditorListPanel(Editor& editor);
    ~EditorListPanel() override;
    EditorListPanel(const EditorListPanel&) = delete;
    EditorListPanel& operator=(const EditorListPanel&) = delete;

protected:
    // The alternating fill of data row i.
    static morvel::Colour rowColour(int i);
    Editor& editor_;
};

class MarkersPanel : public EditorListPanel {
public:
    using EditorListPanel::EditorListPanel;
    // Whether marker i is lit at the playhead (a negative length counts as 0).
    bool isHighlighted(int index) const;

    void sequenceChanged() override { repaint(); }
    void playheadMoved() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
};

class CaptionsPanel : public EditorListPanel {
public:
    explicit CaptionsPanel(Editor& editor);
    enum class Highlight { none, playhead, selected };
    Highlight highlightOf(int index) const;
    const std::array<std::unique_ptr<IconButton>, 5>& buttons() const { return buttons_; }

    void importDialog();
    void exportDialog();
    // What the export chooser proposes: one file-name component made from the sequence's name.
    morvel::String proposedExportName() const;

    void sequenceChanged() override { repaint(); }
    void selectionChanged() override { repaint(); }
    void playheadMoved() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;

private:
    std::array<std::unique_ptr<IconButton>, 5> buttons_;
};

class HistoryPanel : public EditorListPanel {
public:
    using EditorListPanel::EditorListPanel;
    // The first position shown: the current one in view with two more below it when they exist.
    int firstShown() const;

    void sequenceChanged() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void mouseDown(const morvel::MouseEvent& e) override;
};

class ExportQueuePanel : public EditorListPanel {
public:
    using EditorListPanel::EditorListPanel;

    void exportQueueChanged() override { repaint(); }
    void paint(morvel::Graphics& g) override;
    void mouseDown(const morvel::MouseEvent& e) override;

private:
    bool exportRunning() const;
};

}  // namespace ardel
