#pragma once
// The editor's keyboard commands: 96 rows of id, English label and default key text, in the
// order the shortcut editor lists them, sorted into seven categories. Built once, read from
// any thread.
#include <optional>
#include <string_view>
#include <vector>

#include "framework/gui/KeyPress.h"

namespace ardel {

struct ShortcutCommand {
    const char* id;          // stable: the key of the shortcuts file and of the overrides
    const char* label;       // English; translated where shown
    const char* defaultKey;  // key text ("cmd + shift + K"); cmd is Ctrl on Linux
};

inline constexpr std::size_t kShortcutCommandCount = 96;

const std::vector<ShortcutCommand>& shortcutCommands();
// The position of a command id in the table.
std::optional<std::size_t> shortcutCommandIndex(std::string_view id);
// Each command's default key, parsed once, in table order.
const std::vector<morvel::KeyPress>& shortcutDefaultKeys();
// "Playback", "Navigation", "Marking", "Editing", "Tools", "View", "File".
const std::vector<const char*>& shortcutCategories();
// The category of a command id; "Editing" for every id no other category lists.
const char* shortcutCategory(std::string_view id);

}  // namespace ardel
