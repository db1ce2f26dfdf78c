#pragma once
// Writing a file whole. The bytes go to a hidden sibling of the target, created exclusively
// (never through a link, never over a file already there) and renamed over the target only
// when complete; a sibling dropped before its commit is removed. A reader sees the old file
// or the new one, never a part of either, and a write that fails or is given up leaves the
// target as it was.
//
// A sibling is named after its target and this process: ".<stem>.<pid>-<8 hex><extension>",
// the extension last for writers that pick their format by it. The first sibling a process
// makes in a folder removes the siblings there that a killed writer left: regular files of
// this user, of that name pattern, whose pid names no running process.
#include <memory>
#include <string_view>

#include "framework/core/Result.h"
#include "framework/system/File.h"
#include "framework/system/OutputStream.h"

namespace morvel {

class PendingFile {
public:
    struct Options {
        // Readable and writable by the owner alone (0600) from the first byte on, whatever the
        // mode of the file it replaces. Otherwise the committed file takes the mode of the
        // file it replaces, or that of any new file (0666 less the umask).
        bool ownerOnly = false;
        // The bytes are on the disk before the rename, and the rename before commit returns.
        bool sync = false;
    };

    // A fresh sibling of the target. Fails with the system's reason, or "not a regular file"
    // when something other than a regular file (a folder, a device, a pipe, or a link to
    // one) is at the target.
    static Result<PendingFile> beside(const File& target, Options options);
    static Result<PendingFile> beside(const File& target) { return beside(target, Options{}); }
    // prefix + 16 hex digits + suffix in the temporary folder, owner-only, with no target: it
    // is never committed, only removed.
    static Result<PendingFile> temporary(std::string_view prefix, std::string_view suffix);

    PendingFile() = default;
    // Removes the file unless it was committed or released.
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const File& file() const { return file_; }
    const File& target() const { return target_; }
    // Appends the bytes through the descriptor opened at creation.
    Result<void> write(std::string_view bytes);
    // A stream over the descriptor opened at creation, so that no one can swap the name; it
    // writes where it is positioned, from the start of the file.
    std::unique_ptr<OutputStream> takeStream();

    // Puts the file at the target in one rename. Where the folder forbids replacing the target
    // (a sticky folder and another user's file) but the target may be written, the content is
    // written into it in place, once the space for all of it is reserved; when that cannot be
    // known the commit fails with the target untouched. Either way the file is gone afterwards.
    Result<void> commit();
    // Removes the file now (errors ignored).
    void discard();
    // Forgets the file: it is neither removed nor committed.
    void release();

private:
    PendingFile(File file, File target, int fd, Options options)
        : file_(std::move(file)), target_(std::move(target)), fd_(fd), options_(options), owned_(true) {}
    void closeDescriptor();
    Result<void> writeInPlace(int renameError);

    File file_;
    File target_;
    int fd_ = -1;
    Options options_;
    bool owned_ = false;
};

// The target's content replaced with the bytes through a PendingFile beside it.
Result<void> replaceFileContent(const File& target, std::string_view bytes, PendingFile::Options options = {});

}  // namespace morvel
