#pragma once
// The eight top-level menus of the main window, each built from scratch from the live state
// whenever the bar asks for it; an item is its label, shortcut text, flags and action.
#include <functional>

#include "app/ui/Commands.h"
#include "framework/widgets/menus/PopupMenu.h"

namespace ardel {

class MainComponent;

namespace menus {

void addMenuItem(morvel::PopupMenu& menu, const morvel::String& label, const morvel::String& shortcutText,
                 std::function<void()> action, bool enabled, bool ticked);

// Where a command's item shows the command's key: in the shortcut column (the Ctrl keys, which
// the bar also matches), in parentheses after the label (keys the key dispatch serves), or not
// at all (the label as the caller made it).
enum class KeyPlace { column, label, none };
// A command's item: it performs the command on the sequence, is enabled when the command is,
// and shows the user's key for it where `place` says.
void addCommandItem(morvel::PopupMenu& menu, const Commands& commands, const char* command, const morvel::String& label,
                    KeyPlace place, bool ticked = false);

morvel::PopupMenu file(MainComponent& main);
morvel::PopupMenu edit(MainComponent& main);
morvel::PopupMenu clip(MainComponent& main);
morvel::PopupMenu sequence(MainComponent& main);
morvel::PopupMenu markers(MainComponent& main);
morvel::PopupMenu graphics(MainComponent& main);
morvel::PopupMenu window(MainComponent& main);
morvel::PopupMenu help(MainComponent& main);

}  // namespace menus
}  // namespace ardel
