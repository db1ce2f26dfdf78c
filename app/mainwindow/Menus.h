#pragma once
// The eight top-level menus of the main window, each built from scratch from the live state
// whenever the bar asks for it; an item is its label, shortcut text, flags and action.
#include <functional>

#include "framework/widgets/PopupMenu.h"

namespace ardel {

class MainComponent;

namespace menus {

void addMenuItem(morvel::PopupMenu& menu, const morvel::String& label, const morvel::String& shortcutText,
                 std::function<void()> action, bool enabled, bool ticked);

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
