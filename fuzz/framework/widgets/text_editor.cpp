// Arbitrary bytes typed, pasted and deleted into a text editor behind a length and character
// restriction, with selections, undo and redo between them. The first byte picks the editor
// (multi-line or not, the limit, the allowed set); then each step is [op][a][b][length][bytes].
// After every step the caret lies in [0, length], length counts the text's code points and the
// text is valid UTF-8 (malformed input became U+FFFD).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/core/Unicode.h"
#include "framework/widgets/text/TextEditor.h"

namespace {

const char* const kAllowed[] = {"", "0123456789", "abc \xc3\xa9\xe4\xb8\xad\n", "\xff\x80"};

void check(const morvel::TextEditor& editor) {
    const std::string& text = editor.getTextBytes();
    if (editor.getCaretPosition() < 0 || editor.getCaretPosition() > editor.getLength())
        std::abort();
    if (std::size_t(editor.getLength()) != morvel::unicode::countCodepoints(text))
        std::abort();
    if (!morvel::unicode::isValidUTF8(text))
        std::abort();
    if (editor.getSelectionStart() < 0 || editor.getSelectionLimit() > editor.getLength())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    morvel::TextEditor editor;
    editor.setSize(120, 60);
    editor.setMultiLine((data[0] & 1) != 0, (data[0] & 2) != 0);
    const int maxLength = (data[0] >> 2) & 15;
    editor.setInputRestrictions(maxLength == 0 ? 0 : maxLength * 3, kAllowed[(data[0] >> 6) & 3]);
    int steps = 0;
    for (std::size_t at = 1; at + 4 <= size; ++steps) {
        const std::uint8_t op = data[at];
        const int a = data[at + 1], b = data[at + 2];
        const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
        const std::string bytes(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
        switch (op % 6) {
            case 0:
                editor.textInput(bytes);
                break;
            case 1:
                editor.insertTextAtCaret(bytes);
                break;
            case 2:
                editor.setHighlightedRegion(a - 8, b - 8);
                editor.replaceSelection(bytes, (op & 8) != 0);
                break;
            case 3:
                editor.undo();
                break;
            case 4:
                editor.redo();
                break;
            default:
                editor.setCaretPosition(a);
                editor.deleteSelection();
                break;
        }
        check(editor);
        editor.getLines();
    }
    while (editor.undo())
        check(editor);
    if (steps <= morvel::TextEditor::kMaxUndoSteps && editor.getLength() != 0)
        std::abort();  // every edit undone: the empty text again
    return 0;
}
