#pragma once
// X11 key events to the platform-neutral Key and Modifiers. A key is found by its keysym at
// group 0, level 0 (so a shortcut follows the character the layout puts on the key), and on
// layouts whose key gives no Latin character, by the key's position on the US layout. Only
// keyFromKeycode talks to the server; the rest are pure tables.
#include <cstdint>

#include "framework/gui/InputTypes.h"

struct _XDisplay;

namespace morvel::x11 {

// The Key of a keysym; none for keysyms without one.
Key keyFromKeysym(std::uint32_t keysym);
// The Key of a character: letters (folded to lower case), digits, space and - + = , . ; / \ ' [ ] `.
Key keyFromChar(char32_t c);
// The Key at a key's position on the US layout (letters, digits, = - ; , .); X key codes are
// the evdev codes plus 8.
Key keyFromUsPosition(unsigned xKeycode);
// The key left of 1 is the grave key on every layout; otherwise the keysym first, then the
// position.
Key keyFromEvent(std::uint32_t levelZeroKeysym, unsigned xKeycode);

// The key of a key event's code on the server's current keyboard map (group 0, level 0).
Key keyFromKeycode(_XDisplay* display, unsigned xKeycode);

// An X event state: Shift is shift, Control is command and shortcut (the Command key of
// shortcuts), Mod1 (Alt) is option, Mod4 (Super) is control.
Modifiers modifiersFromState(unsigned state);
// Back to an event state, for synthetic events.
unsigned stateFromModifiers(const Modifiers& modifiers);

}  // namespace morvel::x11
