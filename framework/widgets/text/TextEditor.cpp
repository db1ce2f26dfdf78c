// The text editor's model: the text and its code-point positions, the one editing operation,
// the undo history of replaced ranges, the caret and selection setters and word boundaries.
// Layout and painting are in TextEditorLayout.cpp, input in TextEditorInput.cpp.
#include "framework/widgets/text/TextEditor.h"

#include <algorithm>

#include "framework/core/Unicode.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/text/internal/TextBytes.h"

namespace morvel {

namespace {

// Positions, counts and length_ are in code points, while text_ is UTF-8 bytes; byteOffset() turns
// one into the other before text_ is cut.
int codePoints(std::string_view bytes) {
    return int(unicode::countCodepoints(bytes));
}

// The character whose first byte is at `at`.
char32_t characterAt(const std::string& text, std::size_t at) {
    return unicode::decodeUTF8(text, at);
}

// Every character from 128 up counts as part of a word, so accented letters do not split one; so
// does punctuation outside ASCII.
bool isWordCharacter(char32_t c) {
    return c >= 128 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

TextEditor::TextEditor(const String& name, char32_t passwordCharacter)
    : Component(name), passwordCharacter_(passwordCharacter) {
    useWidgetsLookAndFeel();
    setWantsKeyboardFocus(true);
    setMouseCursor(MouseCursor::iBeamCursor);
}

TextEditor::~TextEditor() = default;

// ---- Text ----

void TextEditor::setText(const String& newText, bool sendNotification) {
    // An equal text keeps the caret, the selection and the undo history.
    if (newText.toStringView() == text_)
        return;
    text_ = newText.toStdString();
    length_ = codePoints(text_);
    caret_ = std::min(caret_, length_);
    selectionAnchor_ = selectionEnd_ = caret_;
    // Undo steps hold positions in the old text and would hit the wrong characters in the new one.
    // The empty history also makes the next typed character start a new step, whatever
    // lastEditWasTyping_ says.
    undoSteps_.clear();
    redoSteps_.clear();
    invalidateLayout();
    repaint();
    if (sendNotification)
        textChanged();
}

String TextEditor::getHighlightedText() const {
    const std::size_t from = byteOffset(getSelectionStart()), to = byteOffset(getSelectionLimit());
    return String(std::string_view(text_).substr(from, to - from));
}

// Every insertion and deletion by the user's selection comes through here: an empty text deletes
// the selection, and with nothing selected it does nothing and adds no undo step.
void TextEditor::replaceSelection(const String& newText, bool typing) {
    if (readOnly_ || !isEnabled())
        return;
    // Made valid before the filter sees it, since counting and cutting by code point rely on
    // well-formed UTF-8.
    const String valid(unicode::toValidUTF8(newText));
    std::string bytes = (inputFilter_ != nullptr ? inputFilter_->filterNewText(*this, valid) : valid).toStdString();
    if (!multiLine_)
        std::erase(bytes, '\n');
    const int lo = getSelectionStart(), hi = getSelectionLimit();
    if (bytes.empty() && lo == hi)
        return;
    // This has to run before the caret moves, because the step stores the caret to go back to, and
    // before recordEdit(), which writes into the newest step.
    pushUndo(typing);
    const int count = codePoints(bytes);
    recordEdit(lo, hi, replaceRange(lo, hi, bytes, count), count);
    caret_ = selectionAnchor_ = selectionEnd_ = lo + count;
    lastEditWasTyping_ = typing;
    noteEdit(lo, hi - lo, count);
    scrollToCaret();
    repaint();
    textChanged();
}

// Swaps the characters [lo, hi) for bytes and returns the old ones for the undo history. count
// must be the number of code points in bytes: putting 1 character in place of 3 changes length_ by
// 1 - 3 = -2.
std::string TextEditor::replaceRange(int lo, int hi, std::string_view bytes, int count) {
    const std::size_t from = byteOffset(lo), to = byteOffset(hi);
    std::string removed = text_.substr(from, to - from);
    text_.replace(from, to - from, bytes);
    length_ += count - (hi - lo);
    return removed;
}

void TextEditor::textChanged() {
    notify(&Listener::editorTextChanged, onTextChanged);
}

void TextEditor::notify(void (Listener::*callback)(TextEditor&), const std::function<void()>& function) {
    const SafePointer<> self(this);
    // The order matters: function refers to a member of this editor, so it is tested only when the
    // listeners have left the editor alive.
    if (!listeners_.call(self, [this, callback](Listener& l) { (l.*callback)(*this); }) || !function)
        return;
    const auto keep = function;  // the call may replace the member
    keep();
}

void TextEditor::addListener(Listener* listener) {
    listeners_.add(listener);
}

void TextEditor::removeListener(Listener* listener) {
    listeners_.remove(listener);
}

// ---- Undo ----

void TextEditor::pushUndo(bool typing) {
    // A run of typing shares one step. Redo steps need no clearing here: undo() resets
    // lastEditWasTyping_, so the first edit after it goes on to the code below, which clears them.
    if (typing && lastEditWasTyping_ && !undoSteps_.empty())
        return;
    undoSteps_.push_back({{}, caret_});
    if (int(undoSteps_.size()) > kMaxUndoSteps)
        undoSteps_.erase(undoSteps_.begin());
    redoSteps_.clear();
    lastEditWasTyping_ = typing;
}

void TextEditor::recordEdit(int lo, int hi, const std::string& removed, int count) {
    std::vector<Edit>& edits = undoSteps_.back().edits;
    if (!edits.empty()) {
        // An edit touching the step's last one widens it. Before this edit [a, b) stood where
        // last.text stood; the parts of [lo, hi) outside [a, b) are old text as they are.
        Edit& last = edits.back();
        // An edit says that the count characters at index now stand where text stood. Typing two
        // characters at 3 gives {3, 1, ""}, then a = 3, b = 4, lo = hi = 4 and a count of (4 - 3)
        // - 0 + 1 = 2, so undoing removes both.
        const int a = last.index, b = a + last.count;
        if (hi >= a && lo <= b) {
            // Replacing [2, 5) by one character after that keeps the first removed character,
            // which is old text, and drops the two typed ones. The result is index 2 and count (5
            // - 2) - 3 + 1 = 1.
            std::string widened(removed, 0, lo < a ? textbytes::leadingBytes(removed, a - lo) : 0);
            widened += last.text;
            if (hi > b)
                widened.append(removed, removed.size() - textbytes::trailingBytes(removed, hi - b), std::string::npos);
            const int from = std::min(a, lo), to = std::max(b, hi);
            last.text = std::move(widened);
            last.index = from;
            last.count = (to - from) - (hi - lo) + count;
            return;
        }
    }
    edits.push_back({lo, count, removed});
}

// Puts back the text each edit replaced and returns the step that reverses this, so undo and redo
// share it. On "abcXY" the edit {3, 2, ""} leaves "abc" and yields {3, 0, "XY"}.
TextEditor::UndoStep TextEditor::applyStep(const UndoStep& step) {
    UndoStep inverse{{}, caret_};
    inverse.edits.reserve(step.edits.size());
    // Each index holds for the text as it stood right after its own edit, so the newest has to be
    // taken back first. The inverse is stored in the order applied, and running it backwards
    // restores the original order.
    for (auto it = step.edits.rbegin(); it != step.edits.rend(); ++it) {
        const int count = codePoints(it->text);
        std::string removed = replaceRange(it->index, it->index + it->count, it->text, count);
        noteEdit(it->index, it->count, count);
        inverse.edits.push_back({it->index, count, std::move(removed)});
    }
    return inverse;
}

bool TextEditor::undo() {
    if (undoSteps_.empty() || readOnly_ || !isEnabled())
        return false;
    const UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    redoSteps_.push_back(applyStep(step));
    caret_ = selectionAnchor_ = selectionEnd_ = std::min(step.caret, length_);
    // Typing after an undo must open a new step, not widen an older one.
    lastEditWasTyping_ = false;
    repaint();
    textChanged();
    return true;
}

bool TextEditor::redo() {
    if (redoSteps_.empty() || readOnly_ || !isEnabled())
        return false;
    const UndoStep step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    undoSteps_.push_back(applyStep(step));
    // The caret returns to where it stood when the step was undone.
    caret_ = selectionAnchor_ = selectionEnd_ = std::min(step.caret, length_);
    repaint();
    textChanged();
    return true;
}

// Counts the steps, edits and stored text in use; spare capacity in the vectors and strings is
// left out.
std::size_t TextEditor::getUndoHistoryBytes() const {
    std::size_t bytes = 0;
    for (const auto* history : {&undoSteps_, &redoSteps_})
        for (const UndoStep& step : *history) {
            bytes += sizeof(UndoStep);
            for (const Edit& edit : step.edits)
                bytes += sizeof(Edit) + edit.text.size();
        }
    return bytes;
}

// ---- Settings ----

void TextEditor::setMultiLine(bool multiLine, bool wordWrap) {
    // Newlines already in the text stay; the flag only strips them from text inserted later.
    multiLine_ = multiLine;
    wordWrap_ = wordWrap;
    invalidateLayout();
    repaint();
}

void TextEditor::setFont(const Font& font) {
    font_ = font;
    invalidateLayout();
    repaint();
}

void TextEditor::setBorder(int top, int left, int bottom, int right) {
    borderTop_ = top;
    borderLeft_ = left;
    borderBottom_ = bottom;
    borderRight_ = right;
    invalidateLayout();
    repaint();
}

void TextEditor::setIndents(int x, int y) {
    indentX_ = x;
    indentY_ = y;
    invalidateLayout();
    repaint();
}

void TextEditor::setPlaceholder(const String& text, Colour colour) {
    placeholder_ = text;
    placeholderColour_ = colour;
    repaint();
}

void TextEditor::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    repaint();
}

void TextEditor::setCaretVisible(bool show) {
    showCaret_ = show;
    repaint();
}

// ---- Caret and selection ----

void TextEditor::setCaretPosition(int index) {
    caret_ = selectionAnchor_ = selectionEnd_ = clampIndex(index);
    lastEditWasTyping_ = false;
    scrollToCaret();
    repaint();
}

// Extending leaves the anchor in place, so the selection can shrink and turn round: with the
// anchor at 2, moving from 5 to 1 selects from 2 back to 1.
void TextEditor::moveCaret(int index, bool extendSelection) {
    index = clampIndex(index);
    if (!extendSelection)
        selectionAnchor_ = index;
    caret_ = selectionEnd_ = index;
    lastEditWasTyping_ = false;
    scrollToCaret();
    repaint();
}

// The caret goes to end, which may lie before anchor.
void TextEditor::setHighlightedRegion(int anchor, int end) {
    selectionAnchor_ = clampIndex(anchor);
    caret_ = selectionEnd_ = clampIndex(end);
    scrollToCaret();
    repaint();
}

// Skips separators to the left, then the word before them. In "foo, bar" index 5 goes back over
// the space and the comma to 3 and on to 0, while index 7 stops at 5. The byte offset and index
// must move together.
int TextEditor::wordStart(int index) const {
    index = clampIndex(index);
    std::size_t at = byteOffset(index);
    while (index > 0 && !isWordCharacter(characterAt(text_, textbytes::previous(text_, at)))) {
        at = textbytes::previous(text_, at);
        --index;
    }
    while (index > 0 && isWordCharacter(characterAt(text_, textbytes::previous(text_, at)))) {
        at = textbytes::previous(text_, at);
        --index;
    }
    return index;
}

// Skips separators first, then the word, so in "foo, bar" index 3 moves to 5 and ends at 8.
int TextEditor::wordEnd(int index) const {
    if (index >= length_)
        return index;
    index = clampIndex(index);
    std::size_t at = byteOffset(index);
    while (index < length_ && !isWordCharacter(characterAt(text_, at))) {
        at = textbytes::next(text_, at);
        ++index;
    }
    while (index < length_ && isWordCharacter(characterAt(text_, at))) {
        at = textbytes::next(text_, at);
        ++index;
    }
    return index;
}

}  // namespace morvel
