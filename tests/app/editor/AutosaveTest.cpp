// Autosave: names against a Python FNV-1a, the folder, timing through the timer on a stepped
// clock, and changes that take no step.
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/base/AppFolders.h"
#include "app/model/io/ProjectFile.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/ProjectFilesTestSupport.h"
#include "tests/app/export/ExportTestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;
using ardel::test::readFile;

std::string pythonFnv(const std::string& key) {
    const auto result = test::runPythonScript("app/editor/fnv1a.py", {}, key);
    return result.output.substr(0, 16);
}

std::string autosaveName(const Editor& e) {
    return e.autosavePath().getFileName().toStdString();
}

TEST(Autosave, NamesFollowTheProjectPathOrTheRunTag) {
    ScratchFolders folders;
    auto e = headlessEditor();
    auto other = headlessEditor();
    EXPECT_EQ(autosaveName(*e), "Adsız-" + pythonFnv(e->runTag.toStdString()) + ".ardel");
    EXPECT_NE(autosaveName(*e), autosaveName(*other));
    EXPECT_EQ(e->autosavePath().getParentDirectory().getFullPathName(), folders.autosaves().string());

    // A saved project's key is its path and the run tag: two editors on one project write two
    // autosaves, neither over the other's.
    const std::string tag = "\n" + e->runTag.toStdString();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/kişi/Düğün.ardel", "Düğün-" + pythonFnv("/home/kişi/Düğün.ardel" + tag) + ".ardel"},
        {"/a/My.Cut.ardel", "My.Cut-" + pythonFnv("/a/My.Cut.ardel" + tag) + ".ardel"},
        {"/b/My.Cut.ardel", "My.Cut-" + pythonFnv("/b/My.Cut.ardel" + tag) + ".ardel"},
    };
    for (const auto& [path, name] : cases) {
        e->projectPath = other->projectPath = morvel::File(path);
        EXPECT_EQ(autosaveName(*e), name) << path;
        EXPECT_NE(autosaveName(*e), autosaveName(*other)) << path;
    }
    EXPECT_EQ(pythonFnv("abc"), "e16801510db89efd");
}

TEST(Autosave, TheFolderComesFromTheEnvironmentOrTheApplicationData) {
    const std::string fallback = appDataDir().getChildFile("Autosave").getFullPathName().toStdString();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {nullptr, fallback}, {"", fallback}, {"/some/where else", "/some/where else"}};
    for (const auto& [value, folder] : cases) {
        if (value)
            ::setenv("ARDEL_AUTOSAVE_DIR", value, 1);
        else
            ::unsetenv("ARDEL_AUTOSAVE_DIR");
        EXPECT_EQ(Editor::defaultAutosaveDir().getFullPathName(), folder) << (value ? value : "unset");
    }
    ::unsetenv("ARDEL_AUTOSAVE_DIR");
}

TEST(Autosave, TheTimerWritesOncePerIntervalWhenSomethingChanged) {
    ScratchFolders folders;
    double now = 1000.0;
    auto e = headlessEditor();
    e->autosaveClock = [&] { return now; };
    const morvel::File file = e->autosavePath();
    auto tickAt = [&](double t) {
        now = t;
        e->timerCallback();
        return file.existsAsFile();
    };

    EXPECT_FALSE(tickAt(1000.0));  // starts the interval
    EXPECT_FALSE(tickAt(1200.0));  // due, but nothing is modified
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    EXPECT_FALSE(tickAt(1319.0));
    EXPECT_TRUE(tickAt(1320.0));
    EXPECT_EQ(readFile(file.getFullPathName().toStdString() + ".pid"), std::to_string(::getpid()));
    ASSERT_TRUE(file.deleteFile());
    EXPECT_FALSE(tickAt(1440.0));  // nothing changed since
    e->edit("Move", [](Sequence& s) { s.in = 6; });
    EXPECT_FALSE(tickAt(1500.0));  // the check at 1440 renewed the interval
    EXPECT_TRUE(tickAt(1560.0));
    ASSERT_TRUE(file.deleteFile());

    // An open gesture holds the due autosave until it ends.
    e->beginGesture("Trim");
    e->updateGesture([](Sequence& s) { s.in = 8; });
    EXPECT_FALSE(tickAt(1700.0));
    e->endGesture();
    EXPECT_TRUE(tickAt(1701.0));
    EXPECT_EQ(loadProject(file).getValue().sequence.in, 8);
    ASSERT_TRUE(file.deleteFile());

    // Off: nothing, whatever the time.
    e->autosaveSeconds = 0.0;
    e->edit("Move", [](Sequence& s) { s.in = 9; });
    EXPECT_FALSE(tickAt(5000.0));
    EXPECT_FALSE(tickAt(50000.0));
    EXPECT_EQ(e->lastAutosave, 0.0);
}

// Nothing ticks for the autosave: a change arms one check when the next is due (the checks that
// no tick made found nothing to write), the check that writes stops the timer, and a save or
// an interval of 0 leaves nothing armed.
TEST(Autosave, AChangeArmsOneCheckWhenTheNextIsDue) {
    ScratchFolders folders;
    double now = 1000.0;
    auto e = headlessEditor();
    e->autosaveClock = [&] { return now; };
    EXPECT_FALSE(e->isTimerRunning());
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    EXPECT_EQ(e->getTimerInterval(), 120000);
    now = 1120.0;
    e->timerCallback();
    EXPECT_TRUE(e->autosavePath().existsAsFile());
    EXPECT_FALSE(e->isTimerRunning());

    now = 1300.0;  // the check at 1240 would have found nothing: the next is at 1360
    e->edit("Move", [](Sequence& s) { s.in = 6; });
    EXPECT_EQ(e->getTimerInterval(), 60000);
    now = 1330.0;
    e->edit("Move", [](Sequence& s) { s.in = 7; });
    EXPECT_EQ(e->getTimerInterval(), 60000) << "an armed check keeps its time";

    ASSERT_EQ(e->saveProject((folders / "p.ardel").string()), "");
    EXPECT_FALSE(e->isTimerRunning());
    e->autosaveSeconds = 0.0;
    e->edit("Move", [](Sequence& s) { s.in = 8; });
    EXPECT_FALSE(e->isTimerRunning());
}

TEST(Autosave, MidGestureItWritesTheStateBeforeAndLaterTheGesturesResult) {
    ScratchFolders folders;
    auto e = headlessEditor();
    e->edit("Move", [](Sequence& s) { s.in = 5; });
    e->beginGesture("Trim");
    e->updateGesture([](Sequence& s) { s.in = 8; });
    ASSERT_TRUE(e->autosaveNow());
    EXPECT_EQ(loadProject(e->autosavePath()).getValue().sequence.in, 5);
    e->endGesture();
    ASSERT_TRUE(e->autosaveNow());
    EXPECT_EQ(loadProject(e->autosavePath()).getValue().sequence.in, 8);
    EXPECT_FALSE(e->autosaveNow());
}

TEST(Autosave, ChangesWithoutAStepAreWrittenAfterASave) {
    ScratchFolders folders;
    test::TempDir media;
    const std::string tone = test::exporting::makeTone(media, "tone.wav", 1.0, 0.5);
    auto e = headlessEditor();
    ASSERT_EQ(e->saveProject((folders / "p.ardel").string()), "");
    const std::string saved = readFile(folders / "p.ardel");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"import", [&] { EXPECT_TRUE(e->importFiles({morvel::String(tone)}).empty()); }},
        {"bin", [&] { e->newBin(); }},
        {"label", [&] { e->setLabel({1}, 3); }},
        {"subclip", [&] { EXPECT_GT(e->makeSubclip(1, 0.1, 0.5, "Part"), 0); }},
    };
    std::string previous = saved;
    for (const auto& [what, change] : changes) {
        change();
        ASSERT_TRUE(e->autosaveNow()) << what;
        EXPECT_FALSE(e->autosaveNow()) << what;  // written: nothing more to write
        const std::string written = readFile(e->autosavePath().getFullPathName().toStdString());
        EXPECT_NE(written, previous) << what;
        previous = written;
    }
    const ProjectData autosaved = loadProject(e->autosavePath()).getValue();
    EXPECT_EQ(autosaved.media.at(0).path, morvel::String(tone));
    EXPECT_EQ(autosaved.bins.size(), 1u);
    EXPECT_EQ(autosaved.items.labels.at(1), 3);
    EXPECT_EQ(autosaved.items.subclips.at(0).name, "Part");
    EXPECT_EQ(readFile(folders / "p.ardel"), saved);
}

}  // namespace
