// Every command of the layer through each way of giving it. Each of the shortcut table's ids is
// moved to a key of its own (F1 to F12 with the modifiers), and the layer's entry for it only
// notes that it ran: the new key, the menu item, the monitors', timeline's and tools' buttons and
// the timeline's context menus that name the command run that entry, on the sequence or (the
// source monitor's buttons) on the source, and show the new key; the default key runs nothing.
// The commands on fixed keys show their keys until a user's key takes one over.
#include "app/mainwindow/commands/KeyDispatch.h"
#include "app/ui/ShortcutCommands.h"
#include "tests/app/mainwindow/MainMenusFixture.h"

namespace ardel::menutest {
namespace {

using morvel::KeyPress;

// The values follow the menu bar's order with none in front, so the bar's index is the value minus
// one: sequence is 4 here and menu 3 in the bar. A new menu has to keep that order, or the rows
// would look in the wrong menu.
enum class M { none, file, edit, clip, sequence, markers, graphics, window };
enum class B { program, source, timeline, tools };
// The timeline's context menus: header is the menu of a track header, range the one for the marked
// range.
enum class C { none, header, range };

struct Button {
    B where;
    // For the monitors and the tools this is the position in their list of buttons, so adding or
    // moving a button there shifts the rows. The timeline has no list here: 0 is its marker button
    // and any other value its snap button.
    int index;
    const char* tooltip;
};

// One command with the key it is moved to and each place expected to offer it. The texts are what
// must be shown after the move, so they spell the new key, not the default one.
struct Row {
    const char* id;
    const char* key;  // the user's
    M menu;
    // The exact text, key included where the label carries it. A label can name two commands'
    // keys: Nudge Left on Ctrl+F9 with its larger step on Ctrl+Shift+F9 shortens to "Shift: 5",
    // while Nudge Right on Shift+F10 with Shift+F12 spells both out. Changing one of those keys
    // therefore changes the label in another row.
    const char* label;
    // The text of the item's shortcut column, in the form of a key description ("cmd + F3") rather
    // than the label's form ("Ctrl+F3"). It is empty where the label spells the key, and also for
    // Ripple Delete and Enable, which show no key at all.
    const char* shortcut;
    // Empty when no button gives the command. A command on both monitors has an entry for each,
    // since the two run it with different scopes.
    std::vector<Button> buttons;
    C context;
    // Compared exactly, like the menu label: the header menu's items have two spaces before the
    // key, where the Sequence menu's have one.
    const char* contextLabel;
};

// clang-format off
const Row kRows[] = {
    {"play", "F1", M::none, "", "", {{B::program, 5, "Play-Stop Toggle (F1)"}, {B::source, 4, "Play-Stop Toggle (F1)"}}, C::none, ""},
    {"shuttleBack", "F2", M::none, "", "", {}, C::none, ""},
    {"shuttleStop", "F3", M::none, "", "", {}, C::none, ""},
    {"shuttleFwd", "F4", M::none, "", "", {}, C::none, ""},
    {"stepBack", "F5", M::none, "", "", {{B::program, 4, "Step Back 1 Frame (F5)"}, {B::source, 3, "Step Back 1 Frame (F5)"}}, C::none, ""},
    {"stepFwd", "F6", M::none, "", "", {{B::program, 6, "Step Forward 1 Frame (F6)"}, {B::source, 5, "Step Forward 1 Frame (F6)"}}, C::none, ""},
    {"prevEdit", "F7", M::none, "", "", {}, C::none, ""},
    {"nextEdit", "F8", M::none, "", "", {}, C::none, ""},
    {"trimMode", "F9", M::sequence, "Trim Mode", "F9", {}, C::none, ""},
    {"home", "F10", M::none, "", "", {}, C::none, ""},
    {"end", "F11", M::none, "", "", {}, C::none, ""},
    {"playInOut", "F12", M::sequence, "Play In to Out (F12)", "", {}, C::none, ""},
    {"playAround", "shift + F1", M::sequence, "Play Around (Shift+F1)", "", {}, C::none, ""},
    {"prevEditAny", "shift + F2", M::none, "", "", {}, C::none, ""},
    {"nextEditAny", "shift + F3", M::none, "", "", {}, C::none, ""},
    {"rippleTrimPrev", "shift + F4", M::sequence, "Ripple Trim Previous Edit to Playhead (Shift+F4)", "", {}, C::none, ""},
    {"rippleTrimNext", "shift + F5", M::sequence, "Ripple Trim Next Edit to Playhead (Shift+F5)", "", {}, C::none, ""},
    {"trimPrev", "shift + F6", M::sequence, "Trim Previous Edit to Playhead (Shift+F6)", "", {}, C::none, ""},
    {"trimNext", "shift + F7", M::sequence, "Trim Next Edit to Playhead (Shift+F7)", "", {}, C::none, ""},
    {"selectAtPlayhead", "shift + F8", M::edit, "Select Clip at Playhead (Shift+F8)", "", {}, C::none, ""},
    {"nudgeLeft", "cmd + F9", M::edit, "Nudge Selection Left (Ctrl+F9, Shift: 5)", "", {}, C::none, ""},
    {"nudgeRight", "shift + F10", M::edit, "Nudge Selection Right (Shift+F10, Shift+F12: 5)", "", {}, C::none, ""},
    {"nudgeLeft5", "cmd + shift + F9", M::none, "", "", {}, C::none, ""},
    {"nudgeRight5", "shift + F12", M::none, "", "", {}, C::none, ""},
    {"nudgeUp", "alt + F1", M::edit, "Nudge Selection Up (Alt+F1)", "", {}, C::none, ""},
    {"nudgeDown", "alt + F2", M::edit, "Nudge Selection Down (Alt+F2)", "", {}, C::none, ""},
    {"rippleDelete", "alt + F3", M::edit, "Ripple Delete", "", {}, C::none, ""},
    {"markClip", "alt + F4", M::markers, "Mark Clip (Alt+F4)", "", {}, C::none, ""},
    {"markSelection", "alt + F5", M::markers, "Mark Selection (Alt+F5)", "", {}, C::none, ""},
    {"clearIn", "alt + F6", M::markers, "Clear In (Alt+F6)", "", {}, C::none, ""},
    {"clearOut", "alt + F7", M::markers, "Clear Out (Alt+F7)", "", {}, C::none, ""},
    {"clearInOut", "alt + F8", M::markers, "Clear In and Out (Alt+F8)", "", {}, C::none, ""},
    {"goToIn", "alt + F9", M::none, "", "", {{B::program, 3, "Go to In (Alt+F9)"}, {B::source, 2, "Go to In (Alt+F9)"}}, C::none, ""},
    {"goToOut", "alt + F10", M::none, "", "", {{B::program, 7, "Go to Out (Alt+F10)"}, {B::source, 6, "Go to Out (Alt+F10)"}}, C::none, ""},
    {"markIn", "alt + F11", M::markers, "Mark In (Alt+F11)", "", {{B::program, 1, "Mark In (Alt+F11)"}, {B::source, 0, "Mark In (Alt+F11)"}}, C::none, ""},
    {"markOut", "alt + F12", M::markers, "Mark Out (Alt+F12)", "", {{B::program, 2, "Mark Out (Alt+F12)"}, {B::source, 1, "Mark Out (Alt+F12)"}}, C::none, ""},
    {"marker", "cmd + F1", M::markers, "Add Marker (Ctrl+F1)", "", {{B::program, 0, "Add Marker (Ctrl+F1)"}, {B::timeline, 0, "Add Marker (Ctrl+F1)"}}, C::none, ""},
    {"nextMarker", "cmd + F2", M::markers, "Go to Next Marker (Ctrl+F2)", "", {}, C::none, ""},
    {"prevMarker", "cmd + F3", M::markers, "Go to Previous Marker", "cmd + F3", {}, C::none, ""},
    {"toolSelect", "cmd + F4", M::none, "", "", {{B::tools, 0, "Selection Tool (Ctrl+F4)"}}, C::none, ""},
    {"toolTrackFwd", "cmd + F5", M::none, "", "", {{B::tools, 1, "Track Select Forward Tool (Ctrl+F5) \xc2\xb7 Shift+click: single track \xc2\xb7 Ctrl+F6: backward"}}, C::none, ""},
    {"toolTrackBack", "cmd + F6", M::none, "", "", {}, C::none, ""},
    {"toolPen", "cmd + F7", M::none, "", "", {{B::tools, 12, "Pen Tool: mask (Ctrl+F7)"}}, C::none, ""},
    {"toolRipple", "cmd + F8", M::none, "", "", {{B::tools, 2, "Ripple Edit Tool (Ctrl+F8)"}}, C::none, ""},
    {"toolRolling", "shift + F9", M::none, "", "", {{B::tools, 3, "Rolling Edit Tool (Shift+F9)"}}, C::none, ""},
    {"toolRate", "cmd + F10", M::none, "", "", {{B::tools, 4, "Rate Stretch Tool (Ctrl+F10)"}}, C::none, ""},
    {"toolRazor", "cmd + F11", M::none, "", "", {{B::tools, 5, "Razor Tool (Ctrl+F11)"}}, C::none, ""},
    {"toolSlip", "cmd + F12", M::none, "", "", {{B::tools, 6, "Slip Tool (Ctrl+F12)"}}, C::none, ""},
    {"toolSlide", "cmd + shift + F1", M::none, "", "", {{B::tools, 7, "Slide Tool (Ctrl+Shift+F1)"}}, C::none, ""},
    {"toolHand", "cmd + shift + F2", M::none, "", "", {{B::tools, 8, "Hand Tool (Ctrl+Shift+F2)"}}, C::none, ""},
    {"toolText", "cmd + shift + F3", M::none, "", "", {{B::tools, 9, "Type Tool (Ctrl+Shift+F3)"}}, C::none, ""},
    {"toolRectangle", "cmd + shift + F4", M::none, "", "", {{B::tools, 10, "Rectangle Tool (Ctrl+Shift+F4)"}}, C::none, ""},
    {"toolEllipse", "cmd + shift + F5", M::none, "", "", {{B::tools, 11, "Ellipse Tool (Ctrl+Shift+F5)"}}, C::none, ""},
    {"matchFrame", "cmd + shift + F6", M::sequence, "Match Frame (Ctrl+Shift+F6)", "", {}, C::none, ""},
    {"snap", "cmd + shift + F7", M::sequence, "Snap in Timeline (Ctrl+Shift+F7)", "", {{B::timeline, 1, "Snap in Timeline (Ctrl+Shift+F7)"}}, C::none, ""},
    {"insert", "cmd + shift + F8", M::clip, "Insert (Ctrl+Shift+F8)", "", {{B::source, 7, "Insert (Ctrl+Shift+F8)"}}, C::none, ""},
    {"overwrite", "shift + F11", M::clip, "Overwrite (Shift+F11)", "", {{B::source, 8, "Overwrite (Shift+F11)"}}, C::none, ""},
    {"lift", "cmd + shift + F10", M::sequence, "Lift (Ctrl+Shift+F10)", "", {{B::program, 8, "Lift (Ctrl+Shift+F10)"}}, C::range, "Lift (Ctrl+Shift+F10)"},
    {"extract", "cmd + shift + F11", M::sequence, "Extract (Ctrl+Shift+F11)", "", {{B::program, 9, "Extract (Ctrl+Shift+F11)"}}, C::range, "Extract (Ctrl+Shift+F11)"},
    {"zoomIn", "cmd + shift + F12", M::sequence, "Zoom In (Ctrl+Shift+F12)", "", {}, C::none, ""},
    {"zoomOut", "alt + shift + F1", M::sequence, "Zoom Out (Alt+Shift+F1)", "", {}, C::none, ""},
    {"zoomFit", "alt + shift + F2", M::sequence, "Zoom to Sequence (Alt+Shift+F2)", "", {}, C::none, ""},
    {"tracksExpand", "alt + shift + F3", M::sequence, "Expand All Tracks (Alt+Shift+F3)", "", {}, C::header, "Expand All Tracks  (Alt+Shift+F3)"},
    {"tracksMinimize", "alt + shift + F4", M::sequence, "Minimize All Tracks (Alt+Shift+F4)", "", {}, C::header, "Minimize All Tracks  (Alt+Shift+F4)"},
    {"videoTracksTaller", "alt + shift + F5", M::none, "", "", {}, C::none, ""},
    {"videoTracksShorter", "alt + shift + F6", M::none, "", "", {}, C::none, ""},
    {"audioTracksTaller", "alt + shift + F7", M::none, "", "", {}, C::none, ""},
    {"audioTracksShorter", "alt + shift + F8", M::none, "", "", {}, C::none, ""},
    {"enableClip", "alt + shift + F9", M::clip, "Enable", "", {}, C::none, ""},
    {"transitionBoth", "alt + shift + F10", M::none, "", "", {}, C::none, ""},
    {"render", "alt + shift + F11", M::sequence, "Render In to Out", "alt + shift + F11", {}, C::none, ""},
    {"addEdit", "alt + shift + F12", M::sequence, "Add Edit", "alt + shift + F12", {}, C::none, ""},
    {"addEditAll", "cmd + alt + F1", M::sequence, "Add Edit to All Tracks", "cmd + alt + F1", {}, C::none, ""},
    {"undo", "cmd + alt + F2", M::edit, "Undo", "cmd + alt + F2", {}, C::none, ""},
    {"redo", "cmd + alt + F3", M::edit, "Redo", "cmd + alt + F3", {}, C::none, ""},
    {"copy", "cmd + alt + F4", M::edit, "Copy", "cmd + alt + F4", {}, C::none, ""},
    {"cut", "cmd + alt + F5", M::edit, "Cut", "cmd + alt + F5", {}, C::none, ""},
    {"paste", "cmd + alt + F6", M::edit, "Paste", "cmd + alt + F6", {}, C::none, ""},
    {"pasteInsert", "cmd + alt + F7", M::edit, "Paste Insert", "cmd + alt + F7", {}, C::none, ""},
    {"pasteAttributes", "cmd + alt + F8", M::edit, "Paste Attributes...", "cmd + alt + F8", {}, C::none, ""},
    {"group", "cmd + alt + F9", M::clip, "Group", "cmd + alt + F9", {}, C::none, ""},
    {"ungroup", "cmd + alt + F10", M::clip, "Ungroup", "cmd + alt + F10", {}, C::none, ""},
    {"selectAll", "cmd + alt + F11", M::edit, "Select All", "cmd + alt + F11", {}, C::none, ""},
    {"deselect", "cmd + alt + F12", M::edit, "Deselect All", "cmd + alt + F12", {}, C::none, ""},
    {"transition", "cmd + alt + shift + F1", M::sequence, "Apply Video Transition", "cmd + alt + shift + F1", {}, C::none, ""},
    {"speed", "cmd + alt + shift + F2", M::clip, "Speed/Duration...", "cmd + alt + shift + F2", {}, C::none, ""},
    {"link", "cmd + alt + shift + F3", M::none, "", "", {}, C::none, ""},
    {"import", "cmd + alt + shift + F4", M::file, "Import...", "cmd + alt + shift + F4", {}, C::none, ""},
    {"export", "cmd + alt + shift + F5", M::file, "Export Media...", "cmd + alt + shift + F5", {}, C::none, ""},
    {"save", "cmd + alt + shift + F6", M::file, "Save", "cmd + alt + shift + F6", {}, C::none, ""},
    {"saveAs", "cmd + alt + shift + F7", M::file, "Save As...", "cmd + alt + shift + F7", {}, C::none, ""},
    {"open", "cmd + alt + shift + F8", M::file, "Open Project...", "cmd + alt + shift + F8", {}, C::none, ""},
    {"title", "cmd + alt + shift + F9", M::graphics, "New Title", "cmd + alt + shift + F9", {}, C::none, ""},
    {"caption", "cmd + alt + shift + F10", M::markers, "Add Caption", "cmd + alt + shift + F10", {}, C::none, ""},
    {"fullscreen", "cmd + alt + shift + F11", M::window, "Full Screen Program: Display 1 (main)", "cmd + alt + shift + F11", {}, C::none, ""},
    {"preferences", "cmd + alt + shift + F12", M::edit, "Preferences...", "cmd + alt + shift + F12", {}, C::none, ""},
};
// clang-format on

using Ran = std::pair<std::string, CommandScope>;

// The base fixture has built the main component by the time this constructor runs, so its command
// entries exist and can be replaced. From then on a key, item or button that reaches a command
// leaves a record in runs and does none of the real work, which lets the tests go through Save,
// Open or Export without a file or a dialog.
struct CommandLayer : MainMenus {
    CommandLayer() {
        // Both tables are covered, so a key that wrongly reaches another command is recorded under
        // that command's id and shows up in the comparison.
        for (const ShortcutCommand& c : shortcutCommands())
            note(c.id);
        for (const FixedKeyCommand& c : fixedKeyCommands())
            note(c.id);
        // The range menu's items need a range.
        editor->modifyWithoutUndo([](Sequence& s) {
            s.in = 10;
            s.out = 30;
        });
    }
    void note(const char* id) {
        // Checked before the entry is added, because afterwards the id would be present in any
        // case and a command the layer lacks would go unnoticed.
        EXPECT_TRUE(main->commands.has(id)) << id;
        // The lambda keeps its own copy of the id as a string, and records the scope it is called
        // with, so a test can tell a source monitor's button from the same command given on the
        // sequence.
        main->commands.add(id, {[this, id = std::string(id)](CommandScope s) { runs.push_back({id, s}); }, {}});
    }
    // What ran since the last call.
    std::vector<Ran> taken() { return std::exchange(runs, {}); }

    // The index is checked by at(), so a row naming a button that does not exist throws instead of
    // reading past the list. The tools case leaves the switch and is served by the last line,
    // which gives the function a return on every path.
    IconButton& button(const Button& b) {
        switch (b.where) {
            case B::program:
                return *main->programMonitor.buttons.at(std::size_t(b.index));
            case B::source:
                return *main->sourceMonitor.buttons.at(std::size_t(b.index));
            case B::timeline:
                return b.index == 0 ? main->timeline.markerButton : main->timeline.snapButton;
            case B::tools:
                break;
        }
        return *main->tools.buttons().at(std::size_t(b.index));
    }
    // Runs the context menu's item of that label; false when there is none or it is disabled.
    bool chooseInContextMenu(C menu, const morvel::String& label) {
        // The menu is built anew on each call, so it carries the keys assigned by then. The header
        // menu is asked for on the first video track. Any value other than header gives the range
        // menu, so callers rule out none beforehand.
        const morvel::PopupMenu m =
            menu == C::header ? main->timeline.headerMenu(TrackRef{TrackType::video, 0}) : main->timeline.rangeMenu();
        const morvel::PopupMenu::Item* item = find(m, label);
        // A disabled item counts as missing, since a user could not choose it; calling its action
        // directly would otherwise run it all the same.
        if (item == nullptr || !item->isEnabled)
            return false;
        item->action();
        return true;
    }

    // In the order they ran. The tests empty it through taken() after each step, so a command that
    // runs twice, or a second one that runs along with it, makes that step's comparison fail.
    std::vector<Ran> runs;
};

// Works on the whole table in two passes: first all keys are moved, then each row is tried by key,
// default key, menu, buttons and context menu. After each of these the list of runs is taken and
// compared as a whole.
TEST_F(CommandLayer, EveryCommandRunsAsItsKeyItsMenuItemAndItsButtonsRunItAndTheyShowTheUsersKey) {
    // A command added to the shortcut table without a row here stops the test at once.
    ASSERT_EQ(std::size(kRows), shortcutCommands().size());
    // All keys are moved before any row is checked, because some texts name another command's key:
    // the tooltip of toolTrackFwd ends with "Ctrl+F6: backward", and that is the key of
    // toolTrackBack, one row further down.
    for (const Row& r : kRows)
        main->shortcuts.assign(r.id, KeyPress::createFromDescription(r.key));
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.id);
        // The same expectation serves the key, the menu item and the context menu; only the
        // buttons can differ in scope.
        const std::vector<Ran> onSequence{{r.id, CommandScope::sequence}};
        EXPECT_TRUE(main->keyPressed(KeyPress::createFromDescription(r.key)));
        EXPECT_EQ(taken(), onSequence);
        // The old key must be neither handled nor recorded. This holds only while no row's new key
        // is the default key of some command, which is why new keys have to be picked with care.
        EXPECT_FALSE(main->keyPressed(defaultCommandKey(r.id)));
        EXPECT_EQ(taken(), std::vector<Ran>{});
        if (r.menu != M::none) {
            // Undoes the offset of none: for trimMode, M::sequence is 4, which gives 3, the
            // Sequence menu's place in the bar.
            const int top = int(r.menu) - 1;
            // Kept in a local because find() returns a pointer into the menu; taken from a
            // temporary, the item would dangle on the next line.
            const morvel::PopupMenu items = menu(top);
            const morvel::PopupMenu::Item* item = find(items, r.label);
            ASSERT_NE(item, nullptr) << r.label;
            EXPECT_EQ(item->shortcutText, morvel::String(r.shortcut));
            // Looks the label up again in a fresh menu and runs it through the bar, so the path of
            // a real click is tested and not just the item's text.
            EXPECT_TRUE(choose(top, r.label));
            EXPECT_EQ(taken(), onSequence);
        }
        for (const Button& b : r.buttons) {
            IconButton& shown = button(b);
            EXPECT_EQ(shown.getTooltip(), morvel::String(b.tooltip));
            shown.click();
            // Only the source monitor's buttons act on the source. For "play", button 5 of the
            // program monitor must record the sequence scope and button 4 of the source monitor
            // the source scope, both under the same id.
            const CommandScope scope = b.where == B::source ? CommandScope::source : CommandScope::sequence;
            EXPECT_EQ(taken(), (std::vector<Ran>{{r.id, scope}}));
        }
        if (r.context != C::none) {
            EXPECT_TRUE(chooseInContextMenu(r.context, r.contextLabel)) << r.contextLabel;
            EXPECT_EQ(taken(), onSequence);
        }
    }
}

// Each turn has two halves: the fixed key runs its own command, then the same key is given to Add
// Marker and must run that instead. The key is given back at the end of the turn.
TEST_F(CommandLayer, FixedKeysRunTheirCommandsUntilAUserKeyTakesThemOver) {
    // Like Row, but the key is the command's own fixed one, and there are no buttons or context
    // menus to check.
    struct Fixed {
        const char* id;
        const char* key;
        M menu;
        const char* label;
        // Empty for Clear although Delete runs it: its item shows no key even before the takeover.
        const char* shortcut;
    };
    const Fixed fixed[] = {
        {"audioTransition", "cmd + shift + D", M::sequence, "Apply Audio Transition", "cmd + shift + D"},
        {"properties", "cmd + shift + I", M::file, "Properties...", "cmd + shift + I"},
        {"keyboardShortcuts", "cmd + alt + K", M::edit, "Keyboard Shortcuts...", "cmd + alt + K"},
        {"clear", "delete", M::edit, "Clear", ""},
        {"cancel", "escape", M::none, "", ""},
        {"stepBack5", "shift + left", M::none, "", ""},
        {"stepFwd5", "shift + right", M::none, "", ""},
    };
    // Keeps the list in step with the table of fixed keys: a command added there needs an entry
    // here.
    ASSERT_EQ(std::size(fixed), fixedKeyCommands().size());
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.id);
        const KeyPress key = KeyPress::createFromDescription(f.key);
        EXPECT_TRUE(main->keyPressed(key));
        EXPECT_EQ(taken(), (std::vector<Ran>{{f.id, CommandScope::sequence}}));
        if (f.menu != M::none) {
            const int top = int(f.menu) - 1;
            const morvel::PopupMenu items = menu(top);
            const morvel::PopupMenu::Item* item = find(items, f.label);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->shortcutText, morvel::String(f.shortcut));
            EXPECT_TRUE(choose(top, f.label));
            EXPECT_EQ(taken(), (std::vector<Ran>{{f.id, CommandScope::sequence}}));
        }
        // The key given to Add Marker: it adds markers, and the item names no key of its own.
        main->shortcuts.assign("marker", key);
        // The user's key wins over the fixed one: with Delete assigned to Add Marker, pressing it
        // must record "marker" alone, with no "clear" beside it.
        EXPECT_TRUE(main->keyPressed(key));
        EXPECT_EQ(taken(), (std::vector<Ran>{{"marker", CommandScope::sequence}}));
        // Once its key is taken, the command reports no valid key, which is what the empty
        // shortcut text below goes with.
        EXPECT_FALSE(main->commands.key(f.id).isValid());
        if (f.menu != M::none) {
            // Fetched again, since the menu read earlier in this turn still holds the text from
            // before the takeover.
            const morvel::PopupMenu items = menu(int(f.menu) - 1);
            const morvel::PopupMenu::Item* item = find(items, f.label);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->shortcutText, morvel::String());
        }
        // Takes the fixed key away from Add Marker, so the next turn starts with no user key on a
        // fixed command.
        main->shortcuts.reset("marker");
    }
}

// Every default key names its own command, so that a key the user moved reaches it.
TEST(KeyRows, EveryDefaultKeyNamesItsCommand) {
    // Compares characters, not addresses, and a null result fails the check instead of crashing.
    // As a key leads to a single id, two commands with the same default key would make one of them
    // fail here.
    for (const ShortcutCommand& c : shortcutCommands())
        EXPECT_STREQ(keys::commandFor(KeyPress::createFromDescription(c.defaultKey), false), c.id) << c.id;
    // The fixed keys go through the same lookup, so a fixed key that clashes with a default key of
    // the shortcut table is caught too, in one loop or the other.
    for (const FixedKeyCommand& c : fixedKeyCommands())
        EXPECT_STREQ(keys::commandFor(KeyPress::createFromDescription(c.key), false), c.id) << c.id;
}

}  // namespace
}  // namespace ardel::menutest
