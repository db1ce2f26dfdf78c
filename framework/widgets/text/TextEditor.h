#pragma once
// The editable text field, single- or multi-line. The text is UTF-8; every position is a
// code-point index from 0 to getLength(). One operation edits (replaceSelection); typing edits
// join one undo step until a caret move, a click or another kind of edit ends the run. Lines are
// laid out lazily and kept with the x of every character edge, so hit tests, the caret and the
// selection never measure again; after an edit only the paragraphs it touched are laid out anew.
//
// Undo keeps, for each step, the ranges its edits replaced and the text that stood there (not
// the whole text), so the history's memory follows the size of the edits.
//
// Keys (as the platform layer makes them): Command is Ctrl, Option is Alt, Control is Super.
// Callbacks may destroy the editor; it then stops at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/fonts/Font.h"
#include "framework/gui/Component.h"
#include "framework/gui/TooltipClient.h"
#include "framework/widgets/internal/ListenerList.h"

namespace morvel {

class TextEditor : public Component, public SettableTooltipClient {
public:
    static constexpr int kMaxUndoSteps = 200;
    // Pixels a unit of wheel delta scrolls a multi-line editor.
    static constexpr float kWheelPixels = 50.0f;
    // A wrap width this large or larger never wraps.
    static constexpr float kNoWrap = 1e30f;
    static constexpr int kTextEditorRole = 8;

    // One laid-out line: [start, end) in code points (never the "\n" ending its paragraph), its
    // top, the x of each character edge from the line's start (one more than its characters, the
    // first 0), and the byte offset of its start in the text.
    struct Line {
        int start = 0, end = 0;
        float y = 0.0f;
        std::vector<float> xs{0.0f};
        std::size_t byteStart = 0;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void editorTextChanged(TextEditor&) {}
        virtual void editorReturnPressed(TextEditor&) {}
        virtual void editorEscapePressed(TextEditor&) {}
        virtual void editorFocusLost(TextEditor&) {}
    };

    // Decides what of an insertion may really go in (it sees the editor before the change).
    class InputFilter {
    public:
        virtual ~InputFilter() = default;
        virtual String filterNewText(TextEditor& editor, const String& newText) = 0;
    };

    // Only the allowed characters (all when empty), and no more than maxLength in all once the
    // selection is replaced (no limit at 0 or less).
    class LengthAndCharacterRestriction : public InputFilter {
    public:
        LengthAndCharacterRestriction(int maxLength, const String& allowedCharacters)
            : maxLength_(maxLength), allowedCharacters_(allowedCharacters) {}
        String filterNewText(TextEditor& editor, const String& newText) override;

    private:
        int maxLength_;
        String allowedCharacters_;
    };

    std::function<void()> onTextChanged;
    std::function<void()> onReturnPressed;
    std::function<void()> onEscapePressed;
    std::function<void()> onFocusLost;

    explicit TextEditor(const String& name = {}, char32_t passwordCharacter = 0);
    ~TextEditor() override;

    // ---- Text ----
    // The whole text, as given (no filter, no single-line rule, no read-only check); empties the
    // histories when it changes anything.
    void setText(const String& newText, bool sendNotification = true);
    String getText() const { return String(text_); }
    const std::string& getTextBytes() const { return text_; }
    int getLength() const { return length_; }
    // The one edit: the selection replaced by the filtered text (invalid UTF-8 as U+FFFD, no
    // "\n" in a single-line editor); nothing while read-only or disabled.
    void replaceSelection(const String& newText, bool typing);
    void insertTextAtCaret(const String& newText) { replaceSelection(newText, false); }
    void deleteSelection() { replaceSelection({}, false); }
    String getHighlightedText() const;
    // The listeners' editorTextChanged, then onTextChanged.
    void textChanged();

    // ---- Settings ----
    void setMultiLine(bool multiLine, bool wordWrap = true);
    bool isMultiLine() const { return multiLine_; }
    bool isWordWrap() const { return wordWrap_; }
    void setFont(const Font& font);
    const Font& getFont() const { return font_; }
    void setBorder(int top, int left, int bottom, int right);
    void setIndents(int x, int y);
    void setPlaceholder(const String& text, Colour colour);
    void setSelectAllOnFocus(bool selectAll) { selectAllOnFocus_ = selectAll; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    void setCaretVisible(bool show);
    void setReturnKeyStartsNewLine(bool startsNewLine) { newLineOnReturn_ = startsNewLine; }
    void setTabKeyUsedAsCharacter(bool insertsTab) { tabInsertsTab_ = insertsTab; }
    void setEscapeAndReturnKeysConsumed(bool consumed) { returnAndEscapeConsumed_ = consumed; }
    char32_t getPasswordCharacter() const { return passwordCharacter_; }

    // ---- Caret and selection (indices clamped to [0, length]) ----
    int getCaretPosition() const { return caret_; }
    int getSelectionAnchor() const { return selectionAnchor_; }
    int getSelectionEnd() const { return selectionEnd_; }
    int getSelectionStart() const { return std::min(selectionAnchor_, selectionEnd_); }
    int getSelectionLimit() const { return std::max(selectionAnchor_, selectionEnd_); }
    void setCaretPosition(int index);
    void moveCaret(int index, bool extendSelection);
    void setHighlightedRegion(int anchor, int end);
    // Word characters: code points of 128 or more, "_", digits and ASCII letters.
    int wordStart(int index) const;
    int wordEnd(int index) const;
    // The index nearest a point in component coordinates.
    int getTextIndexAt(float x, float y);
    Rectangle<float> getCaretRectangle();
    void scrollToCaret();
    Point<float> getScrollOffset() const { return {scrollX_, scrollY_}; }

    // ---- Undo ----
    bool undo();
    bool redo();
    int getNumUndoSteps() const { return int(undoSteps_.size()); }
    int getNumRedoSteps() const { return int(redoSteps_.size()); }
    // What the two histories hold, in bytes.
    std::size_t getUndoHistoryBytes() const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // ---- Input ----
    bool keyPressed(const KeyPress& key) override;
    bool textInput(const String& text) override;
    void mouseDown(const MouseEvent& e) override;
    void mouseDrag(const MouseEvent& e) override;
    void mouseDoubleClick(const MouseEvent& e) override;
    void mouseWheelMove(const MouseEvent& e, const MouseWheelDetails& wheel) override;
    void focusGained(FocusChangeType type) override;
    void focusLost(FocusChangeType type) override;
    void copy();
    void cut();
    void paste();
    // Owned only when takeOwnership is set; null switches filtering off.
    void setInputFilter(InputFilter* filter, bool takeOwnership);
    InputFilter* getInputFilter() const { return inputFilter_; }
    void setInputRestrictions(int maxLength, const String& allowedCharacters = {});
    std::unique_ptr<AccessibilityHandler> createAccessibilityHandler() override;

    // ---- Layout ----
    void layout();
    const std::vector<Line>& getLines();
    Rectangle<float> textArea() const;
    // The text as shown: the password mask when there is a password character.
    String displayText() const;
    int lineOfIndex(int index);
    float xOfIndex(const Line& line, int index) const;
    // The byte offset of a code-point index (0 for 0 or less, the byte length at or past the end).
    std::size_t byteOffset(int index) const;

    void paint(Graphics& g) override;
    void paintOverChildren(Graphics& g) override;
    void resized() override;

private:
    // At `index`, `count` code points now stand where `text` stood before.
    struct Edit {
        int index = 0;
        int count = 0;
        std::string text;
    };
    // Undone by applying its edits from the last to the first.
    struct UndoStep {
        std::vector<Edit> edits;
        int caret = 0;
    };
    // What the lines miss since the last layout: one edit, or everything.
    struct PendingEdit {
        int index = 0, removed = 0, inserted = 0;
    };

    int clampIndex(int index) const { return std::clamp(index, 0, length_); }
    // Replaces [lo, hi) with bytes (valid UTF-8, `count` code points), keeping length_ and the
    // lines' byte starts in step; returns the bytes that stood there.
    std::string replaceRange(int lo, int hi, std::string_view bytes, int count);
    void pushUndo(bool typing);
    void recordEdit(int lo, int hi, const std::string& removed, int count);
    // Applies a step (its edits last to first) and returns the step that reverses it.
    UndoStep applyStep(const UndoStep& step);
    void invalidateLayout();
    void noteEdit(int index, int removed, int inserted);
    void layoutAll();
    void layoutEdited(const PendingEdit& edit);
    // The lines of the paragraph [start, end) (code points; bytes from byteStart), from y.
    void layoutParagraph(int start, int end, std::size_t byteStart, float y, std::vector<Line>& out) const;
    float wrapWidth() const;
    bool splitsParagraphs() const { return multiLine_ && passwordCharacter_ == 0; }
    // The shown bytes of [start, end) starting at byte `byteStart` of the text.
    std::string shownBytes(int start, int end, std::size_t byteStart) const;
    float verticalOffset() const;
    // Keys.
    bool moveTo(int index, bool extend);
    void moveVertically(int direction, bool extend);
    bool sendReturnOrEscape(bool isReturn);
    float clickY(const MouseEvent& e) const;
    // The listeners' callback on a copy of the list, then the function; stops once the editor
    // has been destroyed.
    void notify(void (Listener::*callback)(TextEditor&), const std::function<void()>& function);

    std::string text_;
    int length_ = 0;
    int caret_ = 0;
    int selectionAnchor_ = 0;
    int selectionEnd_ = 0;
    bool multiLine_ = false;
    bool wordWrap_ = true;
    bool newLineOnReturn_ = false;
    bool tabInsertsTab_ = false;
    bool readOnly_ = false;
    bool showCaret_ = true;
    bool selectAllOnFocus_ = false;
    bool returnAndEscapeConsumed_ = true;
    char32_t passwordCharacter_ = 0;
    Font font_{15.0f};
    int borderTop_ = 1, borderLeft_ = 1, borderBottom_ = 1, borderRight_ = 1;
    int indentX_ = 4, indentY_ = 3;
    String placeholder_;
    Colour placeholderColour_;
    std::vector<Line> lines_;
    bool layoutValid_ = false;
    std::optional<PendingEdit> pendingEdit_;  // only while the lines were valid before it
    float scrollX_ = 0.0f, scrollY_ = 0.0f;
    float preferredCaretX_ = -1.0f;
    std::vector<UndoStep> undoSteps_;
    std::vector<UndoStep> redoSteps_;
    bool lastEditWasTyping_ = false;
    InputFilter* inputFilter_ = nullptr;
    std::unique_ptr<InputFilter> ownedInputFilter_;
    ListenerList<Listener> listeners_;
    bool wordDragMode_ = false;
    int wordDragStart_ = 0, wordDragEnd_ = 0;
};

}  // namespace morvel
