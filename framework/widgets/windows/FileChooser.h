#pragma once
// The framework's own chooser of files and folders in one selection, shown as a modal dialog:
// a folder's entries (folders first, then the files the filter lets through; hidden ones left
// out), a line with the folder's path, Up to its parent, a filter menu with "All files", and
// Open and Cancel. Clicks with Ctrl and Shift, and the arrows with them, select several
// entries of both kinds; Return or a double click enters a folder.
#include <filesystem>
#include <functional>
#include <vector>

#include "framework/gui/Application.h"
#include "framework/gui/Component.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/menus/ComboBox.h"

namespace morvel {

// The chooser's words, English unless the application gives its own.
struct FileChooserWords {
    String open{"Open"};
    String cancel{"Cancel"};
    String up{"Up"};
    String allFiles{"All files"};
    String unreadable{"This folder cannot be read: {}"};  // {} is the reason
};

class FileChooserContent : public Component {
public:
    static constexpr int kWidth = 640, kHeight = 440, kRowHeight = 22;

    struct Entry {
        std::filesystem::path path;
        bool folder = false;
    };

    // `finish` runs once Open or Cancel is chosen, with true for Open.
    FileChooserContent(const ItemsRequest& request, FileChooserWords words, std::function<void(bool)> finish);

    const std::filesystem::path& getFolder() const { return folder_; }
    const std::vector<Entry>& getEntries() const { return entries_; }
    std::vector<std::filesystem::path> getSelectedPaths() const;
    // Empty unless the folder cannot be read.
    const String& getMessage() const { return message_; }
    void enterFolder(const std::filesystem::path& folder);
    // An index of the request's filters; one past them shows all files.
    void setFilter(int index);
    // The list's area, where its rows are clicked.
    Rectangle<int> getListArea() const;

    void paint(Graphics& g) override;
    void resized() override;
    bool keyPressed(const KeyPress& key) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDoubleClick(const MouseEvent& e) override;
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;

private:
    void readFolder();
    bool shown(const std::filesystem::path& file) const;
    int rowAt(int y) const;
    int visibleRows() const;
    // Moves the cursor; plain moves select it alone, Shift extends from the anchor, Ctrl only
    // moves.
    void moveCursor(int row, ModifierKeys mods);
    void toggle(int row);
    void activate();
    void openSelection();
    void keepCursorShown();

    ItemsRequest request_;
    FileChooserWords words_;
    std::function<void(bool)> finish_;
    std::filesystem::path folder_;
    std::vector<Entry> entries_;
    std::vector<bool> selected_;
    int cursor_ = 0, anchor_ = 0, firstRow_ = 0, filter_ = 0;
    String message_;
    TextButton upButton_, openButton_, cancelButton_;
    ComboBox filterBox_;
};

// Shows the chooser as a modal dialog over the focused window; `answer` gets the chosen paths,
// or none when cancelled or closed. What it returns closes the dialog without answering.
std::function<void()> showFileChooser(const ItemsRequest& request, const FileChooserWords& words,
                                      std::function<void(std::vector<std::filesystem::path>)> answer);

// Makes the chooser the one the framework uses for files and folders together.
void installFileChooser(FileChooserWords words = {});

}  // namespace morvel
