// The file dialog's content on the recording platform, driven by native clicks and keys: the
// filter and hidden entries, a selection of files and folders together, entering and leaving
// folders, and folders that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/widgets/windows/FileChooser.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using namespace widgettest;
using guitest::RecordingPlatform;
namespace test = ardel::test;
namespace fs = std::filesystem;

namespace {

// Runs the file dialog's content inside a host window against a real temporary folder, with clicks
// and keys sent as native events. The folder is filled before the chooser is built, because the
// chooser reads it at once. With the first filter the rows are b-roll, Shots, a.MOV and take.wav,
// and the row numbers given to click() count from there. Opening or cancelling only adds true or
// false to finished; the chooser stays in place, so a test can go on after either.
class FileChooserTest : public ::testing::Test {
protected:
    FileChooserTest() {
        chooser.setTopLeftPosition(0, 0);
        host.addAndMakeVisible(chooser);
        chooser.grabKeyboardFocus();
    }
    // Made before the chooser reads it.
    static fs::path populated(const fs::path& dir) {
        for (const char* folder : {"Shots", "b-roll", ".cache", "Shots/inner"})
            fs::create_directories(dir / folder);
        for (const char* file : {"a.MOV", "take.wav", "notes.txt", ".hidden.mov", "Shots/inner.mov", "noext"})
            test::writeFile(dir / file, "x");
        return dir;
    }
    // The listed names in order, a folder marked with a slash at its end.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const FileChooserContent::Entry& e : chooser.getEntries())
            out.push_back(e.path.filename().string() + (e.folder ? "/" : ""));
        return out;
    }
    std::vector<fs::path> chosen() const { return chooser.getSelectedPaths(); }
    void key(Key k, Modifiers m = {}) {
        host.peer().onKey(k, true, false, m);
        host.peer().onKey(k, false, false, m);
    }
    // Aims 5 pixels below the row's top, so the list must not be scrolled. A double click is one
    // press with a count of 2.
    void click(int row, Modifiers m = {}, int clicks = 1) {
        const Rectangle<int> list = chooser.getListArea();
        const float x = float(list.x + 20), y = float(list.y + row * FileChooserContent::kRowHeight + 5);
        host.peer().onMouseDown(MouseButton::left, x, y, m, clicks);
        host.peer().onMouseUp(MouseButton::left, x, y, m);
    }
    static Modifiers shift() {
        Modifiers m;
        m.shift = true;
        return m;
    }

    RecordingPlatform platform;
    test::TempDir dir;
    // The order of these members matters: the folder is made, then filled, and the chooser comes
    // last, as it reads start and calls back into finished. It is also destroyed first, before the
    // host that shows it.
    const fs::path start = populated(dir.path());
    Host host{FileChooserContent::kWidth, FileChooserContent::kHeight};
    std::vector<bool> finished;
    FileChooserContent chooser{
        {"Import", {{"Media", {"mov", "wav"}}}, start, true}, {}, [this](bool open) { finished.push_back(open); }};
};

TEST_F(FileChooserTest, FoldersComeFirstThenTheFilesTheFilterLetsThroughWithoutHiddenOnes) {
    EXPECT_EQ(chooser.getFolder(), dir.path());
    // Sorted without regard to case, as b-roll comes before Shots, and the filter's "mov" lets
    // a.MOV through.
    EXPECT_EQ(names(), (std::vector<std::string>{"b-roll/", "Shots/", "a.MOV", "take.wav"}));
    // One filter was given, at index 0; the choice that lets every file through follows it.
    chooser.setFilter(1);  // All files
    EXPECT_EQ(names(), (std::vector<std::string>{"b-roll/", "Shots/", "a.MOV", "noext", "notes.txt", "take.wav"}));
    chooser.setFilter(7);  // none such: kept
    EXPECT_EQ(names().size(), 6u);
    // A name that is not UTF-8 is listed and painted like any other.
    test::writeFile(dir / "bad\xff\xfe.wav", "x");
    chooser.setFilter(0);
    // The four from before and the new .wav file, so setting a filter also picks up what was added
    // to the folder since.
    EXPECT_EQ(names().size(), 5u);
    chooser.repaint();
    EXPECT_TRUE(host.repainted());
}

TEST_F(FileChooserTest, FilesAndFoldersAreSelectedTogether) {
    const struct {
        const char* gesture;
        std::function<void()> act;
        std::vector<fs::path> expected;
    } cases[] = {
        {"click, Ctrl+click", [&] { click(1), click(3, ctrlKey()); }, {dir / "Shots", dir / "take.wav"}},
        {"Ctrl+click again drops", [&] { click(1), click(3, ctrlKey()), click(1, ctrlKey()); }, {dir / "take.wav"}},
        {"click, Shift+click", [&] { click(0), click(2, shift()); }, {dir / "b-roll", dir / "Shots", dir / "a.MOV"}},
        {"Down, Shift+End",
         [&] { key(Key::home), key(Key::down), key(Key::end, shift()); },
         {dir / "Shots", dir / "a.MOV", dir / "take.wav"}},
        {"Ctrl moves, Space adds",
         [&] { key(Key::home), key(Key::end, ctrlKey()), key(Key::space); },
         {dir / "b-roll", dir / "take.wav"}},
        {"Down with nothing chosen takes the entry at the cursor", [&] { key(Key::down); }, {dir / "b-roll"}},
        {"a plain click starts again", [&] { click(0), click(3, ctrlKey()), click(2); }, {dir / "a.MOV"}},
    };
    // All the cases share one chooser, so each starts by clearing the selection. The two clicks
    // also leave the cursor on row 0, which the case of Down with nothing chosen relies on.
    for (const auto& c : cases) {
        click(0);  // one entry, then none, to start from nothing
        click(0, ctrlKey());
        ASSERT_TRUE(chosen().empty()) << c.gesture;
        c.act();
        // Compared in order: the paths come back as the list shows them.
        EXPECT_EQ(chosen(), c.expected) << c.gesture;
    }
    key(Key::returnKey);  // several: opened
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    EXPECT_EQ(chooser.getFolder(), dir.path());
}

TEST_F(FileChooserTest, FoldersAreEnteredAndLeft) {
    click(1);
    key(Key::returnKey);  // one folder: entered, not opened
    EXPECT_EQ(chooser.getFolder(), dir / "Shots");
    EXPECT_EQ(names(), (std::vector<std::string>{"inner/", "inner.mov"}));
    // The selection does not follow into the folder entered.
    EXPECT_TRUE(chosen().empty());
    key(Key::backspace);
    EXPECT_EQ(chooser.getFolder(), dir.path());
    click(0, {}, 2);  // a double click enters
    EXPECT_EQ(chooser.getFolder(), dir / "b-roll");
    EXPECT_TRUE(names().empty());
    // Up with the option key leaves a folder just as Backspace does, even from an empty one.
    key(Key::up, [] {
        Modifiers m;
        m.option = true;
        return m;
    }());
    EXPECT_EQ(chooser.getFolder(), dir.path());
    key(Key::returnKey);  // nothing chosen: nothing opened
    EXPECT_TRUE(finished.empty());
    click(3, {}, 2);  // a double click on a file opens it
    EXPECT_EQ(chosen(), (std::vector<fs::path>{dir / "take.wav"}));
    key(Key::escape);
    // The true is from the double click on the file, the false from Escape.
    EXPECT_EQ(finished, (std::vector<bool>{true, false}));
}

TEST_F(FileChooserTest, AFolderThatCannotBeReadSaysSoAndLeadsBack) {
    const fs::path gone = dir / "gone";
    fs::create_directories(gone);
    // Two kinds of unreadable folder: one deleted before it is entered, and a path that is really
    // a file.
    for (const fs::path& folder : {gone, dir / "a.MOV"}) {
        // In the second round there is nothing left to remove, which is no error and only returns
        // false.
        fs::remove(gone);
        chooser.enterFolder(folder);
        // The chooser does move to the unreadable path, so Backspace has a parent to lead back to.
        EXPECT_EQ(chooser.getFolder(), folder);
        EXPECT_TRUE(chooser.getEntries().empty()) << folder;
        EXPECT_TRUE(chooser.getMessage().startsWith("This folder cannot be read: ")) << folder;
        // With an empty list neither key has anything to act on, so nothing is opened.
        key(Key::returnKey);
        key(Key::down);
        EXPECT_TRUE(finished.empty());
        key(Key::backspace);
        EXPECT_EQ(chooser.getFolder(), dir.path());
        EXPECT_TRUE(chooser.getMessage().isEmpty());
        // The usual four entries are back; the deleted folder is not among them.
        EXPECT_EQ(names().size(), 4u);
    }
}

}  // namespace
