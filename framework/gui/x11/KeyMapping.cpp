#include "framework/gui/x11/KeyMapping.h"

#include <array>

#include <X11/XKBlib.h>

#include "framework/gui/x11/internal/Xlib.h"

namespace morvel::x11 {

namespace {

Key keyAt(int value) {
    return static_cast<Key>(value);
}

// Keysyms that name a key rather than a character.
struct KeysymKey {
    std::uint32_t keysym;
    Key key;
};

// clang-format off
constexpr KeysymKey kNamedKeys[] = {
    {XK_Return, Key::returnKey},   {XK_KP_Enter, Key::returnKey}, {XK_Tab, Key::tab},
    {XK_ISO_Left_Tab, Key::tab},   {XK_BackSpace, Key::backspace}, {XK_Escape, Key::escape},
    {XK_Insert, Key::insert},      {XK_KP_Insert, Key::insert},   {XK_Help, Key::insert},
    {XK_Delete, Key::deleteKey},   {XK_KP_Delete, Key::deleteKey},
    {XK_Home, Key::home},          {XK_KP_Home, Key::home},       {XK_End, Key::end},
    {XK_KP_End, Key::end},         {XK_Prior, Key::pageUp},       {XK_KP_Prior, Key::pageUp},
    {XK_Next, Key::pageDown},      {XK_KP_Next, Key::pageDown},
    {XK_Left, Key::left},          {XK_KP_Left, Key::left},       {XK_Right, Key::right},
    {XK_KP_Right, Key::right},     {XK_Up, Key::up},              {XK_KP_Up, Key::up},
    {XK_Down, Key::down},          {XK_KP_Down, Key::down},       {XK_KP_Space, Key::space},
    {XK_KP_Add, Key(17)},          {XK_KP_Subtract, Key(16)},
};

// evdev key code -> Key on the US layout (0: none). The bracket, quote, slash and grave keys
// move between layouts too much to stand for their US characters.
constexpr std::array<std::uint8_t, 54> kUsPositions{
    0, 0,                                                // reserved, escape
    29, 30, 31, 32, 33, 34, 35, 36, 37, 28,              // 1 .. 9, 0
    16, 18, 0, 0,                                        // - = backspace tab
    54, 60, 42, 55, 57, 62, 58, 46, 52, 53,              // q w e r t y u i o p
    0, 0, 0, 0,                                          // [ ] return left ctrl
    38, 56, 41, 43, 44, 45, 47, 48, 49,                  // a s d f g h j k l
    21, 0, 0, 0, 0,                                      // ; ' ` left shift backslash
    63, 61, 40, 59, 39, 51, 50,                          // z x c v b n m
    19, 20, 0,                                           // , . /
};
// clang-format on

constexpr unsigned kEvdevOffset = 8;
// The key left of 1 (TLDE): the grave key on every layout, whatever it types there.
constexpr unsigned kTildeKeycode = 41 + kEvdevOffset;
constexpr int kFirstLetter = int(Key::letterA), kFirstDigit = int(Key::digit0), kFirstF = int(Key::f1);

}  // namespace

Key keyFromChar(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        c += U'a' - U'A';
    if (c >= U'a' && c <= U'z')
        return keyAt(kFirstLetter + int(c - U'a'));
    if (c >= U'0' && c <= U'9')
        return keyAt(kFirstDigit + int(c - U'0'));
    switch (c) {
        case U' ':
            return Key::space;
        case U'-':
            return keyAt(16);
        case U'+':
            return keyAt(17);
        case U'=':
            return keyAt(18);
        case U',':
            return keyAt(19);
        case U'.':
            return keyAt(20);
        case U';':
            return keyAt(21);
        case U'/':
            return keyAt(22);
        case U'\\':
            return keyAt(23);
        case U'\'':
            return keyAt(24);
        case U'[':
            return keyAt(25);
        case U']':
            return keyAt(26);
        case U'`':
            return keyAt(27);
        default:
            return Key::none;
    }
}

Key keyFromKeysym(std::uint32_t keysym) {
    for (const KeysymKey& named : kNamedKeys)
        if (named.keysym == keysym)
            return named.key;
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return keyAt(kFirstF + int(keysym - XK_F1));
    // Latin keysyms are their characters.
    if (keysym >= 0x20 && keysym <= 0x7E)
        return keyFromChar(char32_t(keysym));
    return Key::none;
}

Key keyFromUsPosition(unsigned xKeycode) {
    if (xKeycode < kEvdevOffset || xKeycode - kEvdevOffset >= kUsPositions.size())
        return Key::none;
    return keyAt(kUsPositions[xKeycode - kEvdevOffset]);
}

Key keyFromEvent(std::uint32_t levelZeroKeysym, unsigned xKeycode) {
    if (xKeycode == kTildeKeycode)
        return keyAt(27);
    const Key key = keyFromKeysym(levelZeroKeysym);
    return key != Key::none ? key : keyFromUsPosition(xKeycode);
}

Key keyFromKeycode(_XDisplay* display, unsigned xKeycode) {
    if (display == nullptr || xKeycode > 255)
        return Key::none;
    return keyFromEvent(std::uint32_t(XkbKeycodeToKeysym(display, KeyCode(xKeycode), 0, 0)), xKeycode);
}

Modifiers modifiersFromState(unsigned state) {
    Modifiers m;
    m.shift = (state & ShiftMask) != 0;
    m.command = m.shortcut = (state & ControlMask) != 0;
    m.option = (state & Mod1Mask) != 0;
    m.control = (state & Mod4Mask) != 0;
    return m;
}

unsigned stateFromModifiers(const Modifiers& m) {
    return (m.shift ? ShiftMask : 0u) | (m.command || m.shortcut ? ControlMask : 0u) | (m.option ? Mod1Mask : 0u) |
           (m.control ? Mod4Mask : 0u);
}

}  // namespace morvel::x11
