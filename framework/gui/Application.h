#pragma once
// The application runner and the platform services the framework and the application call
// directly: the plain-text clipboard, the modal open and save panels, and the quit and
// open-files requests. Message thread only (runApp makes the calling thread that thread).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvel {

// One row of a panel's allowed types: bare extensions without the dot ("ardel", "png").
struct FileFilter {
    std::string description;
    std::vector<std::string> extensions;
};

// Makes the calling thread the message thread, posts the start function once the display
// connection (if any) is up, and runs the message loop until quitApp; returns 0. SIGPIPE and
// SIGXFSZ are ignored from then on: a write to a closed pipe or past the file-size limit fails
// (EPIPE, EFBIG) instead of ending the process.
int runApp(std::function<void()> start);
// Before runApp: true runs the process without windows; nothing opens the display.
void setAppIsBackgroundHelper(bool background);
// Whether windows can be shown: not a background helper, and a display answers (this opens the
// connection runApp then uses).
bool canShowWindows();
void quitApp();
// SIGTERM and SIGINT post this handler; without one they stop the loop at once.
void setQuitRequestHandler(std::function<void()> handler);
// Posted once the display's connection is lost (its server went away); without one the loop
// carries on without windows.
void setDisplayLostHandler(std::function<void()> handler);
// Files to open: handed to the handler, or kept until one is installed.
void setOpenFilesHandler(std::function<void(std::vector<std::filesystem::path>)> handler);
void requestOpenFiles(std::vector<std::filesystem::path> files);

// Valid UTF-8 (U+FFFD for bad bytes); empty when no other client offers text in time.
std::string getClipboardText();
void setClipboardText(const std::string& utf8);

// A chooser of files and folders in one selection, which zenity cannot offer: the widgets
// install the framework's own (installFileChooser). It shows itself and calls the answer
// once, with the chosen paths or none; what it returns closes it unanswered.
struct ItemsRequest {
    std::string title;
    std::vector<FileFilter> filters;
    std::filesystem::path startFolder;
    bool multiple = true;
};
using ItemsChooser = std::function<std::function<void()>(
    const ItemsRequest&, std::function<void(std::vector<std::filesystem::path>)> answer)>;
void setItemsChooser(ItemsChooser chooser);

std::optional<std::filesystem::path> openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::filesystem::path& startFolder);
std::vector<std::filesystem::path> openItemsDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                                   const std::filesystem::path& startFolder, bool files,
                                                   bool directories, bool multiple);
std::optional<std::filesystem::path> saveFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::filesystem::path& startFolder,
                                                    const std::string& defaultName);

}  // namespace morvel
