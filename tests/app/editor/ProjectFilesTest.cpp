// New, open and save: the project-files fixture through the editor and back, what opening
// keeps and drops, failures that change nothing, and the title.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/base/Log.h"
#include "app/model/io/ProjectFile.h"
#include "app/model/io/RecentProjects.h"
#include "framework/system/SystemStats.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/ProjectFilesTestSupport.h"
#include "tests/app/export/ExportTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using ardel::test::readFile;
using ardel::test::runPython;
using ardel::test::writeFile;

// What Python's json module says of two documents: "same" when they are equal once the
// autosave keys are taken out of the first, else the keys that differ.
std::string jsonDifference(const std::filesystem::path& withAutosaveKeys, const std::filesystem::path& saved) {
    // Both keys are popped without a default, so the first document must have them, or the script
    // fails and does not print "same". Parsed documents are compared, so key order and spacing do
    // not count. print adds the newline that callers expect in the result.
    return runPython(
               "import json,sys; a=json.load(open(sys.argv[1])); b=json.load(open(sys.argv[2])); "
               "a.pop('autosaveOf'); a.pop('savedAt'); "
               "print('same' if a==b else [k for k in set(a)|set(b) if a.get(k)!=b.get(k)])",
               {withAutosaveKeys.string(), saved.string()})
        .output;
}

TEST(ProjectFiles, TheFixtureOpensOfflineAndSavesBackByteForByte) {
    ScratchFolders folders;
    auto e = headlessEditor();
    const auto fixture = test::dataDir() / "model" / "full.ardel";
    // Missing media do not make the open fail. The text that comes back lists them one per line,
    // and the project is open all the same.
    EXPECT_EQ(e->openProject(fixture.string()),
              "Missing media:\n/home/kişi/Film Çekimleri/sahne 1.mov\n/music/track.wav\n/frames/shot_0001.png");
    const auto media = e->mediaPool.all();
    ASSERT_EQ(media.size(), 3u);
    for (std::int32_t id = 1; id <= 3; ++id)
        EXPECT_TRUE(media[std::size_t(id - 1)].id == id && media[std::size_t(id - 1)].offline) << id;
    // The fixture's project goes on numbering its sequences from 3, and opening alone does not
    // mark it modified.
    EXPECT_EQ(e->nextSequenceId, 3);
    EXPECT_FALSE(e->modified);
    EXPECT_EQ(e->title(), "Ardel - full");
    EXPECT_EQ(recent::load(), std::vector<morvel::String>{morvel::String(fixture.string())});

    // Everything but the autosave keys comes back, and a second round changes no byte.
    const auto first = folders / "first.ardel", second = folders / "second.ardel";
    // An empty string means success.
    ASSERT_EQ(e->saveProject(first.string()), "");
    EXPECT_EQ(jsonDifference(fixture, first), "same\n");
    EXPECT_EQ(e->openProject(first.string()).isNotEmpty(), true);
    ASSERT_EQ(e->saveProject(second.string()), "");
    // The fixture is compared by content, but the two files written here must match byte for byte,
    // so writing what was just read is stable.
    EXPECT_EQ(readFile(first), readFile(second));
    EXPECT_EQ(runPython("import json,sys; d=json.load(open(sys.argv[1])); print('autosaveOf' in d, 'savedAt' in d)",
                        {second.string()})
                  .output,
              "False False\n");
}

TEST(ProjectFiles, OpeningKeepsIdsAndDropsWhatNamesNoMedia) {
    ScratchFolders folders;
    test::TempDir media;
    const std::string tone = test::exporting::makeTone(media, "tone.wav", 1.0, 0.5);
    // Three numbered pictures make up the run that the media record below names by its first file.
    ASSERT_EQ(test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5", "-frames:v", "3",
                         (media / "shot_%04d.png").string()})
                  .exitCode,
              0);
    ProjectData p = smallProjectData("/gone/take 1.mov");
    p.sequence.id = 7;
    // The ids 7, 2 and 12 are neither in order nor without gaps. The next one must be 12 + 1 = 13,
    // from the highest id and not from the number of sequences.
    for (const std::int32_t id : {2, 12}) {
        p.sequences.push_back(smallProject(id));
        p.sequences.back().name = "Other";
    }
    MediaInfo sound;
    // The media ids 5 and 9 leave gaps on purpose: opening must keep them, as clips, marks and
    // subclips refer to media by id.
    sound.id = 5;
    sound.kind = MediaKind::audio;
    sound.path = tone;
    MediaInfo pictures;
    pictures.id = 9;
    pictures.path = (media / "shot_0001.png").string();
    pictures.imageSequence = true;  // no rate: 30
    p.media.push_back(sound);
    p.media.push_back(pictures);
    // Id 99 belongs to no media item. Subclips, interpreted rates and source marks that name it
    // are dropped on opening, while its label and its bin entry stay.
    p.items.subclips = {{kFirstSubclipId, 1, "kept", 1.0, 2.0}, {kFirstSubclipId + 1, 99, "orphan", 1.0, 2.0}};
    p.items.labels = {{99, 4}};
    p.items.interpretFps = {{1, 24.0}, {99, 24.0}};
    p.binItems = {{99, "Bin"}};
    p.bins = {"Bin"};
    p.sourceMarks = {{5, {0.25, 0.75}}, {99, {1.0, 2.0}}};
    writeProject(folders / "p.ardel", p);

    const auto logFile = folders / "log.txt";
    // The log has to run during the open and be stopped before its file is read back.
    log::start(morvel::File(logFile.string()));
    auto e = headlessEditor();
    EXPECT_EQ(e->openProject((folders / "p.ardel").string()), "Missing media:\n/gone/take 1.mov");
    log::stop();
    EXPECT_EQ(e->nextSequenceId, 13);
    EXPECT_EQ(e->sequence.id, 7);
    ASSERT_EQ(e->mediaPool.all().size(), 3u);
    EXPECT_TRUE(e->mediaPool.info(1)->offline);
    // This file exists, so the item comes online under its old id, while item 1, whose path is
    // gone, stays offline.
    EXPECT_FALSE(e->mediaPool.info(5)->offline);
    EXPECT_EQ(e->mediaPool.info(9)->fps, 30.0);
    EXPECT_TRUE(e->mediaPool.info(9)->imageSequence);
    ASSERT_EQ(e->projectItems.subclips.size(), 1u);
    EXPECT_EQ(e->projectItems.subclips[0].name, "kept");
    EXPECT_EQ(e->projectItems.labels, (std::map<std::int32_t, std::int32_t>{{99, 4}}));
    EXPECT_EQ(e->projectItems.interpretFps, (std::map<std::int32_t, double>{{1, 24.0}}));
    EXPECT_EQ(e->binItems.at(99), "Bin");
    EXPECT_EQ(e->savedSourceMarks, (std::map<std::int32_t, std::pair<double, double>>{{5, {0.25, 0.75}}}));
    EXPECT_EQ(e->sourceMedia, 0);
    EXPECT_NE(readFile(logFile).find("Sequence 'Sequence 1': 1920x1080 25.000 fps, 3 video / 3 audio tracks, missing "
                                     "media:\n/gone/take 1.mov"),
              std::string::npos);
    EXPECT_NE(readFile(logFile).find("Open project 'p.ardel': 3 media"), std::string::npos);
}

TEST(ProjectFiles, AFailedOpenChangesNothing) {
    ScratchFolders folders;
    writeProject(folders / "p.ardel", smallProjectData("/gone.mov"));
    writeFile(folders / "text.ardel", "no json");
    // This one is valid JSON, so it gets past the parser and is refused for its app name.
    writeFile(folders / "other.ardel", R"({"app": "Other", "version": 1})");
    auto e = headlessEditor();
    ASSERT_EQ(e->openProject((folders / "p.ardel").string()), "Missing media:\n/gone.mov");
    // The unsaved edit and its autosave give a failed open something to lose: the star in the
    // title, one undo step and the autosave file.
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    ASSERT_TRUE(e->autosaveNow());
    const std::string autosave = readFile(e->autosavePath().getFullPathName().toStdString());
    const Sequence before = e->sequence;
    const std::uint64_t generation = e->projectGeneration;

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.ardel", "Could not open file: " + (folders / "missing.ardel").string()},
        {"text.ardel", "Could not read JSON: "},
        {"other.ardel", "Not a Ardel project file"},
    };
    for (const auto& [name, error] : cases) {
        const std::string said = e->openProject((folders / name).string()).toStdString();
        // Only the start of the message is compared, because the parser's own words may follow it.
        EXPECT_EQ(said.substr(0, error.size()), error) << name;
        EXPECT_EQ(e->sequence, before) << name;
        EXPECT_EQ(e->projectPath.getFullPathName(), (folders / "p.ardel").string()) << name;
        EXPECT_TRUE(e->modified) << name;
        EXPECT_EQ(e->undoStack.size(), 1u) << name;
        EXPECT_EQ(e->title(), "Ardel - p *") << name;
        // The generation must not move here, while starting a new project raises it.
        EXPECT_EQ(e->projectGeneration, generation) << name;
        EXPECT_EQ(readFile(e->autosavePath().getFullPathName().toStdString()), autosave) << name;
    }
}

TEST(ProjectFiles, NewProjectStartsAfreshAndRemovesTheOldAutosave) {
    ScratchFolders folders;
    writeProject(folders / "p.ardel", smallProjectData("/gone.mov"));
    auto e = headlessEditor();
    e->openProject((folders / "p.ardel").string());
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    e->newBin();
    ASSERT_TRUE(e->autosaveNow());
    // The path is taken before newProject(), since it would no longer name the old file once the
    // project has changed.
    const morvel::File oldAutosave = e->autosavePath();
    const std::uint64_t generation = e->projectGeneration;
    int titles = 0;
    e->onTitleChanged = [&] { ++titles; };
    // Attached after the edits, the recorder hears newProject() alone, so the exact list and order
    // of its notifications can be checked.
    Recorder heard(*e);

    e->newProject();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"sequencesChanged", "sequenceChanged", "mediaListChanged",
                                                      "sourceChanged", "playheadMoved"}));
    EXPECT_GE(titles, 1);
    EXPECT_FALSE(oldAutosave.exists());
    EXPECT_EQ(e->sequence.name, "Sequence 01");
    EXPECT_EQ(e->nextSequenceId, 2);
    EXPECT_EQ(e->title(), "Ardel - Untitled");
    EXPECT_FALSE(e->modified);
    EXPECT_TRUE(e->undoStack.empty() && e->redoStack.empty() && e->bins.empty() && e->sequences.empty());
    EXPECT_TRUE(e->mediaPool.all().empty());
    EXPECT_GT(e->projectGeneration, generation);
}

TEST(ProjectFiles, SavingNamesTheProjectAndMovesItsAutosave) {
    ScratchFolders folders;
    auto e = headlessEditor();
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    ASSERT_TRUE(e->autosaveNow());
    // The project has no name yet, so this is the autosave of an untitled one. Saving under a name
    // must remove it.
    const morvel::File untitled = e->autosavePath();
    ASSERT_TRUE(untitled.existsAsFile());

    // The dot inside the name shows that the title loses only the last extension: "My.Cut.ardel"
    // becomes "My.Cut".
    const auto path = folders / "My.Cut.ardel";
    ASSERT_EQ(e->saveProject(path.string()), "");
    EXPECT_FALSE(untitled.exists());
    EXPECT_EQ(e->title(), "Ardel - My.Cut");
    EXPECT_FALSE(e->autosaveNow());  // saved: nothing to write
    e->edit("Move", [](Sequence& s) { s.in = 6; });
    EXPECT_EQ(e->title(), "Ardel - My.Cut *");
    ASSERT_TRUE(e->autosaveNow());
    // Seven characters cover "My.Cut-". What follows the dash is not checked.
    EXPECT_EQ(e->autosavePath().getFileName().toStdString().substr(0, 7), "My.Cut-");
    // The autosave carries the project's path and its time; the saved file carries neither.
    EXPECT_EQ(runPython("import json,sys,time; d=json.load(open(sys.argv[1])); "
                        "print(d['autosaveOf']==sys.argv[2], abs(d['savedAt']-time.time())<60)",
                        {e->autosavePath().getFullPathName().toStdString(), path.string()})
                  .output,
              "True True\n");
    EXPECT_EQ(recent::load().front(), morvel::String(path.string()));
}

// A background save writes the project as it was at the call; edits made before its answer
// keep the project modified and still to be autosaved.
TEST(ProjectFiles, ABackgroundSaveWritesTheStateAtTheCall) {
    ScratchFolders folders;
    auto e = headlessEditor();
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    const auto path = folders / "Background.ardel";
    std::vector<std::string> answers;
    e->saveProjectInBackground(path.string(),
                               [&](const morvel::String& error) { answers.push_back(error.toStdString()); });
    // This edit comes after the call and before the wait for its answer. The file must still hold
    // 5, and the 7 stays in the editor as an unsaved change.
    e->edit("Move", [](Sequence& s) { s.in = 7; });
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{""});
    const auto saved = loadProject(morvel::File(path.string()));
    ASSERT_TRUE(saved.succeeded());
    EXPECT_EQ(saved.getValue().sequence.in, 5);
    // The title takes the new file's name, yet the star stays because of the later edit.
    EXPECT_EQ(e->title(), "Ardel - Background *");
    EXPECT_TRUE(e->autosaveNow());

    // With nothing changed meanwhile, the answer marks the project saved.
    e->saveProjectInBackground(path.string(),
                               [&](const morvel::String& error) { answers.push_back(error.toStdString()); });
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.back(), "");
    EXPECT_EQ(e->title(), "Ardel - Background");
    EXPECT_EQ(loadProject(morvel::File(path.string())).getValue().sequence.in, 7);
    // A folder that does not exist: the writer's error, and the project stays modified.
    e->edit("Move", [](Sequence& s) { s.in = 8; });
    e->saveProjectInBackground((folders / "none" / "x.ardel").string(),
                               [&](const morvel::String& error) { answers.push_back(error.toStdString()); });
    // The answers are counted, as the list already holds those of the earlier saves.
    ASSERT_TRUE(test::exporting::pumpUntil([&] { return answers.size() == 3; }));
    EXPECT_NE(answers.back(), "");
    // After the failure the title still shows the old name and not "x", so the project was not
    // moved to the path that could not be written.
    EXPECT_EQ(e->title(), "Ardel - Background *");
}

TEST(ProjectFiles, UnderAFileSizeLimitTheOldFilesStayAndTheAutosaveIsRetried) {
    ScratchFolders folders;
    double now = 1000.0;
    auto e = headlessEditor();
    // The editor reads this variable as its clock, so the test moves time on by adding to it and
    // does not wait.
    e->autosaveClock = [&] { return now; };
    const auto path = folders / "p.ardel";
    e->sequence = smallProject(1);
    ASSERT_EQ(e->saveProject(path.string()), "");
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    ASSERT_TRUE(e->autosaveNow());
    // Both files are read before the limit applies. They hold the earlier states, which the
    // failing writes must leave whole.
    const std::string saved = readFile(path), autosaved = readFile(e->autosavePath().getFullPathName().toStdString());
    e->edit("Move", [](Sequence& s) { s.in = 7; });
    e->timerCallback();  // the interval starts
    {
        // The limit of 512 bytes is too small for this project, so writes fail partway. It lasts
        // until the end of the block, and the writes after it can succeed again.
        test::exporting::FileSizeLimit limit(512);
        const std::string error = e->saveProject(path.string()).toStdString();
        // rfind with position 0 tests for a prefix, so a reason may follow the path.
        EXPECT_EQ(error.rfind("Could not write file: " + path.string(), 0), 0u) << error;
        EXPECT_EQ(e->title(), "Ardel - p *");
        now += 120.0;
        e->timerCallback();  // due: fails silently
        EXPECT_EQ(readFile(path), saved);
        EXPECT_EQ(readFile(e->autosavePath().getFullPathName().toStdString()), autosaved);
    }
    EXPECT_EQ(namesIn(folders.autosaves()).size(), 2u);  // no temporary left behind
    now += 120.0;
    e->timerCallback();  // the next due check writes
    EXPECT_NE(readFile(e->autosavePath().getFullPathName().toStdString()), autosaved);
    // The autosave that finally succeeds holds the latest edit, 7, and not the 5 of the first one.
    EXPECT_EQ(loadProject(e->autosavePath()).getValue().sequence.in, 7);
}

}  // namespace

// Another running editor's lock (this test's parent process stands in for it): read-only
// leaves it there and saving over it is refused until asked; an ended holder is no holder.
TEST(ProjectFiles, AnotherEditorsLockIsKeptByReadOnlyAndStopsASave) {
    ScratchFolders folders;
    // The lock lies beside the project, under its name with a dot in front and ".lock" behind.
    const std::filesystem::path project = folders / "Film.ardel", lock = folders / ".Film.ardel.lock";
    // The temporary editor is destroyed at the end of this statement, so its lock must be gone by
    // the next check.
    ASSERT_EQ(headlessEditor()->saveProject(project.string()), "");
    EXPECT_FALSE(std::filesystem::exists(lock)) << "the Editor's end gives its lock back";

    const auto lockOf = [](pid_t pid) {
        return fmt::format(R"({{"pid":{},"host":"{}"}})", pid, morvel::SystemStats::getComputerName().toStdString());
    };
    // The parent process is certain to be another process than this one, and it lives while the
    // test runs, so it can act as the other editor.
    const pid_t other = getppid();
    const std::string held = lockOf(other);
    writeFile(lock, held);
    auto e = headlessEditor();
    const auto holder = e->projectHeldElsewhere(project.string());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->processId, other);
    // With false the project opens without taking the lock, so the file must still name the other
    // process afterwards.
    EXPECT_EQ(e->openProject(project.string(), false), "");
    EXPECT_EQ(readFile(lock), held);
    const std::string before = readFile(project);
    // The marker gives the refused save something to write. The file must stay as it was, and the
    // project must stay modified.
    e->addMarker();
    EXPECT_EQ(e->saveProject(project.string()).toStdString(), project.string() + " is open in another Ardel (process " +
                                                                  std::to_string(other) + " on " +
                                                                  holder->host.toStdString() + ")");
    EXPECT_EQ(readFile(project), before);
    EXPECT_TRUE(e->modified);
    // The true argument saves in spite of the holder and takes over the lock, which newProject()
    // then gives back.
    EXPECT_EQ(e->saveProject(project.string(), true), "");
    EXPECT_FALSE(e->projectHeldElsewhere(project.string())) << "the save took the lock";
    e->newProject();
    EXPECT_FALSE(std::filesystem::exists(lock));

    const pid_t ended = fork();
    // The child leaves through _exit, so it does not run the exit handlers and buffers it
    // inherited from the test program.
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    // Waiting for the child also reaps it. Until then its process id would still exist, and the
    // lock's holder could look alive.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    writeFile(lock, lockOf(ended));
    EXPECT_FALSE(e->projectHeldElsewhere(project.string())) << "its process has ended";
}
