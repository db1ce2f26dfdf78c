/*
 * Keeps the user's key overrides in memory, moves them to and from a JSON object of id to key
 * text, and maps pressed keys onto the default keys. Entries are written through store alone, so
 * an entry's text, parsed key and table index agree. load fills the map, assign changes it while
 * taking the key away from other commands, and translate and commandUsing then compare the parsed
 * keys without parsing any text again.
 */
#include "app/ui/ShortcutMap.h"

#include <cstdlib>

#include "app/base/AppFolders.h"
#include "app/base/Log.h"
#include "app/ui/ShortcutCommands.h"
#include "framework/core/JSON.h"

namespace ardel {

namespace {

// Key presses are compared by code and modifiers only: never by their typed character.
bool sameKey(const morvel::KeyPress& a, const morvel::KeyPress& b) {
    return a.getKeyCode() == b.getKeyCode() && a.getModifiers() == b.getModifiers();
}

// Keeps only the code and the modifier flags, so the text assign stores is derived from nothing
// else the press carries.
morvel::KeyPress normalised(const morvel::KeyPress& press) {
    return {press.getKeyCode(), press.getModifiers().flags};
}

// The file's object, or why it does not read as one.
morvel::Result<morvel::Var> readObject(const morvel::File& path) {
    using Read = morvel::Result<morvel::Var>;
    // The size is asked before the read, so an oversized file is refused without loading it;
    // exactly 1 MiB still passes.
    if (path.getSize() > std::int64_t(ShortcutMap::kMaxFileBytes))
        return Read::fail("larger than 1 MiB");
    const std::optional<morvel::String> text = path.loadFileAsString(ShortcutMap::kMaxFileBytes);
    if (!text)
        return Read::fail("cannot be read");
    morvel::Result<morvel::Var> parsed = morvel::JSON::parse(text->toStringView());
    if (parsed.failed() || !parsed.getValue().isObject())
        return parsed.failed() ? parsed : Read::fail("not an object");
    return parsed;
}

}  // namespace

morvel::File ShortcutMap::file() {
    if (const char* path = std::getenv("ARDEL_SHORTCUTS_FILE"); path != nullptr && *path != '\0')
        return morvel::File(path);
    return appDataDir().getChildFile("Shortcuts.json");
}

void ShortcutMap::store(std::string_view id, const morvel::String& text) {
    // An id the table does not know is stored with no index; translate passes over such an entry,
    // while save still writes it.
    overrides_[std::string(id)] = {text, morvel::KeyPress::createFromDescription(text), shortcutCommandIndex(id)};
}

void ShortcutMap::load(const morvel::File& path) {
    overrides_.clear();
    if (!path.exists())
        return;
    const morvel::Result<morvel::Var> parsed = readObject(path);
    if (parsed.failed()) {
        log::info("Shortcuts '{}' not used ({}): the default keys stand", path.getFullPathName(),
                  parsed.getError().toStringView());
        return;
    }
    const morvel::Var& root = parsed.getValue();

    std::size_t used = 0;
    // Walking the table rather than the file means only known ids are stored. A text equal to the
    // default becomes an override here too, whereas assign drops it.
    for (const ShortcutCommand& command : shortcutCommands()) {
        const morvel::String* key = root[command.id].getStringPointer();
        if (key == nullptr)
            continue;
        // An empty text is let through because it unbinds the command; only a non-empty text that
        // names no key is skipped.
        if (key->isNotEmpty() && !morvel::KeyPress::createFromDescription(*key).isValid())
            continue;
        store(command.id, *key);
        ++used;
    }
    if (used != root.size())
        log::info(
            "Shortcuts '{}': {} of {} entries ignored (an unknown command, not text, or no key); their "
            "commands keep the default keys",
            path.getFullPathName(), root.size() - used, root.size());
}

bool ShortcutMap::save(const morvel::File& path) const {
    morvel::Var object = morvel::Var::object();
    for (const auto& [id, entry] : overrides_)
        object.appendProperty(id, entry.text);
    path.getParentDirectory().createDirectory();
    // A file that did not read is the user's: its bytes are kept beside before it is replaced.
    if (path.existsAsFile() && readObject(path).failed()) {
        const morvel::File kept = path.getSiblingFile(path.getFileName().toStdString() + ".bak");
        if (!path.copyFileTo(kept)) {
            log::info("Shortcuts '{}' could not be kept as '{}': not written", path.getFullPathName(),
                      kept.getFullPathName());
            return false;
        }
        log::info("Shortcuts '{}' did not read; kept as '{}'", path.getFullPathName(), kept.getFullPathName());
    }
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    options.indent = 2;
    return path.replaceWithText(morvel::JSON::toString(object, options).toStringView()).wasOk();
}

morvel::String ShortcutMap::keyFor(std::string_view id) const {
    if (const auto it = overrides_.find(id); it != overrides_.end())
        return it->second.text;
    if (const std::optional<std::size_t> index = shortcutCommandIndex(id))
        return shortcutCommands()[*index].defaultKey;
    return {};
}

std::optional<morvel::KeyPress> ShortcutMap::translate(const morvel::KeyPress& press) const {
    const morvel::KeyPress pressed = normalised(press);
    // Unbound commands hold empty texts, which parse to no key: never a match, so a key the
    // platform cannot map (code 0) never runs an unbound command's default.
    for (const auto& [id, entry] : overrides_)
        if (entry.command && entry.key.isValid() && sameKey(entry.key, pressed))
            return shortcutDefaultKeys()[*entry.command];
    // This pass has to come second. Say A's default is K and B's is L, and the user swapped them:
    // K is first found as B's new key and becomes L. Were the defaults tested first, K would be
    // dropped as the key A gave up.
    for (const auto& [id, entry] : overrides_)
        if (entry.command && sameKey(shortcutDefaultKeys()[*entry.command], pressed))
            return std::nullopt;
    return press;
}

morvel::String ShortcutMap::commandUsing(const morvel::KeyPress& press, std::string_view skip) const {
    const morvel::KeyPress pressed = normalised(press);
    const auto& table = shortcutCommands();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].id == skip)
            continue;
        const auto it = overrides_.find(std::string_view(table[i].id));
        // An override counts even when it unbinds: its key is then invalid and fails the test
        // below, so the command's default key is not reported as taken.
        const morvel::KeyPress current = it != overrides_.end() ? it->second.key : shortcutDefaultKeys()[i];
        if (current.isValid() && sameKey(current, pressed))
            return table[i].id;
    }
    return {};
}

morvel::String ShortcutMap::assign(std::string_view id, const morvel::KeyPress& press) {
    const morvel::KeyPress key = normalised(press);
    morvel::String lost;
    if (key.isValid()) {
        morvel::String other;
        // Several commands can share one key, for instance after load, so one lookup is not
        // enough. Each round leaves the found command without a key, so commandUsing cannot return
        // it again and the loop ends.
        while ((other = commandUsing(key, id)).isNotEmpty()) {
            store(other.toStringView(), {});
            lost = other;
        }
    }
    store(id, key.getDescription());
    // store has just made the entry, so find cannot miss and erase gets a valid position.
    if (const std::optional<std::size_t> index = shortcutCommandIndex(id);
        index && sameKey(shortcutDefaultKeys()[*index], key))
        overrides_.erase(overrides_.find(id));
    return lost;
}

void ShortcutMap::reset(std::string_view id) {
    if (const auto it = overrides_.find(id); it != overrides_.end())
        overrides_.erase(it);
}

std::map<std::string, morvel::String> ShortcutMap::overrides() const {
    std::map<std::string, morvel::String> out;
    for (const auto& [id, entry] : overrides_)
        out.emplace(id, entry.text);
    return out;
}

}  // namespace ardel
