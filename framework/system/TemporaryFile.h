#pragma once
// A temporary file that is deleted when this object ends: either a fresh file in the
// temporary folder, or a hidden sibling of a target that it then replaces in one rename.
// The file is created at once, exclusively and without following links, readable and
// writable by the owner only, so no other user can swap in a file or link of its own.
#include <string_view>

#include "framework/system/File.h"

namespace morvel {

class TemporaryFile {
public:
    // "morvel_" + 16 hex digits + suffix in the temporary folder.
    explicit TemporaryFile(std::string_view suffix = {});
    // "." + target name + "." + 8 hex digits + ".tmp" beside the target.
    explicit TemporaryFile(const File& target);
    // Deletes the temporary file when it is still there.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const File& getFile() const { return temporary_; }
    const File& getTargetFile() const { return target_; }

    // Gives the temporary the target's permission bits (a new target: 0666 less the umask)
    // and renames it over the target, copying when the rename fails. False without a target
    // or when the temporary is not a regular file.
    bool overwriteTargetFileWithTemporary() const;
    bool deleteTemporaryFile() const;

    // Fresh names tried when a name is already taken.
    static constexpr int kMaxNameAttempts = 1000;

private:
    File temporary_;
    File target_;
};

}  // namespace morvel
