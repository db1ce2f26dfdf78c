// The shortcut editor with synthetic keys and clicks on the GUI tests' recording platform:
// recording, the conflict question, unbinding, resets, the search by either name of a key,
// the caps, and apply writing the file that Python then reads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/base/Language.h"
#include "app/ui/Commands.h"
#include "app/ui/ShortcutCommands.h"
#include "app/ui/ShortcutsPanel.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/menus/NativeMenuBar.h"
#include "tests/app/ui/UiTestImages.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/ForeignKeyNames.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using Row = ShortcutsList::Row;
using morvel::KeyPress;

// Reads the same text form in which the map gives its keys back, such as "cmd + backspace", so one
// spelling serves for input and for the checks.
KeyPress key(const char* text) {
    return KeyPress::createFromDescription(text);
}

// Plain strings let a failed comparison print whole lists of caps.
std::vector<std::string> texts(const std::vector<morvel::String>& caps) {
    std::vector<std::string> out;
    for (const morvel::String& c : caps)
        out.push_back(c.toStdString());
    return out;
}

// The command ids of the listed rows, in order.
std::vector<std::string> listed(const ShortcutsPanel& panel) {
    // The list mixes command rows with conflict and placeholder rows, so the kind is checked
    // before `command` is used as an index into shortcutCommands().
    std::vector<std::string> ids;
    for (const Row& row : panel.list.rows())
        if (row.kind == Row::commandRow)
            ids.push_back(shortcutCommands()[std::size_t(row.command)].id);
    return ids;
}

// The pointer leads into the list's own storage, so look the row up again after a step that may
// rebuild the rows. The test for `command >= 0` must stay ahead of the cast, because a negative
// index would turn into a huge one. The result is null when the command is filtered out or has no
// row of that kind.
const Row* rowOf(const ShortcutsPanel& panel, const char* id, std::int32_t kind = Row::commandRow) {
    for (const Row& row : panel.list.rows())
        if (row.kind == kind && row.command >= 0 &&
            std::string_view(shortcutCommands()[std::size_t(row.command)].id) == id)
            return &row;
    return nullptr;
}

// The member order matters: the platform exists before the host that uses it, and the panel, which
// refers to `live`, is built after it and destroyed before it.
struct Shown {
    Shown() {
        host.addAndMakeVisible(panel);
        panel.setTopLeftPosition(0, 0);
    }
    // A click at a point of the list, scrolled into view first.
    void click(int x, int y) {
        // Brings 20 pixels on either side of the click into view. This has to come before the
        // conversion to host coordinates, since scrolling shifts the list against the host.
        panel.viewport.scrollToMakeVisible({0, y - 20, 10, 40});
        const morvel::Point<int> p = host.getLocalPoint(&panel.list, morvel::Point<int>(x, y));
        // The move puts the pointer over the row before the press, as the icons at its right end
        // belong to the hovered row.
        host.move(float(p.x), float(p.y));
        host.press(float(p.x), float(p.y));
        host.release(float(p.x), float(p.y));
    }

    guitest::RecordingPlatform platform;
    widgettest::Host host{640, 560};
    ShortcutMap live;
    ShortcutsPanel panel{live};
};

TEST(ShortcutsPanel, AKeyAnotherCommandHoldsAsksFirst) {
    Shown s;
    ShortcutsPanel& panel = s.panel;
    panel.startRecording("lift");
    // True means that the key was taken, not that it was assigned: the panel only stores the
    // conflict and waits for an answer.
    EXPECT_TRUE(panel.handleKey(key(",")));  // the default of insert
    ASSERT_TRUE(panel.conflict.has_value());
    const Row* lift = rowOf(panel, "lift");
    const Row* question = rowOf(panel, "lift", Row::conflictRow);
    ASSERT_TRUE(lift != nullptr && question != nullptr);
    // Comparing addresses works because the rows lie side by side in one container: the question
    // must come directly below its command.
    EXPECT_EQ(question, lift + 1);
    EXPECT_EQ(question->height, 34);
    EXPECT_EQ(panel.map.keyFor("lift"), ";");  // nothing assigned yet

    EXPECT_TRUE(panel.handleKey(key("A")));  // taken and ignored while asking
    ASSERT_TRUE(panel.conflict.has_value());
    s.click(panel.list.getWidth() - 50, question->y + 15);  // Cancel
    EXPECT_FALSE(panel.conflict.has_value());
    EXPECT_TRUE(panel.map.overrides().empty());

    // The second way to refuse: escape answers the question and leaves both commands as they were.
    panel.startRecording("lift");
    panel.handleKey(key(","));
    EXPECT_TRUE(panel.handleKey(key("escape")));
    EXPECT_TRUE(panel.map.overrides().empty());

    // Return accepts, which changes two commands at once: lift gets the comma, and insert is left
    // with an empty key instead of falling back to its default.
    panel.startRecording("lift");
    panel.handleKey(key(","));
    EXPECT_TRUE(panel.handleKey(key("return")));
    EXPECT_EQ(panel.map.keyFor("lift"), ",");
    EXPECT_EQ(panel.map.keyFor("insert"), "");
    EXPECT_EQ(panel.message, "\"Insert (Source)\" no longer has a shortcut.");
    EXPECT_TRUE(s.live.overrides().empty());  // nothing reaches the live map before apply
}

TEST(ShortcutsPanel, RecordingUnbindsCancelsAndDropsAnOverrideSetBack) {
    Shown s;
    ShortcutsPanel& panel = s.panel;
    // False leaves an unused key free for others to handle.
    EXPECT_FALSE(panel.handleKey(key("K")));  // nothing records

    // While recording, escape is a command to the panel and cannot itself be bound. An empty
    // `recording` means that no command is waiting for a key.
    panel.startRecording("lift");
    EXPECT_TRUE(panel.handleKey(key("escape")));
    EXPECT_EQ(panel.recording, "");
    EXPECT_TRUE(panel.map.overrides().empty());

    // A key the platform could not name is not taken: recording goes on, the binding stays.
    panel.startRecording("lift");
    EXPECT_FALSE(panel.handleKey(KeyPress(0, morvel::ModifierKeys::commandModifier)));
    EXPECT_FALSE(panel.handleKey(KeyPress(0)));
    EXPECT_EQ(panel.recording, "lift");
    EXPECT_TRUE(panel.map.overrides().empty());

    // Recording still runs from the step above, so it is not started again. Plain backspace stores
    // an empty key as an override, which is why lift counts as customised although it has no key.
    EXPECT_TRUE(panel.handleKey(key("backspace")));
    EXPECT_EQ(panel.map.keyFor("lift"), "");
    EXPECT_TRUE(panel.map.isCustomised("lift"));

    // With a modifier held, backspace is a key like others and gets bound.
    panel.startRecording("lift");
    EXPECT_TRUE(panel.handleKey(key("cmd + backspace")));
    EXPECT_EQ(panel.map.keyFor("lift"), "cmd + backspace");

    // Choosing the default again removes the override; storing an equal one would leave the
    // command marked as changed.
    panel.startRecording("lift");
    EXPECT_TRUE(panel.handleKey(key(";")));  // its own default
    EXPECT_FALSE(panel.map.isCustomised("lift"));

    // The cross unbinds, the reset icon sets back; both on the hovered row's right end.
    const int w = panel.list.getWidth();
    // The cross lies 20 pixels from the right edge and the reset icon 53. The row is looked up for
    // each click, as a changed binding may rebuild the list.
    s.click(w - 20, rowOf(panel, "lift")->y + 15);
    EXPECT_EQ(panel.map.keyFor("lift"), "");
    s.click(w - 53, rowOf(panel, "lift")->y + 15);
    EXPECT_FALSE(panel.map.isCustomised("lift"));
    // Away from the icons, a click on the row starts recording for its command.
    s.click(100, rowOf(panel, "lift")->y + 15);
    EXPECT_EQ(panel.recording, "lift");

    panel.handleKey(key("cmd + shift + L"));
    panel.resetAllButton.onClick();
    EXPECT_TRUE(panel.map.overrides().empty());
    EXPECT_EQ(panel.message, "All shortcuts are back to their defaults.");
}

TEST(ShortcutsPanel, SearchesFindAKeyByEitherName) {
    Shown s;
    ShortcutsPanel& panel = s.panel;
    EXPECT_EQ(panel.visibleCommandCount(), int(kShortcutCommandCount));
    panel.setFilter("cmd");
    // Kept as the reference: the stored name, the symbol and the name on the caps, here in
    // capitals, must all find the same commands in the same order.
    const std::vector<std::string> cmd = listed(panel);
    EXPECT_GT(cmd.size(), 5u);
    // A command without a key passes too, so this rules out only those bound to a key without cmd.
    for (const std::string& id : cmd)
        EXPECT_TRUE(panel.map.keyFor(id).contains("cmd") || panel.map.keyFor(id).isEmpty()) << id;
    panel.setFilter("\u2318");
    EXPECT_EQ(listed(panel), cmd);
    panel.setFilter("CTRL");
    EXPECT_EQ(listed(panel), cmd);

    // Part of a label is enough, in either case, and the bracket is taken literally: this finds
    // "Insert (Source)".
    panel.setFilter("insert (s");
    EXPECT_EQ(listed(panel), std::vector<std::string>{"insert"});

    panel.setFilter("no such command");
    // Without a match one placeholder row of 60 pixels remains; the list adds 8 more, which makes
    // 68.
    ASSERT_EQ(panel.list.rows().size(), 1u);
    EXPECT_EQ(panel.list.rows()[0].height, 60);
    EXPECT_EQ(panel.list.getHeight(), 68);

    panel.setFilter("");
    panel.changedOnlyButton.onClick();
    EXPECT_TRUE(panel.changedOnlyButton.primary);
    EXPECT_EQ(panel.list.rows().size(), 1u);  // only the placeholder
    // Changing the map directly goes past the panel, so the rows are stale until refresh()
    // rebuilds them.
    panel.map.unbind("lift");
    panel.refresh();
    EXPECT_EQ(listed(panel), std::vector<std::string>{"lift"});
}

TEST(ShortcutsPanel, KeyCaps) {
    // The stored "cmd" appears as Ctrl and the stored "ctrl" as Super, which is easy to mix up.
    // Single letters become capitals, "page up" stays as it is, and "Cmd+E", with no spaces around
    // the plus, is not split and gives one cap.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"cmd + shift + K", {"Ctrl", "Shift", "K"}},
        {"ctrl + alt + x", {"Super", "Alt", "X"}},
        {"option + cursor left", {"Alt", "\u2190"}},
        {"space", {"Space"}},
        {"backspace", {"\u232b"}},
        {"escape", {"Esc"}},
        {"page up", {"page up"}},
        {"Cmd+E", {"Cmd+E"}},
        {"", {}},
    };
    for (const auto& [text, caps] : cases)
        EXPECT_EQ(texts(ShortcutsPanel::keyCaps(text)), caps) << text;
    EXPECT_EQ(texts(ShortcutsPanel::keySymbols("cmd + shift + K")),
              (std::vector<std::string>{"\u2318", "\u21e7", "K"}));
}

// Every key a command has out of the box, as the editor's caps, labels and the menus show it, in
// both languages, names this system's keys; the stored forms ("cmd", "option") are the source.
TEST(ShortcutsPanel, EveryDefaultKeyIsShownWithThisSystemsKeyNames) {
    std::vector<std::string> stored;
    for (const ShortcutCommand& c : shortcutCommands())
        stored.emplace_back(c.defaultKey);
    for (const FixedKeyCommand& c : fixedKeyCommands())
        stored.emplace_back(c.key);
    // These two bring in all four modifiers at once and the spellings "command" and "alt",
    // whatever the defaults happen to contain.
    stored.insert(stored.end(), {"cmd + option + ctrl + shift + K", "command + alt + cursor left"});
    for (const Language shown : {Language::English, Language::Turkish}) {
        setLanguage(shown);
        for (const std::string& text : stored) {
            // An empty text stands for a command without a default key, so there is nothing to
            // show.
            if (text.empty())
                continue;
            std::string caps;
            for (const morvel::String& cap : ShortcutsPanel::keyCaps(morvel::String(text)))
                caps += cap.toStdString() + " ";
            for (const std::string& seen : {caps, keyLabel(key(text.c_str())).toStdString(),
                                            morvel::NativeMenuBar::keyTextFor(morvel::String(text)).toStdString()})
                EXPECT_EQ(test::foreignKeyOrProgram(seen), "") << text << " shown as " << seen;
        }
    }
    // The language is shared by the whole process, so it is set back for the tests that follow.
    // The loop uses EXPECT, which does not return early and skip this line.
    setLanguage(Language::English);
}

TEST(ShortcutsPanel, ApplyWritesTheFileThatPythonReads) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "Shortcuts.json";
    ::setenv("ARDEL_SHORTCUTS_FILE", path.c_str(), 1);
    // The variable is set before the panel exists and removed only after apply(), so the write
    // goes to the temporary folder.
    Shown s;
    s.panel.startRecording("lift");
    s.panel.handleKey(key(","));
    s.panel.handleKey(key("return"));
    s.panel.startRecording("addEdit");
    s.panel.handleKey(key("cmd + alt + J"));
    EXPECT_TRUE(s.panel.apply());
    ::unsetenv("ARDEL_SHORTCUTS_FILE");
    // Besides writing the file, apply() brings the live map level with the edited one.
    EXPECT_EQ(s.live, s.panel.map);
    const test::CommandResult python =
        test::runPython("import json,sys; d=json.load(open(sys.argv[1])); print(sorted(d.items()))", {path.string()});
    // Sorting makes the output independent of the order in the file. There are three entries for
    // two recordings, because accepting the comma for lift also stored an empty key for insert.
    EXPECT_EQ(python.output, "[('addEdit', 'cmd + alt + J'), ('insert', ''), ('lift', ',')]\n");
}

// The caps and the conflict row as drawn, against goldens.
TEST(ShortcutsPanel, PicturesOfTheCapsAndTheQuestion) {
    Shown s;
    ShortcutsPanel& panel = s.panel;
    panel.map.assign("addEdit", key("cmd + shift + K"));
    panel.startRecording("lift");
    panel.handleKey(key(","));
    // The direct assign() needs this refresh to show. The rows are looked up afterwards, so the
    // pointers belong to the rebuilt list.
    panel.refresh();
    const Row* edit = rowOf(panel, "addEdit");
    const Row* question = rowOf(panel, "lift", Row::conflictRow);
    ASSERT_TRUE(edit != nullptr && question != nullptr);
    const int w = panel.list.getWidth();
    // On the panel's background, as the list is seen.
    const auto onPanel = [&](morvel::Rectangle<int> area) {
        morvel::Image picture(morvel::Image::ARGB, area.getWidth(), area.getHeight(), true);
        morvel::Graphics g(picture);
        g.fillAll(morvel::Colour(0xff1e1e1e));
        g.drawImageAt(panel.list.createComponentSnapshot(area), 0, 0);
        return picture;
    };
    const morvel::Image caps = onPanel({0, edit->y, w, edit->height});
    // Starts 30 pixels above the question to include the end of the row it belongs to: 30 + 34 for
    // the question itself gives 64.
    const morvel::Image ask = onPanel({0, question->y - 30, w, 64});
    EXPECT_GT(uitest::psnrAgainstGolden(caps, "shortcut-caps.png"), 40.0);
    EXPECT_GT(uitest::psnrAgainstGolden(ask, "shortcut-conflict.png"), 40.0);
}

}  // namespace
}  // namespace ardel
