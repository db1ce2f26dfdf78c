// The text editor's input: the key table (Command is Ctrl here, Option Alt, Control Super),
// typed text, mouse selection by characters and by words, the wheel, focus, the clipboard and
// the input filters.
#include <algorithm>
#include <cmath>

#include "framework/core/Unicode.h"
#include "framework/gui/Application.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/internal/PopupClick.h"
#include "framework/widgets/internal/ValueAccessibilityHandler.h"
#include "framework/widgets/text/TextEditor.h"
#include "framework/widgets/text/internal/TextBytes.h"

namespace morvel {

// ---- Keys ----

bool TextEditor::keyPressed(const KeyPress& key) {
    // The result tells the caller whether the key was used here; true also covers keys that change
    // nothing, such as Backspace at the very start.
    const int code = key.getKeyCode();
    const ModifierKeys m = key.getModifiers();
    const bool shift = m.isShiftDown(), command = m.isCommandDown(), option = m.isAltDown();
    // Option works by whole words, and so does Control, but only without Command, so a key that
    // reports both keeps its Command meaning.
    const bool word = option || (m.isCtrlDown() && !command);
    // With Option held as well, these shortcuts are skipped: Command+Option+A falls through to the
    // default case of the second switch, which returns false for it.
    if (command && !option) {
        switch (code) {
            case 'A':
                // The anchor goes to the start and the caret to the end, so a following Shift+Left
                // shrinks the selection from its end.
                selectionAnchor_ = 0;
                caret_ = selectionEnd_ = length_;
                scrollToCaret();
                repaint();
                return true;
            case 'C':
                copy();
                return true;
            case 'V':
                paste();
                return true;
            case 'X':
                cut();
                return true;
            case 'Z':
                if (shift)
                    redo();
                else
                    undo();
                return true;
            case 'Y':
                redo();
                return true;
            default:
                break;
        }
    }
    // The remembered x survives from one Up or Down to the next, so passing through a short line
    // does not lose the column; any other key that gets here drops it.
    if (code != KeyPress::upKey && code != KeyPress::downKey)
        preferredCaretX_ = -1.0f;
    const int lo = getSelectionStart(), hi = getSelectionLimit();
    switch (code) {
        case KeyPress::backspaceKey:
            if (lo == hi && caret_ == 0)
                return true;
            // With nothing selected, the characters to delete are selected first, so both cases
            // end in the same edit. With the caret at 5, a plain Backspace selects [4, 5).
            if (lo == hi) {
                selectionAnchor_ = word ? wordStart(caret_) : caret_ - 1;
                selectionEnd_ = caret_;
            }
            replaceSelection({}, true);
            return true;
        case KeyPress::deleteKey:
            // At the end of the text there is nothing to delete, but the key still counts as used.
            if (lo == hi && caret_ >= length_)
                return true;
            if (lo == hi) {
                selectionAnchor_ = caret_;
                selectionEnd_ = word ? wordEnd(caret_) : caret_ + 1;
            }
            replaceSelection({}, true);
            return true;
        case KeyPress::tabKey:
            if (shift || m.isCtrlDown() || option || command || !tabInsertsTab_)
                return false;
            replaceSelection("\t", true);
            return true;
        case KeyPress::returnKey:
            // Shift+Return starts a new line in any multi-line editor, plain Return only when
            // newLineOnReturn_ is set; otherwise the key goes to the callbacks.
            if (multiLine_ && (shift || newLineOnReturn_)) {
                replaceSelection("\n", true);
                return true;
            }
            return sendReturnOrEscape(true);
        case KeyPress::escapeKey:
            return sendReturnOrEscape(false);
        case KeyPress::homeKey:
            // Home and End work on the laid-out line, so in a wrapped paragraph they go to that
            // line's edges and not to the paragraph's.
            return moveTo(command ? 0 : getLines()[std::size_t(lineOfIndex(caret_))].start, shift);
        case KeyPress::endKey:
            return moveTo(command ? length_ : getLines()[std::size_t(lineOfIndex(caret_))].end, shift);
        case KeyPress::leftKey:
            // Without Shift, an arrow collapses a selection to the edge on its own side, whatever
            // other modifier is held: from [3, 7), Left goes to 3 and Right to 7.
            if (!shift && lo < hi) {
                moveCaret(lo, false);
                return true;
            }
            // At index 0 this passes -1, and Right at the end passes length_ + 1; moveTo clamps
            // both.
            return moveTo(command ? 0 : word ? wordStart(caret_) : caret_ - 1, shift);
        case KeyPress::rightKey:
            if (!shift && lo < hi) {
                moveCaret(hi, false);
                return true;
            }
            return moveTo(command ? length_ : word ? wordEnd(caret_) : caret_ + 1, shift);
        case KeyPress::upKey:
        case KeyPress::downKey:
            if (!multiLine_)
                return false;
            moveVertically(code == KeyPress::upKey ? -1 : 1, shift);
            return true;
        default:
            // Printable keys are claimed without inserting anything; their characters go in
            // through textInput. With Command or Control held they are left to others.
            return !command && !m.isCtrlDown() && code >= 32 && code <= 65535;
    }
}

bool TextEditor::moveTo(int index, bool extend) {
    index = clampIndex(index);
    // When extending, the anchor stays put and only the moving end follows the caret.
    if (!extend)
        selectionAnchor_ = index;
    caret_ = selectionEnd_ = index;
    lastEditWasTyping_ = false;
    scrollToCaret();
    repaint();
    return true;
}

void TextEditor::moveVertically(int direction, bool extend) {
    // lineOfIndex brings the layout up to date, which is what allows lines_ to be read directly
    // below.
    const int current = lineOfIndex(caret_);
    // A negative value means no x is remembered yet, so the first Up or Down of a run takes it
    // from the caret.
    if (preferredCaretX_ < 0.0f)
        preferredCaretX_ = xOfIndex(lines_[std::size_t(current)], caret_);
    const int target = current + direction;
    int index = 0;
    // Down from the last line goes to the end of the text; Up from the first line leaves index at
    // 0.
    if (target >= int(lines_.size())) {
        index = length_;
    } else if (target >= 0) {
        const Line& line = lines_[std::size_t(target)];
        // Takes the edge nearest the remembered x, the left one on a tie. With edges 0, 8, 16 and
        // an x of 11, the distances are 11, 3 and 5, so the caret lands one character in.
        std::size_t best = 0;
        for (std::size_t k = 1; k < line.xs.size(); ++k)
            if (std::fabs(line.xs[k] - preferredCaretX_) < std::fabs(line.xs[best] - preferredCaretX_))
                best = k;
        index = clampIndex(line.start + int(best));
    }
    if (!extend)
        selectionAnchor_ = index;
    caret_ = selectionEnd_ = index;
    lastEditWasTyping_ = false;
    scrollToCaret();
    repaint();
}

bool TextEditor::sendReturnOrEscape(bool isReturn) {
    const SafePointer<> self(this);
    if (isReturn)
        notify(&Listener::editorReturnPressed, onReturnPressed);
    else
        notify(&Listener::editorEscapePressed, onEscapePressed);
    // The null test must come first: a callback may have destroyed the editor, and then no member
    // may be read. A destroyed editor reports the key as used.
    return self == nullptr || returnAndEscapeConsumed_;
}

bool TextEditor::textInput(const String& text) {
    if (readOnly_ || !isEnabled())
        return false;
    replaceSelection(text, true);
    return true;
}

// ---- Mouse ----

float TextEditor::clickY(const MouseEvent& e) const {
    // A single-line editor ignores the pointer's height and uses the middle of its text area, so a
    // drag above or below it still follows x.
    if (multiLine_)
        return e.position.y;
    const Rectangle<float> area = textArea();
    return area.y + area.height / 2.0f;
}

void TextEditor::mouseDown(const MouseEvent& e) {
    // A click meant for a popup menu leaves the caret and the selection as they are.
    if (isPopupMenuClick(e.mods))
        return;
    const int index = getTextIndexAt(e.position.x, clickY(e));
    // Word dragging, switched on by a double click, lasts until the next press.
    wordDragMode_ = false;
    // Shift keeps the old anchor: with the anchor at 2, a Shift-click at 9 selects [2, 9).
    if (!e.mods.isShiftDown())
        selectionAnchor_ = index;
    caret_ = selectionEnd_ = index;
    lastEditWasTyping_ = false;
    scrollToCaret();
    repaint();
    preferredCaretX_ = -1.0f;
}

void TextEditor::mouseDrag(const MouseEvent& e) {
    if (isPopupMenuClick(e.mods))
        return;
    const int index = getTextIndexAt(e.position.x, clickY(e));
    if (wordDragMode_) {
        // The double-clicked word stays selected whichever way the drag goes, because the anchor
        // switches to its far end. For the word [4, 9), dragging to 2 anchors at 9 and extends
        // back to wordStart(2); dragging to 12 anchors at 4 and extends to wordEnd(12).
        if (index < wordDragStart_) {
            selectionAnchor_ = wordDragEnd_;
            caret_ = selectionEnd_ = wordStart(index);
        } else {
            selectionAnchor_ = wordDragStart_;
            caret_ = selectionEnd_ = wordEnd(index);
        }
    } else {
        caret_ = selectionEnd_ = clampIndex(index);
        lastEditWasTyping_ = false;
    }
    scrollToCaret();
    repaint();
}

void TextEditor::mouseDoubleClick(const MouseEvent& e) {
    if (isPopupMenuClick(e.mods))
        return;
    const int index = getTextIndexAt(e.position.x, clickY(e));
    // The start is searched from one past the clicked index, so the character right after the
    // pointer is taken into account; min keeps that within the text.
    wordDragStart_ = clampIndex(wordStart(std::min(length_, index + 1)));
    wordDragEnd_ = clampIndex(wordEnd(index));
    wordDragMode_ = true;
    selectionAnchor_ = wordDragStart_;
    caret_ = selectionEnd_ = wordDragEnd_;
    scrollToCaret();
    repaint();
}

void TextEditor::mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) {
    if (multiLine_) {
        // The number of lines sets how far the text can scroll, so they must be current first.
        layout();
        const float maxScroll = std::max(font_.getHeight() * float(lines_.size()) - textArea().height, 0.0f);
        // The wheel is used only when the text is taller than its area; otherwise the event goes
        // on to Component. Ten lines of 20 in an area of 120 allow 80: from 50, a delta of -1 asks
        // for 100 and stops at 80.
        if (maxScroll > 0.0f) {
            scrollY_ = std::clamp(scrollY_ - wheel.deltaY * kWheelPixels, 0.0f, maxScroll);
            repaint();
            return;
        }
    }
    Component::mouseWheelMove(e, wheel);
}

// ---- Focus ----

void TextEditor::focusGained(FocusChangeType) {
    if (selectAllOnFocus_) {
        selectionAnchor_ = 0;
        caret_ = selectionEnd_ = length_;
        scrollToCaret();
    }
    repaint();
}

void TextEditor::focusLost(FocusChangeType) {
    // The repaint comes before the callbacks because they may destroy the editor; nothing may
    // touch it after notify.
    repaint();
    notify(&Listener::editorFocusLost, onFocusLost);
}

// ---- Clipboard ----

void TextEditor::copy() {
    // A password never reaches the clipboard; cut has the same test, so it does not delete text it
    // could not copy.
    if (passwordCharacter_ != 0)
        return;
    // With nothing selected, the clipboard keeps what it holds.
    if (const String selected = getHighlightedText(); !selected.isEmpty())
        setClipboardText(selected.toStdString());
}

void TextEditor::cut() {
    if (passwordCharacter_ != 0)
        return;
    // The copy must come first, since the edit removes the selection it reads.
    copy();
    replaceSelection({}, false);
}

void TextEditor::paste() {
    // Going through replaceSelection applies the input filter and the single-line rule to pasted
    // text too.
    replaceSelection(String(getClipboardText()), false);
}

// ---- Filters ----

void TextEditor::setInputFilter(InputFilter* filter, bool takeOwnership) {
    // Setting the filter that is already owned must not reach reset below, which would destroy it
    // while inputFilter_ goes on pointing at it.
    if (filter != nullptr && filter == ownedInputFilter_.get()) {
        if (!takeOwnership)
            (void)ownedInputFilter_.release();  // handed back to the caller, not destroyed
    } else {
        // A previously owned filter is destroyed here, also when the new one is null or stays with
        // the caller.
        ownedInputFilter_.reset(takeOwnership ? filter : nullptr);
    }
    inputFilter_ = filter;
}

void TextEditor::setInputRestrictions(int maxLength, const String& allowedCharacters) {
    setInputFilter(new LengthAndCharacterRestriction(maxLength, allowedCharacters), true);
}

String TextEditor::LengthAndCharacterRestriction::filterNewText(TextEditor& editor, const String& newText) {
    const std::string_view in = newText.toStringView();
    const std::string_view allowed = allowedCharacters_.toStringView();
    std::string out;
    int count = 0;
    // Steps by whole UTF-8 characters, so a multi-byte character is kept or dropped as one.
    for (std::size_t at = 0; at < in.size();) {
        const std::size_t next = textbytes::next(in, at);
        const std::string_view character = in.substr(at, next - at);
        if (allowed.empty() || allowed.find(character) != std::string_view::npos) {
            out.append(character);
            ++count;
        }
        at = next;
    }
    // The limit applies to what is left after the character test, so dropped characters use up no
    // room.
    if (maxLength_ > 0) {
        const int selected = editor.getSelectionLimit() - editor.getSelectionStart();
        // The selection is about to go, so its length counts as free. With a limit of 10, a length
        // of 8 and 3 selected, the room is 5, and of 7 allowed characters the first 5 stay.
        const int room = maxLength_ - (editor.getLength() - selected);
        if (room <= 0)
            return {};
        if (count > room)
            out.resize(textbytes::leadingBytes(out, room));
    }
    return String(std::move(out));
}

std::unique_ptr<AccessibilityHandler> TextEditor::createAccessibilityHandler() {
    // For a password editor the accessible value is an empty string, neither the text nor its
    // mask. The function holds a plain pointer to the editor, so it must not be called after the
    // editor is gone.
    return std::make_unique<ValueAccessibilityHandler>(
        *this, kTextEditorRole, [this] { return passwordCharacter_ != 0 ? String() : getText(); });
}

}  // namespace morvel
