// Undo: a seeded random run of typing, deletes, pastes, caret moves, clicks, undo, redo and
// setText against a small reference that keeps whole texts as the documented model does (text,
// caret and both history lengths equal after every step), the grouping rules, the 200-step
// limit, and the mend: the history keeps the replaced ranges, so its memory follows the edits.
#include <gtest/gtest.h>

#include <random>

#include "framework/core/Unicode.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/text/TextEditor.h"

using namespace morvel;

namespace {

// The documented editor model with whole texts in its history, over code points.
struct Reference {
    std::u32string text;
    // Code point indices into text. The anchor may lie after end when a selection was made
    // backwards; lo() and hi() put the two in order. With nothing selected all three are equal.
    int caret = 0, anchor = 0, end = 0;
    struct Step {
        std::u32string text;
        int caret;
    };
    // The newest step is at the back of both lists. An edit, an undo or a redo moves whole
    // snapshots between them and the current text.
    std::vector<Step> undo, redo;
    // True while the next typed edit may join the step at the back of undo.
    bool lastTyping = false;

    int lo() const { return std::min(anchor, end); }
    int hi() const { return std::max(anchor, end); }
    int length() const { return int(text.size()); }
    void replace(const std::u32string& s, bool typing) {
        // Empty text over an empty selection changes nothing and leaves lastTyping alone, so an
        // empty string typed in the middle of a run doesn't end it.
        if (s.empty() && lo() == hi())
            return;
        // A typed edit inside a run pushes nothing, as the snapshot from the run's start already
        // holds the text to go back to: "a", "b", "c" typed into an empty text leave one step,
        // holding "". The test for an empty undo matters after set(), which drops the steps but
        // not lastTyping. A joining edit has no redo to clear, since doUndo ends the run.
        if (!(typing && lastTyping && !undo.empty())) {
            undo.push_back({text, caret});
            // The 201st step pushes out the oldest one, so the text before it can't be reached
            // again.
            if (undo.size() > 200)
                undo.erase(undo.begin());
            redo.clear();
            lastTyping = typing;
        }
        // Taken before the text changes. With "abcd", anchor 3 and end 1, replacing by "X" gives l
        // = 1, removes two characters and leaves "aXd" with the caret at 2.
        const int l = lo();
        text.replace(std::size_t(l), std::size_t(hi() - l), s);
        caret = anchor = end = l + int(s.size());
        lastTyping = typing;
    }
    void setCaret(int i) {
        caret = anchor = end = std::clamp(i, 0, length());
        // A click ends the run even when the caret stays where it was.
        lastTyping = false;
    }
    void backspace() {
        if (lo() == hi() && caret == 0)
            return;
        // The character before the caret becomes the selection, but caret itself is left alone:
        // replace() saves it, so an undo puts the caret back behind the restored character.
        if (lo() == hi()) {
            anchor = caret - 1;
            end = caret;
        }
        // Counted as typing, so deletes and typed characters share one step.
        replace({}, true);
    }
    void forwardDelete() {
        if (lo() == hi() && caret >= length())
            return;
        if (lo() == hi()) {
            anchor = caret;
            end = caret + 1;
        }
        replace({}, true);
    }
    bool doUndo() {
        if (undo.empty())
            return false;
        // Only the caret is saved, so a selection isn't restored by undo or redo.
        redo.push_back({text, caret});
        const Step s = undo.back();
        undo.pop_back();
        text = s.text;
        caret = anchor = end = std::min(s.caret, length());
        lastTyping = false;
        return true;
    }
    bool doRedo() {
        if (redo.empty())
            return false;
        // No limit is needed here: undoing and redoing move steps between the lists, and together
        // they hold at most 200. lastTyping is already false whenever redo holds something.
        undo.push_back({text, caret});
        const Step s = redo.back();
        redo.pop_back();
        text = s.text;
        caret = anchor = end = std::min(s.caret, length());
        return true;
    }
    void set(const std::u32string& t) {
        // Setting the same text keeps the history, the selection and the typing run.
        if (t == text)
            return;
        text = t;
        // The caret stays where it was if the new text reaches that far: from 5 in "abcdef" it
        // goes to 2 in "xy".
        caret = std::min(caret, length());
        anchor = end = caret;
        undo.clear();
        redo.clear();
    }
};

std::string toUtf8(const std::u32string& s) {
    return unicode::utf32ToUTF8(s);
}

std::u32string randomText(std::mt19937& random, int maxLength) {
    // Characters of one to four UTF-8 bytes, so an index counted in bytes would soon disagree with
    // one counted in code points.
    static const std::u32string letters = U"abc xyz\u00e9\u00df\u0131\u03bb\u4e2d\U0001F600\n";
    std::u32string out;
    const int n = std::uniform_int_distribution<int>(0, maxLength)(random);
    for (int i = 0; i < n; ++i)
        out += letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
    return out;
}

}  // namespace

TEST(TextEditorUndo, ARandomRunMatchesTheWholeTextReference) {
    for (const unsigned seed : {1u, 2u, 3u, 65u, 66u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        TextEditor editor;
        // The random text holds line feeds, which a single-line editor drops on insertion while
        // the reference keeps them.
        editor.setMultiLine(true);
        Reference ref;
        for (int step = 0; step < 3000; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 99)(random);
            std::string what;
            if (op < 40) {
                const std::u32string s = randomText(random, 3);
                what = "type " + toUtf8(s);
                editor.textInput(String(toUtf8(s)));
                ref.replace(s, true);
            } else if (op < 50) {
                what = "backspace";
                editor.keyPressed(KeyPress(KeyPress::backspaceKey));
                ref.backspace();
            } else if (op < 55) {
                what = "delete";
                editor.keyPressed(KeyPress(KeyPress::deleteKey));
                ref.forwardDelete();
            } else if (op < 62) {
                const std::u32string s = randomText(random, 12);
                what = "paste " + toUtf8(s);
                editor.insertTextAtCaret(String(toUtf8(s)));
                ref.replace(s, false);
            } else if (op < 70) {
                // Up to two positions beyond either end, to compare the clamping too.
                const int i = std::uniform_int_distribution<int>(-2, ref.length() + 2)(random);
                what = "click " + std::to_string(i);
                editor.setCaretPosition(i);
                ref.setCaret(i);
            } else if (op < 75) {
                const int a = std::uniform_int_distribution<int>(0, ref.length())(random);
                const int b = std::uniform_int_distribution<int>(0, ref.length())(random);
                what = "select " + std::to_string(a) + " " + std::to_string(b);
                // a may be greater than b, and the caret goes with b. Unlike a click, a selection
                // leaves lastTyping as it is, so typing over it can still join the run before.
                editor.setHighlightedRegion(a, b);
                ref.anchor = a;
                ref.caret = ref.end = b;
            } else if (op < 87) {
                what = "undo";
                EXPECT_EQ(editor.undo(), ref.doUndo());
            } else if (op < 97) {
                what = "redo";
                EXPECT_EQ(editor.redo(), ref.doRedo());
            } else {
                const std::u32string s = randomText(random, 30);
                what = "setText " + toUtf8(s);
                editor.setText(String(toUtf8(s)), false);
                ref.set(s);
            }
            // A mismatch ends the test at once, as later steps would start from texts that already
            // differ.
            ASSERT_EQ(editor.getTextBytes(), toUtf8(ref.text)) << "step " << step << ": " << what;
            ASSERT_EQ(editor.getCaretPosition(), ref.caret) << "step " << step << ": " << what;
            ASSERT_EQ(editor.getSelectionAnchor(), ref.anchor) << "step " << step << ": " << what;
            ASSERT_EQ(editor.getNumUndoSteps(), int(ref.undo.size())) << "step " << step << ": " << what;
            ASSERT_EQ(editor.getNumRedoSteps(), int(ref.redo.size())) << "step " << step << ": " << what;
        }
    }
}

TEST(TextEditorUndo, GroupingAndTheLimit) {
    TextEditor editor;
    for (const char* c : {"a", "b", "c"})
        editor.textInput(c);
    EXPECT_EQ(editor.getNumUndoSteps(), 1);
    editor.setCaretPosition(1);  // a click ends the run
    editor.textInput("x");
    EXPECT_EQ(editor.getNumUndoSteps(), 2);
    editor.insertTextAtCaret("pp");
    editor.insertTextAtCaret("pp");  // each paste a step of its own
    EXPECT_EQ(editor.getNumUndoSteps(), 4);
    // The text went from "abc" to "axbc", "axppbc" and "axppppbc"; this takes back the last paste.
    EXPECT_TRUE(editor.undo());
    EXPECT_EQ(editor.getText().toStdString(), "axppbc");
    editor.setCaretPosition(0);
    editor.deleteSelection();  // nothing selected: no step
    EXPECT_EQ(editor.getNumUndoSteps(), 3);
    for (int i = 0; i < 205; ++i)
        editor.insertTextAtCaret("s");
    // Three steps and 205 more make 208, so the oldest eight are gone: the three from before the
    // loop and the first five of its pastes.
    EXPECT_EQ(editor.getNumUndoSteps(), 200);
    int undone = 0;
    while (editor.undo())
        ++undone;
    EXPECT_EQ(undone, 200);
    // The five pastes whose steps were dropped can't be undone and stay in front.
    EXPECT_EQ(editor.getText().toStdString(), std::string(5, 's') + "axppbc");
    EXPECT_EQ(editor.getNumRedoSteps(), 200);
    // There are 200 steps to redo, so a false result comes from the editor being disabled.
    editor.setEnabled(false);
    EXPECT_FALSE(editor.redo());
}

TEST(TextEditorUndo, TheHistoryFollowsTheSizeOfTheEdits) {
    TextEditor editor;
    editor.setSize(800, 400);
    editor.setMultiLine(true);
    std::string big;
    // 20,000 lines of 50 bytes make exactly the 1,000,000 bytes asserted below.
    for (int i = 0; i < 20000; ++i)
        big += "fifty bytes of a caption line, give or take a few\n";
    editor.setText(String(big), false);
    ASSERT_GE(editor.getTextBytes().size(), 1'000'000u);
    // 200 typing runs at different places.
    for (int run = 0; run < 200; ++run) {
        // Moving the caret ends the previous run. The last position is 199 * 4000 = 796,000, well
        // inside the text.
        editor.setCaretPosition(run * 4000);
        for (const char* c : {"h", "e", "l", "l", "o"})
            editor.textInput(c);
        // The backspace joins the run of five letters, so each place costs one step and the 200
        // just fit the limit.
        editor.keyPressed(KeyPress(KeyPress::backspaceKey));
    }
    EXPECT_EQ(editor.getNumUndoSteps(), 200);
    // Whole texts would take about 200 MB here.
    EXPECT_LT(editor.getUndoHistoryBytes(), 1'000'000u);
    EXPECT_LT(editor.getUndoHistoryBytes(), 200u * 200u);  // a few dozen bytes a step
    while (editor.undo()) {
    }
    // No step was dropped, so undoing them all leads back to the text as set.
    EXPECT_EQ(editor.getTextBytes(), big);

    // A 16 MiB paste lands whole, one undo removes it, and the history holds it once.
    TextEditor pasted;
    // One byte a character, so the length in code points can be compared with the size in bytes.
    const std::string huge(16u << 20, 'q');
    pasted.insertTextAtCaret(String(huge));
    EXPECT_EQ(pasted.getLength(), int(huge.size()));
    EXPECT_LT(pasted.getUndoHistoryBytes(), 1024u);  // an insertion removed nothing
    EXPECT_TRUE(pasted.undo());
    EXPECT_EQ(pasted.getLength(), 0);
    // After the undo the removed text has to be kept for redo; the upper bound leaves no room for
    // a second copy.
    EXPECT_GE(pasted.getUndoHistoryBytes(), huge.size());
    EXPECT_LT(pasted.getUndoHistoryBytes(), huge.size() + 1024u);
    EXPECT_TRUE(pasted.redo());
    EXPECT_EQ(pasted.getLength(), int(huge.size()));
}
