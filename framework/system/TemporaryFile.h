#pragma once
// A temporary file that is deleted when this object ends: either a fresh file in the
// temporary folder, or a hidden sibling of a target that it then replaces in one rename. The
// file is a PendingFile: created at once, exclusively and without following links, readable
// and writable by the owner only, so no other user can swap in a file or link of its own.
#include <string_view>

#include "framework/system/File.h"
#include "framework/system/PendingFile.h"

namespace morvel {

class TemporaryFile {
public:
    // "morvel_" + 16 hex digits + suffix in the temporary folder.
    explicit TemporaryFile(std::string_view suffix = {});
    // A sibling of the target named as PendingFile names them.
    explicit TemporaryFile(const File& target);
    // Deletes the temporary file when it is still there.
    ~TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const File& getFile() const { return pending_.file(); }
    const File& getTargetFile() const { return target_; }

    // Commits the temporary over the target (PendingFile::commit: the target's mode, or 0666
    // less the umask for a new one). False without a target, when the temporary is not a
    // regular file, or when the commit fails.
    bool overwriteTargetFileWithTemporary() const;
    bool deleteTemporaryFile() const;

private:
    mutable PendingFile pending_;
    File target_;
};

}  // namespace morvel
