// The menu bar's keys: the key equivalent of a key press or a shortcut text, and the text the
// bar shows for a shortcut, as Linux menus write it.
#include <string>

#include "framework/widgets/menus/NativeMenuBar.h"

namespace morvel {

namespace {

// The character that stands for a key in a key equivalent; 0 for none.
char32_t equivalentCharacter(int code) {
    // Upper-case codes become lower case, so 'K' and 'k' give the same equivalent.
    if (code >= 'A' && code <= 'Z')
        return char32_t(code - 'A' + 'a');
    // Leaves out 65 to 90, handled above, and 127; lower-case letters pass unchanged.
    if ((code >= 32 && code <= 64) || (code >= 91 && code <= 126))
        return char32_t(code);
    // Covers 24 codes in a row: F1Key + 4 gives 0xF708.
    if (code >= KeyPress::F1Key && code <= KeyPress::F1Key + 23)
        return char32_t(0xF704 + (code - KeyPress::F1Key));
    switch (code) {
        case KeyPress::backspaceKey:
            return 8;
        case KeyPress::tabKey:
            return 9;
        case KeyPress::returnKey:
            return 13;
        case KeyPress::escapeKey:
            return 27;
        case KeyPress::deleteKey:
            return 0xF728;
        case KeyPress::insertKey:
            return 0xF727;
        case KeyPress::homeKey:
            return 0xF729;
        case KeyPress::endKey:
            return 0xF72B;
        case KeyPress::pageUpKey:
            return 0xF72C;
        case KeyPress::pageDownKey:
            return 0xF72D;
        case KeyPress::leftKey:
            return 0xF702;
        case KeyPress::rightKey:
            return 0xF703;
        case KeyPress::upKey:
            return 0xF700;
        case KeyPress::downKey:
            return 0xF701;
        default:
            // A key without an equivalent; keyPressed then leaves it to others.
            return 0;
    }
}

// "page up" -> "Page Up".
std::string capitalisedWords(std::string text) {
    // Only ASCII a to z at the start or after a space change; other bytes, such as those of longer
    // UTF-8 sequences, stay.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((i == 0 || text[i - 1] == ' ') && text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
    return text;
}

}  // namespace

// A code of 'K' with command and shift gives "k" with those two flags set. Empty text stands for
// no equivalent, which fill and keyPressed test for.
KeyEquivalent NativeMenuBar::keyEquivalentFor(const KeyPress& key) {
    const char32_t c = equivalentCharacter(key.getKeyCode());
    if (c == 0)
        return {};
    KeyEquivalent result;
    String text;
    text += c;
    result.text = text.toStdString();
    const ModifierKeys m = key.getModifiers();
    // Either bit counts as command, so a key that carries just one of them still matches.
    result.command = (m.flags & (ModifierKeys::commandModifier | ModifierKeys::shortcutModifier)) != 0;
    result.shift = (m.flags & (ModifierKeys::shiftModifier)) != 0;
    result.option = (m.flags & (ModifierKeys::altModifier)) != 0;
    result.control = (m.flags & (ModifierKeys::ctrlModifier)) != 0;
    return result;
}

KeyEquivalent NativeMenuBar::keyEquivalentFor(const String& description) {
    if (description.isEmpty())
        return {};
    return keyEquivalentFor(KeyPress::createFromDescription(description));
}

String NativeMenuBar::keyTextFor(const String& shortcutText) {
    const KeyPress key = KeyPress::createFromDescription(shortcutText);
    if (shortcutText.isEmpty() || !key.isValid())
        return shortcutText;
    const ModifierKeys m = key.getModifiers();
    std::string text;
    // The order of these tests fixes the order of the result: a shortcut written with shift before
    // cmd still starts with "Ctrl+Shift+".
    if ((m.flags & (ModifierKeys::commandModifier)) != 0)
        text += "Ctrl+";
    if ((m.flags & (ModifierKeys::altModifier)) != 0)
        text += "Alt+";
    if ((m.flags & (ModifierKeys::shiftModifier)) != 0)
        text += "Shift+";
    // "Ctrl+" already stands for the command bit, so the control bit needs another word to be told
    // apart.
    if ((m.flags & (ModifierKeys::ctrlModifier)) != 0)
        text += "Super+";
    // A KeyPress made from the code alone leaves the modifiers out of the description, so they are
    // not written twice.
    text += capitalisedWords(KeyPress(key.getKeyCode()).getDescription().toStdString());
    return String(text);
}

}  // namespace morvel
