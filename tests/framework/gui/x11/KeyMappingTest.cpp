// X key events to Key and Modifiers without a server: the keysym table, the US-position
// fallback, the modifier mapping, and the key press each Key becomes.
#include <gtest/gtest.h>

#include "framework/gui/KeyPress.h"
#include "framework/gui/x11/KeyMapping.h"
#include "framework/gui/x11/internal/Xlib.h"

using namespace morvel;
using namespace morvel::x11;

namespace {

Key k(int value) {
    return static_cast<Key>(value);
}

}  // namespace

TEST(KeyMapping, KeysymTable) {
    struct Case {
        std::uint32_t keysym;
        int key;
    };
    // clang-format off
    const Case cases[] = {
        {XK_Return, 8}, {XK_KP_Enter, 8}, {XK_Help, 10}, {XK_Insert, 10}, {XK_Delete, 11},
        {XK_Tab, 6}, {XK_ISO_Left_Tab, 6}, {XK_BackSpace, 7}, {XK_Escape, 5}, {XK_space, 9},
        {XK_Down, 1}, {XK_Left, 2}, {XK_Right, 3}, {XK_Up, 4}, {XK_Home, 12}, {XK_End, 13},
        {XK_Prior, 14}, {XK_Next, 15}, {XK_KP_Up, 4}, {XK_F1, 64}, {XK_F12, 75}, {XK_F13, 0},
        {XK_a, 38}, {XK_A, 38}, {XK_z, 63}, {XK_Z, 63}, {XK_0, 28}, {XK_9, 37},
        {XK_minus, 16}, {XK_plus, 17}, {XK_equal, 18}, {XK_comma, 19}, {XK_period, 20},
        {XK_semicolon, 21}, {XK_slash, 22}, {XK_backslash, 23}, {XK_apostrophe, 24},
        {XK_bracketleft, 25}, {XK_bracketright, 26}, {XK_grave, 27}, {XK_KP_Add, 17}, {XK_KP_Subtract, 16},
        {XK_exclam, 0}, {XK_eacute, 0}, {XK_Cyrillic_es, 0}, {XK_Shift_L, 0}, {0, 0}, {0xFFFFFFFF, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(int(keyFromKeysym(c.keysym)), c.key) << std::hex << c.keysym;
}

TEST(KeyMapping, UsPositionFallback) {
    // X key codes: evdev + 8. C (evdev 46) on a Cyrillic layout gives es, not Latin.
    EXPECT_EQ(keyFromEvent(XK_Cyrillic_es, 54), k(40));
    EXPECT_EQ(keyFromEvent(XK_Cyrillic_ie, 26), k(42));     // the E key
    EXPECT_EQ(keyFromEvent(XK_Cyrillic_a, 38 + 8), k(49));  // the L key: the keysym loses to nothing
    // A Latin keysym wins over the position: AZERTY's A key sits at US Q.
    EXPECT_EQ(keyFromEvent(XK_a, 24), k(38));
    // The key left of 1 is the grave key whatever it types: US, German, Turkish Q, French.
    for (const std::uint32_t keysym : {XK_grave, XK_dead_circumflex, XK_quotedbl, XK_twosuperior})
        EXPECT_EQ(keyFromEvent(keysym, 49), k(27)) << std::hex << keysym;
    // A grave typed elsewhere is still the grave key.
    EXPECT_EQ(keyFromEvent(XK_grave, 20), k(27));
    struct Case {
        unsigned xKeycode;
        int key;
    };
    // clang-format off
    const Case positions[] = {
        {10, 29}, {18, 37}, {19, 28}, {20, 16}, {21, 18}, {24, 54}, {33, 53}, {38, 38}, {46, 49},
        {47, 21}, {52, 63}, {58, 50}, {59, 19}, {60, 20},
        {34, 0}, {35, 0}, {48, 0}, {49, 0}, {51, 0}, {61, 0}, {62, 0}, {9, 0}, {0, 0}, {7, 0}, {255, 0},
    };
    // clang-format on
    for (const Case& c : positions)
        EXPECT_EQ(int(keyFromUsPosition(c.xKeycode)), c.key) << c.xKeycode;
}

TEST(KeyMapping, Modifiers) {
    struct Case {
        unsigned state;
        bool option, control, shift, shortcut, command;
    };
    // clang-format off
    const Case cases[] = {
        {0, false, false, false, false, false},
        {ShiftMask, false, false, true, false, false},
        {ControlMask, false, false, false, true, true},
        {Mod1Mask, true, false, false, false, false},
        {Mod4Mask, false, true, false, false, false},
        {ShiftMask | ControlMask, false, false, true, true, true},
        {LockMask | Mod2Mask | Button1Mask, false, false, false, false, false},  // caps, num lock, buttons
    };
    // clang-format on
    for (const Case& c : cases) {
        const Modifiers m = modifiersFromState(c.state);
        EXPECT_EQ(m.option, c.option) << c.state;
        EXPECT_EQ(m.control, c.control) << c.state;
        EXPECT_EQ(m.shift, c.shift) << c.state;
        EXPECT_EQ(m.shortcut, c.shortcut) << c.state;
        EXPECT_EQ(m.command, c.command) << c.state;
        EXPECT_EQ(stateFromModifiers(m), c.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask));
    }
    // Either Command flag gives Control back.
    EXPECT_EQ(stateFromModifiers(Modifiers{false, false, false, true, false}), unsigned(ControlMask));
}

TEST(KeyMapping, EveryKeyBecomesAKeyPress) {
    // clang-format off
    const int expected[76] = {
        0, KeyPress::downKey, KeyPress::leftKey, KeyPress::rightKey, KeyPress::upKey, KeyPress::escapeKey,
        KeyPress::tabKey, KeyPress::backspaceKey, KeyPress::returnKey, ' ', KeyPress::insertKey,
        KeyPress::deleteKey, KeyPress::homeKey, KeyPress::endKey, KeyPress::pageUpKey, KeyPress::pageDownKey,
        '-', '+', '=', ',', '.', ';', '/', '\\', '\'', '[', ']', '`',
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
        'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S',
        'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
        0x10201, 0x10202, 0x10203, 0x10204, 0x10205, 0x10206, 0x10207, 0x10208, 0x10209, 0x1020A, 0x1020B, 0x1020C,
    };
    // clang-format on
    const Modifiers ctrlShift = modifiersFromState(ControlMask | ShiftMask);
    for (int value = 0; value < 76; ++value) {
        const KeyPress press = KeyPress::fromNative(k(value), ctrlShift);
        EXPECT_EQ(press.getKeyCode(), expected[value]) << value;
        if (value != 0) {
            EXPECT_EQ(press.getModifiers().flags,
                      ModifierKeys::shiftModifier | ModifierKeys::commandModifier | ModifierKeys::shortcutModifier)
                << value;
        }
    }
    EXPECT_FALSE(KeyPress::fromNative(k(76), {}).isValid());
    // Ctrl+S reads as the shortcut "cmd + S".
    EXPECT_EQ(KeyPress::fromNative(keyFromKeysym(XK_s), modifiersFromState(ControlMask)).getDescription(),
              String("cmd + S"));
}
