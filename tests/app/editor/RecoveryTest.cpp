// Recovery with real processes: autosaves of running and ended processes, the restored
// project's name and flag, the recent list, and a killed editor whose import comes back.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app/model/io/RecentProjects.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/ProjectFilesTestSupport.h"
#include "tests/app/export/ExportTestSupport.h"

// Runs editors against a scratch autosave folder to check which leftover autosaves they offer for
// recovery and what recovering or discarding one does. Process starts real programs, so an
// autosave's ".pid" companion can name a process that is still running or one that has ended.
// writeAutosave plants the files, findRecoveries lists them and the tests then compare names, save
// times and folder contents. The order matters: a companion must be on disk before the editor is
// asked, and a process must be reaped before its id counts as ended.
extern char** environ;

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using ardel::test::writeFile;

// A started program, killed and reaped at the end.
class Process {
public:
    explicit Process(const std::vector<std::string>& args) {
        // The pointers refer to the strings in args, which outlive the spawn call, so nothing is
        // copied. posix_spawnp takes char* and needs the null entry as the end of the list.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, and it drops the read end,
        // which only the parent uses.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        // The program is looked up in PATH. On failure the value of pid is unspecified, so it is
        // set to 0, which kill() and the tests read as "not started".
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        // The parent must also close its own copy of the write end. While that copy is open,
        // reading from a child that ended without writing would block instead of reaching end of
        // file.
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // The stream takes over the read end, so the fclose in the destructor closes the
        // descriptor too.
        output_ = ::fdopen(ends[0], "r");
    }
    ~Process() {
        kill();
        if (output_)
            std::fclose(output_);
    }
    // The first line it writes, without its line end.
    std::string line() {
        // Blocks until the child writes a line or ends. No stream or no output gives an empty
        // string, and a line beyond 255 characters comes back cut.
        char buffer[256] = {};
        if (!output_ || !std::fgets(buffer, sizeof buffer, output_))
            return {};
        std::string text = buffer;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    void kill() {
        // The guard matters: ::kill with 0 would signal the test's own process group, and with -1
        // every process it may signal.
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Makes a second call do nothing, so a test can kill early and the destructor can still
        // run kill().
        pid = 0;
    }
    pid_t pid = 0;

private:
    std::FILE* output_ = nullptr;
};

// The id of a process that has ended and been reaped.
std::int64_t endedProcessId() {
    Process done({"true"});
    const pid_t pid = done.pid;
    ::waitpid(pid, nullptr, 0);
    // The process is already reaped here, so the destructor must not signal an id the system may
    // have given to another process.
    done.pid = 0;
    return pid;
}

// Writes a small project marked as an autosave. An empty autosaveOf stands for an untitled
// project, and savedAt decides the place in the recovery list. The default media path does not
// exist, so recovering reports it missing.
void writeAutosave(const std::filesystem::path& file, const std::string& autosaveOf, std::int64_t savedAt,
                   const std::string& mediaPath = "/gone.mov") {
    ProjectData p = smallProjectData(mediaPath);
    p.autosaveOf = autosaveOf;
    p.savedAt = savedAt;
    writeProject(file, p);
}

// Keeps the order findRecoveries gives, so comparing with a list checks the sorting as well as the
// choice.
std::vector<std::string> offered(const Editor& e) {
    std::vector<std::string> names;
    for (const Editor::Recovery& r : e.findRecoveries())
        names.push_back(r.file.getFileName().toStdString());
    return names;
}

TEST(Recovery, OffersTheAutosavesOfEndedProcessesNewestFirst) {
    ScratchFolders folders;
    const auto dir = folders.autosaves();
    std::filesystem::create_directories(dir);
    Process running({"sleep", "60"});
    ASSERT_GT(running.pid, 0);
    const std::int64_t ended = endedProcessId();
    auto e = headlessEditor();

    writeAutosave(dir / "ended.ardel", "/p/ended.ardel", 100);
    writeFile(dir / "ended.ardel.pid", std::to_string(ended));
    writeAutosave(dir / "nopid.ardel", "", 300);
    // A companion with this very process's id does not hide the file: it is not the autosave this
    // editor wrote, so it is still offered.
    writeAutosave(dir / "mine.ardel", "/p/mine.ardel", 200);
    writeFile(dir / "mine.ardel.pid", std::to_string(::getpid()));
    writeAutosave(dir / "odd.ardel", "", 150);
    writeFile(dir / "odd.ardel.pid", "0");
    writeAutosave(dir / "live.ardel", "/p/live.ardel", 400);
    writeFile(dir / "live.ardel.pid", std::to_string(running.pid));
    // The three files from here carry the latest times or unreadable content. They would show up
    // in the list if the extension check ignored case or a broken project were offered.
    writeAutosave(dir / "upper.ARDEL", "", 500);
    writeAutosave(dir / "notes.txt", "", 600);
    writeFile(dir / "broken.ardel", "{");
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    ASSERT_TRUE(e->autosaveNow());  // this editor's own: never offered

    // By savedAt this is 300, 200, 150, 100. The autosave at 400 is held back because its process
    // still runs.
    EXPECT_EQ(offered(*e), (std::vector<std::string>{"nopid.ardel", "mine.ardel", "odd.ardel", "ended.ardel"}));
    const auto recoveries = e->findRecoveries();
    EXPECT_EQ(recoveries.back().projectPath, "/p/ended.ardel");
    EXPECT_EQ(recoveries.back().savedAt, 100);
    EXPECT_TRUE(std::filesystem::exists(dir / "broken.ardel"));

    // Once the other instance has ended, its autosave is offered too.
    running.kill();
    EXPECT_EQ(offered(*e).front(), "live.ardel");
}

TEST(Recovery, AnUntitledProjectComesBackUntitledAndModified) {
    ScratchFolders folders;
    std::filesystem::create_directories(folders.autosaves());
    const auto file = folders.autosaves() / "Adsız-0123456789abcdef.ardel";
    writeAutosave(file, "", 100);
    writeFile(file.string() + ".pid", std::to_string(endedProcessId()));
    auto e = headlessEditor();
    int titles = 0;
    e->onTitleChanged = [&] { ++titles; };
    const auto recoveries = e->findRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);

    // The returned text is a notice, not a failure: the project opens although its media is
    // missing.
    EXPECT_EQ(e->recover(recoveries[0]), "Missing media:\n/gone.mov");
    EXPECT_EQ(e->sequence, smallProject(1));
    EXPECT_TRUE(e->projectPath.getFullPathName().isEmpty());
    EXPECT_TRUE(e->modified);
    EXPECT_EQ(e->title(), "Ardel - Untitled *");
    EXPECT_GE(titles, 1);
    // Recovering removes both the autosave and its ".pid" companion.
    EXPECT_TRUE(namesIn(folders.autosaves()).empty());
    EXPECT_TRUE(recent::load().empty());
    // The next autosave is this editor's untitled one.
    ASSERT_TRUE(e->autosaveNow());
    // One autosave and its companion.
    EXPECT_EQ(namesIn(folders.autosaves()).size(), 2u);
    EXPECT_EQ(e->autosavePath().getFileName().toStdString().rfind("Adsız-", 0), 0u);
}

TEST(Recovery, ATitledProjectComesBackUnderItsOwnPath) {
    ScratchFolders folders;
    std::filesystem::create_directories(folders.autosaves());
    const auto file = folders.autosaves() / "Wedding-0123456789abcdef.ardel";
    const std::string project = (folders / "Wedding.ardel").string();
    writeAutosave(file, project, 100);
    auto e = headlessEditor();
    EXPECT_EQ(e->recover(e->findRecoveries().at(0)), "Missing media:\n/gone.mov");
    EXPECT_EQ(e->projectPath.getFullPathName(), project);
    EXPECT_EQ(e->title(), "Ardel - Wedding *");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(recent::load().empty());
    ASSERT_TRUE(e->autosaveNow());
    EXPECT_EQ(e->autosavePath().getFileName().toStdString().rfind("Wedding-", 0), 0u);
    // The new autosave keeps the "Wedding-" prefix but gets a different name from the one
    // recovered.
    EXPECT_NE(e->autosavePath().getFullPathName().toStdString(), file.string());
}

TEST(Recovery, AnAutosaveThatDoesNotOpenStays) {
    ScratchFolders folders;
    std::filesystem::create_directories(folders.autosaves());
    const auto file = folders.autosaves() / "x.ardel";
    writeAutosave(file, "", 100);
    auto e = headlessEditor();
    // Assigned directly rather than through edit(), so modified stays false and the checks below
    // can tell that a failed recover touches neither.
    e->sequence = smallProject(1);
    const Editor::Recovery recovery = e->findRecoveries().at(0);
    writeFile(file, "{");  // spoilt after it was listed
    EXPECT_EQ(e->recover(recovery).toStdString().rfind("Could not read JSON: ", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(e->sequence, smallProject(1));
    EXPECT_FALSE(e->modified);
}

// A crashed run's autosave lies under the very name this editor's autosave takes once it opens
// the same project: new, open and save leave it, and this editor's first autosave moves it to
// a name of its own rather than write over it.
TEST(Recovery, AnEndedRunsAutosaveOutlivesNewOpenSaveAndTheNextAutosave) {
    ScratchFolders folders;
    std::filesystem::create_directories(folders.autosaves());
    const std::string project = (folders / "Wedding.ardel").string();
    writeProject(project, smallProjectData("/gone.mov"));
    auto e = headlessEditor();
    ASSERT_EQ(e->openProject(project), "Missing media:\n/gone.mov");
    // Opening the project settles the autosave path before anything is written there, which lets
    // the test plant the older run's file under exactly that name.
    const std::filesystem::path left = e->autosavePath().getFullPathName().toStdString();
    writeAutosave(left, project, 100);
    writeFile(left.string() + ".pid", std::to_string(endedProcessId()));
    // Recognises the older run's autosave by its time and project, not by its file name, because
    // the file is moved later in the test.
    const auto leftOnly = [&] {
        const auto recoveries = e->findRecoveries();
        return recoveries.size() == 1 && recoveries[0].savedAt == 100 && recoveries[0].projectPath == project;
    };
    EXPECT_TRUE(leftOnly());

    e->newProject();
    EXPECT_TRUE(std::filesystem::exists(left));
    ASSERT_EQ(e->openProject(project), "Missing media:\n/gone.mov");
    EXPECT_TRUE(std::filesystem::exists(left));

    e->edit("Move", [](Sequence& s) { s.in = 5; });
    ASSERT_TRUE(e->autosaveNow());
    EXPECT_EQ(namesIn(folders.autosaves()).size(), 4u);  // two autosaves, two companions
    EXPECT_TRUE(leftOnly());
    // The older autosave now has another name, and the one at the original path belongs to this
    // editor.
    EXPECT_NE(e->findRecoveries()[0].file.getFullPathName().toStdString(), left.string());

    // Saving removes this editor's own autosave and nothing else, and so does closing.
    ASSERT_EQ(e->saveProject(project), "");
    // The path held the older autosave at first, but since the move it holds this editor's own,
    // which saving removes.
    EXPECT_FALSE(std::filesystem::exists(left));
    e.reset();
    auto next = headlessEditor();
    const auto recoveries = next->findRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].savedAt, 100);
    // Discarding deletes the companion along with the autosave, so the folder ends up empty.
    next->discardRecovery(recoveries[0]);
    EXPECT_TRUE(namesIn(folders.autosaves()).empty());
}

TEST(Recovery, AKilledEditorsImportComesBack) {
    ScratchFolders folders;
    test::TempDir media;
    const std::string tone = test::exporting::makeTone(media, "tone.wav", 1.0, 0.5);
    const std::string project = (folders / "p.ardel").string();
    Process helper({ARDEL_CRASH_HELPER, project, tone});
    // Waits for the helper's signal, since killing it sooner could leave no autosave to find. If
    // the helper fails to start or ends early, line() is empty and the test stops here.
    ASSERT_EQ(helper.line(), "ready");
    helper.kill();

    auto e = headlessEditor();
    const auto recoveries = e->findRecoveries();
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].projectPath, project);
    // The tone file still exists, so unlike the other recoveries there is no missing media to
    // report.
    EXPECT_EQ(e->recover(recoveries[0]), "");
    const auto items = e->mediaPool.all();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, morvel::String(tone));
    EXPECT_FALSE(items[0].offline);
    EXPECT_EQ(e->projectPath.getFullPathName(), project);
    EXPECT_TRUE(e->modified);
}

}  // namespace
