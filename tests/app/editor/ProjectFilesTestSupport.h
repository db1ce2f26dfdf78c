#pragma once
// What the tests of new, open, save, autosave, recovery and interchange share: their own
// autosave folder and recent list (set before the editor is made), and small project files.
#include <filesystem>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::editor {

// ARDEL_AUTOSAVE_DIR and ARDEL_RECENT_FILE point into a fresh folder for the object's life.
class ScratchFolders {
public:
    ScratchFolders();
    ~ScratchFolders();
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    std::filesystem::path autosaves() const { return dir_ / "Autosave"; }
    std::filesystem::path recentFile() const { return dir_ / "recent.json"; }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
};

// A project of smallProject(1) whose clips use media 1 at `mediaPath`, as the model writes it.
ProjectData smallProjectData(const std::string& mediaPath);
void writeProject(const std::filesystem::path& file, const ProjectData& project);

// The entries of the autosave folder, sorted by name.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

}  // namespace ardel::test::editor
