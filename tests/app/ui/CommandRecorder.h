#pragma once
// A command layer whose every command only notes that it ran and where: the panels that name
// commands are bound to it, so that their tests see which command a button or an item runs
// (what the commands do is the main window's, tested there).
#include <string>
#include <utility>
#include <vector>

#include "app/ui/Commands.h"
#include "app/ui/ShortcutCommands.h"

namespace ardel::test {

using Ran = std::pair<std::string, CommandScope>;

class CommandRecorder {
public:
    CommandRecorder() { recordInto(own_); }
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    // Every command of the shortcut table and of the fixed keys, in `layer`, now only notes.
    void recordInto(Commands& layer) {
        for (const ShortcutCommand& c : shortcutCommands())
            note(layer, c.id);
        for (const FixedKeyCommand& c : fixedKeyCommands())
            note(layer, c.id);
    }
    // The recording layer over keys of its own (the defaults until a test changes them).
    const Commands& commands() const { return own_; }
    ShortcutMap keys;
    // What ran since the last call.
    std::vector<Ran> taken() { return std::exchange(runs_, {}); }

private:
    void note(Commands& layer, const char* id) {
        layer.add(id, {[this, id = std::string(id)](CommandScope scope) { runs_.emplace_back(id, scope); }, {}});
    }

    Commands own_{keys};
    std::vector<Ran> runs_;
};

}  // namespace ardel::test
