/*
 * Resolves a command id in two separate ways: to its action through actions_, and to its key
 * through the shortcut table or the fixed list, so an id can have either one without the other.
 * The label texts all start from key(), which reads the shortcut map at each call, so a changed
 * key shows the next time a text is asked for. The layer holds the map by reference, and the map
 * must outlive it.
 */
#include "app/ui/Commands.h"

#include <optional>

#include "app/base/Language.h"
#include "app/ui/ShortcutCommands.h"

namespace ardel {

namespace {

// The key names a label writes in the interface's words; every other key as it is written.
constexpr const char* kNamedKeys[] = {"Space", "Left", "Right", "Up", "Down"};

// Raises a to z at the start and after a space, so "page down" becomes "Page Down"; other bytes
// stay as they are. The result has to match the spelling in kNamedKeys.
std::string capitalisedWords(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((i == 0 || text[i - 1] == ' ') && text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
    return text;
}

std::optional<morvel::KeyPress> fixedKey(std::string_view id) {
    for (const FixedKeyCommand& command : fixedKeyCommands())
        if (id == command.id)
            return morvel::KeyPress::createFromDescription(command.key);
    return std::nullopt;
}

}  // namespace

const std::vector<FixedKeyCommand>& fixedKeyCommands() {
    static const std::vector<FixedKeyCommand> commands = {
        {"audioTransition", "cmd + shift + D"},
        {"properties", "cmd + shift + I"},
        {"keyboardShortcuts", "cmd + alt + K"},
        {"clear", "delete"},
        {"cancel", "escape"},
        {"stepBack5", "shift + left"},
        {"stepFwd5", "shift + right"},
    };
    return commands;
}

morvel::KeyPress defaultCommandKey(std::string_view id) {
    // The index found for the id also selects its default key, so the table and the default keys
    // must keep the same order.
    if (const std::optional<std::size_t> index = shortcutCommandIndex(id))
        return shortcutDefaultKeys()[*index];
    return fixedKey(id).value_or(morvel::KeyPress());
}

morvel::String keyLabel(const morvel::KeyPress& key) {
    if (!key.isValid())
        return {};
    // The flag names and the written words differ: the command modifier is written "Ctrl" and the
    // ctrl modifier "Super".
    const std::int32_t flags = key.getModifiers().flags;
    std::string text;
    if ((flags & morvel::ModifierKeys::commandModifier) != 0)
        text += "Ctrl+";
    if ((flags & morvel::ModifierKeys::altModifier) != 0)
        text += "Alt+";
    if ((flags & morvel::ModifierKeys::shiftModifier) != 0)
        text += "Shift+";
    if ((flags & morvel::ModifierKeys::ctrlModifier) != 0)
        text += "Super+";
    // The key is rebuilt from its code alone, as the modifiers are already in the text and would
    // otherwise be written twice.
    const std::string name = capitalisedWords(morvel::KeyPress(key.getKeyCode()).getDescription().toStdString());
    for (const char* named : kNamedKeys)
        if (name == named)
            return text + tr(named);
    return text + name;
}

const Commands& Commands::unbound() {
    // Declared before the layer that refers to it, so it is built first and destroyed last.
    static const ShortcutMap defaults;
    static const Commands layer(defaults);
    return layer;
}

void Commands::add(std::string_view id, Action action) {
    // Adding an id again replaces its earlier action.
    actions_[std::string(id)] = std::move(action);
}

bool Commands::has(std::string_view id) const {
    return actions_.find(id) != actions_.end();
}

bool Commands::isEnabled(std::string_view id, CommandScope scope) const {
    const auto it = actions_.find(id);
    return it != actions_.end() && (!it->second.enabled || it->second.enabled(scope));
}

bool Commands::perform(std::string_view id, CommandScope scope) const {
    const auto it = actions_.find(id);
    if (it == actions_.end() || !it->second.perform)
        return false;
    if (!it->second.enabled || it->second.enabled(scope))
        it->second.perform(scope);
    // True means that the id has something to perform, not that it ran: a disabled command gives
    // true as well.
    return true;
}

morvel::KeyPress Commands::key(std::string_view id) const {
    if (shortcutCommandIndex(id))
        return morvel::KeyPress::createFromDescription(shortcuts_.keyFor(id));
    // A fixed key counts while it reaches its command: no user key of a table command took it.
    const std::optional<morvel::KeyPress> fixed = fixedKey(id);
    if (!fixed)
        return {};
    const std::optional<morvel::KeyPress> reaches = shortcuts_.translate(*fixed);
    // No translation and a translation to another key count alike: the command then shows no key.
    return reaches && *reaches == *fixed ? *fixed : morvel::KeyPress();
}

morvel::String Commands::shortcutText(std::string_view id) const {
    return key(id).getDescription();
}

morvel::String Commands::keyText(std::string_view id) const {
    return keyLabel(key(id));
}

morvel::String Commands::withKey(const morvel::String& label, std::string_view id) const {
    const morvel::String text = keyText(id);
    return text.isEmpty() ? label : label + " (" + text + ")";
}

}  // namespace ardel
