/*
 * Points an editor's autosave folder and recent list at a scratch folder through two environment
 * variables, and writes and lists small project files. The variables are set and unset by the
 * constructor and destructor of one object, so it has to outlive whatever reads them.
 */
#include "tests/app/editor/ProjectFilesTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace ardel::test::editor {

ScratchFolders::ScratchFolders() {
    ::setenv("ARDEL_AUTOSAVE_DIR", autosaves().c_str(), 1);
    ::setenv("ARDEL_RECENT_FILE", recentFile().c_str(), 1);
}

// Unsets the variables instead of restoring earlier values, so of two overlapping objects the
// first to go clears them for both.
ScratchFolders::~ScratchFolders() {
    ::unsetenv("ARDEL_AUTOSAVE_DIR");
    ::unsetenv("ARDEL_RECENT_FILE");
}

ProjectData smallProjectData(const std::string& mediaPath) {
    ProjectData p;
    MediaInfo m;
    m.id = 1;
    m.path = mediaPath;
    m.name = std::filesystem::path(mediaPath).filename().string();
    m.duration = 10.0;
    m.fps = 25.0;
    m.hasVideo = m.hasAudio = true;
    p.media = {m};
    p.sequence = smallProject(1);
    return p;
}

void writeProject(const std::filesystem::path& file, const ProjectData& project) {
    const auto saved = saveProject(morvel::File(file.string()), project);
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(saved) << saved.getError().toStdString();
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ardel::test::editor
