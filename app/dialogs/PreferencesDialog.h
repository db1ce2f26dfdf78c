#pragma once
// The application's settings window: "General", a form over the Preferences record, and,
// given a shortcut map, "Keyboard Shortcuts", the shortcut editor. OK stores the shortcut
// edits, then applies and saves the preferences; Cancel changes nothing.
#include "framework/gui/Component.h"

namespace ardel {

class Editor;
class ShortcutMap;

// Opens on the tab (0 "General", 1 "Keyboard Shortcuts"); without a map there is only the
// first. Returns at once.
void showPreferencesDialog(Editor& editor, morvel::Component* parent, ShortcutMap* shortcuts, int firstTab);

}  // namespace ardel
