// The text editor's key table (one row per documented key, Linux's modifiers: Ctrl is
// Command, Alt is Option, Super is Control), the callbacks of Return and Escape with a callback
// that deletes the editor, typed text, the input filters, mouse selection by characters and
// words, the wheel, focus and the accessibility value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "framework/gui/AccessibilityHandler.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/text/TextEditor.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

using namespace morvel;
using namespace widgettest;

namespace {

// The clipboard keys stay off any display the test runs beside.
[[maybe_unused]] const int kNoDisplay = unsetenv("DISPLAY");

// The names follow the keyboard and the flags the framework's meaning: Ctrl arrives as the command
// flag, Super as the ctrl flag. A row for the Ctrl key must use kCmd; ModifierKeys::ctrlModifier
// would test Super.
constexpr std::int32_t kShift = ModifierKeys::shiftModifier, kCmd = ModifierKeys::commandModifier,
                       kAlt = ModifierKeys::altModifier, kSuper = ModifierKeys::ctrlModifier;

// The editor's state before the key. The anchor is the end of the selection that stays and the
// caret the end that moves, so the anchor may be the greater one; equal numbers mean no selection.
struct Start {
    const char* text;
    int anchor, caret;
    bool multiLine = false;
    bool tabInsertsTab = false;
    bool newLineOnReturn = false;
};

// One key and the state expected after it. `used` is the result of keyPressed, which is separate
// from whether anything changed.
struct Row {
    const char* name;
    Start start;
    int key;
    std::int32_t modifiers;
    const char* text;
    int anchor, caret;
    bool used;
};

// A multi-line text of three lines: "one two", "three", "four".
constexpr const char* kLines = "one two\nthree\nfour";

}  // namespace

// In kLines "three" covers 8 to 13 and "four" 14 to 18, so from 10 Home goes to 8, Shift+End to 13
// and Ctrl+End to 18. Left or Right over a selection only collapses it to that side, without a
// further step. A key the editor handles counts as used even with nothing to do, such as Backspace
// at 0; Tab when not inserted, the page keys, and Up in a single line are declined.
TEST(TextEditorKeys, TheKeyTable) {
    // clang-format off
    const Row rows[] = {
        {"select all", {"abc", 1, 1}, 'A', kCmd, "abc", 0, 3, true},
        {"copy", {"abc", 0, 2}, 'C', kCmd, "abc", 0, 2, true},
        {"cut without a clipboard still deletes", {"abc", 0, 2}, 'X', kCmd, "c", 0, 0, true},
        {"paste of nothing", {"abc", 1, 1}, 'V', kCmd, "abc", 1, 1, true},
        {"Alt+Ctrl+Z is not undo", {"abc", 3, 3}, 'Z', kCmd | kAlt, "abc", 3, 3, false},
        {"Ctrl with another letter", {"abc", 3, 3}, 'Q', kCmd, "abc", 3, 3, false},
        {"Super with a letter", {"abc", 3, 3}, 'Q', kSuper, "abc", 3, 3, false},
        {"a plain letter (its text comes apart)", {"abc", 3, 3}, 'Q', 0, "abc", 3, 3, true},
        {"Backspace at 0", {"abc", 0, 0}, KeyPress::backspaceKey, 0, "abc", 0, 0, true},
        {"Backspace", {"abc", 2, 2}, KeyPress::backspaceKey, 0, "ac", 1, 1, true},
        {"Backspace over a selection", {"abcd", 1, 3}, KeyPress::backspaceKey, 0, "ad", 1, 1, true},
        {"Alt+Backspace: the word", {"one two", 7, 7}, KeyPress::backspaceKey, kAlt, "one ", 4, 4, true},
        {"Super+Backspace: the word", {"one two", 7, 7}, KeyPress::backspaceKey, kSuper, "one ", 4, 4, true},
        {"Ctrl+Backspace: one character", {"one two", 7, 7}, KeyPress::backspaceKey, kCmd, "one tw", 6, 6, true},
        {"Delete at the end", {"abc", 3, 3}, KeyPress::deleteKey, 0, "abc", 3, 3, true},
        {"Delete", {"abc", 0, 0}, KeyPress::deleteKey, 0, "bc", 0, 0, true},
        {"Alt+Delete: the word", {"one two", 3, 3}, KeyPress::deleteKey, kAlt, "one", 3, 3, true},
        {"Tab not inserted", {"ab", 1, 1}, KeyPress::tabKey, 0, "ab", 1, 1, false},
        {"Tab inserted", {"ab", 1, 1, false, true}, KeyPress::tabKey, 0, "a\tb", 2, 2, true},
        {"Shift+Tab never", {"ab", 1, 1, false, true}, KeyPress::tabKey, kShift, "ab", 1, 1, false},
        {"Return in a single line", {"ab", 1, 1}, KeyPress::returnKey, 0, "ab", 1, 1, true},
        {"Shift+Return in a multi-line", {"ab", 1, 1, true}, KeyPress::returnKey, kShift, "a\nb", 2, 2, true},
        {"Return with newLineOnReturn", {"ab", 1, 1, true, false, true}, KeyPress::returnKey, 0, "a\nb", 2, 2, true},
        {"plain Return in a multi-line", {"ab", 1, 1, true}, KeyPress::returnKey, 0, "ab", 1, 1, true},
        {"Escape", {"ab", 1, 1}, KeyPress::escapeKey, 0, "ab", 1, 1, true},
        {"Home", {kLines, 10, 10, true}, KeyPress::homeKey, 0, kLines, 8, 8, true},
        {"Ctrl+Home", {kLines, 10, 10, true}, KeyPress::homeKey, kCmd, kLines, 0, 0, true},
        {"Shift+End", {kLines, 10, 10, true}, KeyPress::endKey, kShift, kLines, 10, 13, true},
        {"Ctrl+End", {kLines, 10, 10, true}, KeyPress::endKey, kCmd, kLines, 18, 18, true},
        {"Left over a selection", {"abcd", 3, 1}, KeyPress::leftKey, 0, "abcd", 1, 1, true},
        {"Left", {"abcd", 2, 2}, KeyPress::leftKey, 0, "abcd", 1, 1, true},
        {"Shift+Left", {"abcd", 2, 2}, KeyPress::leftKey, kShift, "abcd", 2, 1, true},
        {"Alt+Left", {"one two", 6, 6}, KeyPress::leftKey, kAlt, "one two", 4, 4, true},
        {"Ctrl+Left", {"one two", 6, 6}, KeyPress::leftKey, kCmd, "one two", 0, 0, true},
        {"Left at 0", {"ab", 0, 0}, KeyPress::leftKey, 0, "ab", 0, 0, true},
        {"Right over a selection", {"abcd", 1, 3}, KeyPress::rightKey, 0, "abcd", 3, 3, true},
        {"Alt+Right", {"one two", 0, 0}, KeyPress::rightKey, kAlt, "one two", 3, 3, true},
        {"Ctrl+Right", {"one two", 0, 0}, KeyPress::rightKey, kCmd, "one two", 7, 7, true},
        {"Up in a single line", {"ab", 1, 1}, KeyPress::upKey, 0, "ab", 1, 1, false},
        {"Up on the first line", {kLines, 2, 2, true}, KeyPress::upKey, 0, kLines, 0, 0, true},
        {"Down on the last line", {kLines, 15, 15, true}, KeyPress::downKey, 0, kLines, 18, 18, true},
        {"Shift+Down: the same column", {"abcd\nabcd", 2, 2, true}, KeyPress::downKey, kShift, "abcd\nabcd", 2, 7, true},
        {"Page Up", {"ab", 1, 1, true}, KeyPress::pageUpKey, 0, "ab", 1, 1, false},
        {"Page Down", {"ab", 1, 1, true}, KeyPress::pageDownKey, 0, "ab", 1, 1, false},
        {"Insert", {"ab", 1, 1}, KeyPress::insertKey, 0, "ab", 1, 1, false},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new editor for each row, so no undo history, remembered column or mode carries over.
        TextEditor editor;
        // Up, Down, Home and End work on laid-out lines, so the editor needs a size; this one
        // leaves the short texts room without wrapping.
        editor.setSize(400, 200);
        editor.setMultiLine(r.start.multiLine);
        editor.setTabKeyUsedAsCharacter(r.start.tabInsertsTab);
        editor.setReturnKeyStartsNewLine(r.start.newLineOnReturn);
        editor.setText(r.start.text, false);
        // The order of the arguments matters: 3, 1 selects the same text as 1, 3 but leaves the
        // caret on the left.
        editor.setHighlightedRegion(r.start.anchor, r.start.caret);
        EXPECT_EQ(editor.keyPressed(KeyPress(r.key, r.modifiers)), r.used);
        EXPECT_EQ(editor.getText().toStdString(), r.text);
        // Anchor and caret are checked one by one, as start and limit would hide the direction:
        // Shift+Left from 2 must leave the anchor at 2 and the caret at 1.
        EXPECT_EQ(editor.getSelectionAnchor(), r.anchor);
        EXPECT_EQ(editor.getCaretPosition(), r.caret);
    }
}

TEST(TextEditorKeys, UndoRedoAndTheColumnOfUpAndDown) {
    TextEditor editor;
    editor.textInput("ab");
    editor.setCaretPosition(1);
    // This typing is an undo step of its own: the first undo removes only the "x" and leaves "ab".
    editor.textInput("x");
    EXPECT_TRUE(editor.keyPressed(KeyPress('Z', kCmd)));
    EXPECT_EQ(editor.getText().toStdString(), "ab");
    EXPECT_TRUE(editor.keyPressed(KeyPress('Z', kCmd | kShift)));
    EXPECT_EQ(editor.getText().toStdString(), "axb");
    // Undone again so that Ctrl+Y has something to redo; it must do the same as Ctrl+Shift+Z.
    EXPECT_TRUE(editor.keyPressed(KeyPress('Z', kCmd)));
    EXPECT_TRUE(editor.keyPressed(KeyPress('Y', kCmd)));
    EXPECT_EQ(editor.getText().toStdString(), "axb");
    // Down then Up returns to the same column across a shorter line.
    TextEditor lines;
    lines.setSize(400, 200);
    lines.setMultiLine(true);
    lines.setText("abcdefgh\nab\nabcdefgh", false);
    // The lines start at 0, 9 and 12. Column 6 does not exist in "ab", so Down stops at its end, 9
    // + 2 = 11, but the wanted column is remembered: the next Down gives 12 + 6 = 18. Equal
    // letters in the long lines make the same horizontal place the same index.
    lines.setCaretPosition(6);
    lines.keyPressed(KeyPress(KeyPress::downKey));
    EXPECT_EQ(lines.getCaretPosition(), 11);  // the end of "ab"
    lines.keyPressed(KeyPress(KeyPress::downKey));
    EXPECT_EQ(lines.getCaretPosition(), 18);
    lines.keyPressed(KeyPress(KeyPress::upKey));
    lines.keyPressed(KeyPress(KeyPress::upKey));
    EXPECT_EQ(lines.getCaretPosition(), 6);
}

// `consumed` changes only the result of keyPressed; the callbacks run either way, the listener
// first. If the listener deletes the editor, onReturnPressed must not run, and the key counts as
// used even though it is set not to be consumed, since the editor that would pass it on is gone.
TEST(TextEditorKeys, ReturnAndEscapeCallbacks) {
    struct Case {
        const char* name;
        int key;
        bool consumed;
        bool deleteInListener;
        std::vector<std::string> calls;
        bool used;
    };
    const Case cases[] = {
        {"Return", KeyPress::returnKey, true, false, {"listener return", "onReturnPressed"}, true},
        {"Return, not consumed", KeyPress::returnKey, false, false, {"listener return", "onReturnPressed"}, false},
        {"Escape", KeyPress::escapeKey, true, false, {"listener escape", "onEscapePressed"}, true},
        {"Return deleting the editor", KeyPress::returnKey, false, true, {"listener return"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        // Made with `new` because one row has the listener delete it.
        auto* editor = new TextEditor;
        struct Recorder : TextEditor::Listener {
            std::vector<std::string>* calls;
            bool deletes;
            void editorReturnPressed(TextEditor& e) override { record(e, "listener return"); }
            void editorEscapePressed(TextEditor& e) override { record(e, "listener escape"); }
            // Logs first and deletes last; the editor must not be touched after that.
            void record(TextEditor& e, const char* what) {
                calls->push_back(what);
                if (deletes)
                    delete &e;
            }
        } recorder;
        recorder.calls = &calls;
        recorder.deletes = c.deleteInListener;
        editor->addListener(&recorder);
        editor->setEscapeAndReturnKeysConsumed(c.consumed);
        editor->onReturnPressed = [&] { calls.push_back("onReturnPressed"); };
        editor->onEscapePressed = [&] { calls.push_back("onEscapePressed"); };
        Component::SafePointer<TextEditor> safe(editor);
        EXPECT_EQ(editor->keyPressed(KeyPress(c.key)), c.used);
        EXPECT_EQ(calls, c.calls);
        // The pointer is null if the listener has already deleted the editor, and deleting null
        // does nothing, so each row frees it exactly once. It also goes before the recorder it
        // refers to.
        delete safe.getComponent();
    }
}

TEST(TextEditorKeys, TypedTextAndTheRestrictionFilter) {
    struct Case {
        const char* name;
        int maxLength;
        const char* allowed;
        const char* text;
        int anchor, caret;
        const char* inserted;
        bool typed;
        const char* result;
        // 0 where nothing was inserted: a refused character must not leave an empty step that undo
        // would appear to ignore. The starting text, put in by setText, counts as no step either.
        int undoSteps;
    };
    // clang-format off
    const Case cases[] = {
        {"what fits of a paste", 5, "", "abcd", 4, 4, "xyz", false, "abcdx", 1},
        {"full: a typed character is dropped", 5, "", "abcde", 5, 5, "z", true, "abcde", 0},
        {"full, with two selected", 5, "", "abcde", 1, 3, "z", true, "azde", 1},
        {"digits only, a mixed paste", 0, "0123456789", "", 0, 0, "a1b2c3", false, "123", 1},
        {"letters typed into digits only", 0, "0123456789", "12", 2, 2, "x", true, "12", 0},
        {"allowed letters of two bytes", 3, "\xc3\xa9" "a", "", 0, 0, "\xc3\xa9" "ba\xc3\xa9" "a", false,
         "\xc3\xa9" "a\xc3\xa9", 1},
        {"invalid bytes become U+FFFD, then filtered", 0, "", "", 0, 0, "a\xff" "b", true, "a\xef\xbf\xbd" "b", 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEditor editor;
        editor.setText(c.text, false);
        // A length of 0 means no limit, and an empty list of characters allows them all.
        editor.setInputRestrictions(c.maxLength, c.allowed);
        editor.setHighlightedRegion(c.anchor, c.caret);
        if (c.typed)
            editor.textInput(c.inserted);
        else
            editor.insertTextAtCaret(c.inserted);
        EXPECT_EQ(editor.getText().toStdString(), c.result);
        EXPECT_EQ(editor.getNumUndoSteps(), c.undoSteps);
    }
    // Read-only and disabled editors take nothing; typing reports it.
    TextEditor locked;
    locked.setReadOnly(true);
    // The false tells the caller that the text was not taken.
    EXPECT_FALSE(locked.textInput("a"));
    // Backspace is still claimed by a read-only editor, though it deletes nothing.
    EXPECT_TRUE(locked.keyPressed(KeyPress(KeyPress::backspaceKey)));
    EXPECT_FALSE(locked.undo());
    locked.setReadOnly(false);
    locked.setEnabled(false);
    EXPECT_FALSE(locked.textInput("a"));
    EXPECT_EQ(locked.getLength(), 0);
}

TEST(TextEditorKeys, MouseSelection) {
    guitest::RecordingPlatform platform;
    Host host(400, 100);
    TextEditor editor;
    editor.setBounds(0, 0, 400, 30);
    host.addAndMakeVisible(editor);
    editor.setText("alpha beta gamma", false);
    // Finds the x of a character by putting the caret there, so it moves the caret of the editor
    // under test: measure first, then set up the caret or selection. The editor sits at the host's
    // origin, so its x also serves as the host's.
    const auto xAt = [&](int index) {
        editor.setCaretPosition(index);
        return editor.getCaretRectangle().x;
    };
    // A quarter into a character: nearest its left edge.
    const auto into = [&](int index) { return xAt(index) + (xAt(index + 1) - xAt(index)) / 4; };
    // All measured up front, before any selection exists that measuring would disturb. The text
    // has "alpha" at 0 to 5, "beta" at 6 to 10 and "gamma" from 11.
    const float inBeta = into(7), inSpace = into(5), inAlpha = into(1);
    // Back to 0, so that the caret at 3 below can only come from the click.
    editor.setCaretPosition(0);
    // A click gives the focus and puts the caret where it landed.
    host.press(xAt(3), 5);
    host.release(xAt(3), 5);
    EXPECT_TRUE(editor.hasKeyboardFocus(false));
    EXPECT_EQ(editor.getCaretPosition(), 3);
    // A double-click selects the word; a drag left extends by whole words, the word kept.
    host.peer().onMouseDown(MouseButton::left, inBeta, 5, {}, 2);
    EXPECT_EQ(editor.getSelectionStart(), 6);
    EXPECT_EQ(editor.getSelectionLimit(), 10);
    // The mouse is inside "alpha", yet the selection reaches the word's start, 0. The far end
    // stays at 10, so the word first selected remains whole although the drag runs to its left.
    host.move(inAlpha, 5);
    EXPECT_EQ(editor.getSelectionStart(), 0);
    EXPECT_EQ(editor.getSelectionLimit(), 10);
    host.release(inAlpha, 5);
    // On the space between two words: both words and the space.
    host.peer().onMouseDown(MouseButton::left, inSpace, 5, {}, 1);
    host.peer().onMouseUp(MouseButton::left, inSpace, 5, {});
    host.peer().onMouseDown(MouseButton::left, inSpace, 5, {}, 2);
    EXPECT_EQ(editor.getSelectionStart(), 0);
    EXPECT_EQ(editor.getSelectionLimit(), 10);
    host.release(inSpace, 5);
    // A right-click (and Super with the left button) leave caret and selection.
    editor.setHighlightedRegion(2, 4);
    host.press(xAt(12), 5, MouseButton::right);
    host.release(xAt(12), 5, MouseButton::right);
    editor.setHighlightedRegion(2, 4);
    // Super with the left button acts as a right-click, so the selection from 2 to 4 must survive
    // it.
    host.press(inAlpha, 5, MouseButton::left, superKey());
    EXPECT_EQ(editor.getSelectionStart(), 2);
    EXPECT_EQ(editor.getSelectionLimit(), 4);
    host.release(inAlpha, 5, MouseButton::left, superKey());
    // Shift extends from the anchor.
    Modifiers shift;
    shift.shift = true;
    // Measured before the caret is put at 2; measuring in the press itself would move the anchor
    // that Shift extends from.
    const float at12 = xAt(12);
    editor.setCaretPosition(2);
    host.press(at12, 5, MouseButton::left, shift);
    host.release(at12, 5, MouseButton::left, shift);
    EXPECT_EQ(editor.getSelectionStart(), 2);
    EXPECT_EQ(editor.getSelectionLimit(), 12);
}

TEST(TextEditorKeys, WheelFocusAndAccessibility) {
    guitest::RecordingPlatform platform;
    Host host(300, 200);
    // The parent of both editors. It counts the wheel events that its children pass up, which
    // shows whether an editor kept one for itself.
    struct WheelCounter : Component {
        int wheels = 0;
        void mouseWheelMove(const MouseEvent&, const MouseWheelDetails&) override { ++wheels; }
    } parent;
    parent.setBounds(0, 0, 300, 200);
    host.addAndMakeVisible(parent);
    TextEditor single, multi;
    single.setBounds(0, 0, 300, 30);
    multi.setBounds(0, 40, 300, 60);
    multi.setMultiLine(true);
    std::string many;
    // Twenty lines are far more than a height of 60 can show, so there is something to scroll.
    for (int i = 0; i < 20; ++i)
        many += "line\n";
    multi.setText(many, false);
    parent.addAndMakeVisible(single);
    parent.addAndMakeVisible(multi);
    // One notch (the peer is told 50 a notch).
    host.peer().onWheelAt(10, 10, 0, -50, false, {});
    EXPECT_EQ(parent.wheels, 1);  // a single line passes the wheel on
    // y = 60 lies in the multi-line editor, which starts at 40. It scrolls and keeps the event, so
    // the parent's count stays at 1.
    host.peer().onWheelAt(10, 60, 0, -50, false, {});
    EXPECT_EQ(parent.wheels, 1);
    EXPECT_EQ(multi.getScrollOffset().y, 50.0f);

    // Select-all on focus, and a click after it puts the caret.
    single.setText("select me", false);
    single.setSelectAllOnFocus(true);
    // The selection comes from gaining the focus, so the option has to be set before this call.
    single.grabKeyboardFocus();
    EXPECT_EQ(single.getSelectionStart(), 0);
    EXPECT_EQ(single.getSelectionLimit(), 9);
    int lost = 0;
    // Set only now, while `single` has the focus, so the one call counted is the move to `multi`.
    single.onFocusLost = [&] { ++lost; };
    multi.grabKeyboardFocus();
    EXPECT_EQ(lost, 1);

    TextEditor password("p", U'\u2022');
    password.setText("secret", false);
    // Assistive tools get an empty value, not even the bullets, which would give away the length.
    EXPECT_EQ(password.createAccessibilityHandler()->getValueText().toStdString(), "");
    // Six bullets for the six letters of "secret"; U+2022 takes three bytes in UTF-8.
    EXPECT_EQ(password.displayText().toStdString(),
              "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    password.setHighlightedRegion(0, 6);
    // The mask affects the display only: code asking for the selected text gets the real one.
    EXPECT_EQ(password.getHighlightedText().toStdString(), "secret");
    EXPECT_EQ(single.createAccessibilityHandler()->getRole(), TextEditor::kTextEditorRole);
    EXPECT_EQ(single.createAccessibilityHandler()->getValueText().toStdString(), "select me");
}
