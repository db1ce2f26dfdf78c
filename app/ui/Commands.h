#pragma once
// The command layer: one entry per command id of the shortcut table, and of the few commands on
// keys the user cannot move, holding what the command does and when it can. The main window
// registers them once, where the Editor and the views are reachable; the key dispatch, the menus'
// items and the buttons only name a command, so that what they show is the key the user gave it
// (read from the shortcut map when shown) and what runs is its one perform. Message thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/ShortcutMap.h"

namespace ardel {

// Where a command is given: the key dispatch passes what the active frame shows, the source
// monitor's buttons the source, the menus and every other button the sequence.
enum class CommandScope { sequence, source, project };

class Commands {
public:
    struct Action {
        std::function<void(CommandScope)> perform;
        std::function<bool(CommandScope)> enabled;  // empty: always
    };

    explicit Commands(const ShortcutMap& shortcuts) : shortcuts_(shortcuts) {}
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // The default keys, performing nothing: what a button names until a window binds its layer.
    static const Commands& unbound();

    // What the id does from now on.
    void add(std::string_view id, Action action);
    bool has(std::string_view id) const;
    bool isEnabled(std::string_view id, CommandScope scope = CommandScope::sequence) const;
    // Runs the command when it is enabled (a disabled one does nothing); false only for an id
    // nothing performs.
    bool perform(std::string_view id, CommandScope scope = CommandScope::sequence) const;

    // The key that runs the command: the user's for a table command, the fixed key of another
    // while no user key has taken it; an invalid key for none.
    morvel::KeyPress key(std::string_view id) const;
    // That key as a menu's shortcut column takes it ("cmd + shift + K"); empty for none.
    morvel::String shortcutText(std::string_view id) const;
    // That key as a label writes it ("Ctrl+Shift+K", "Shift+Space"); empty for none.
    morvel::String keyText(std::string_view id) const;
    // A translated label with the key in parentheses ("Add Marker (M)"); the label alone when
    // the command has no key.
    morvel::String withKey(const morvel::String& label, std::string_view id) const;

    const ShortcutMap& shortcuts() const { return shortcuts_; }

private:
    const ShortcutMap& shortcuts_;
    std::map<std::string, Action, std::less<>> actions_;
};

// Commands outside the shortcut table, each on a key the user cannot move.
struct FixedKeyCommand {
    const char* id;
    const char* key;  // key text
};
const std::vector<FixedKeyCommand>& fixedKeyCommands();

// The key a command has while the user changed nothing: its default key in the shortcut table,
// else its fixed key; invalid for an id that is neither.
morvel::KeyPress defaultCommandKey(std::string_view id);

// A key as labels and tooltips write it: "Ctrl", "Alt", "Shift" and "Super" joined by "+" to
// the key, a named key in words of the interface's language ("Shift+Space", "Ctrl+Left").
morvel::String keyLabel(const morvel::KeyPress& key);

}  // namespace ardel
