#pragma once
// The media browser of the open project: bins, sequences, media items and subclips in two
// list views and two thumbnail views, filtered by a search text. It never changes the project
// itself: every change is an Editor operation, and the Editor's notifications repaint it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "app/ui/IconButton.h"
#include "framework/gui/Component.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/widgets/menus/ComboBox.h"
#include "framework/widgets/menus/PopupMenu.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class ProjectPanel : public morvel::Component,
                     public morvel::FileDragAndDropTarget,
                     public morvel::DragAndDropTarget,
                     public Editor::Listener {
public:
    enum View : std::int32_t { list = 0, listWithThumbnails = 1, thumbnails = 2, largeThumbnails = 3 };

    struct Row {
        MediaInfo info;
        bool isBin = false;
        std::int32_t depth = 0;
    };

    // Runs after the user opened an item in the Source monitor from this panel; the main
    // window brings the Source tab to the front.
    std::function<void()> onOpenedInSource;

    explicit ProjectPanel(Editor& editor);
    ~ProjectPanel() override;
    ProjectPanel(const ProjectPanel&) = delete;
    ProjectPanel& operator=(const ProjectPanel&) = delete;

    // The rows as the project and the search stand now; built again only when what they are
    // built from changed (the reference holds until then).
    const std::vector<Row>& items() const { return *rowsNow(); }
    morvel::Rectangle<int> itemBounds(int index) const;
    morvel::Rectangle<int> boundsOfItem(std::int32_t id) const;
    morvel::Rectangle<int> listArea() const;
    int indexAt(morvel::Point<int> p) const;
    void setView(View v);
    View currentView() const { return view_; }
    morvel::Rectangle<int> downloadEntryBounds() const;
    morvel::Rectangle<int> downloadCancelButton(morvel::Rectangle<int> entry) const;
    void paintDownload(morvel::Graphics& g, morvel::Rectangle<int> entry);

    // The largest scroll the current rows allow.
    int maxScroll() const;
    int scroll() const { return scrollY_; }

    // Selection state, read by tests and the main window.
    std::int32_t primary() const { return primaryId_; }
    const std::set<std::int32_t>& selectedItems() const { return selection_; }
    const morvel::String& binSelected() const { return selectedBin_; }
    const std::set<morvel::String>& collapsed() const { return collapsedBins_; }
    morvel::TextEditor& search() { return searchBox_; }
    morvel::ComboBox& viewChooser() { return viewBox_; }

    // The context menus as built when they open (the ids and marks captured then).
    morvel::PopupMenu emptyAreaMenu();
    morvel::PopupMenu binMenu(const morvel::String& name);
    morvel::PopupMenu subclipMenu(std::int32_t id);
    morvel::PopupMenu sequenceMenu(std::int32_t id);
    morvel::PopupMenu mediaMenu(std::int32_t id);
    morvel::PopupMenu labelMenu(const std::vector<std::int32_t>& ids);
    morvel::PopupMenu newItemMenu();
    // The drag description of an item: {"type":"media","id":N} or {"type":"sequence","id":N}.
    static morvel::Var dragDescription(std::int32_t itemId);

    // The main window's entries.
    void importDialog();
    void importSequenceDialog();
    void linkMediaDialog(std::int32_t mediaId);
    void deleteSelected();
    void renameBinDialog(const morvel::String& name);
    void renameSubclipDialog(std::int32_t id);
    void interpretFootageDialog(std::int32_t id);
    // What Interpret Footage does with the field's text.
    void applyInterpretedRate(std::int32_t id, const morvel::String& text);

    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseMove(const morvel::MouseEvent& e) override;
    void mouseExit(const morvel::MouseEvent& e) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void mouseWheelMove(const morvel::MouseEvent& e, const morvel::MouseWheelDetails& wheel) override;

    bool isInterestedInFileDrag(const std::vector<morvel::String>& files) override;
    void fileDragEnter(const std::vector<morvel::String>& files, int x, int y) override;
    void fileDragExit(const std::vector<morvel::String>& files) override;
    void filesDropped(const std::vector<morvel::String>& files, int x, int y) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    void sequenceChanged() override { repaint(); }
    void mediaListChanged() override { repaint(); }
    void thumbnailsChanged() override { repaint(); }
    void sequencesChanged() override { repaint(); }
    void renderCacheChanged() override;

private:
    // Opens the item (a subclip with its range) and tells the main window.
    void openInSource(std::int32_t id);
    // The records the rows are made of (sequences, media items and their subclips, in order,
    // with their names in lower case for the search), and what they were built from: the
    // pool's revision and the Editor's lists, compared whole on each use (comparing is cheap,
    // building copies every pool record).
    struct Entries {
        std::uint64_t poolRevision = 0;
        std::vector<Editor::SequenceInfo> sequences;
        std::vector<Subclip> subclips;
        std::vector<MediaInfo> records;
        std::vector<std::string> lowerNames;
    };
    // What the rows were built from besides the entries.
    struct RowSource {
        std::uint64_t entriesBuilt = 0;
        std::vector<morvel::String> bins;
        std::map<std::int32_t, morvel::String> binItems;
        std::set<morvel::String> collapsed;
        morvel::String search;
    };
    // The current rows, kept alive for whoever holds them while a later call builds new ones
    // (a pool record may change on a worker in the middle of a paint).
    std::shared_ptr<const std::vector<Row>> rowsNow() const;
    Entries buildEntries(std::uint64_t poolRevision, std::vector<Editor::SequenceInfo> sequences) const;
    std::vector<Row> buildRows() const;
    bool downloadRunning() const;
    int rowHeight() const;
    int top() const;
    int columns() const;
    int contentHeight(int rowCount) const;
    // The stored scroll, limited to what `rowCount` rows allow: a search, a collapse or a
    // deletion that shortens the list must not leave the rows above the list area.
    int clampScroll(int rowCount) const;
    morvel::Rectangle<int> boundsAt(int index) const;
    // indexAt over rows already built.
    int indexIn(int rowCount, morvel::Point<int> p) const;
    morvel::String durationText(const Row& row) const;
    void paintBin(morvel::Graphics& g, const Row& row, int index, morvel::Rectangle<int> r);
    void paintListRow(morvel::Graphics& g, const Row& row, int index, morvel::Rectangle<int> r);
    void paintCard(morvel::Graphics& g, const Row& row, morvel::Rectangle<int> r);
    void showMenu(const morvel::PopupMenu& menu);
    void importFromChooser(const std::vector<morvel::String>& paths);

    Editor& editor_;
    morvel::TextEditor searchBox_;
    IconButton listViewButton_;
    IconButton iconViewButton_;
    IconButton importButton_;
    IconButton newItemButton_;
    IconButton clearButton_;
    morvel::ComboBox viewBox_;
    bool iconMode_ = false;
    bool fileDragOver_ = false;
    bool dragStarted_ = false;
    View view_ = list;
    std::int32_t primaryId_ = 0;
    mutable std::int32_t scrollY_ = 0;
    std::set<std::int32_t> selection_;
    std::set<morvel::String> collapsedBins_;
    morvel::String selectedBin_;
    std::int32_t dropTargetRow_ = -1;
    std::int32_t hoverId_ = 0;
    double hoverFraction_ = 0.0;
    bool downloadShown_ = false;
    mutable std::optional<Entries> entries_;
    mutable std::uint64_t entriesBuilt_ = 0;
    mutable std::optional<RowSource> rowSource_;
    mutable std::shared_ptr<const std::vector<Row>> rows_;
};

// Interpret Footage's field: a comma is a decimal point, empty is 0; a rate from 0 to 1000,
// else nothing (not a number, out of range, not finite).
std::optional<double> readInterpretedRate(const morvel::String& text);

}  // namespace ardel
