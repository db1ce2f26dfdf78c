// Saving and loading project files: the target holds the old or the new complete file
// whatever fails, and every failure says so.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/model/io/ProjectFile.h"
#include "tests/app/model/ProjectFixtures.h"
#include "tests/framework/core/StringPrinting.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::File;
using morvel::String;

File fileAt(const std::filesystem::path& path) {
    return File(morvel::pathString(path));
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What saveProject says: nothing on success, else its failure's text.
std::string saveError(const File& file, const ProjectData& project) {
    const auto saved = saveProject(file, project);
    return saved ? std::string() : saved.getError().toStdString();
}

// saveProject in a child process whose files may not grow past `limit` bytes (writes past it
// fail with EFBIG, SIGXFSZ being ignored); the child's error text.
std::string saveUnderFileSizeLimit(const File& file, const ProjectData& project, rlim_t limit) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        const std::string error = saveError(file, project);
        const ssize_t written = write(pipeEnds[1], error.data(), error.size());
        _exit(written == ssize_t(error.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? error : "child failed";
}

TEST(ProjectSave, WritesTheDocumentAndReadsItBack) {
    test::TempDir dir;
    const File file = fileAt(dir / "Film.ardel");
    const ProjectData project = test::fullProject();
    EXPECT_EQ(saveError(file, project), "");
    EXPECT_EQ(test::readFile(dir / "Film.ardel"), projectToJson(project).toStdString());
    auto loaded = loadProject(file);
    ASSERT_TRUE(loaded) << loaded.getError().toStringView();
    EXPECT_EQ(loaded.getValue(), project);

    // Saving over it replaces it and leaves nothing else beside it.
    const ProjectData other = test::projectWithClips(3);
    EXPECT_EQ(saveError(file, other), "");
    EXPECT_EQ(test::readFile(dir / "Film.ardel"), projectToJson(other).toStdString());
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Film.ardel"});
}

TEST(ProjectSave, AFullDiskLeavesTheOldFileAndSaysSo) {
    test::TempDir dir;
    const File file = fileAt(dir / "Film.ardel");
    ASSERT_EQ(saveError(file, test::projectWithClips(1)), "");
    const std::string before = test::readFile(dir / "Film.ardel");
    const ProjectData large = test::projectWithClips(2000);
    ASSERT_GT(projectToJson(large).sizeInBytes(), 64u * 1024u);

    const std::string error = saveUnderFileSizeLimit(file, large, 64 * 1024);
    EXPECT_EQ(error, "Could not write file: " + file.getFullPathName().toStdString() + ": " +
                         std::error_code(EFBIG, std::generic_category()).message());
    EXPECT_EQ(test::readFile(dir / "Film.ardel"), before);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Film.ardel"});
}

TEST(ProjectSave, FailuresNameTheTargetAndChangeNothing) {
    test::TempDir dir;
    const File missingFolder = fileAt(dir / "no such folder" / "Film.ardel");
    // The folder that is missing is named, so the user sees which part of the path is wrong.
    EXPECT_EQ(saveError(missingFolder, test::projectWithClips(1)),
              "Could not write file: " + missingFolder.getFullPathName().toStdString() + ": the folder " +
                  (dir / "no such folder").string() + " does not exist");
    EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));

    // A folder where the file should be cannot be replaced.
    std::filesystem::create_directory(dir / "Folder.ardel");
    const File folder = fileAt(dir / "Folder.ardel");
    EXPECT_EQ(saveError(folder, test::projectWithClips(1)),
              "Could not write file: " + folder.getFullPathName().toStdString() + ": it is a folder");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Folder.ardel"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Folder.ardel"));
}

TEST(ProjectSave, ThroughALinkTheLinkedProjectIsReplaced) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "projects");
    const File real = fileAt(dir / "projects" / "Film.ardel");
    ASSERT_EQ(saveError(real, test::projectWithClips(1)), "");
    std::filesystem::create_symlink("projects/Film.ardel", dir / "Film link.ardel");

    const ProjectData other = test::projectWithClips(2);
    EXPECT_EQ(saveError(fileAt(dir / "Film link.ardel"), other), "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Film link.ardel"));
    EXPECT_EQ(test::readFile(dir / "projects" / "Film.ardel"), projectToJson(other).toStdString());
    EXPECT_EQ(namesIn(dir / "projects"), std::vector<std::string>{"Film.ardel"});
}

TEST(ProjectSave, AReadOnlyProjectIsKeptAndTheReasonGiven) {
    test::TempDir dir;
    const File file = fileAt(dir / "Film.ardel");
    ASSERT_EQ(saveError(file, test::projectWithClips(1)), "");
    const std::string before = test::readFile(dir / "Film.ardel");
    std::filesystem::permissions(dir / "Film.ardel", std::filesystem::perms(0444));
    EXPECT_EQ(saveError(file, test::projectWithClips(2)),
              "Could not write file: " + file.getFullPathName().toStdString() + ": " +
                  std::error_code(EACCES, std::generic_category()).message());
    EXPECT_EQ(test::readFile(dir / "Film.ardel"), before);
}

TEST(ProjectSave, LoadFailures) {
    test::TempDir dir;
    const File missing = fileAt(dir / "missing.ardel");
    EXPECT_EQ(loadProject(missing).getError(), "Could not open file: " + missing.getFullPathName().toStdString());
    EXPECT_EQ(loadProject(fileAt(dir.path())).getError(),
              "Could not open file: " + morvel::pathString(dir.path()).toStdString());

    test::writeFile(dir / "empty.ardel", "");
    EXPECT_TRUE(loadProject(fileAt(dir / "empty.ardel")).getError().startsWith("Could not read JSON: "));
    // Gigabytes are no project: a (sparse) file past the limit is refused unread.
    for (const std::uintmax_t size : {std::uintmax_t(kMaxProjectFileBytes) + 1, std::uintmax_t(40) << 30}) {
        test::writeFile(dir / "huge.ardel", "");
        std::filesystem::resize_file(dir / "huge.ardel", size);
        EXPECT_EQ(loadProject(fileAt(dir / "huge.ardel")).getError(),
                  "Could not open file: " + morvel::pathString(dir / "huge.ardel").toStdString());
    }
    test::writeFile(dir / "other.json", R"({"name": "some other program", "version": 1})");
    EXPECT_EQ(loadProject(fileAt(dir / "other.json")).getError(), "Not a Ardel project file");
}

}  // namespace
}  // namespace ardel
