#pragma once
// The user's changes to the default keys: command id -> key text, holding only overrides (an
// empty text unbinds). The main window's dispatch is written against the default keys;
// translate turns the key the user pressed into the default key of the command they bound to
// it, so a key that a command gave up never reaches the dispatch. A plain value: the shortcut
// editor works on a copy and assigns it back. Message thread only.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/String.h"
#include "framework/gui/KeyPress.h"
#include "framework/system/File.h"

namespace ardel {

class ShortcutMap {
public:
    // A larger shortcuts file is not read: hand edits never come near it.
    static constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

    // $ARDEL_SHORTCUTS_FILE when set and not empty, else "Shortcuts.json" in appDataDir.
    static morvel::File file();

    // Replaces the overrides by the file's. What is bad in it (not JSON, not an object, a
    // member that is not text or names no key, an unknown id, too large, unreadable) keeps
    // the default for it and is logged in one line; the file itself is left as it is.
    void load(const morvel::File& path);
    // Writes every override (indented by 2, in id order, non-ASCII as it is) by replacing the
    // file whole, so a failed write leaves the old file. A file there that does not read is
    // first kept beside as "<name>.bak" (nothing is written when that fails). True when the
    // file holds them.
    bool save(const morvel::File& path) const;

    // The override's text when the id has one (empty when unbound), else the command's
    // default key, else (an unknown id) empty.
    morvel::String keyFor(std::string_view id) const;
    // The key the dispatch should act on: the default key of the command the press is bound
    // to, no key for a default that its command gave up, else the press as it came.
    std::optional<morvel::KeyPress> translate(const morvel::KeyPress& press) const;
    // The first command in table order, other than `skip`, whose current key is the press.
    morvel::String commandUsing(const morvel::KeyPress& press, std::string_view skip) const;
    // Binds the key to the command, unbinding every other command that had it; returns the
    // id of the last one that lost it (empty when none). A command set back to its default
    // key holds no override.
    morvel::String assign(std::string_view id, const morvel::KeyPress& press);

    // Whether the id has an override (an unbound command has one).
    bool isCustomised(std::string_view id) const { return overrides_.find(id) != overrides_.end(); }
    // The command keeps no key: an empty override.
    void unbind(std::string_view id) { store(id, {}); }
    // Back to the command's default key.
    void reset(std::string_view id);
    void resetAll() { overrides_.clear(); }

    // The overrides in id order.
    std::map<std::string, morvel::String> overrides() const;
    bool operator==(const ShortcutMap& other) const { return overrides_ == other.overrides_; }

private:
    struct Override {
        morvel::String text;
        morvel::KeyPress key;  // the text parsed once; code 0 when it names no key
        std::optional<std::size_t> command;
        bool operator==(const Override& other) const { return text == other.text; }
    };

    void store(std::string_view id, const morvel::String& text);

    std::map<std::string, Override, std::less<>> overrides_;
};

}  // namespace ardel
