#pragma once
// The "Open Recent" entries: whether a listed project is still there, and its label.
#include "framework/core/String.h"

namespace ardel::menus {

// The file's status read without raising: a status that cannot be read (a vanished mount, a
// folder without permission) counts as missing, like a path that names nothing.
bool recentFileExists(const morvel::String& path);

// The file name, three spaces and the parent folder, as valid UTF-8 on one line: malformed
// bytes and control characters (a newline in a name) show as U+FFFD.
morvel::String recentLabel(const morvel::String& path);

}  // namespace ardel::menus
